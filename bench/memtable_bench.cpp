// Speed and memory of the in-memory result tables: loading 100,000 e-mail rows and 100,000 meta
// rows, loading as many meta rows as a grid keeps at first (10,000) with bodies of page text,
// sorting 100,000 rows by a text column, and a locate that has to look at every row.
// "heap_MB" is the heap the table holds once loaded.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "Prose.h"
#include "platform/MemTable.h"

namespace {

using platform::TFieldDef;
using platform::TFieldType;
using platform::TMemTable;

constexpr int kRows = 100000;

std::vector<TFieldDef> EmailFields() {
  return {{"Email", TFieldType::ftString, 255, ""},
          {"Name", TFieldType::ftString, 100, ""},
          {"URL", TFieldType::ftString, 5000, ""},
          {"Title", TFieldType::ftString, 5000, ""},
          {"Host", TFieldType::ftString, 200, ""},
          {"KeywordsCnt", TFieldType::ftInteger, 0, "Keywords density"},
          {"Keywords1", TFieldType::ftString, 100, "Keywords"}};
}

std::vector<TFieldDef> MetaFields() {
  return {{"URL", TFieldType::ftString, 5000, ""},
          {"Host", TFieldType::ftString, 255, ""},
          {"Domain", TFieldType::ftString, 255, ""},
          {"Title", TFieldType::ftString, 10000, ""},
          {"Description", TFieldType::ftString, 10000, ""},
          {"Keywords", TFieldType::ftString, 10000, ""},
          {"Body", TFieldType::ftString, 10000, ""},
          {"PageSize", TFieldType::ftString, 100, "Page size"},
          {"LastModified", TFieldType::ftString, 100, "Page last modified"},
          {"KeywordsCnt", TFieldType::ftInteger, 0, "Keywords density"},
          {"Keywords1", TFieldType::ftString, 200, "Keywords on Page"}};
}

// Rows as a crawl yields them: hosts repeat, addresses and pages differ.
void AppendEmailRow(TMemTable& ATable, int AIndex) {
  const std::string host = "www.site" + std::to_string(AIndex % 997) + ".example.com";
  ATable.Append({"person" + std::to_string(AIndex * 7919 % kRows) + "@" + host.substr(4),
                 "Person Name",
                 "http://" + host + "/contact/page" + std::to_string(AIndex) + ".html",
                 "Contact us - Site " + std::to_string(AIndex % 997) + " of the example family",
                 host, AIndex % 5, "widgets,gadgets"});
}

void AppendMetaRow(TMemTable& ATable, int AIndex, const std::string& ABody) {
  const std::string host = "www.site" + std::to_string(AIndex % 997) + ".example.com";
  ATable.Append({"http://" + host + "/page" + std::to_string(AIndex) + ".html", host,
                 host.substr(4), "Page " + std::to_string(AIndex) + " of the example family",
                 "A description of the page as its meta tag has it, about one line of text.",
                 "widgets, gadgets, tools, examples", ABody, std::to_string(AIndex * 13 % 90000),
                 "17.12.2026", AIndex % 5, "widgets,gadgets"});
}

double HeapMegabytes() {
  return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Each round loads ARows rows into a new table with AAppend; reports the heap the loaded table
// holds and the rows loaded per second.
template <typename TAppend>
void LoadRows(benchmark::State& state, const std::vector<TFieldDef>& AFields, int ARows,
              TAppend AAppend) {
  double heap = 0;
  for (auto _ : state) {
    const double before = HeapMegabytes();
    TMemTable table(AFields);
    for (int i = 0; i < ARows; ++i) AAppend(table, i);
    heap = HeapMegabytes() - before;
    benchmark::DoNotOptimize(table.RecordCount());
  }
  state.counters["heap_MB"] = heap;
  state.counters["rows_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * ARows, benchmark::Counter::kIsRate);
}

void BM_LoadEmailRows(benchmark::State& state) {
  LoadRows(state, EmailFields(), kRows, AppendEmailRow);
}
BENCHMARK(BM_LoadEmailRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Meta rows with a body of 1,000 characters of page text each.
void BM_LoadMetaRows(benchmark::State& state) {
  const std::string body(1000, 'b');
  LoadRows(state, MetaFields(), kRows,
           [&body](TMemTable& ATable, int AIndex) { AppendMetaRow(ATable, AIndex, body); });
}
BENCHMARK(BM_LoadMetaRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page's body as the parser gives it: the page's text without its tags, as long as the grid
// keeps it.
std::string BodyText(int AIndex) {
  std::string text = benchsite::Prose(AIndex, 11000);
  for (const std::string_view tag : {"<p>", "</p>\n"}) {
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at))
      text.erase(at, tag.size());
  }
  return text.substr(0, 10000);
}

// As many meta rows as a grid keeps at first, each with its own body.
void BM_LoadMetaRowsWithBodies(benchmark::State& state) {
  constexpr int kGridRows = 10000;
  std::vector<std::string> bodies;
  for (int i = 0; i < kGridRows; ++i) bodies.push_back(BodyText(i));
  LoadRows(state, MetaFields(), kGridRows, [&bodies](TMemTable& ATable, int AIndex) {
    AppendMetaRow(ATable, AIndex, bodies[static_cast<size_t>(AIndex)]);
  });
}
BENCHMARK(BM_LoadMetaRowsWithBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each round sorts by two different columns, so no sort meets an ordered table.
void BM_SortEmailRows(benchmark::State& state) {
  TMemTable table(EmailFields());
  for (int i = 0; i < kRows; ++i) AppendEmailRow(table, i);
  for (auto _ : state) {
    table.Sort("Email");
    table.Sort("URL DESC");
  }
  state.counters["sorts_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortEmailRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocateMissingHost(benchmark::State& state) {
  TMemTable table(EmailFields());
  for (int i = 0; i < kRows; ++i) AppendEmailRow(table, i);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        table.Locate(4, "WWW.NOWHERE.EXAMPLE.COM", platform::TLocateOption::CaseInsensitive));
}
BENCHMARK(BM_LocateMissingHost)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
