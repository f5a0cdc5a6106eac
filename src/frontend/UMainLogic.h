#pragma once
// The main window's logic without widgets: the program's start-up and shut-down, the engine it
// owns and replaces, the command-line run and the session commands these need. TfrmMain shows it
// and forwards to it; tests drive it through a fake IMainView. Main thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/UEngineEvents.h"
#include "frontend/UAppTitle.h"
#include "frontend/UProgressDisplay.h"
#include "frontend/UResultTables.h"
#include "frontend/URunReport.h"
#include "frontend/USessionCommands.h"
#include "frontend/USessionDataFiles.h"
#include "platform/UserDialogs.h"

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace UAppSettings {
class TAppSettings;
}
namespace USessionSettings {
class TSessionSettings;
}
namespace UExtractorManager {
class TExtractorManager;
}
namespace UEmailFilterOptions {
class TEmailFilterOptions;
}

namespace UfrmMain {

extern const char* const SCantConnect;  // "Application cannot be started. Cannot open data file."

// How long one slice of a flush of the data files from the event loop may write, so that the
// window stays live while a long crawl's rows go to the files. A tuning value that tests shrink.
inline std::chrono::milliseconds CFG_FlushSlice{10};

// The command line of a run: the mode switch and the session name without quotes.
struct TCommandLine {
  TAutoMode Mode = amNone;
  std::string SessionName;
};
// The first argument is the mode ("-restart", "-resume", without regard to case), the second the
// session name with every double, then every single quote removed. Other switches give amNone.
TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs);

// Deletes every entry of AFolder and then the folder itself, never following a link (a link is
// removed, not what it points to; a folder that is itself a link is left alone). A file that
// cannot be deleted ends the walk of its folder. Reports nothing.
void CleanTempFolder(const std::filesystem::path& AFolder);

// The window's place: the frame's left and top, the size of its normal (not maximized) state.
struct TWindowGeometry {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
enum class TWindowState { wsNormal, wsMaximized, wsMinimized };

// What the logic asks of the window. Main thread.
class IMainView {
 public:
  virtual ~IMainView() = default;
  virtual void SetCaption(const std::string& ACaption) = 0;
  // The slider tbJobs and the field edtJobsTotal.
  virtual int JobsPosition() const = 0;
  virtual void SetJobsPosition(int APosition) = 0;
  virtual void SetJobsTotal(int AValue) = 0;
  virtual bool TimerEnabled() const = 0;
  virtual void SetTimerEnabled(bool AValue) = 0;
  virtual void SetTrafficTimerEnabled(bool AValue) = 0;
  virtual void ShowFirstTab() = 0;
  virtual void ApplyGeometry(const TWindowGeometry& AGeometry, bool AMaximized) = 0;
  virtual TWindowState WindowState() const = 0;
  virtual TWindowGeometry NormalGeometry() const = 0;
  // The "Start session" choice: mrYes Resume, mrNo Restart, mrCancel.
  virtual platform::TModalResult AskStartMode() = 0;
  // Runs ACall from the event loop once the current hand-over has returned (a zero-time
  // single-shot timer).
  virtual void Defer(std::function<void()> ACall) = 0;
  // Ends the event loop with the exit code once it runs (queued: the loop may not run yet).
  virtual void Quit(int AExitCode) = 0;
  // True when there is no screen (the offscreen platform): nobody can see or close the window.
  virtual bool Headless() const { return false; }
  // Pages a crawl pass has handed over, after the logic has turned them into rows; inside a
  // hand-over: the view shows the new rows (one batch per table) and returns.
  virtual void PagesParsed(const std::vector<UEngineEvents::TParsedPage>& APages) = 0;
  // The progress display; each sets only what changed.
  virtual void ShowStatInfo(const TStatInfo& AInfo) = 0;
  virtual void ShowButtons(const TButtonStates& AStates) = 0;
  virtual void ShowTraffic(const TTrafficInfo& AInfo) = 0;
  virtual void SetModeText(const std::string& AText) = 0;
  // The visible table of the active tab's grid, null when the tab has none.
  virtual const platform::TMemTable* CurrentGridTable() const = 0;
  // Opens the session's data folder (the "Session data folder" command).
  virtual void ShowDataFolder() = 0;
};

class TMainLogic : public UEngineEvents::IEngineListener, public ISessionHost {
 public:
  explicit TMainLogic(IMainView& AView);
  // The release (FormDestroy) when the start-up succeeded.
  ~TMainLogic() override;
  TMainLogic(const TMainLogic&) = delete;
  TMainLogic& operator=(const TMainLogic&) = delete;

