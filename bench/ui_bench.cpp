// The main window under load. BM_CrawlHeadless and BM_CrawlWithWindow crawl a generated site at
// 16 downloads with every pacing value at 0: the first with the engine alone and a listener that
// copies the handed-over pages and drops them, the second through the real main window offscreen
// (`-resume` of a stored session: notifications, jobs list, grids, display ticks, data files).
// The site is served from a child process, so the server counts in neither run. The runs take
// 2,001 small pages (about 4 KB, no body text) and 20,001 realistic ones (15 to 60 KB, every
// extraction on, the body text too).
// Each reports pages per second, the main thread's processor time as a share of the run's time
// and the peak memory of the process during the run (VmHWM, reset before each run). The window's
// run also reports how long the main thread was busy at a time: a 10 ms precise timer ticks on
// the main thread through the whole event loop of the run, and a gap between two ticks, less the
// interval, is a stretch in which the loop served nothing else (a hand-over, a flush of the data
// files, a repaint). "longest_busy_ms" is the longest such stretch and "busy_over_100ms" how many
// passed 100 ms. On a loaded machine a stretch includes time the thread waited for a processor.
// BM_LoadSavedData loads 100,000 stored rows into the grids and reports the time and the memory
// it took.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "BenchSite.h"
#include "engine/UExtractorManager.h"
#include "frontend/UResultTables.h"
#include "platform/Thread.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"
#include "ui/UHandOverBridge.h"
#include "ui/UResultModels.h"
#include "ui/UfrmMain.h"

namespace {

using namespace benchsite;

constexpr int kSiteSizes[] = {2000, 20000};
TSiteServer* server = nullptr;

// The heap in use, in MB.
double HeapMb() {
  return static_cast<double>(mallinfo2().uordblks) / 1048576.0;
}

TPageSize SizeArg(const benchmark::State& AState) {
  return AState.range(1) != 0 ? TPageSize::Realistic : TPageSize::Small;
}

// The stretches in which the main thread's event loop served nothing: the gaps between the ticks
// of a short timer, less its interval.
class TBusyWatch {
 public:
  static constexpr int kIntervalMs = 10;
  static constexpr int64_t kLimitMs = 100;

  TBusyWatch() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(kIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      const int64_t busy = FSinceTick.restart() - kIntervalMs;
      if (busy > FLongest) FLongest = busy;
      if (busy > kLimitMs) ++FOverLimit;
    });
    FSinceTick.start();
    FTimer.start();
  }

  int64_t Longest() const { return FLongest; }
  int64_t OverLimit() const { return FOverLimit; }

 private:
  QTimer FTimer;
  QElapsedTimer FSinceTick;
  int64_t FLongest = 0;
  int64_t FOverLimit = 0;
};

// Arguments: the site's size in pages; 1 for realistic pages with the body text on.
void BM_CrawlHeadless(benchmark::State& state) {
  SetTuning(false);
  testsupport::FreshDatabase fresh;
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  USessionSettings::TSessionSettings form;
  form.Database = db.get();
  SetUpCrawl(form, server->Port(), static_cast<int>(state.range(0)), SizeArg(state));
  TListener listener;
  int64_t pages = 0;
  double mainCpu = 0, wall = 0;
  TakePeakMemoryMb();
  for (auto _ : state) {
    const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallBefore = Seconds(CLOCK_MONOTONIC);
    const int32_t id = CrawlHeadless(*db, form, listener);
    mainCpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    wall += Seconds(CLOCK_MONOTONIC) - wallBefore;
    pages += CrawledPages(*db, id);
  }
  state.counters["peak_rss_mb"] = TakePeakMemoryMb();
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["main_thread_cpu_share"] = mainCpu / wall;
  SetTuning(true);
}

