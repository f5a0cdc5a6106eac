// Speed of the project database on the crawl's hot paths, on a fresh file made by scripts/createdb:
// inserting extracted e-mail rows with a commit each, and the duplicate check of harvested URLs
// against a project that already holds 100,000 of them.
#include <benchmark/benchmark.h>

#include <string>

#include "store/UDtmDatabase.h"
#include "store/USchema.h"
#include "support/FreshDatabase.h"

namespace {

using UDtmDatabase::TDtmDatabase;
using UDtmDatabase::TSql;
using UDtmDatabase::TSqlValue;

constexpr int kStoredUrls = 100000;

std::unique_ptr<TDtmDatabase> OpenWithProject(const testsupport::FreshDatabase& AFresh) {
  auto db = TDtmDatabase::CreateDataModule(AFresh.ConnectString());
  db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER(ID, NAME) VALUES(1, 'bench')", true);
  return db;
}

void BM_InsertEmailWithCommit(benchmark::State& state) {
  testsupport::FreshDatabase fresh;
  auto db = OpenWithProject(fresh);
  int id = 0;
  for (auto _ : state) {
    ++id;
    db->ExecuteSql(TSql("INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, "
                        "TITLE, HOST, KEYWORDS_CNT)  VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                        {TSqlValue::Int(id), TSqlValue::Int(1),
                         TSqlValue::Text("user" + std::to_string(id) + "@example.com", 100),
                         TSqlValue::Text("User Name", 100),
                         TSqlValue::Text("http://www.example.com/contact", 200),
                         TSqlValue::Text("Contact us", 4000),
                         TSqlValue::Text("www.example.com", 200), TSqlValue::Int(1)}),
                   true);
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertEmailWithCommit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UrlDuplicateCheck(benchmark::State& state) {
  testsupport::FreshDatabase fresh;
  auto db = OpenWithProject(fresh);
  db->ExecuteSql(TSql("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN "
                      "WHILE (I < N) DO BEGIN "
                      "INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) "
                      "VALUES(:I + 1, 1, 'http://www.example.com/page/' || :I); I = I + 1; "
                      "END END",
                      {TSqlValue::Int(kStoredUrls)}),
                 true);
  int probe = 0;
  for (auto _ : state) {
    // Every other probe hits a stored URL in another letter case; the rest miss.
    probe = (probe + 7919) % (2 * kStoredUrls);
    const std::string url = "HTTP://WWW.EXAMPLE.COM/PAGE/" + std::to_string(probe);
    benchmark::DoNotOptimize(db->RecordCount(USchema::UrlDuplicateCheck(1, url)));
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UrlDuplicateCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