  // The start-up, with the program's arguments after its name. Any failure shows SCantConnect
  // and is passed on; the settings file is then not written.
  void Create(const std::vector<std::string>& AArgs);
  // Replaces the engine and its settings form; the temporary folder is emptied.
  void InitSessionManager() override;
  // The slider's position becomes the download and loaded-sessions limits.
  void tbJobsChange();
  // The close request: Stop, then the save question. CanClose false keeps the window open.
  void FormCloseQuery(bool& CanClose);
  // SIGINT or SIGTERM: Stop and the close without a question (a session stored under a name is
  // saved, an unnamed one keeps its automatic row); a command-line run reports its end with
  // AExitCode. The caller then ends the event loop, and the release runs.
  void CloseOnSignal(int AExitCode);
  // Geometry and job count saved, the engine stopped and freed before its settings form, the
  // database last. Runs once; the destructor calls it when the window did not.
  void FormDestroy();

  // Session commands used by the start-up and the close question; the others are on Commands().
  TSessionCommands& Commands() { return *FCommands; }
  bool LoadSession(int32_t ASessionId);
  void ResetSessionData(bool AClearStored);
  void actStartSessionExecute();
  void actStopSessionExecute();
  void actSaveSessionExecute();

  // The filtering tool's own options: on first use a copy of the session's e-mail filter
  // settings, then kept with the tool's changes until the engine is replaced.
  UEmailFilterOptions::TEmailFilterOptions& EmailFilter();

  // Stops one download of the jobs list, by its job id.
  bool StopDownload(int32_t AJobId, bool AStopSite);

  // The result tables: live rows of one page (failures ignored, the page then not counted),
  // the stored rows of the current session (False when cancelled), emptying the visible tables.
  void ProcessExtractedData(const UEngineEvents::TParsedPage& AItem);
  bool LoadSavedData();
  void CleanUpGrids();
  // The progress display, from the engine's state now.
  void UpdateButtons();
  void UpdateStatInfo();
  void UpdateBusyIndicator();
  void SetModeText();
  // The session's data files brought up to the database; before a fresh run, moved aside. A
  // failure is told once per run.
  void SaveCurrentData();
  void ChangeDataFiles();
  // The same from the event loop, a slice at a time, so that a long crawl's rows never hold the
  // window for long; then AThen runs. A flush asked for while one is going on joins it.
  void SaveCurrentDataInSlices(std::function<void()> AThen = {});
  // The 3-second and the 1-second tick.
  void TimerTimer();
  void TrafficTimerTimer();
  TResultTables& Tables() { return FTables; }
  TJobsList& Jobs() { return FJobs; }

  // ISessionHost.
  TAutoMode AutoMode() const override { return FAutoMode; }
  void SetAutoMode(TAutoMode AValue) override { FAutoMode = AValue; }
  bool SessionReady() const override { return FSessionReady; }
  void SetSessionReady(bool AValue) override { FSessionReady = AValue; }
  const std::string& Caption() const override { return FCaption; }
  void SetCaption(const std::string& ACaption) override { FView.SetCaption(ACaption); }
  void ShowFirstTab() override { FView.ShowFirstTab(); }
  platform::TModalResult AskStartMode() override { return FView.AskStartMode(); }
  void ResetRunCounters() override;
  void RunStarting() override;
  int32_t ExtractedItemsCnt() const { return FExtractedItemsCnt; }
  const std::vector<std::string>& SearchEngineHosts() const { return FSearchEngineHosts; }
  const std::filesystem::path& TempFolder() const { return FTempFolder; }
  UDtmDatabase::TDtmDatabase* Database() const { return FDatabase.get(); }
  UAppSettings::TAppSettings* AppSettings() const { return FAppSettings.get(); }
  UExtractorManager::TExtractorManager* ExtractorManager() const override {
    return FExtractorManager.get();
  }
  USessionSettings::TSessionSettings* Settings() const override { return FSettings.get(); }
  UEngineEvents::TEngineEvents* Events() const { return FEvents.get(); }

