// Downloads of small pages from the in-process test server at 16 jobs at once, with a status
// handler on the main thread as the front end has one. Reports pages per second, the hand-overs
// to the main thread per page and the main thread's processor time per page.
//
// Downloads of large file answers, 8 at once, as from a page that links files: reports megabytes
// per second and the peak of the process's resident memory above what it held before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "BenchClock.h"
#include "Generic/UDownloadManager.h"
#include "platform/Synchronize.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace {

constexpr int kPages = 2000;
constexpr int kJobs = 16;

void BM_DownloadSmallPages(benchmark::State& state) {
  testsupport::ProgramHome home;
  testsupport::TestHttpServer server;
  server.Route("/page", testsupport::THttpResponse::Ok(std::string(2048, 'x'), "text/html"));
  UDownloadManager::TDownloadManager manager;
  manager.SetJobsLimit(kJobs);
  int64_t statusReports = 0, ended = 0, failed = 0;
  manager.OnJobStatusChange = [&](UJobManager::TCustomJob*) { ++statusReports; };
  manager.RegisterAfterJobFinishEvent([&](UJobManager::TCustomJob* job) {
    ++ended;
    if (!job->Success()) ++failed;
  });
  manager.Start();
  const std::string url = server.Url("/page");

  unsigned long long handOvers = 0;
  double mainCpu = 0;
  for (auto _ : state) {
    const unsigned long long handOversBefore = platform::HandOverCount();
    const double cpuBefore = benchsite::Seconds(CLOCK_THREAD_CPUTIME_ID);
    ended = 0;
    for (int i = 0; i < kPages; ++i) manager.AddJob(manager.CreateJob(url));
    platform::PumpUntil([&] { return ended == kPages; }, std::chrono::minutes(10));
    mainCpu += benchsite::Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    handOvers += platform::HandOverCount() - handOversBefore;
  }
  const double pages = static_cast<double>(state.iterations()) * kPages;
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["handovers_per_page"] = static_cast<double>(handOvers) / pages;
  state.counters["main_thread_us_per_page"] = mainCpu * 1e6 / pages;
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_DownloadSmallPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The process's peak resident memory in kilobytes; AReset starts a new peak from now.
long PeakResidentKb(bool AReset) {
  if (AReset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void BM_DownloadLargeFiles(benchmark::State& state) {
  constexpr int kFiles = 8;
  constexpr size_t kPieces = 1024;  // of 64 KB: 64 MB a file
  testsupport::ProgramHome home;
  testsupport::TestHttpServer server;
  // Distinct addresses: each job has a file of its own.
  for (int i = 0; i < kFiles; ++i) {
    server.Route("/file" + std::to_string(i),
                 testsupport::THttpResponse::Repeated(std::string(65536, 'f'), kPieces,
                                                      "application/octet-stream"));
  }
  UDownloadManager::TDownloadManager manager;
  manager.SetWorkDirectory(home.Path() / "work");
  manager.SetJobsLimit(kFiles);
  int ended = 0, failed = 0;
  manager.RegisterAfterJobFinishEvent([&](UJobManager::TCustomJob* job) {
    ++ended;
    if (!job->Success()) ++failed;
  });
  manager.Start();
  long peakKb = 0;
  for (auto _ : state) {
    ended = 0;
    const long before = PeakResidentKb(true);
    for (int i = 0; i < kFiles; ++i)
      manager.AddJob(manager.CreateJob(server.Url("/file" + std::to_string(i))));
    platform::PumpUntil([&] { return ended == kFiles; }, std::chrono::minutes(10));
    peakKb = std::max(peakKb, PeakResidentKb(false) - before);
  }
  const double bytes = static_cast<double>(state.iterations()) * kFiles * kPieces * 65536;
  state.counters["MB_per_second"] =
      benchmark::Counter(bytes / (1 << 20), benchmark::Counter::kIsRate);
  state.counters["peak_resident_MB_above_start"] = static_cast<double>(peakKb) / 1024;
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_DownloadLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
