#pragma once
// The main window's session commands: define, edit, open, save, start, stop, stop queuing and
// delete the current session. They work on TMainLogic's engine and settings, ask their questions
// through platform::MessageDlg and InputQuery, show the settings dialog and the open list through
// ISessionDialogs and call the result tables and data files through ISessionData, so tests drive
// them without widgets. Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace UExtractorManager {
class TExtractorManager;
}

namespace UfrmMain {

class TMainLogic;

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
  // The "Open session" list for AEngine: the chosen session's id, or -1.
  virtual int32_t InvokeOpenSession(UExtractorManager::TExtractorManager& AEngine) = 0;
  // Lets the window handle what is pending (a repaint after a dialog closed).
  virtual void ProcessMessages() {}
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
  // The result tables stop repainting while they are refilled; resuming moves each to its first
  // row.
  virtual void SuspendResultTables() {}
  virtual void ResumeResultTables() {}
  virtual void UpdateButtons() {}
  virtual void SetModeText() {}
  virtual void UpdateStatInfo() {}
};

// A stored session as the open list shows it.
struct TStoredSession {
  int32_t ID = 0;
  std::string Name;
};
// Every named session except ACurrentId, highest id first.
std::vector<TStoredSession> ListStoredSessions(UDtmDatabase::TDtmDatabase& ADatabase,
                                               int32_t ACurrentId);

// Deletes the session's own files in AFolder (the seven data files, their numbered copies and the
// "_data.txt" exports), then the folder when it is empty. Refuses an empty or relative path, the
// root, the home folder and any path that passes through a link. False when it refused.
bool DeleteSessionFiles(const std::filesystem::path& AFolder);

class TSessionCommands {
 public:
  explicit TSessionCommands(TMainLogic& ALogic);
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

  TMainLogic& FLogic;
  ISessionDialogs* FDialogs = nullptr;
  ISessionData* FData;
};

}  // namespace UfrmMain
