#pragma once
// The main window: menus, tool bar, the job-count slider, speed fields, traffic chart, the
// session tab with its jobs list, the result tabs and the two timers. It shows TMainLogic and
// forwards to it; what a command does lives there.
#include <QMainWindow>
#include <QMap>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/UMainLogic.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSlider;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace platform {
class TMemTable;
}
namespace UQuickLinkForm {
class TQuickLinkForm;
}
namespace UGridFindDialog {
class TfrmGridFind;
}
namespace UWindowPlacement {
struct TFrameMargins;
}
namespace UResultGridView {
class TResultGridView;
}

namespace UfrmMain {

class TTrafficChart;
class TQtSessionDialogs;
class TMemTableModel;
class TJobsListModel;

class TfrmMain : public QMainWindow, public IMainView {
  Q_OBJECT

 public:
  // Builds the window and runs the start-up with the program's arguments (after its name);
  // raises when the start fails.
  explicit TfrmMain(const std::vector<std::string>& AArgs);
  ~TfrmMain() override;

  // Shows the window as the start-up left it (maximized when the stored height asks for it).
  void ShowAsStored();

  TMainLogic& Logic() { return *FLogic; }

  // The table a result grid shows ("dbgEmails" ...), for its pop-up commands and the merge; the
  // table must outlive the window or be set back to null.
  void SetGridTable(const QString& AGridName, platform::TMemTable* ATable);
  // The grid of the active result tab, null on any other tab.
  QTableView* GetCurrentGrid() const;
  // Enables the grid commands for the active tab (before the pop-up menu opens, and after a tab
  // change or a command).
  void UpdateGridActions();
  // Made on the first Home page or Tech support and kept; null before.
  UQuickLinkForm::TQuickLinkForm* QuickLinkForm() const { return FQuickLinkForm; }

  // IMainView
  void SetCaption(const std::string& ACaption) override;
  int JobsPosition() const override;
  void SetJobsPosition(int APosition) override;
  void SetJobsTotal(int AValue) override;
  bool TimerEnabled() const override;
  void SetTimerEnabled(bool AValue) override;
  void SetTrafficTimerEnabled(bool AValue) override;
  void ShowFirstTab() override;
  void ApplyGeometry(const TWindowGeometry& AGeometry, bool AMaximized) override;
  // What the frame adds around the window, known once it is shown, else estimated.
  UWindowPlacement::TFrameMargins FrameMargins() const;
  TWindowState WindowState() const override;
  TWindowGeometry NormalGeometry() const override;
  platform::TModalResult AskStartMode() override;
  void Defer(std::function<void()> ACall) override;
  void Quit(int AExitCode) override;
  bool Headless() const override;
  void PagesParsed(const std::vector<UEngineEvents::TParsedPage>& APages) override;
  void ShowStatInfo(const TStatInfo& AInfo) override;
  void ShowButtons(const TButtonStates& AStates) override;
  void ShowTraffic(const TTrafficInfo& AInfo) override;
  void SetModeText(const std::string& AText) override;
  const platform::TMemTable* CurrentGridTable() const override;
  void ShowDataFolder() override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  // Frees the grid models, then the logic whose tables they show (the destructor, and a start-up
  // that fails).
  void FreeLogic();
  QAction* MakeAction(const char* AName, const QString& ACaption);
  // Every menu action and button enters here: what its command raises is shown and logged and
  // never reaches the event loop.
  void OnTriggered(QAction* AAction, std::function<void()> ACommand);
  void BuildActions();
  void BuildMenus();
  void BuildTopBar();
  void BuildSessionTab();
  void BuildResultTabs();
  QWidget* ResultTab(const char* ATabName, const char* AGridName, const char* ASaveName,
                     platform::TMemTable& ATable, const std::vector<int>& AWidths,
                     bool ATitleButtons, QAction* AExtra = nullptr);
  // The sort-marking handler of every grid: re-sorts the grid's table by its markers.
  void dbgInactiveSitesSortMarkingChanged(QTableView* ASender, int AColumn);
  void RefreshGrids();
  // The jobs list's menu opens over ARow: its items take that row's job id (none on the busy row
  // or off the rows), so they act on that download even when the rows move before a click.
  void pmLvPopup(const QModelIndex& ARow);
  void tbStopUrlClick(bool AStopSite);
  // Every result tab's Save button: the grid's table through the export dialog.
  void tbSaveInactiveSitesClick(QTableView& AGrid, platform::TMemTable& ATable);
  void actEmailFilterExecute();
  // The Help and View menus' links and the grids' pop-up commands.
  void ConnectLinksAndGridCommands();
  void ShowQuickLinks(int ATag);
  std::unique_ptr<UResultGridView::TResultGridView> CurrentResultGrid();
  void actGridCopyExecute();
  // The find dialog over the active tab's grid, made on first use and kept.
  void actGridFindExecute();
  void actMergeListsExecute();

  // Actions of the menus and tool bars, named as the window's components.
  QAction *actNewSession, *actEditSession, *actOpenSession, *actSaveSession, *actStartSession,
      *actStopSession, *actStopQueue, *actDeleteSession, *actDeleteAllSessions, *actExit;
  QAction *actShowRootDataFolder, *actShowDataFolder, *actSessionInfo;
  QAction *mniIndex, *mniHomePage, *mniTechSupport, *mniOtherTool1, *mniOtherTool2, *mniAbout;
  QAction *actMergeLists, *actEmailFilter;
  QAction *actGridCopy, *actGridDelete, *actGridClear, *actGridSelectAll, *actGridInvertSelection,
      *actGridGoToURL;
  QAction* actGridFind;
  QAction *tbStopUrl, *tbStopSession;
  QMenu *GridPopUp, *pmLv;

  QLineEdit *edtJobs, *edtJobsTotal, *edtSpd, *edtAvgSpd, *edtURLCnt, *edtTraffic;
  QSlider* tbJobs;
  TTrafficChart* Graph;
  QVBoxLayout* FClient;  // the top bar over the page control
  QTabWidget* pgc;
  QWidget* tbsHidden;
  QLabel* lblSites;
  QProgressBar* pgb;
  QTreeView* lvwJobs;
  TJobsListModel* FJobsModel = nullptr;
  // The result grids' models, in tab order; freed before the logic that owns their tables.
  std::vector<TMemTableModel*> FGridModels;
  std::vector<QAction*> FSaveButtons;  // in tab order
  TStatInfo FStatInfo;                 // what the window shows, so only changes are set
  QTimer* Timer;
  QTimer* TrafficTimer;
  bool FStartMaximized = false;
  QMap<QTableView*, platform::TMemTable*> FGridTables;
  UQuickLinkForm::TQuickLinkForm* FQuickLinkForm = nullptr;
  UGridFindDialog::TfrmGridFind* FGridFind = nullptr;

  // Made last, freed first: its release stops the engine while the widgets still exist.
  std::unique_ptr<TMainLogic> FLogic;
  std::unique_ptr<TQtSessionDialogs> FSessionDialogs;
};

}  // namespace UfrmMain
