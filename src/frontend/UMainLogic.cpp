/*
 * Starts the program, owns the database, the program settings and the engine, and takes them down
 * again. Create opens the database, loads the settings, builds the engine through
 * InitSessionManager and last carries out the command line; FormDestroy saves the settings and
 * frees the engine before what it points to. Session commands are passed on to TSessionCommands,
 * which reaches back through this object and through TMainSessionData. The engine, its events and
 * the session settings are replaced together, so a pointer to one of them is good only until the
 * next InitSessionManager.
 */
#include "frontend/UMainLogic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "engine/UExtractorManager.h"
#include "frontend/USessionCommands.h"
#include "frontend/USessionSettingsRules.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Synchronize.h"
#include "store/UAppSettings.h"
#include "store/UDtmDatabase.h"
#include "store/USearchEngines.h"
#include "store/USessionSettings.h"
#include "store/UStoredSessions.h"

namespace fs = std::filesystem;

namespace UfrmMain {

using platform::TModalResult;
using platform::TMsgDlgType;

const char* const SCantConnect = "Application cannot be started. Cannot open data file.";

namespace {

std::string RemoveAll(std::string AText, char AChar) {
  AText.erase(std::remove(AText.begin(), AText.end(), AChar), AText.end());
  return AText;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs) {
  TCommandLine command;
  if (AArgs.empty()) return command;
  if (platform::SameTextAscii(AArgs[0], "-restart")) {
    command.Mode = amRestart;
  } else if (platform::SameTextAscii(AArgs[0], "-resume")) {
    command.Mode = amResume;
  } else {
    return command;
  }
  // The arguments -Resume and "My 'A' job" give amResume and the name My A job. Without a second
  // argument the name stays empty and is looked up as such.
  if (AArgs.size() > 1) command.SessionName = RemoveAll(RemoveAll(AArgs[1], '"'), '\'');
  return command;
}

void CleanTempFolder(const fs::path& AFolder) {
  struct stat folder {};
  // A folder that is missing, or a link in its place, is left as it is.
  if (::lstat(AFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return;
  std::error_code ec;
  // The error-code forms do not throw: a folder that cannot be read, or a step that fails, just
  // ends the loop.
  for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // rmdir succeeds only on an empty folder. A filled one is emptied by the recursive call,
      // which removes it at its end.
      if (::rmdir(entry.c_str()) != 0) CleanTempFolder(entry);
    } else if (::unlink(entry.c_str()) != 0) {
      break;  // a link counts as a file: only the link goes
    }
  }
  ::rmdir(AFolder.c_str());
}

namespace {

// The session commands' view of the window's result tables, data files and display.
class TMainSessionData : public ISessionData {
 public:
  explicit TMainSessionData(TMainLogic& ALogic) : FLogic(ALogic) {}
  void ChangeDataFiles() override { FLogic.ChangeDataFiles(); }
  void SaveCurrentData() override { FLogic.SaveCurrentData(); }
  void CleanUpGrids() override { FLogic.CleanUpGrids(); }
  // The interface returns nothing, so a cancelled load is not reported to the command.
  void LoadSavedData() override { FLogic.LoadSavedData(); }
  void UpdateButtons() override { FLogic.UpdateButtons(); }
  void SetModeText() override { FLogic.SetModeText(); }
  void UpdateStatInfo() override { FLogic.UpdateStatInfo(); }

