// A whole site crawl: a generated site (links, e-mails, phones, meta data) of about 2,000, 20,000
// or 100,000 pages, served by the test server as proxy from a child process, crawled into a fresh
// project database at 16 downloads, with the engine's events taken by a listener as the main
// window takes them (the pages' findings copied, then dropped).
// With the program's tuning values (a download lasts at least 1000 ms, the pass waits 10 ms before
// each post and 1 ms at its steps) the ceiling is 16 pages per second; with every tuning value at
// 0 the run shows the engine's own ceiling. Small pages are about 4 KB with the body text off;
// realistic ones are 15 to 60 KB with every extraction on, the body text too. One run keeps the
// database on a memory file system (/dev/shm) to show what the disk costs.
// Reports pages per second, processor time per page of the crawling process (the embedded
// database included) and of the server, the peak memory of the crawling process during the run,
// commits and database pages written per page and, when the slow-disk knob (sync_delay.c) is
// preloaded, the synchronous writes per page and the time one took. The server lives in its own
// process so that neither its pages nor its request log count in the crawler's memory.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSite.h"
#include "engine/UEngineEvents.h"
#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "platform/Synchronize.h"
#include "platform/Thread.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/TestHttpServer.h"

namespace {

constexpr int kSiteSizes[] = {2000, 20000, 100000};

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

// The site of about APages pages: the root, APages / 50 sections, 49 pages in each.
std::string SiteOf(int APages, benchsite::TPageSize ASize) {
  return std::string("http://www.") + (ASize == benchsite::TPageSize::Realistic ? "r" : "s") +
         std::to_string(APages) + ".bench.example.com";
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

// The main window's part: takes the parsed pages' copies, keeps their count and lets the rest go.
class TListener : public UEngineEvents::IEngineListener {
 public:
  void DownloadChanged(const UEngineEvents::TDownloadRow&) override {}
  void DownloadEnded(int32_t) override {}
  void PagesParsed(std::vector<UEngineEvents::TParsedPage> APages) override {
    for (const UEngineEvents::TParsedPage& page : APages) benchmark::DoNotOptimize(page.Emails);
    HandedOver += static_cast<int64_t>(APages.size());
    ++HandOvers;
  }
  void RunStateChanged(const UEngineEvents::TRunState&) override {}

  int64_t HandedOver = 0;
  int64_t HandOvers = 0;
};

// The test server with every generated site, in a child process made while this process has no
// other thread. It ends with this process.
class TSiteServer {
 public:
  TSiteServer() {
    int port[2], alive[2];
    if (::pipe(port) != 0 || ::pipe(alive) != 0) throw std::runtime_error("no pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("cannot fork the server");
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(port[0]);
      ::close(alive[1]);
      {
        testsupport::TestHttpServer server;
        for (int pages : kSiteSizes) {
          for (auto size : {benchsite::TPageSize::Small, benchsite::TPageSize::Realistic})
            benchsite::RouteSite(server, SiteOf(pages, size), pages, size);
        }
        const std::string text = std::to_string(server.Port()) + "\n";
        if (::write(port[1], text.data(), text.size()) < 0) ::_exit(1);
        char c;
        while (::read(alive[0], &c, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(port[1]);
    ::close(alive[0]);
    FAlive = alive[1];
    char text[16] = {};
    if (::read(port[0], text, sizeof text - 1) <= 0) throw std::runtime_error("no server port");
    ::close(port[0]);
    FPort = std::stoi(text);
  }
  ~TSiteServer() {
    ::close(FAlive);
    ::waitpid(FPid, nullptr, 0);
  }

  int Port() const { return FPort; }
  // Processor seconds the server has used so far.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(FPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) and its ")": utime and stime are
    // the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t FPid = -1;
  int FPort = 0;
  int FAlive = -1;
};

TSiteServer* server = nullptr;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The peak memory of this process since the last reset, in MB; resets it for the next run when
// the system allows (else the peak since the process started).
double TakePeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  double kb = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) kb = std::stod(line.substr(6));
  }
  std::ofstream("/proc/self/clear_refs") << "5";
  return kb / 1024.0;
}

// The tuning values of a run: the program's, or all 0.
void SetTuning(bool AProgramValues) {
  UExtractorSession::CFG_MinExecutionTime = AProgramValues ? 1000 : 0;
  UExtractorSession::CFG_PostAttemptWait = AProgramValues ? 10 : 0;
  UExtractorSession::CFG_PageStepWait = AProgramValues ? 1 : 0;
}

// Arguments: the site's size in pages; 1 for the program's tuning values or 0 for all at 0; 1 for
// realistic pages with the body text on, 0 for small ones without; 1 for the database on a memory
// file system.
void BM_CrawlSite(benchmark::State& state) {
  const int sitePages = static_cast<int>(state.range(0));
  SetTuning(state.range(1) != 0);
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
  form.UseProxy = true;
  form.ProxyAddress = "127.0.0.1";
  form.ProxyPortText = std::to_string(server->Port());
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = SiteOf(sitePages, size) + "/";
  form.BlackHole = 1000000;
  form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = form.ExtractFax = true;
  form.ExtractURL = true;
  form.ExtractBody = size == benchsite::TPageSize::Realistic;

  double cpu = 0, serverCpu = 0;
  int64_t pages = 0;
  double commits = 0, pageWrites = 0;
  TSyncWrites syncWrites;
  TListener listener;
  TakePeakMemoryMb();
  for (auto _ : state) {
    auto manager = std::make_unique<UExtractorManager::TExtractorManager>();
    manager->SetDatabase(db.get());
    manager->SetSettingsForm(&form);
    manager->SetSessionsLimit(1);
    manager->SetDownloadJobsLimit(benchsite::kDownloads);
    auto events = std::make_unique<UEngineEvents::TEngineEvents>(*manager, listener);
    const double commitsBefore = static_cast<double>(db->CommitCount());
    const double writesBefore = DatabasePageWrites(fresh.ConnectString());
    const TSyncWrites syncBefore = SyncWrites();
    const double cpuBefore = ProcessCpuSeconds(), serverBefore = server->CpuSeconds();
    manager->Start();
    platform::PumpUntil([&] { return manager->NothingToDo(); }, std::chrono::hours(1));
    cpu += ProcessCpuSeconds() - cpuBefore;
    commits += static_cast<double>(db->CommitCount()) - commitsBefore;
    const TSyncWrites syncAfter = SyncWrites();
    syncWrites.count += syncAfter.count - syncBefore.count;
    syncWrites.us += syncAfter.us - syncBefore.us;
    pageWrites += DatabasePageWrites(fresh.ConnectString()) - writesBefore;
    serverCpu += server->CpuSeconds() - serverBefore;
    pages += db->RecordCount("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = " +
                             std::to_string(manager->Id()) + " AND STATE = 3");
    events.reset();
    manager.reset();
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
  state.counters["peak_rss_mb"] = TakePeakMemoryMb();
  state.counters["commits_per_page"] = commits / static_cast<double>(pages);
  state.counters["page_writes_per_page"] = pageWrites / static_cast<double>(pages);
  if (syncWrites.count > 0) {
    state.counters["sync_writes_per_page"] = syncWrites.count / static_cast<double>(pages);
    state.counters["sync_write_us"] = syncWrites.us / syncWrites.count;
  }
  SetTuning(true);
}
BENCHMARK(BM_CrawlSite)
    ->Args({2000, 1, 0, 0})
    ->Args({2000, 0, 0, 0})
    ->Args({20000, 0, 0, 0})
    ->Args({2000, 1, 1, 0})
    ->Args({2000, 0, 1, 0})
    ->Args({2000, 0, 1, 1})
    ->Args({20000, 0, 1, 0})
    ->Args({100000, 0, 1, 0})
    ->ArgNames({"pages", "program_tuning", "realistic", "memory_db"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the server's process is made by fork, and the heap is the
  // program's.
  platform::BoundHeapArenas();
  TSiteServer siteServer;
  server = &siteServer;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
