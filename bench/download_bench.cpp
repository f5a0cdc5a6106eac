// Downloads of small pages from the in-process test server at 16 jobs at once, with a status
// handler on the main thread as the front end has one. Reports pages per second, the hand-overs
// to the main thread per page and the main thread's processor time per page.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "Generic/UDownloadManager.h"
#include "platform/Synchronize.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace {

constexpr int kPages = 2000;
constexpr int kJobs = 16;

double MainThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    const double cpuBefore = MainThreadCpuSeconds();
    ended = 0;
    for (int i = 0; i < kPages; ++i) manager.AddJob(manager.CreateJob(url));
    platform::PumpUntil([&] { return ended == kPages; }, std::chrono::minutes(10));
    mainCpu += MainThreadCpuSeconds() - cpuBefore;
    handOvers += platform::HandOverCount() - handOversBefore;
  }
  const double pages = static_cast<double>(state.iterations()) * kPages;
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["handovers_per_page"] = static_cast<double>(handOvers) / pages;
  state.counters["main_thread_us_per_page"] = mainCpu * 1e6 / pages;
  state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_DownloadSmallPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
