#pragma once
// The main window's session commands: define, edit, open, save, start, stop, stop queuing and
// delete the current session. They work on the engine and settings of an ISessionHost (the main
// window's logic), ask their questions through platform::MessageDlg and InputQuery, show the
// settings dialog and the open list through ISessionDialogs and call the result tables and data
// files through ISessionData, so tests drive them without widgets. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/UserDialogs.h"
#include "store/UStoredSessions.h"

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace UExtractorManager {
class TExtractorManager;
}
namespace USessionSettings {
class TSessionSettings;
}

namespace UfrmMain {

// How the current run was started: by the user, or from the command line.
enum TAutoMode { amNone = 0, amRestart = 1, amResume = 2 };

extern const char* const SSaveSessionQuestion;  // "Do you want to save current session?"
extern const char* const SNewSessionQuestion;
extern const char* const SEditSessionQuestion;
extern const char* const SLoadDataQuestion;
extern const char* const SURLOnlyQuestion;
extern const char* const SDeleteAllQuestion;
extern const char* const SDeleteAllConfirmation;

// The windows the commands open.
class ISessionDialogs {
 public:
  virtual ~ISessionDialogs() = default;
  // The settings dialog over the current session's settings; true when closed with OK.
  virtual bool InvokeSettings() = 0;
  // The "Open session" list over ASessions: the chosen session's id, or -1. Its Delete button
  // calls ADelete with the row's id and removes the row when that returns true.
  virtual int32_t InvokeOpenSession(std::vector<UStoredSessions::TStoredSession> ASessions,
                                    const std::function<bool(int32_t)>& ADelete) = 0;
  // Lets the window handle what is pending (a repaint after a dialog closed).
  virtual void ProcessMessages() {}
};

// What the commands need of the window that owns the session: its engine and settings, its
// readiness and automatic mode, its title and the run's counters. Main thread.
class ISessionHost {
 public:
  virtual ~ISessionHost() = default;
  // The current engine and its settings; null only before the start-up has built them.
  virtual UExtractorManager::TExtractorManager* ExtractorManager() const = 0;
  virtual USessionSettings::TSessionSettings* Settings() const = 0;
  // Replaces the engine and its settings with an empty session; readiness becomes False.
  virtual void InitSessionManager() = 0;
  // The session passed the settings dialog or the readiness check.
  virtual bool SessionReady() const = 0;
  virtual void SetSessionReady(bool AValue) = 0;
  virtual TAutoMode AutoMode() const = 0;
  virtual void SetAutoMode(TAutoMode AValue) = 0;
  // The window's base title; a session's name is shown behind it.
  virtual const std::string& Caption() const = 0;
  virtual void SetCaption(const std::string& ACaption) = 0;
  virtual void ShowFirstTab() = 0;
  // The "Start session" choice: mrYes Resume, mrNo Restart, mrCancel.
  virtual platform::TModalResult AskStartMode() = 0;
  // The run's counters back to zero: pages, running time, traffic, the hosts seen.
  virtual void ResetRunCounters() = 0;
  // A run starts or resumes: the flush count and the reports made once per run begin afresh.
  virtual void RunStarting() = 0;
};

// What the result tables, the data files and the window's status do at the commands' steps.
// Each does nothing until the window provides it.
class ISessionData {
 public:
  virtual ~ISessionData() = default;
  // The session's data files are moved aside under numbered names.
  virtual void ChangeDataFiles() {}
  // The rows still waiting go to the data files.
  virtual void SaveCurrentData() {}
  // The visible result tables are emptied.
  virtual void CleanUpGrids() {}
  // The stored session's rows are read into the result tables.
  virtual void LoadSavedData() {}
  virtual void UpdateButtons() {}
  virtual void SetModeText() {}
  virtual void UpdateStatInfo() {}
};

// Deletes the session's own files in AFolder (the seven data files, their numbered copies and the
// "_data.txt" exports), then the folder when it is empty. Refuses an empty or relative path, the
// root, the home folder and any path that passes through a link. False when it refused.
bool DeleteSessionFiles(const std::filesystem::path& AFolder);

class TSessionCommands {
 public:
  explicit TSessionCommands(ISessionHost& AHost);
  // Not owned; null puts back the defaults (no dialog: Cancel; no result tables).
  void SetDialogs(ISessionDialogs* ADialogs);
  void SetData(ISessionData* AData);
  ISessionData& Data() const { return *FData; }

  void actNewSessionExecute();
  void actEditSessionExecute();
  void actOpenSessionExecute();
  void actSaveSessionExecute();
  void actStartSessionExecute();
  void actStopSessionExecute();
  void actStopQueueExecute();
  void actDeleteSessionExecute();
  void actDeleteAllSessionsExecute();

  void ResetSessionData(bool AClearStored);
  bool LoadSession(int32_t ASessionId);
  void DeleteCurrentSession(bool ADeleteFolder);

 private:
  bool InvokeSettings();
  UExtractorManager::TExtractorManager& Engine() const;

  ISessionHost& FHost;
  ISessionDialogs* FDialogs = nullptr;
  ISessionData* FData;
};

}  // namespace UfrmMain
