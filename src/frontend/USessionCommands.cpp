/*
 * Runs the main window's session commands: each asks its questions first, then drives the engine,
 * the settings and the result tables in a fixed order. Opening and deleting flush waiting rows
 * with SaveCurrentData before they reset anything, so the rows land in the files of the run they
 * came from. ResetSessionData is the shared step that empties the counters, the engine and the
 * tables. InitSessionManager replaces engine and settings, so later steps fetch them from the host
 * again. The engine's saved mark decides whether opening offers to save and whether starting
 * stores the session first.
 */
#include "frontend/USessionCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "engine/UExtractorManager.h"
#include "frontend/USessionDataFiles.h"
#include "frontend/USessionSettingsRules.h"
#include "frontend/UUserCommand.h"
#include "platform/Splash.h"
#include "platform/UserDialogs.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "store/UStoredSessions.h"

namespace fs = std::filesystem;

namespace UfrmMain {

using platform::TModalResult;
using platform::TMsgDlgType;

const char* const SSaveSessionQuestion = "Do you want to save current session?";
const char* const SNewSessionQuestion =
    "Changing session settings will clear current result set. Do you wish to continue?";
const char* const SEditSessionQuestion = "Do you wish to clear current result set?";
const char* const SLoadDataQuestion = "Do you want to load extracted data as well?";
const char* const SURLOnlyQuestion =
    "You'v selected URL extraction only. Do you want to extract URL from Search Engines results "
    "only (you will not spider external sites)?";
const char* const SDeleteAllQuestion =
    "Do you really want to delete ALL sessions (including current one)?";
const char* const SDeleteAllConfirmation = "You are going to delete ALL sessions, proceed?";

namespace {

constexpr platform::TMsgDlgButtons kYesNo = platform::mbYes | platform::mbNo;
// A question whose Yes deletes or clears data: No is the default answer.
constexpr platform::TMsgDlgButtons kYesNoDestructive = kYesNo | platform::mbDefaultNo;

TModalResult Ask(const std::string& AText, platform::TMsgDlgButtons AButtons = kYesNo) {
  return platform::MessageDlg(AText, TMsgDlgType::mtConfirmation, AButtons);
}

// The name after the last path delimiter or drive colon.
std::string ShortName(const std::string& AName) {
  // "C:\jobs\shop" gives "shop"; a name without a delimiter comes back whole, and one that ends in
  // a delimiter gives an empty string.
  const size_t cut = AName.find_last_of("\\/:");
  return cut == std::string::npos ? AName : AName.substr(cut + 1);
}

// A shared object whose methods do nothing, used when no result tables are set. It keeps FData
// from ever being null, so the commands call it without a check.
ISessionData& NoData() {
  static ISessionData none;
  return none;
}

}  // namespace

bool DeleteSessionFiles(const fs::path& AFolder) {
  if (AFolder.empty() || !AFolder.is_absolute()) return false;
  fs::path folder = AFolder.lexically_normal();
  // "/data/s1/" has an empty last part after normalising, so this turns it into "/data/s1". The
  // canonical path has no trailing slash, and the comparison below would otherwise refuse the
  // folder.
  if (!folder.has_filename()) folder = folder.parent_path();
  std::error_code ec;
  // canonical resolves every link on the way: a path that changes passes through one.
  const fs::path real = fs::canonical(folder, ec);
  // A folder that does not exist also ends here, because canonical reports an error for it.
  if (ec || real != folder) return false;
  const char* home = std::getenv("HOME");
  if (real == real.root_path() || (home && *home && real == fs::path(home).lexically_normal()))
    return false;
  struct stat st {};
  // The path of a plain file passes the checks above and is refused here.
  if (::lstat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The error_code forms do not throw on a file system error: a folder that cannot be opened or
  // read further just ends the loop.
  for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    struct stat fileStat {};
    // lstat looks at the entry itself, so a link to a folder is not skipped as a folder; if its
    // name matches, unlink removes the link and leaves the target. Real subfolders stay, and then
    // rmdir below fails and keeps the folder.
    if (::lstat(entry.c_str(), &fileStat) != 0 || S_ISDIR(fileStat.st_mode)) continue;
    if (USessionDataFiles::IsSessionFile(entry.filename().string())) ::unlink(entry.c_str());
  }
  ::rmdir(real.c_str());
  // True means the folder was accepted, not that it is gone: the results of unlink and rmdir are
  // not looked at.
  return true;
}

TSessionCommands::TSessionCommands(ISessionHost& AHost) : FHost(AHost), FData(&NoData()) {}

void TSessionCommands::SetDialogs(ISessionDialogs* ADialogs) {
  FDialogs = ADialogs;
}

void TSessionCommands::SetData(ISessionData* AData) {
  FData = AData ? AData : &NoData();
}

// Needs a host whose engine is already built. Do not keep the reference across InitSessionManager,
// which replaces the engine.
UExtractorManager::TExtractorManager& TSessionCommands::Engine() const {
  return *FHost.ExtractorManager();
}

bool TSessionCommands::InvokeSettings() {
  return FDialogs && FDialogs->InvokeSettings();
}

void TSessionCommands::actNewSessionExecute() {
  if (Engine().InProgress() && Ask(SNewSessionQuestion, kYesNoDestructive) != TModalResult::mrYes)
    return;
  // A new session never replaces a stored one: the stored row, its name and its results stay.
  if (Engine().InDatabase()) {
    FHost.Settings()->SessionName.clear();
    FHost.SetCaption(FHost.Caption());
    Engine().Detach();
  }
  // This clears stored results too, so it must come after Detach; before it, the clearing would
  // reach the stored session that is meant to stay.
  ResetSessionData(true);
  UfrmSessionSettings::FormCreate(*FHost.Settings());
  // Cancel does not bring back the results cleared above; it only leaves readiness and the saved
  // mark as they were.
  if (InvokeSettings()) {
    FHost.SetSessionReady(true);
    Engine().SetSaved(false);
  }
  FData->SetModeText();
  FData->UpdateButtons();
}

void TSessionCommands::actEditSessionExecute() {
  if (Engine().InProgress()) {
    const TModalResult answer =
        Ask(SEditSessionQuestion, platform::mbYes | platform::mbNo | platform::mbCancel);
    // Only Cancel ends the command. No keeps the results and still opens the settings.
    if (answer == TModalResult::mrCancel) return;
    if (answer == TModalResult::mrYes) ResetSessionData(true);
  }
  if (InvokeSettings()) {
    FHost.SetSessionReady(true);
    Engine().SetSaved(false);
  }
  FData->SetModeText();
  FData->UpdateButtons();
}

void TSessionCommands::actOpenSessionExecute() {
  if (FHost.SessionReady() && !Engine().Saved()) {
    const TModalResult answer =
        Ask(SSaveSessionQuestion, platform::mbYes | platform::mbNo | platform::mbCancel);
    if (answer == TModalResult::mrCancel) return;
    if (answer == TModalResult::mrYes) actSaveSessionExecute();
  }
  if (!FDialogs) return;
  // Used only for the list and its Delete button, both finished before LoadSession replaces the
  // engine.
  UExtractorManager::TExtractorManager& engine = Engine();
  const int32_t id = FDialogs->InvokeOpenSession(
      UStoredSessions::ListStoredSessions(*engine.Database(), engine.Id()),
      [&engine](int32_t ASessionId) {
        return UUserCommand::RunUserCommand("Delete session",
                                            [&engine, ASessionId] { engine.Delete(ASessionId); });
      });
  if (id == -1) return;
  FDialogs->ProcessMessages();
  // The rows of the run that ends here belong to its own files.
  FData->SaveCurrentData();
  if (LoadSession(id)) {
    try {
      FData->CleanUpGrids();
      FDialogs->ProcessMessages();
      if (Ask(SLoadDataQuestion) == TModalResult::mrYes) {
        FData->LoadSavedData();
        // Whatever ended its last run, the session's files now hold every stored row.
        FData->SaveCurrentData();
      } else {
        FData->ChangeDataFiles();
      }
    } catch (...) {
      // The refresh at the end is not reached when an exception passes through, so the buttons are
      // updated here first.
      FData->UpdateButtons();
      throw;
    }
  }
  FData->UpdateButtons();
}

void TSessionCommands::actSaveSessionExecute() {
  USessionSettings::TSessionSettings& settings = *FHost.Settings();
  // A session that already has its stored row is saved without asking for a name.
  if (Engine().InDatabase()) {
    Engine().Save(false);
    return;
  }
  std::string name = UfrmSessionSettings::GetSessionPath(settings);
  if (name.empty()) name = "session01";
  if (!platform::InputQuery("Save session", "Please specify session name: ", name)) return;
  if (name.empty()) name = "session01";
  FHost.SetCaption(FHost.Caption() + " - " + ShortName(name));
  // "jobs/shop" is stored whole, up to 100 bytes, while the caption shows only "shop".
  settings.SessionName = name.substr(0, 100);
  Engine().Save(false);
}

void TSessionCommands::actStartSessionExecute() {
  USessionSettings::TSessionSettings& settings = *FHost.Settings();
  FHost.SetSessionReady(UfrmSessionSettings::IsSessionReady(settings));
  // The settings dialog comes back until the readiness check passes; Cancel leaves with nothing
  // started.
  while (!FHost.SessionReady()) {
    if (!InvokeSettings()) {
      FData->UpdateButtons();
      return;
    }
    FHost.SetSessionReady(UfrmSessionSettings::IsSessionReady(settings));
  }
  UExtractorManager::TExtractorManager& engine = Engine();
  FHost.RunStarting();
  // Taken once, before saving, resetting and starting can change what the engine reports.
  const bool ranBefore = engine.InProgress() || engine.FinishedSessionsCount() > 0;
  // A new session's files go to a folder no other stored session uses.
  if (!ranBefore && settings.Database &&
      UfrmSessionSettings::ClaimDataFolder(settings, *settings.Database, engine.Id()))
    engine.SetSaved(false);
  // A folder claimed just above has cleared the saved mark, so the changed settings are stored
  // before the run begins.
  if (!engine.Saved()) engine.Save(true);
  if (ranBefore) {
    TModalResult answer = TModalResult::mrCancel;
    // A run started from the command line brings its own answer, so no box waits for a user.
    if (FHost.AutoMode() == amResume) {
      answer = TModalResult::mrYes;
    } else if (FHost.AutoMode() == amRestart) {
      answer = TModalResult::mrNo;
    } else {
      answer = FHost.AskStartMode();
    }
    if (answer == TModalResult::mrYes) {
      // Whatever ended the run before, the files hold every stored row before it goes on.
      FData->SaveCurrentData();
      engine.Start();
    } else if (answer == TModalResult::mrNo) {
      // The files are brought up to the database before they are moved aside.
      FData->ChangeDataFiles();
      // ResetSessionData sets this choice back to false, so it is read before and put back after;
      // a restart then keeps the earlier answer.
      const bool searchURLOnly = engine.SearchURLOnly();
      ResetSessionData(true);
      engine.SetSearchURLOnly(searchURLOnly);
      engine.Start();
    } else {
      return;
    }
  } else {
    FData->ChangeDataFiles();
    const USessionSettings::TSessionSettings& s = settings;
    // Asked only in a manual start with URL as the sole ticked item of the five; with e-mail
    // ticked as well, the run starts without the question.
    if (s.ExtractorMode == USessionSettings::emSearchEngine && FHost.AutoMode() == amNone &&
        s.ExtractURL && !s.ExtractMeta && !s.ExtractEmail && !s.ExtractPhone && !s.ExtractFax &&
        Ask(SURLOnlyQuestion) == TModalResult::mrYes) {
      engine.SetSearchURLOnly(true);
    }
    engine.Start();
    FData->CleanUpGrids();
  }
  FHost.ShowFirstTab();
  // A run under way makes the session unsaved again, so opening another one offers to save it.
  if (engine.InProgress()) engine.SetSaved(false);
  FData->UpdateButtons();
  FData->UpdateStatInfo();
}

void TSessionCommands::actStopSessionExecute() {
  if (FHost.ExtractorManager()) FHost.ExtractorManager()->Pause();
  // Without this the next start would again take the command line's answer instead of asking.
  FHost.SetAutoMode(amNone);
  FData->SaveCurrentData();
  FData->UpdateButtons();
}

void TSessionCommands::actStopQueueExecute() {
  Engine().StopQueue();
}

void TSessionCommands::actDeleteSessionExecute() {
  const USessionSettings::TSessionSettings& settings = *FHost.Settings();
  const std::string text = "Do you really want to delete \"" + ShortName(settings.SessionName) +
                           "\" session?\r\nNOTE: This will delete the session file and ALL files "
                           "with saved session data.\r\nData folder: " +
                           UfrmSessionSettings::GetDataFolder(settings);
  if (Ask(text, kYesNoDestructive) == TModalResult::mrYes) DeleteCurrentSession(true);
}

void TSessionCommands::actDeleteAllSessionsExecute() {
  if (Ask(SDeleteAllQuestion, kYesNoDestructive) != TModalResult::mrYes) return;
  if (Ask(SDeleteAllConfirmation, kYesNoDestructive) != TModalResult::mrYes) return;
  platform::InvokeSplash("Delete sessions", "Deleting sessions...", 0, true);
  platform::TSplashGuard splash;
  // False keeps the data folder and its files. Errors are swallowed inside, so the deletion of all
  // stored sessions still follows.
  DeleteCurrentSession(false);
  UStoredSessions::DeleteAllSessions(*Engine().Database());
}

void TSessionCommands::ResetSessionData(bool AClearStored) {
  FHost.ResetRunCounters();
  if (!FHost.ExtractorManager()) return;
  UExtractorManager::TExtractorManager& engine = Engine();
  // Declared outside the if so that the guard, once filled, lasts until the function returns. 100
  // sessions show no splash, 101 do.
  std::optional<platform::TSplashGuard> splash;
  if (engine.TotalSessionsCount() > 100) {
    platform::InvokeSplash("Data clean-up", "Please wait while the data is cleaning up...", 0,
                           true);
    splash.emplace();
  }
  // LoadSession passes false, because the stored rows are what it is about to read; the commands
  // that discard results pass true.
  engine.ClearAll(AClearStored);
  engine.SetSearchURLOnly(false);
  FData->CleanUpGrids();
}

bool TSessionCommands::LoadSession(int32_t ASessionId) {
  ResetSessionData(false);
  FHost.InitSessionManager();
  const bool loaded = Engine().Load(ASessionId);
  // The bare title is set first, so a failed load or an unnamed session does not go on showing the
  // previous name.
  FHost.SetCaption(FHost.Caption());
  const std::string& name = FHost.Settings()->SessionName;
  if (loaded && !name.empty()) {
    FHost.SetCaption(FHost.Caption() + " - " + name);
    FData->SetModeText();
  }
  return loaded;
}

void TSessionCommands::DeleteCurrentSession(bool ADeleteFolder) {
  try {
    // The rows of the run that ends here belong to its own files.
    FData->SaveCurrentData();
    ResetSessionData(true);
    FHost.Settings()->SessionName.clear();
    FHost.SetCaption(FHost.Caption());
    Engine().Delete();
    // A folder that another stored session also names keeps its files: they may be that
    // session's. (The session's own row is gone by now.)
    const std::string folder = UfrmSessionSettings::GetDataFolder(*FHost.Settings());
    UDtmDatabase::TDtmDatabase* database = FHost.Settings()->Database;
    if (ADeleteFolder && database &&
        !UfrmSessionSettings::DataFolderUsedByOthers(*database, folder, -1))
      DeleteSessionFiles(folder);
    // Must come last: the folder and the database used above are read from the settings that this
    // call replaces.
    FHost.InitSessionManager();
  } catch (...) {
    // Whatever failed, the window goes on with the session as it was left.
  }
  FData->UpdateButtons();
}

}  // namespace UfrmMain
