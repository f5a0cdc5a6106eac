// A whole site crawl: a generated site (links, e-mails, phones, meta data) of about 2,000, 20,000
// or 100,000 pages, served by the test server as proxy from a child process, crawled into a fresh
// project database at 16 downloads, with the engine's events taken by a listener as the main
// window takes them (the pages' findings copied, then dropped).
// With the program's tuning values (a download lasts at least 1000 ms, the pass waits 10 ms before
// each post and 1 ms at its steps) the ceiling is 16 pages per second; with every tuning value at
// 0 the run shows the engine's own ceiling. Small pages are about 4 KB with the body text off;
// realistic ones are 15 to 60 KB with every extraction on, the body text too. Two runs (2,001 and
// 20,001 realistic pages at 0) keep the database on a memory file system (/dev/shm) to show what
// the disk costs.
// Reports pages per second (of the crawl alone: the time counts from the session's start to its
// end, not the attachments that read the database's page counts), processor time per page of the
// crawling process (the embedded database included) and of the server, the peak memory of the
// crawling process during the run, commits and database pages read and written per page and, when
// the slow-disk knob (sync_delay.c) is preloaded, the synchronous writes per page and the time one
// took. The server lives in its own process so that neither its pages nor its request log count in
// the crawler's memory.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "BenchSite.h"
#include "platform/Synchronize.h"
#include "platform/Thread.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"

namespace {

constexpr int kSiteSizes[] = {2000, 20000, 100000};

// The pages the database engine has read and written since it opened the file (MON$IO_STATS of
// the database), read through an attachment of its own so that the snapshot is fresh.
struct TPageIo {
  double reads = 0, writes = 0;
};
TPageIo DatabasePageIo(const std::string& AConnectString) {
  auto monitor = UDtmDatabase::TDtmDatabase::CreateDataModule(AConnectString);
  UDtmDatabase::TScopedQuery query(*monitor);
  if (!monitor->OpenQuery("SELECT MON$PAGE_READS R, MON$PAGE_WRITES W FROM MON$IO_STATS "
                          "WHERE MON$STAT_GROUP = 0",
                          query.Ref())) {
    return {};
  }
  return {std::stod(monitor->FieldStrValue(query.Get(), "R")),
          std::stod(monitor->FieldStrValue(query.Get(), "W"))};
}

// The synchronous writes the slow-disk knob has counted, and their time in microseconds; zeros
// when it is not preloaded.
struct TSyncWrites {
  double count = 0, us = 0;
};
TSyncWrites SyncWrites() {
  using TCounter = unsigned long long (*)();
  static const auto count = reinterpret_cast<TCounter>(dlsym(RTLD_DEFAULT, "quarnel_sync_writes"));
  static const auto us = reinterpret_cast<TCounter>(dlsym(RTLD_DEFAULT, "quarnel_sync_write_us"));
  if (count == nullptr || us == nullptr) return {};
  return {static_cast<double>(count()), static_cast<double>(us())};
}

benchsite::TSiteServer* server = nullptr;

// Arguments: the site's size in pages; 1 for the program's tuning values or 0 for all at 0; 1 for
// realistic pages with the body text on, 0 for small ones without; 1 for the database on a memory
// file system.
void BM_CrawlSite(benchmark::State& state) {
  const int sitePages = static_cast<int>(state.range(0));
  benchsite::SetTuning(state.range(1) != 0);
  const auto size =
      state.range(2) != 0 ? benchsite::TPageSize::Realistic : benchsite::TPageSize::Small;
  const char* const tmp = std::getenv("TMPDIR");
  const std::string tmpBefore = tmp != nullptr ? tmp : "";
  if (state.range(3) != 0) ::setenv("TMPDIR", "/dev/shm", 1);
  testsupport::FreshDatabase fresh;
  if (tmp != nullptr) {
    ::setenv("TMPDIR", tmpBefore.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  benchsite::SetUpCrawl(form, server->Port(), sitePages, size);

  double cpu = 0, serverCpu = 0;
  int64_t pages = 0;
  double commits = 0, pageReads = 0, pageWrites = 0, handOvers = 0;
  TSyncWrites syncWrites;
  benchsite::TListener listener;
  benchsite::TakePeakMemoryMb();
  for (auto _ : state) {
    const double commitsBefore = static_cast<double>(db->CommitCount());
    const TPageIo ioBefore = DatabasePageIo(fresh.ConnectString());
    const TSyncWrites syncBefore = SyncWrites();
    const double cpuBefore = benchsite::Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double serverBefore = server->CpuSeconds();
    const auto handOversBefore = platform::HandOverCount();
    const double wallBefore = benchsite::Seconds(CLOCK_MONOTONIC);
    const int32_t id = benchsite::CrawlHeadless(*db, form, listener);
    state.SetIterationTime(benchsite::Seconds(CLOCK_MONOTONIC) - wallBefore);
    cpu += benchsite::Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    commits += static_cast<double>(db->CommitCount()) - commitsBefore;
    handOvers += static_cast<double>(platform::HandOverCount() - handOversBefore);
    const TSyncWrites syncAfter = SyncWrites();
    syncWrites.count += syncAfter.count - syncBefore.count;
    syncWrites.us += syncAfter.us - syncBefore.us;
    const TPageIo ioAfter = DatabasePageIo(fresh.ConnectString());
    pageReads += ioAfter.reads - ioBefore.reads;
    pageWrites += ioAfter.writes - ioBefore.writes;
    serverCpu += server->CpuSeconds() - serverBefore;
    pages += benchsite::CrawledPages(*db, id);
  }
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["handed_over"] =
      static_cast<double>(listener.HandedOver) / static_cast<double>(state.iterations());
  state.counters["hand_overs"] =
      static_cast<double>(listener.HandOvers) / static_cast<double>(state.iterations());
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["cpu_ms_per_page"] = cpu * 1e3 / static_cast<double>(pages);
  state.counters["server_cpu_ms_per_page"] = serverCpu * 1e3 / static_cast<double>(pages);
  state.counters["peak_rss_mb"] = benchsite::TakePeakMemoryMb();
  state.counters["commits_per_page"] = commits / static_cast<double>(pages);
  state.counters["main_thread_calls_per_page"] = handOvers / static_cast<double>(pages);
  state.counters["page_reads_per_page"] = pageReads / static_cast<double>(pages);
  state.counters["page_writes_per_page"] = pageWrites / static_cast<double>(pages);
  if (syncWrites.count > 0) {
    state.counters["sync_writes_per_page"] = syncWrites.count / static_cast<double>(pages);
    state.counters["sync_write_us"] = syncWrites.us / syncWrites.count;
  }
  benchsite::SetTuning(true);
}
BENCHMARK(BM_CrawlSite)
    ->Args({2000, 1, 0, 0})
    ->Args({2000, 0, 0, 0})
    ->Args({20000, 0, 0, 0})
    ->Args({2000, 1, 1, 0})
    ->Args({2000, 0, 1, 0})
    ->Args({2000, 0, 1, 1})
    ->Args({20000, 0, 1, 0})
    ->Args({20000, 0, 1, 1})
    ->Args({100000, 0, 1, 0})
    ->ArgNames({"pages", "program_tuning", "realistic", "memory_db"})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the server's process is made by fork, and the heap is the
  // program's.
  platform::BoundHeapArenas();
  benchsite::TSiteServer siteServer({std::begin(kSiteSizes), std::end(kSiteSizes)});
  server = &siteServer;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