  // IEngineListener: main thread, inside hand-overs (ProcessDownloadJobState,
  // ProcessSessionState, ProcessSessionManagerState).
  void DownloadChanged(const UEngineEvents::TDownloadRow& ARow) override;
  void DownloadEnded(int32_t AJobId) override;
  void PagesParsed(std::vector<UEngineEvents::TParsedPage> APages) override;
  void RunStateChanged(const UEngineEvents::TRunState& AState) override;

 private:
  void BuildSearchEngineHosts();
  void RestoreGeometry();
  void RunCommandLine(const TCommandLine& ACommand);
  // Stop, then a moment for the killed downloads to end (the first step of every close).
  void StopForClose();
  // A command-line run is over: its end line, then the quit with the exit code.
  void EndCommandLineRun(int AExitCode);
  void FreeEngine();
  UEngineEvents::TRunState RunState() const;
  void UpdateStatInfo(const UEngineEvents::TRunState& ARun,
                      const std::array<size_t, kResultTabs>& ARows);
  // A run that stopped on a database failure: a box in the window, standard error and a
  // non-zero exit code for a command-line run.
  void ShowRunError(const std::string& AError);
  // A data file that could not be written: logged; shown once per run (a box in the window;
  // standard error and exit code 2 for a command-line run).
  void ShowDataFilesError(const std::string& AError);
  // Runs one step on the data files with the session's stored rows; a failure is shown.
  using TDataFilesStep =
      std::function<void(const std::filesystem::path&, const USessionDataFiles::TSessionRows&)>;
  void WithDataFiles(const TDataFilesStep& AStep);
  // One slice of SaveCurrentDataInSlices; the next is deferred until the files are up to date.
  void FlushSlice();
  // The end of a run once its rows are in the data files: the end of a command-line run, or the
  // question that offers the data folder.
  void AnnounceRunEnd(const std::string& ANothingFetched);

  IMainView& FView;
  std::string FCaption;
  TAutoMode FAutoMode = amNone;
  bool FSessionReady = false;
  bool FStarted = false;  // the start-up succeeded: the release saves the settings
  bool FDestroyed = false;
  int32_t FExtractedItemsCnt = 0;
  int32_t FSaveDataFlag = 0;
  int64_t FTimeElapsed = 0;              // ms of running time
  bool FEndAnnounced = false;            // the end-of-run question of this run was asked
  bool FRunErrorReported = false;        // the failure of this run was shown
  bool FDataFilesErrorReported = false;  // a failed write of the data files was shown this run
  bool FFlushing = false;                // a flush in slices is going on
  std::vector<std::function<void()>> FAfterFlush;  // what waits for it to end
  TButtonStates FButtons;
  TResultTables FTables;
  TJobsList FJobs;
  TTrafficMeter FTraffic;
  TRunReport FReport;  // the lines of a command-line run on standard output
  std::vector<std::string> FSearchEngineHosts;
  std::filesystem::path FTempFolder;
  // Freed in reverse: the engine (with its events) before its settings form, the database last.
  std::unique_ptr<UDtmDatabase::TDtmDatabase> FDatabase;
  std::unique_ptr<UAppSettings::TAppSettings> FAppSettings;
  std::unique_ptr<USessionSettings::TSessionSettings> FSettings;
  std::unique_ptr<UExtractorManager::TExtractorManager> FExtractorManager;
  // Created after the engine, freed before it.
  std::unique_ptr<UEngineEvents::TEngineEvents> FEvents;
  // Null until the filtering tool is first opened; dropped with every engine replacement.
  std::unique_ptr<UEmailFilterOptions::TEmailFilterOptions> FEmailFilter;
  // What the commands do to the result tables, the data files and the display; freed after them.
  std::unique_ptr<ISessionData> FSessionData;
  std::unique_ptr<TSessionCommands> FCommands;
};

}  // namespace UfrmMain
