// A whole site crawl: a generated site of 2,000 pages (links, e-mails, phones, meta data) served by
// the in-process test server as proxy, crawled into a fresh project database at 16 downloads.
// With the program's minimum of 1000 ms per download the ceiling is 16 pages per second; the run
// with a minimum of 0 shows the engine's own ceiling. Reports pages per second, processor time per
// page (the test server's threads included) and the peak memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchSite.h"
#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "platform/Synchronize.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/TestHttpServer.h"

namespace {

using namespace benchsite;

// The pages the database engine has written to the file since it opened it (MON$IO_STATS of the
// database), read through an attachment of its own so that the snapshot is fresh.
double DatabasePageWrites(const std::string& AConnectString) {
  auto monitor = UDtmDatabase::TDtmDatabase::CreateDataModule(AConnectString);
  UDtmDatabase::TScopedQuery query(*monitor);
  if (!monitor->OpenQuery("SELECT MON$PAGE_WRITES W FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0",
                          query.Ref())) {
    return 0;
  }
  return std::stod(monitor->FieldStrValue(query.Get(), "W"));
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_CrawlSite(benchmark::State& state) {
  UExtractorSession::CFG_MinExecutionTime = static_cast<uint32_t>(state.range(0));
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  RouteSite(server);
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  form.UseProxy = true;
  form.ProxyAddress = "127.0.0.1";
  form.ProxyPortText = std::to_string(server.Port());
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = kSite + "/";
  form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = form.ExtractFax = true;
  form.ExtractURL = true;

  double cpu = 0;
  int64_t pages = 0;
  double commits = 0, pageWrites = 0;
  for (auto _ : state) {
    auto manager = std::make_unique<UExtractorManager::TExtractorManager>();
    manager->SetDatabase(db.get());
    manager->SetSettingsForm(&form);
    manager->SetSessionsLimit(1);
    manager->SetDownloadJobsLimit(kDownloads);
    const double cpuBefore = ProcessCpuSeconds();
    const double commitsBefore = static_cast<double>(db->CommitCount());
    const double writesBefore = DatabasePageWrites(fresh.ConnectString());
    manager->Start();
    platform::PumpUntil([&] { return manager->NothingToDo(); }, std::chrono::minutes(10));
    cpu += ProcessCpuSeconds() - cpuBefore;
    commits += static_cast<double>(db->CommitCount()) - commitsBefore;
    pageWrites += DatabasePageWrites(fresh.ConnectString()) - writesBefore;
    pages += db->RecordCount("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = " +
                             std::to_string(manager->Id()) + " AND STATE = 3");
    manager.reset();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_page"] = cpu * 1e3 / static_cast<double>(pages);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["commits_per_page"] = commits / static_cast<double>(pages);
  state.counters["page_writes_per_page"] = pageWrites / static_cast<double>(pages);
  UExtractorSession::CFG_MinExecutionTime = 1000;
}
BENCHMARK(BM_CrawlSite)
    ->Arg(1000)
    ->Arg(0)
    ->ArgName("min_execution_ms")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
