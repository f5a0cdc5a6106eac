#pragma once
// The small windows of the session commands: the search-engine list editor, the "Open session"
// list, the "Start session" choice, and the Qt side of ISessionDialogs that opens them with the
// settings dialog.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "frontend/USessionCommands.h"
#include "platform/UserDialogs.h"
#include "store/USearchEngines.h"
#include "store/USessionSettings.h"

class QListWidget;
class QPushButton;
class QTableWidget;

namespace UfrmSessionSettings {
class TfrmSessionSettings;
}
namespace UAppSettings {
class TAppSettings;
}

namespace UfrmSearchEngines {

// "Search engines list": the countries, and the engines of the selected one in an editable grid.
class TfrmSearchEngines : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSearchEngines(QWidget* AParent = nullptr);
  void Load(const std::string& ACountry);
  // Writes the file; a failure is shown ("Cannot save Engines list.") and logged.
  void Save();
  USearchEngines::TSearchEngineList& List() { return FList; }

  void lbCountryClick();
  void mniUseAllClick(bool AUse);
  void mniAddClick();
  void mniDeleteClick();
  void mniNewCountryClick();
  // The Delete key of the grid: the selected engines go after a question.
  void DeleteSelectedEngines();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void FillGrid();
  void GridEdited(int ARow, int AColumn);
  void SortByColumn(int AColumn, Qt::SortOrder AOrder);

  USearchEngines::TSearchEngineList FList;
  std::vector<size_t> FVisible;  // grid row -> list row
  bool FFilling = false;
  QListWidget* lbCountry;
  QTableWidget* dbgEngines;
};

// Opens the editor on the file with ACountry selected; on OK writes the file and returns the
// selected country (ACountry when there is none), on Cancel ACountry.
std::string ShowSearchEngines(const std::string& ACountry, QWidget* AParent = nullptr);

}  // namespace UfrmSearchEngines

namespace UfrmMain {

// "Open session": the stored sessions it is given, in their order. Delete calls ADelete with the
// row's id and removes the row when that returns true.
class TfrmOpenSession : public QDialog {
  Q_OBJECT

 public:
  TfrmOpenSession(const std::vector<UStoredSessions::TStoredSession>& ASessions,
                  std::function<bool(int32_t)> ADelete, QWidget* AParent = nullptr);
  // The chosen session's id, or -1.
  static int32_t Invoke(const std::vector<UStoredSessions::TStoredSession>& ASessions,
                        std::function<bool(int32_t)> ADelete, QWidget* AParent = nullptr);
  int32_t SelectedId() const;
  void btnDeleteClick();
  QTableWidget* Grid() const { return dbgSessions; }

 private:
  void UpdateButtons();

  std::function<bool(int32_t)> FDelete;
  QTableWidget* dbgSessions;
  QPushButton *btnOpen, *btnDelete, *btnClose;
};

// "Start session": Resume (mrYes), Restart (mrNo) or Cancel.
class TfrmStart : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmStart(QWidget* AParent = nullptr);
  static platform::TModalResult Ask(QWidget* AParent);
  platform::TModalResult Answer() const { return FAnswer; }

 private:
  platform::TModalResult FAnswer = platform::TModalResult::mrCancel;
};

// The settings dialog over the logic's current settings, and the open list.
// Gives the settings dialog its sub-windows: the engine list, the e-mail filter options (session
// mode) and, with program settings, the keyword and URL generators.
void ConnectSubWindows(UfrmSessionSettings::TfrmSessionSettings& AForm,
                       USessionSettings::TSessionSettings& ASettings,
                       UAppSettings::TAppSettings* AAppSettings);

class TQtSessionDialogs : public ISessionDialogs {
 public:
  // The settings dialog shows the session's settings that ASettings gives when it opens, with the
  // program settings of AAppSettings (null: no generators).
  TQtSessionDialogs(std::function<USessionSettings::TSessionSettings&()> ASettings,
                    std::function<UAppSettings::TAppSettings*()> AAppSettings, QWidget* AParent)
      : FSettings(std::move(ASettings)), FAppSettings(std::move(AAppSettings)), FParent(AParent) {}
  bool InvokeSettings() override;
  int32_t InvokeOpenSession(std::vector<UStoredSessions::TStoredSession> ASessions,
                            const std::function<bool(int32_t)>& ADelete) override;
  void ProcessMessages() override;

 private:
  std::function<USessionSettings::TSessionSettings&()> FSettings;
  std::function<UAppSettings::TAppSettings*()> FAppSettings;
  QWidget* FParent;
};

}  // namespace UfrmMain
