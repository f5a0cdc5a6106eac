// The main window under load. BM_CrawlHeadless and BM_CrawlWithWindow crawl the generated site at
// 16 downloads with every pacing value at 0, the first with the engine alone, the second through
// the window offscreen (notifications, jobs list, grids, display ticks); both report pages per
// second and the main thread's processor time as a share of the run's time: the difference
// between the two runs is what the notifications and the window's display cost the main thread
// (the engine's own hand-overs, which write the database, run there in both). BM_LoadSavedData
// loads 100,000 stored rows into the grids and reports the time and the memory it took.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSlider>
#include <QTableView>
#include <chrono>
#include <memory>

#include "BenchSite.h"
#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "frontend/UResultTables.h"
#include "platform/Synchronize.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"
#include "ui/UHandOverBridge.h"
#include "ui/UResultModels.h"
#include "ui/UfrmMain.h"

namespace {

using namespace benchsite;

double Seconds(clockid_t AClock) {
  timespec now{};
  clock_gettime(AClock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The heap in use, in MB.
double HeapMb() {
  return static_cast<double>(mallinfo2().uordblks) / 1048576.0;
}

void NoPacing() {
  UExtractorSession::CFG_MinExecutionTime = 0;
  UExtractorSession::CFG_PostAttemptWait = 0;
  UExtractorSession::CFG_PageStepWait = 0;
}

void SetUpSession(USessionSettings::TSessionSettings& AForm, UDtmDatabase::TDtmDatabase& ADb,
                  int APort) {
  AForm.Database = &ADb;
  AForm.UseProxy = true;
  AForm.ProxyAddress = "127.0.0.1";
  AForm.ProxyPortText = std::to_string(APort);
  AForm.ExtractorMode = USessionSettings::emSite;
  AForm.SingleURL = kSite + "/";
  AForm.ExtractMeta = AForm.ExtractEmail = AForm.ExtractPhone = AForm.ExtractFax = true;
  AForm.ExtractURL = true;
}

int CrawledPages(const std::string& AConnectString, int32_t AId) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(AConnectString);
  return db->RecordCount("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = " + std::to_string(AId) +
                         " AND STATE = 3");
}

void BM_CrawlHeadless(benchmark::State& state) {
  NoPacing();
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  RouteSite(server);
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  USessionSettings::TSessionSettings form;
  SetUpSession(form, *db, server.Port());
  int64_t pages = 0;
  double mainCpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallBefore = Seconds(CLOCK_MONOTONIC);
    auto manager = std::make_unique<UExtractorManager::TExtractorManager>();
    manager->SetDatabase(db.get());
    manager->SetSettingsForm(&form);
    manager->SetSessionsLimit(1);
    manager->SetDownloadJobsLimit(kDownloads);
    manager->Start();
    platform::PumpUntil([&] { return manager->NothingToDo(); }, std::chrono::minutes(10));
    mainCpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    wall += Seconds(CLOCK_MONOTONIC) - wallBefore;
    pages += db->RecordCount("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = " +
                             std::to_string(manager->Id()) + " AND STATE = 3");
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["main_thread_cpu_share"] = mainCpu / wall;
}
BENCHMARK(BM_CrawlHeadless)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_CrawlWithWindow(benchmark::State& state) {
  NoPacing();
  testsupport::TempFolder runtime;
  std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  qputenv("XDG_RUNTIME_DIR", runtime.Path().c_str());
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  RouteSite(server);
  int32_t id = 0;
  {
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    USessionSettings::TSessionSettings form;
    SetUpSession(form, *db, server.Port());
    form.SessionName = "Bench";
    UExtractorManager::TExtractorManager manager(false);
    manager.SetDatabase(db.get());
    manager.SetSettingsForm(&form);
    manager.Save(true);
    id = manager.Id();
  }
  UHandOverBridge::THandOverBridge bridge;
  int64_t pages = 0;
  double mainCpu = 0, wall = 0;
  for (auto _ : state) {
    UfrmMain::TfrmMain window({"-resume", "Bench"});
    window.findChild<QSlider*>("tbJobs")->setValue(kDownloads);
    window.resize(1000, 640);
    window.show();
    const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallBefore = Seconds(CLOCK_MONOTONIC);
    QCoreApplication::exec();
    mainCpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    wall += Seconds(CLOCK_MONOTONIC) - wallBefore;
    state.counters["grid_email_rows"] =
        static_cast<double>(window.findChild<QTableView*>("dbgEmails")->model()->rowCount());
  }
  pages = CrawledPages(fresh.ConnectString(), id);
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["main_thread_cpu_share"] = mainCpu / wall;
}
BENCHMARK(BM_CrawlWithWindow)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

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
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