void BM_CrawlWithWindow(benchmark::State& state) {
  SetTuning(false);
  testsupport::FreshDatabase fresh;
  int32_t id = 0;
  {
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    USessionSettings::TSessionSettings form;
    form.Database = db.get();
    SetUpCrawl(form, server->Port(), static_cast<int>(state.range(0)), SizeArg(state));
    form.SessionName = "Bench";
    // The data files go where a new session's would: a folder of its own in the program's.
    form.SaveDataFolder = (fresh.File().parent_path() / "Data" / "Bench").string();
    UExtractorManager::TExtractorManager manager(false);
    manager.SetDatabase(db.get());
    manager.SetSettingsForm(&form);
    manager.Save(true);
    id = manager.Id();
  }
  UHandOverBridge::THandOverBridge bridge;
  double mainCpu = 0, wall = 0;
  int64_t longestBusy = 0, overLimit = 0;
  TakePeakMemoryMb();
  for (auto _ : state) {
    UfrmMain::TfrmMain window({"-resume", "Bench"});
    window.findChild<QSlider*>("tbJobs")->setValue(kDownloads);
    window.resize(1000, 640);
    window.show();
    const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallBefore = Seconds(CLOCK_MONOTONIC);
    {
      TBusyWatch watch;
      QCoreApplication::exec();
      longestBusy = std::max(longestBusy, watch.Longest());
      overLimit += watch.OverLimit();
    }
    mainCpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    wall += Seconds(CLOCK_MONOTONIC) - wallBefore;
    state.counters["grid_email_rows"] =
        static_cast<double>(window.findChild<QTableView*>("dbgEmails")->model()->rowCount());
  }
  state.counters["peak_rss_mb"] = TakePeakMemoryMb();
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(CrawledPages(*db, id)), benchmark::Counter::kIsRate);
  state.counters["main_thread_cpu_share"] = mainCpu / wall;
  state.counters["longest_busy_ms"] = static_cast<double>(longestBusy);
  state.counters["busy_over_100ms"] = static_cast<double>(overLimit);
  SetTuning(true);
}

// Each crawl: 2,001 small pages, then 20,001 realistic ones with the body text.
#define CRAWL_RUNS(ABench)               \
  BENCHMARK(ABench)                      \
      ->Args({2000, 0})                  \
      ->Args({20000, 1})                 \
      ->ArgNames({"pages", "realistic"}) \
      ->Unit(benchmark::kSecond)         \
      ->UseRealTime()                    \
      ->Iterations(1)
CRAWL_RUNS(BM_CrawlHeadless);
CRAWL_RUNS(BM_CrawlWithWindow);

// 100,000 stored rows: 40,000 e-mails, 20,000 phones, 20,000 meta rows and 20,000 URLs.
void BM_LoadSavedData(benchmark::State& state) {
  testsupport::FreshDatabase fresh;
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  StoreRows(*db);
  USessionSettings::TSessionSettings settings;
  settings.RecordsLimit = 1000000;
  for (auto _ : state) {
    UfrmMain::TResultTables tables;
    std::vector<std::unique_ptr<QTableView>> grids;
    std::vector<std::unique_ptr<UfrmMain::TMemTableModel>> models;
    for (platform::TMemTable* table : {&tables.mtMetaTags, &tables.mtEmails, &tables.mtPhones,
                                       &tables.mtURLList, &tables.mtOtherUrlList}) {
      models.push_back(std::make_unique<UfrmMain::TMemTableModel>(*table, nullptr));
      grids.push_back(std::make_unique<QTableView>());
      grids.back()->setModel(models.back().get());
      grids.back()->resize(900, 500);
      grids.back()->show();
    }
    QCoreApplication::processEvents();
    const double before = HeapMb();
    const double start = Seconds(CLOCK_MONOTONIC);
    tables.LoadSavedData(*db, 1, settings);
    for (auto& model : models) model->Refresh();
    QCoreApplication::processEvents();
    state.counters["load_seconds"] = Seconds(CLOCK_MONOTONIC) - start;
    state.counters["heap_mb"] = HeapMb() - before;
    state.counters["rows"] =
        static_cast<double>(tables.mtMetaTags.RecordCount() + tables.mtEmails.RecordCount() +
                            tables.mtPhones.RecordCount() + tables.mtURLList.RecordCount());
    models.clear();
  }
}
BENCHMARK(BM_LoadSavedData)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the server's process is made by fork, and the heap is the
  // program's.
  platform::BoundHeapArenas();
  TSiteServer siteServer({std::begin(kSiteSizes), std::end(kSiteSizes)});
  server = &siteServer;
  // One private runtime folder for the whole process: the database client keeps its lock files
  // in the first one it sees.
  testsupport::TempFolder runtime;
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  qputenv("XDG_RUNTIME_DIR", runtime.Path().c_str());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