 private:
  TMainLogic& FLogic;
};

}  // namespace

TMainLogic::TMainLogic(IMainView& AView)
    : FView(AView),
      FReport([](const std::string& ALine) {
        std::printf("%s\n", ALine.c_str());
        // Output to a pipe or file is buffered in blocks; the flush lets a reader see each line as
        // it is reported.
        std::fflush(stdout);
      }),
      FSessionData(std::make_unique<TMainSessionData>(*this)),
      FCommands(std::make_unique<TSessionCommands>(*this)) {
  // Needed before any command that works through Data(), as RunCommandLine does right after
  // loading a session.
  FCommands->SetData(FSessionData.get());
}

TMainLogic::~TMainLogic() {
  FormDestroy();
}

void TMainLogic::Create(const std::vector<std::string>& AArgs) {
  FAutoMode = amNone;
  FExtractedItemsCnt = 0;
  // The tick stays off until the engine and the settings exist; it is turned on just before the
  // command line is carried out.
  FView.SetTimerEnabled(false);
  FCaption = AppTitle;
  FView.SetCaption(FCaption);
  try {
    FDatabase = UDtmDatabase::TDtmDatabase::CreateDataModule(
        (platform::ProgramFolder() / "Quarnel.dat").string());
    UStoredSessions::DeleteUnusedAutosaves(*FDatabase);
    // Comes before InitSessionManager, which copies this list into each new engine.
    BuildSearchEngineHosts();
    FAppSettings = std::make_unique<UAppSettings::TAppSettings>();
    FAppSettings->Load();
    InitSessionManager();
    // The slider is set first because tbJobsChange reads the position back from the view. The call
    // inside InitSessionManager still used the slider's earlier position.
    FView.SetJobsPosition(FAppSettings->MaxJobs);
    tbJobsChange();
    FView.ShowFirstTab();
    UpdateButtons();
    RestoreGeometry();
    FView.SetTimerEnabled(true);
    RunCommandLine(ParseCommandLine(AArgs));
  } catch (...) {
    platform::MessageDlg(SCantConnect, TMsgDlgType::mtError, platform::mbOK);
    throw;
  }
  FStarted = true;
}

void TMainLogic::BuildSearchEngineHosts() {
  USearchEngines::InstallDefaultList();
  FSearchEngineHosts = USearchEngines::GetSearchEngineHosts();
}

void TMainLogic::RestoreGeometry() {
  TWindowGeometry geometry;
  // The sign of LastHeight holds the maximized state: -600 means a normal height of 600 and a
  // maximized window. FormDestroy writes it the same way.
  geometry.Height = std::abs(FAppSettings->LastHeight);
  geometry.Width = FAppSettings->LastWidth;
  geometry.Left = FAppSettings->LastLeft;
  geometry.Top = FAppSettings->LastTop;
  FView.ApplyGeometry(geometry, FAppSettings->LastHeight < 0);
}

void TMainLogic::FreeEngine() {
  if (FExtractorManager) FExtractorManager->SafeTerminate();
  // The events go first: the manager's destructor may still serve hand-overs.
  FEvents.reset();
  FExtractorManager.reset();
  // Last, because the manager was given a plain pointer to this object in SetSettingsForm.
  FSettings.reset();
}

void TMainLogic::InitSessionManager() {
  // The traffic tick reads FEvents, so it rests while the engine is being replaced.
  FView.SetTrafficTimerEnabled(false);
  FreeEngine();
  FExtractorManager = std::make_unique<UExtractorManager::TExtractorManager>();
  FExtractorManager->SetDatabase(FDatabase.get());
  // Only a starting value: tbJobsChange below replaces it with the slider's position.
  FExtractorManager->SetLoadedSessionsLimit(5);
  FExtractorManager->SetSessionsLimit(1);
  FEvents = std::make_unique<UEngineEvents::TEngineEvents>(*FExtractorManager, *this);
  FExtractorManager->SearchEngineHosts().Clear();
  for (const std::string& host : FSearchEngineHosts)
    FExtractorManager->SearchEngineHosts().Add(host);

  FSettings = std::make_unique<USessionSettings::TSessionSettings>();
  FSettings->Database = FDatabase.get();
  FSettings->AppSettings = FAppSettings.get();
  FExtractorManager->SetSettingsForm(FSettings.get());

  // Below the private folder only: an empty answer means that folder is not safe to use.
  const std::string tempRoot = UUtils::GetTempPathOnly();
  if (tempRoot.empty()) throw platform::Exception("The temporary folder is not private");
  FTempFolder = fs::path(tempRoot) / "Quarnel";
  FSettings->TempFolder = FTempFolder.string() + "/";
  // The old engine is already gone, so its files can be deleted. The folder itself is removed too,
  // and only its path is handed on.
  CleanTempFolder(FTempFolder);
  FExtractorManager->SetTempFolder(FTempFolder);

  FSessionReady = false;
  // The copy was made from the former settings; the next call of EmailFilter takes a new one.
  FEmailFilter.reset();
  tbJobsChange();
  FView.SetTrafficTimerEnabled(true);
}

void TMainLogic::tbJobsChange() {
  const int position = FView.JobsPosition();
  // Without an engine only the number beside the slider changes. InitSessionManager calls this
  // again, so a new engine also gets the limits.
  if (FExtractorManager) {
    FExtractorManager->SetDownloadJobsLimit(position);
    FExtractorManager->SetLoadedSessionsLimit(position);
  }
  FView.SetJobsTotal(position);
}

void TMainLogic::RunCommandLine(const TCommandLine& ACommand) {
  if (ACommand.Mode == amNone) return;
  const int32_t id = UStoredSessions::FindStoredSession(*FDatabase, ACommand.SessionName);
  if (id == -1) {
    const std::string line = "No stored session is named \"" + ACommand.SessionName + "\".";
    std::fprintf(stderr, "quarnel: %s\n", line.c_str());
    ULog::AppLog().LogMessage(line);
    // Without a screen nobody could close the window: the run ends, its exit code says it failed.
    if (FView.Headless()) FView.Quit(ecNotStarted);
    return;
  }
  // Unlike an unknown name, which leaves a window on screen open, a failed load throws and so
  // makes Create fail.
  if (!LoadSession(id)) {
    const std::string line = "The stored session \"" + ACommand.SessionName +
                             "\" cannot be loaded; nothing was started.";
    std::fprintf(stderr, "quarnel: %s\n", line.c_str());
    ULog::AppLog().LogMessage(line);
    throw platform::Exception(line);
  }
  // The stored rows go into the tables before Start can bring new pages.
  FCommands->Data().LoadSavedData();
  if (FView.Headless()) {
    // Nobody could answer the settings dialog that Start shows for an incomplete session.
    if (const std::string gap = UfrmSessionSettings::CheckSessionReady(*FSettings); !gap.empty()) {
      const std::string line =
          gap + ". The stored session \"" + ACommand.SessionName + "\" was not started.";
      std::fprintf(stderr, "quarnel: %s\n", line.c_str());
      ULog::AppLog().LogMessage(line);
      FView.Quit(ecNotStarted);
      return;
    }
  }
  // Set only once nothing above can refuse the run. From here AnnounceRunEnd and ShowRunError end
  // the program instead of showing a box.
  FAutoMode = ACommand.Mode;
  // Before Start: a run that has nothing left to do ends inside it.
  FReport.Started(FSettings->SessionName, FAutoMode == amResume ? "resume" : "restart",
                  UfrmSessionSettings::GetDataFolder(*FSettings), TRunReport::TClock::now());
  actStartSessionExecute();
}

void TMainLogic::EndCommandLineRun(int AExitCode) {
  FReport.Ended(AExitCode);
  FView.Quit(AExitCode);
}

bool TMainLogic::LoadSession(int32_t ASessionId) {
  return FCommands->LoadSession(ASessionId);
}

void TMainLogic::ResetSessionData(bool AClearStored) {
  FCommands->ResetSessionData(AClearStored);
}

void TMainLogic::actStartSessionExecute() {
  FCommands->actStartSessionExecute();
}

void TMainLogic::actStopSessionExecute() {
  FCommands->actStopSessionExecute();
}

void TMainLogic::actSaveSessionExecute() {
  FCommands->actSaveSessionExecute();
}

void TMainLogic::ResetRunCounters() {
  FExtractedItemsCnt = 0;
  FTimeElapsed = 0;
  FTraffic.ResetTraffic();
  FTables.ClearHosts();
}

void TMainLogic::RunStarting() {
  // Counts the pages turned into rows since it was last cleared; TimerTimer starts a flush when it
  // passes 10.
  FSaveDataFlag = 0;
  // The end-of-run question and a database failure are each reported once per run.
  FEndAnnounced = false;
  FRunErrorReported = false;
  FDataFilesErrorReported = false;
}

// The condition given to PumpUntil is never true, so the event loop is served for the full 10 ms.
void TMainLogic::StopForClose() {
  actStopSessionExecute();
  // The killed downloads end through hand-overs; give them a moment.
  platform::PumpUntil([] { return false; }, std::chrono::milliseconds(10));
}

// CanClose is only ever changed to false, so the caller must pass it in as true. The session has
// been stopped even when the user then cancels.
void TMainLogic::FormCloseQuery(bool& CanClose) {
  StopForClose();
  if (FSessionReady && FExtractorManager && !FExtractorManager->Saved()) {
    switch (platform::MessageDlg(SSaveSessionQuestion, TMsgDlgType::mtConfirmation,
                                 platform::mbYes | platform::mbNo | platform::mbCancel)) {
      case TModalResult::mrYes:
        actSaveSessionExecute();
        break;
      case TModalResult::mrNo:
        // A session not stored under a name can still have an automatic row, which shows as an id
        // other than -1. Answering No deletes that row; a named session stays stored as it was
        // last saved.
        if (!FExtractorManager->InDatabase() && FExtractorManager->Id() != -1) {
          FExtractorManager->Delete();
        }
        break;
      case TModalResult::mrCancel:
        CanClose = false;
        break;
      default:
        break;
    }
  }
  // After Cancel the window lives on and still needs its tick.
  if (CanClose) FView.SetTimerEnabled(false);
}

void TMainLogic::CloseOnSignal(int AExitCode) {
  // A signal may arrive before the engine is built or after the release; there is nothing to stop
  // then.
  if (FDestroyed || !FExtractorManager) return;
  // Stop clears the automatic mode; the report knows whether this was a command-line run.
  StopForClose();
  SaveCurrentData();  // the pages handed over while the downloads ended
  if (FSessionReady && !FExtractorManager->Saved() && FExtractorManager->InDatabase())
    actSaveSessionExecute();
  FView.SetTimerEnabled(false);
  // Comes after the saving, so the end line is not printed while rows are still being written.
  FReport.Ended(AExitCode);
}

void TMainLogic::FormDestroy() {
  if (FDestroyed) return;
  // Set before any work, so the destructor's later call returns at once.
  FDestroyed = true;
  if (FStarted && FAppSettings) {
    switch (FView.WindowState()) {
      case TWindowState::wsNormal: {
        const TWindowGeometry geometry = FView.NormalGeometry();
        FAppSettings->LastHeight = geometry.Height;
        FAppSettings->LastWidth = geometry.Width;
        FAppSettings->LastLeft = geometry.Left;
        FAppSettings->LastTop = geometry.Top;
        break;
      }
      case TWindowState::wsMaximized:
        // Only the sign changes, so the last normal size is kept: 600 becomes -600, and -600 stays
        // -600. A minimized window leaves all four values alone.
        FAppSettings->LastHeight = -std::abs(FAppSettings->LastHeight);
        break;
      case TWindowState::wsMinimized:
        break;
    }
    FAppSettings->MaxJobs = FView.JobsPosition();
    FAppSettings->Save();
  }
  // The engine goes first because it and the session settings hold plain pointers to the database,
  // and the session settings also to the program settings.
  FreeEngine();
  FAppSettings.reset();
  FDatabase.reset();
}

UEmailFilterOptions::TEmailFilterOptions& TMainLogic::EmailFilter() {
  if (!FEmailFilter) {
    // Filled in a local first: if Assign throws, FEmailFilter stays null and the next call tries
    // again. FSettings must exist, so InitSessionManager has to have run.
    auto options = std::make_unique<UEmailFilterOptions::TEmailFilterOptions>();
    options->Assign(&FSettings->FilterEmailOptions());
    FEmailFilter = std::move(options);
  }
  return *FEmailFilter;
}

bool TMainLogic::StopDownload(int32_t AJobId, bool AStopSite) {
  return FEvents && FEvents->StopDownload(AJobId, AStopSite);
}

}  // namespace UfrmMain
