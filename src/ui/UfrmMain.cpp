/*
 * Builds the main window in code and acts as the view that the session logic drives. The
 * constructor creates the logic object, then the actions, menus, bar and tabs whose models read
 * its tables, and only then lets the logic start. User commands go from an action through one
 * common wrapper into the logic or a helper; the logic answers through the Show and Set methods,
 * which update grids, figures and enabled states. FreeLogic takes this apart with the models
 * before the tables, on destruction and when start-up throws.
 */
#include "ui/UfrmMain.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "Generic/UUtils.h"
#include "frontend/UGridActions.h"
#include "frontend/UHelpLinks.h"
#include "frontend/UMergeLists.h"
#include "frontend/UProgressDisplay.h"
#include "frontend/USaveExtractedData.h"
#include "frontend/USessionDataFiles.h"
#include "frontend/USessionSettingsRules.h"
#include "frontend/UUserCommand.h"
#include "frontend/UWindowPlacement.h"
#include "store/UAppSettings.h"
#include "store/USessionSettings.h"
#include "ui/UAboutForm.h"
#include "ui/UFormHelpers.h"
#include "ui/UGridFindDialog.h"
#include "ui/UQtDialogs.h"
#include "ui/UQuickLinkForm.h"
#include "ui/UResultGridView.h"
#include "ui/UResultModels.h"
#include "ui/UText.h"
#include "ui/UTrafficChart.h"
#include "ui/UfrmEmailFilterMain.h"
#include "ui/UfrmSaveExtractedData.h"
#include "ui/UfrmSessionDialogs.h"

namespace UfrmMain {
namespace {

// Set on a grid whose columns were sized to its first rows.
constexpr const char* kColumnsFitted = "columnsFitted";
// A fitted column is at most this wide, or its designed width when that is wider.
constexpr int kFittedColumnCap = 400;
// Rows looked at to size a column: the first screenful and some.
constexpr int kFittedRows = 100;

// Gives each visible column the larger of its header's width and its widest cell among the first
// 100 rows, up to a cap. The grid must have a model. Measuring only the first rows keeps the cost
// small however long the table is.
void FitColumnsToContent(QTableView& AGrid, const std::vector<int>& ADesigned) {
  const QAbstractItemModel* model = AGrid.model();
  const int rows = std::min(model->rowCount(), kFittedRows);
  for (int column = 0; column < model->columnCount(); ++column) {
    if (AGrid.isColumnHidden(column)) continue;
    int width = AGrid.horizontalHeader()->sectionSizeHint(column);
    for (int row = 0; row < rows; ++row)
      width = std::max(width, AGrid.sizeHintForIndex(model->index(row, column)).width() + 1);
    // A column beyond the end of ADesigned counts as 0 and gets the plain cap of 400. With a
    // designed width of 200 the cap is also 400; with 500 it is 500, so a cell 620 pixels wide
    // gives a column of 500.
    const int designed = static_cast<size_t>(column) < ADesigned.size() ? ADesigned[column] : 0;
    AGrid.setColumnWidth(column, std::min(width, std::max(kFittedColumnCap, designed)));
  }
  // From here on, new rows leave the widths alone, including widths the user has dragged, until
  // the grid has been emptied.
  AGrid.setProperty(kColumnsFitted, true);
}

// A read-only field wide enough for ALongest, the longest text it shows.
void FitFieldTo(QLineEdit* AField, const QString& ALongest) {
  // The style is asked for the size of the whole control, so its frame and padding are added to
  // the text width whatever style is active.
  QStyleOptionFrame option;
  option.initFrom(AField);
  const QSize text(AField->fontMetrics().horizontalAdvance(ALongest) + 8,
                   AField->fontMetrics().height());
  const int width =
      AField->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, AField).width();
  // Equal minimum and maximum fix the width: the layout can neither cut the text nor widen the
  // field.
  AField->setMinimumWidth(width);
  AField->setMaximumWidth(width);
}

}  // namespace

// The order of the steps matters. Menus, tool bar and tabs use actions made by BuildActions, the
// tabs need the logic's tables, and FLogic->Create may call back into the finished window, so it
// comes last.
TfrmMain::TfrmMain(const std::vector<std::string>& AArgs) {
  setObjectName(QStringLiteral("frmMain"));
  setMinimumSize(651, 504);
  // The logic comes first: the grids' models show its tables. Its start-up runs last.
  FLogic = std::make_unique<TMainLogic>(*this);
  // The settings are fetched through FLogic at each request instead of being stored, so the
  // dialogs work on the ones current at that moment and nothing needs to be loaded yet.
  FSessionDialogs = std::make_unique<TQtSessionDialogs>(
      [this]() -> USessionSettings::TSessionSettings& { return *FLogic->Settings(); },
      [this] { return FLogic->AppSettings(); }, this);
  // The commands get a bare pointer. It stays valid because FreeLogic drops the logic while
  // FSessionDialogs still exists.
  FLogic->Commands().SetDialogs(FSessionDialogs.get());
  BuildActions();
  BuildMenus();

  auto* client = new QWidget(this);
  FClient = new QVBoxLayout(client);
  FClient->setContentsMargins(0, 0, 0, 0);
  FClient->setSpacing(0);
  BuildTopBar();
  pgc = new QTabWidget(client);
  pgc->setObjectName(QStringLiteral("pgc"));
  // Every tab stays in sight: a narrow window shortens the captions rather than scrolling them.
  pgc->tabBar()->setUsesScrollButtons(false);
  pgc->tabBar()->setElideMode(Qt::ElideRight);
  BuildSessionTab();
  BuildResultTabs();
  FClient->addWidget(pgc, 1);
  setCentralWidget(client);
  ConnectLinksAndGridCommands();

  // Both timers get only their intervals here, 3 seconds and 1 second; they start when
  // SetTimerEnabled or SetTrafficTimerEnabled is called.
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(3000);
  TrafficTimer = new QTimer(this);
  TrafficTimer->setObjectName(QStringLiteral("TrafficTimer"));
  TrafficTimer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, [this] { FLogic->TimerTimer(); });
  connect(TrafficTimer, &QTimer::timeout, this, [this] {
    FLogic->TrafficTimerTimer();
    // Follows the logic's own step, so job changes made in that step are part of the same flush.
    FJobsModel->Flush();
  });
  // Connected after the tabs were added, because adding the first tab already emits
  // currentChanged, at a time when the logic has not been started.
  connect(pgc, &QTabWidget::currentChanged, this, [this] { FLogic->UpdateButtons(); });

  try {
    FLogic->Create(AArgs);
  } catch (...) {
    // The destructor does not run for a constructor that throws; Qt would free the models after
    // the tables they read.
    FreeLogic();
    throw;
  }
}

TfrmMain::~TfrmMain() {
  FreeLogic();
}

// Called by the destructor or by the constructor's catch block, not by both for one object. A Qt
// view falls back to an empty model when its own is deleted, so the grids can outlive their models
// here.
void TfrmMain::FreeLogic() {
  // The models read the logic's tables and lists: they go first.
  for (TMemTableModel* model : FGridModels) delete model;
  // Emptied at once, so a RefreshGrids call made while the logic is going down finds no deleted
  // model.
  FGridModels.clear();
  delete FJobsModel;
  FJobsModel = nullptr;
  FLogic.reset();
  // The tabs go after the tables; a tab change while they go must not reach a table.
  disconnect(pgc, nullptr, this, nullptr);
  FGridTables.clear();
}

// Runs ACommand through RunUserCommand under the action's object name. The name is copied when the
// connection is made, so the action must be named before this call; MakeAction sees to that. With
// the window as context, the connection ends with the window.
void TfrmMain::OnTriggered(QAction* AAction, std::function<void()> ACommand) {
  connect(AAction, &QAction::triggered, this,
          [name = UText::ToCp1252(AAction->objectName()), command = std::move(ACommand)] {
            UUserCommand::RunUserCommand(name, command);
          });
}

QAction* TfrmMain::MakeAction(const char* AName, const QString& ACaption) {
  auto* action = new QAction(ACaption, this);
  action->setObjectName(QLatin1String(AName));
  return action;
}

void TfrmMain::BuildActions() {
  QStyle* s = style();
  actNewSession = MakeAction("actNewSession", QStringLiteral("&New"));
  actNewSession->setIcon(s->standardIcon(QStyle::SP_FileIcon));
  actEditSession = MakeAction("actEditSession", QStringLiteral("&Edit session"));
  actEditSession->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
  // The tool bar shows the icon text while the menu shows the full text: Edit under the icon, Edit
  // session in the File menu.
  actEditSession->setIconText(QStringLiteral("&Edit"));
  actOpenSession = MakeAction("actOpenSession", QStringLiteral("&Open session"));
  actOpenSession->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
  actOpenSession->setIconText(QStringLiteral("&Open"));
  actSaveSession = MakeAction("actSaveSession", QStringLiteral("Sa&ve session"));
  actSaveSession->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  actStartSession = MakeAction("actStartSession", QStringLiteral("&Start session"));
  actStartSession->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
  actStartSession->setIconText(QStringLiteral("&Start"));
  actStopSession = MakeAction("actStopSession", QStringLiteral("Sto&p session"));
  actStopSession->setIcon(s->standardIcon(QStyle::SP_MediaStop));
  actStopSession->setIconText(QStringLiteral("Sto&p"));
  actStopQueue = MakeAction("actStopQueue", QStringLiteral("Stop Queuing sites"));
  actDeleteSession = MakeAction("actDeleteSession", QStringLiteral("Delete session"));
  actDeleteAllSessions = MakeAction("actDeleteAllSessions", QStringLiteral("Delete All sessions"));
  actExit = MakeAction("actExit", QStringLiteral("E&xit"));
  OnTriggered(actExit, [this] { close(); });
  OnTriggered(actStartSession, [this] { FLogic->actStartSessionExecute(); });
  OnTriggered(actStopSession, [this] { FLogic->actStopSessionExecute(); });
  OnTriggered(actSaveSession, [this] { FLogic->actSaveSessionExecute(); });
  // Binds an action to a TSessionCommands method through a member pointer. Commands() is asked for
  // when the action fires, not while the window is being built.
  const auto command = [this](QAction* AAction, void (TSessionCommands::*ACommand)()) {
    OnTriggered(AAction, [this, ACommand] { (FLogic->Commands().*ACommand)(); });
  };
  command(actNewSession, &TSessionCommands::actNewSessionExecute);
  command(actEditSession, &TSessionCommands::actEditSessionExecute);
  command(actOpenSession, &TSessionCommands::actOpenSessionExecute);
  command(actStopQueue, &TSessionCommands::actStopQueueExecute);
  command(actDeleteSession, &TSessionCommands::actDeleteSessionExecute);
  command(actDeleteAllSessions, &TSessionCommands::actDeleteAllSessionsExecute);

  actShowRootDataFolder = MakeAction("actShowRootDataFolder", QStringLiteral("Root data folder"));
  actShowDataFolder = MakeAction("actShowDataFolder", QStringLiteral("Session data folder"));
  actSessionInfo = MakeAction("actSessionInfo", QStringLiteral("Show session info"));
  mniIndex = MakeAction("mniIndex", QStringLiteral("Index"));
  mniIndex->setShortcut(QKeySequence(Qt::Key_F1));
  mniHomePage = MakeAction("mniHomePage", QStringLiteral("Home page"));
  mniTechSupport = MakeAction("mniTechSupport", QStringLiteral("Tech support"));
  mniOtherTool1 = MakeAction("mniOtherTool1", QStringLiteral("Web site tools"));
  mniOtherTool2 = MakeAction("mniOtherTool2", QStringLiteral("E-mail tools"));
  mniAbout = MakeAction("mniAbout", QStringLiteral("About"));

  actMergeLists = MakeAction("actMergeLists", QStringLiteral("Merge"));
  actMergeLists->setToolTip(QStringLiteral("Generate merged list for extracted data"));
  actEmailFilter = MakeAction("actEmailFilter", QStringLiteral("Filter"));
  actEmailFilter->setToolTip(QStringLiteral("Run filtering tool for emails"));
  OnTriggered(actEmailFilter, [this] { actEmailFilterExecute(); });

  actGridCopy = MakeAction("actGridCopy", QStringLiteral("Copy"));
  actGridCopy->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to a focused widget that holds this action. With the default window-wide
  // context, Ctrl+C would also be claimed while another control has the focus.
  actGridCopy->setShortcutContext(Qt::WidgetShortcut);
  actGridDelete = MakeAction("actGridDelete", QStringLiteral("Delete"));
  actGridClear = MakeAction("actGridClear", QStringLiteral("Clear"));
  actGridSelectAll = MakeAction("actGridSelectAll", QStringLiteral("Select all"));
  actGridSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  actGridSelectAll->setShortcutContext(Qt::WidgetShortcut);
  actGridInvertSelection = MakeAction("actGridInvertSelection", QStringLiteral("Invert selection"));
  actGridGoToURL = MakeAction("actGridGoToURL", QStringLiteral("Go to URL"));
  actGridFind = MakeAction("actGridFind", QStringLiteral("Find..."));
  actGridFind->setShortcut(QKeySequence::Find);
  actGridFind->setShortcutContext(Qt::WidgetShortcut);
  GridPopUp = new QMenu(this);
  GridPopUp->setObjectName(QStringLiteral("GridPopUp"));
  GridPopUp->addAction(actGridCopy);
  GridPopUp->addSeparator();
  GridPopUp->addAction(actGridDelete);
  GridPopUp->addAction(actGridClear);
  GridPopUp->addSeparator();
  GridPopUp->addAction(actGridSelectAll);
  GridPopUp->addAction(actGridInvertSelection);
  GridPopUp->addSeparator();
  GridPopUp->addAction(actGridGoToURL);
  GridPopUp->addAction(actGridFind);

  tbStopUrl = MakeAction("tbStopUrl", QStringLiteral("Stop this URL"));
  tbStopSession = MakeAction("tbStopSession", QStringLiteral("Stop this site"));
  // Both items share one handler, and the flag chooses between the single URL and its whole site.
  // The job they act on is put into their data by pmLvPopup before the menu opens.
  OnTriggered(tbStopUrl, [this] { tbStopUrlClick(false); });
  OnTriggered(tbStopSession, [this] { tbStopUrlClick(true); });
  pmLv = new QMenu(this);
  pmLv->setObjectName(QStringLiteral("pmLv"));
  pmLv->addAction(tbStopUrl);
  pmLv->addAction(tbStopSession);
}

// The menus and the tool bar share the same QAction objects, so ShowButtons changes an entry in
// both places with one call. BuildActions must have run before.
void TfrmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mniFile"));
  // The first item carries the Edit action under the name of the New item.
  file->addAction(actEditSession);
  file->addAction(actOpenSession);
  file->addAction(actSaveSession);
  file->addSeparator();
  file->addAction(actDeleteSession);
  file->addAction(actDeleteAllSessions);
  file->addSeparator();
  file->addAction(actStartSession);
  file->addAction(actStopSession);
  file->addAction(actStopQueue);
  file->addSeparator();
  file->addAction(actExit);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("mniView"));
  view->addAction(actShowRootDataFolder);
  view->addAction(actShowDataFolder);
  view->addAction(actSessionInfo);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mniHelp"));
  help->addAction(mniIndex);
  help->addSeparator();
  help->addAction(mniHomePage);
  help->addAction(mniTechSupport);
  QMenu* other = help->addMenu(QStringLiteral("Other tools"));
  other->setObjectName(QStringLiteral("mniOtherTools"));
  other->addAction(mniOtherTool1);
  other->addAction(mniOtherTool2);
  help->addSeparator();
  help->addAction(mniAbout);
}

void TfrmMain::BuildTopBar() {
  // Created without a parent; adding it to FClient at the end makes it a child of the central
  // widget.
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("pnlTop"));
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(QStringLiteral("Session"), top);
  bar->setObjectName(QStringLiteral("ToolBar"));
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->addAction(actNewSession);
  bar->addAction(actEditSession);
  bar->addAction(actOpenSession);
  bar->addSeparator();
  bar->addAction(actStartSession);
  bar->addAction(actStopSession);
  row->addWidget(bar);

  auto* panel = new QFrame(top);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setObjectName(QStringLiteral("pnlJobs"));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setVerticalSpacing(2);
  edtJobs = UFormHelpers::NewReadOnlyField(panel, "edtJobs", QStringLiteral("0"), 32);
  edtJobsTotal = UFormHelpers::NewReadOnlyField(panel, "edtJobsTotal", QStringLiteral("0"), 32);
  tbJobs = new QSlider(Qt::Horizontal, panel);
  tbJobs->setObjectName(QStringLiteral("tbJobs"));
  tbJobs->setRange(1, 16);
  // Set before valueChanged is connected, so this starting value does not reach the logic as a
  // user's change.
  tbJobs->setValue(5);
  tbJobs->setTickInterval(2);
  tbJobs->setTickPosition(QSlider::TicksBelow);
  tbJobs->setMinimumWidth(100);
  tbJobs->setToolTip(QStringLiteral("Select number of jobs to run simultaneously"));
  connect(tbJobs, &QSlider::valueChanged, this, [this] {
    // The slider is a child widget and outlives the logic, which FreeLogic resets, hence the
    // check.
    if (FLogic) FLogic->tbJobsChange();
  });
  auto* jobsRow = new QHBoxLayout;
  jobsRow->setSpacing(4);
  jobsRow->addWidget(UFormHelpers::NewCaption(panel, QStringLiteral("&Jobs"), tbJobs));
  jobsRow->addWidget(edtJobs);
  jobsRow->addWidget(new QLabel(QStringLiteral("/"), panel));
  jobsRow->addWidget(edtJobsTotal);
  grid->addLayout(jobsRow, 0, 0);
  grid->addWidget(tbJobs, 1, 0);

  edtSpd = UFormHelpers::NewReadOnlyField(panel, "edtSpd", QString(), 80);
  edtAvgSpd = UFormHelpers::NewReadOnlyField(panel, "edtAvgSpd", QString(), 80);
  // Up to a gigabit a second shows whole, and the tool bar keeps Stop in sight.
  for (QLineEdit* speed : {edtSpd, edtAvgSpd})
    FitFieldTo(speed, UText::ToQString(FormatKbps(1.25e8)));
  grid->addWidget(UFormHelpers::NewCaption(panel, QStringLiteral("Cur. speed"), edtSpd), 0, 1);
  grid->addWidget(edtSpd, 0, 2);
  grid->addWidget(UFormHelpers::NewCaption(panel, QStringLiteral("Avg. speed"), edtAvgSpd), 1, 1);
  grid->addWidget(edtAvgSpd, 1, 2);

  Graph = new TTrafficChart(panel);
  Graph->setObjectName(QStringLiteral("Graph"));
  Graph->setMinimumSize(40, 44);
  Graph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Graph->setToolTip(QStringLiteral("No active sessions"));
  // The chart spans both rows of column 3, the only column with a stretch, so the spare width of
  // the panel goes to it.
  grid->addWidget(Graph, 0, 3, 2, 1);
  grid->setColumnStretch(3, 1);
  panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(panel, 1);
  FClient->addWidget(top);
}

void TfrmMain::BuildSessionTab() {
  auto* tab = new QWidget(pgc);
  tab->setObjectName(QStringLiteral("tbsSession"));
  auto* column = new QVBoxLayout(tab);
  lblSites = new QLabel(QStringLiteral("Site(s) processing"), tab);
  lblSites->setObjectName(QStringLiteral("lblSites"));
  pgb = new QProgressBar(tab);
  pgb->setObjectName(QStringLiteral("pgb"));
  pgb->setTextVisible(false);
  pgb->setValue(0);
  column->addWidget(lblSites);
  column->addWidget(pgb);

  auto* figures = new QHBoxLayout;
  edtURLCnt = UFormHelpers::NewReadOnlyField(tab, "edtURLCnt", QString(), 80);
  edtTraffic = UFormHelpers::NewReadOnlyField(tab, "edtTraffic", QString(), 80);
  // The largest signed 32-bit number, ten digits, stands for the longest count to show.
  FitFieldTo(edtURLCnt, QStringLiteral("2147483647"));
  // Sized for 99999 units of 1024 * 1024 * 1024 bytes, so the field does not need to change width
  // as the traffic grows.
  FitFieldTo(edtTraffic, UText::ToQString(UUtils::GetDataVolumeText(1024.0 * 1024 * 1024 * 99999)));
  figures->addWidget(UFormHelpers::NewCaption(tab, QStringLiteral("URL processed"), edtURLCnt));
  figures->addWidget(edtURLCnt);
  figures->addSpacing(16);
  figures->addWidget(UFormHelpers::NewCaption(tab, QStringLiteral("Traffic received"), edtTraffic));
  figures->addWidget(edtTraffic);
  figures->addStretch();
  column->addLayout(figures);

  // Reads the logic's job list in place. Although the tab is its parent, FreeLogic deletes it
  // earlier, before that list goes away.
  FJobsModel = new TJobsListModel(FLogic->Jobs(), tab);
  lvwJobs = new QTreeView(tab);
  lvwJobs->setObjectName(QStringLiteral("lvwJobs"));
  lvwJobs->setModel(FJobsModel);
  lvwJobs->setRootIsDecorated(false);
  lvwJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvwJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvwJobs->header()->setStretchLastSection(false);
  // The first column takes the width left over by the two that start at 181 pixels.
  lvwJobs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvwJobs->setColumnWidth(1, 181);
  lvwJobs->setColumnWidth(2, 181);
  lvwJobs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvwJobs, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
    // The menu items must know their job before the menu opens. A click below the last row gives
    // an invalid index, which disables both.
    pmLvPopup(lvwJobs->indexAt(APos));
    pmLv->popup(lvwJobs->viewport()->mapToGlobal(APos));
  });
  column->addWidget(lvwJobs, 1);
  // This has to be the first tab: ShowFirstTab selects index 0, and ShowStatInfo counts the result
  // tabs from 1.
  pgc->addTab(tab, QStringLiteral("Session"));
}

// Builds one result tab: a tool bar with Save and an optional extra action, and a grid over
// ATable. It also registers the parts: the button in FSaveButtons, the model in FGridModels and
// the table in FGridTables. ATable is kept by reference, so it must live until FreeLogic has
// removed the model.
QWidget* TfrmMain::ResultTab(const char* ATabName, const char* AGridName, const char* ASaveName,
                             platform::TMemTable& ATable, const std::vector<int>& AWidths,
                             bool ATitleButtons, QAction* AExtra) {
  auto* tab = new QWidget(pgc);
  tab->setObjectName(QLatin1String(ATabName));
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  auto* tools = new QToolBar(tab);
  tools->setIconSize(QSize(16, 16));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* save =
      new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"), tab);
  save->setObjectName(QLatin1String(ASaveName));
  save->setToolTip(QLatin1String(USessionDataFiles::SSaveButtonHint));
  tools->addAction(save);
  FSaveButtons.push_back(save);
  if (AExtra != nullptr) tools->addAction(AExtra);
  column->addWidget(tools);

  auto* model = new TMemTableModel(ATable, tab);
  FGridModels.push_back(model);
  auto* grid = new QTableView(tab);
  grid->setObjectName(QLatin1String(AGridName));
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  for (size_t i = 0; i < AWidths.size(); ++i) {
    // Zero means that no width was designed. The e-mail grid has 0 at index 5, so that column
    // keeps the view's default until its first rows arrive.
    if (AWidths[i] > 0) grid->setColumnWidth(static_cast<int>(i), AWidths[i]);
  }
  // The first rows that arrive size the columns to what they hold, so addresses are not cut
  // and a short column is not wide; an emptied grid fits again to its next first rows.
  connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, AWidths] {
    if (!grid->property(kColumnsFitted).toBool()) FitColumnsToContent(*grid, AWidths);
  });
  const auto unfit = [grid] {
    // Only an empty grid loses the mark; removing some rows, or a reset that leaves rows, keeps
    // the present widths.
    if (grid->model()->rowCount() == 0) grid->setProperty(kColumnsFitted, false);
  };
  connect(model, &QAbstractItemModel::rowsRemoved, grid, unfit);
  connect(model, &QAbstractItemModel::modelReset, grid, unfit);
  grid->horizontalHeader()->setSectionsClickable(ATitleButtons);
  if (ATitleButtons) {
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid](int AColumn) { dbgInactiveSitesSortMarkingChanged(grid, AColumn); });
  }
  // The menu's shortcuts work on the focused grid, in place of the view's own copy of one cell.
  grid->addAction(actGridCopy);
  grid->addAction(actGridSelectAll);
  grid->addAction(actGridFind);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& APos) {
    GridPopUp->popup(grid->viewport()->mapToGlobal(APos));
  });
  column->addWidget(grid, 1);
  // The grid and its table are fixed when the tab is built, so the button saves its own tab's data
  // without searching for the active grid.
  OnTriggered(save, [this, grid, &ATable] { tbSaveInactiveSitesClick(*grid, ATable); });
  FGridTables.insert(grid, &ATable);
  return tab;
}

namespace {

// The export's view of a grid's selection, in the grid's row order.
class TExportGrid : public USaveExtractedData::IExportGrid {
 public:
  explicit TExportGrid(UResultGridView::TResultGridView& AView) : FView(AView) {}
  std::vector<platform::TRowId> SelectedRows() const override {
    // Sorted by position in the table because the view's selection need not come in that order:
    // rows at positions 5, 2 and 9 are returned as 2, 5, 9.
    std::vector<platform::TRowId> rows = FView.SelectedRows();
    platform::TMemTable& table = FView.Table();
    std::sort(rows.begin(), rows.end(), [&table](platform::TRowId A, platform::TRowId B) {
      return table.IndexOfId(A) < table.IndexOfId(B);
    });
    return rows;
  }
  // Adds one row to the selection. SetSelectedRows takes the whole set, so the current rows are
  // read and passed back together with the new one.
  void SelectRow(platform::TRowId ARow) override {
    std::vector<platform::TRowId> rows = FView.SelectedRows();
    rows.push_back(ARow);
    FView.SetSelectedRows(rows);
  }

 private:
  UResultGridView::TResultGridView& FView;
};

}  // namespace

// Finds the entry for this grid by its object name, so the grid names given in BuildResultTabs
// have to match those in SaveButtons. Without a match nothing is saved and no dialog opens.
void TfrmMain::tbSaveInactiveSitesClick(QTableView& AGrid, platform::TMemTable& ATable) {
  const auto button = std::find_if(
      USessionDataFiles::SaveButtons.begin(), USessionDataFiles::SaveButtons.end(),
      [&AGrid](const auto& AButton) { return AGrid.objectName() == QLatin1String(AButton.Grid); });
  if (button == USessionDataFiles::SaveButtons.end()) return;
  UResultGridView::TResultGridView view(AGrid, ATable, true);
  TExportGrid grid(view);
  UfrmSaveExtractedData::TQtSaveDataView dialog(this);
  // Taken as the tab reads at this moment, because ShowStatInfo replaces the captions while the
  // program runs.
  const std::string tabCaption = UText::ToCp1252(pgc->tabText(pgc->currentIndex()));
  USaveExtractedData::SaveExtractedData(
      button->Caption, &grid, ATable,
      USessionDataFiles::GetSavePath(UfrmSessionSettings::GetDataFolder(*FLogic->Settings()),
                                     tabCaption),
      false, false, &dialog);
}

// The order of the ResultTab calls is significant. It sets the tab positions from 1 on and the
// order of FSaveButtons, and ShowStatInfo and ShowButtons address both by index; moving one tab
// alone would put captions and button states on the wrong tabs.
void TfrmMain::BuildResultTabs() {
  TResultTables& t = FLogic->Tables();
  pgc->addTab(ResultTab("tbsMetaTags", "dbgMetaTags", "tbSaveMetaTags", t.mtMetaTags,
                        {300, 100, 200, 250, 400, 400, 200, 200, 200, 0, 400}, false),
              QString::fromLatin1(kTabCaptions[rtMetaTags]));
  // Body is kept in the table but not shown.
  findChild<QTableView*>(QStringLiteral("dbgMetaTags"))->setColumnHidden(6, true);
  pgc->addTab(ResultTab("tbsEmails", "dbgEmails", "tbSaveEmails", t.mtEmails,
                        {200, 150, 300, 500, 200, 0, 200}, false, actEmailFilter),
              QString::fromLatin1(kTabCaptions[rtEmails]));
  pgc->addTab(ResultTab("tbsPhones", "dbgPhones", "tbSavePhones", t.mtPhones,
                        {200, 200, 200, 300, 400, 200, 0, 400}, false),
              QString::fromLatin1(kTabCaptions[rtPhones]));
  pgc->addTab(ResultTab("tbsFaxes", "dbgFaxes", "tbSaveFaxes", t.mtFaxes,
                        {200, 200, 100, 350, 500, 100, 0, 400}, false),
              QString::fromLatin1(kTabCaptions[rtFaxes]));
  pgc->addTab(ResultTab("tbsMerged", "dbgMerged", "tbSaveMerged", t.mtMerged,
                        {298, 104, 48, 216, 277, 267, 182, 110, 113, 73, 109, 123, 52}, true,
                        actMergeLists),
              QString::fromLatin1(kTabCaptions[rtMerged]));
  pgc->addTab(ResultTab("tbsUrls", "dbgUrls", "tbSaveUrls", t.mtURLList, {800}, true),
              QString::fromLatin1(kTabCaptions[rtUrls]));
  QWidget* inactive = ResultTab("tbsInactiveSites", "dbgInactiveSites", "tbSaveInactiveSites",
                                t.mtInactiveSites, {544}, true);
  // The tab holds a single table view, so finding it by type is enough. Its last column fills the
  // width that the 544 pixels leave free.
  inactive->findChild<QTableView*>()->horizontalHeader()->setStretchLastSection(true);
  pgc->addTab(inactive, QString::fromLatin1(kTabCaptions[rtInactiveSites]));

  // The merge's working list lives on a tab the user never sees.
  tbsHidden = new QWidget(pgc);
  tbsHidden->setObjectName(QStringLiteral("tbsHidden"));
  auto* layout = new QVBoxLayout(tbsHidden);
  auto* working = new QTreeView(tbsHidden);
  working->setObjectName(QStringLiteral("ListView_MergedList"));
  // Starts with no rows and 13 columns, one for each of the 13 labels below; the view owns it as
  // its parent.
  auto* workingModel = new QStandardItemModel(0, 13, working);
  workingModel->setHorizontalHeaderLabels({"URL", "Host", "Domain", "Title", "Description",
                                           "Keywords", "EMail", "Phone", "PhoneSource", "PhoneTag",
                                           "Fax", "FaxSource", "FaxTag"});
  working->setModel(workingModel);
  layout->addWidget(working);
  // Added after the result tabs, so it shifts none of their indexes; the index returned by addTab
  // is used to hide just this one.
  const int hidden = pgc->addTab(tbsHidden, QString());
  pgc->setTabVisible(hidden, false);
  pgc->setTabEnabled(hidden, false);
  tbsHidden->setEnabled(false);
}

void TfrmMain::closeEvent(QCloseEvent* AEvent) {
  bool canClose = true;
  // A failure of the close question is shown; the window closes all the same.
  UUserCommand::RunUserCommand("Close", [this, &canClose] { FLogic->FormCloseQuery(canClose); });
  if (canClose) {
    AEvent->accept();
  } else {
    AEvent->ignore();
  }
}

// Relies on the flag left by ApplyGeometry, which therefore has to run before the window is first
// shown.
void TfrmMain::ShowAsStored() {
  if (FStartMaximized) {
    showMaximized();
  } else {
    show();
  }
}

void TfrmMain::SetCaption(const std::string& ACaption) {
  setWindowTitle(UText::ToQString(ACaption));
}

int TfrmMain::JobsPosition() const {
  return tbJobs->value();
}

void TfrmMain::SetJobsPosition(int APosition) {
  const QSignalBlocker quiet(tbJobs);  // the caller runs tbJobsChange itself
  tbJobs->setValue(APosition);
}

void TfrmMain::SetJobsTotal(int AValue) {
  edtJobsTotal->setText(QString::number(AValue));
}

bool TfrmMain::TimerEnabled() const {
  return Timer->isActive();
}

// Starting a timer that already runs begins its interval anew, so repeated calls with true push
// the next tick back.
void TfrmMain::SetTimerEnabled(bool AValue) {
  if (AValue) {
    Timer->start();
  } else {
    Timer->stop();
  }
}

void TfrmMain::SetTrafficTimerEnabled(bool AValue) {
  if (AValue) {
    TrafficTimer->start();
  } else {
    TrafficTimer->stop();
  }
}

void TfrmMain::ShowFirstTab() {
  pgc->setCurrentIndex(0);
}

void TfrmMain::ApplyGeometry(const TWindowGeometry& AGeometry, bool AMaximized) {
  const QRect frame(AGeometry.Left, AGeometry.Top, AGeometry.Width, AGeometry.Height);
  // The centre of the stored rectangle picks the screen, so a window hanging partly over an edge
  // still belongs to the screen that shows its middle.
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  // A stored place that lies off every screen would hide the window: it is centred instead.
  const bool offScreen = screen == nullptr;
  if (offScreen) screen = QGuiApplication::primaryScreen();
  TWindowGeometry place = AGeometry;
  if (screen != nullptr) {
    // A window stored on a larger screen is shrunk and moved onto this one, frame included.
    const QRect area = screen->availableGeometry();
    place =
        UWindowPlacement::FitOnScreen(AGeometry, {area.x(), area.y(), area.width(), area.height()},
                                      FrameMargins(), minimumWidth(), minimumHeight());
    if (offScreen) {
      // On an area of 1920 by 1040 at 0,0 the centre is 959,519, so a window of 800 by 600 is
      // placed at 559,219.
      const QPoint centre = area.center() - QPoint(place.Width / 2, place.Height / 2);
      place.Left = centre.x();
      place.Top = centre.y();
    }
  }
  // resize takes the client's size and move the frame's corner, the same pair that NormalGeometry
  // returns, so a saved place comes back without drifting.
  resize(place.Width, place.Height);
  move(place.Left, place.Top);
  FStartMaximized = AMaximized;
  // Set after the normal size and place, so leaving the maximized state has a sensible rectangle
  // to return to.
  if (AMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

UWindowPlacement::TFrameMargins TfrmMain::FrameMargins() const {
  // Before the first showing the window manager's frame is not known yet: a title bar's height
  // and a thin border stand for it.
  if (isVisible()) {
    const QRect outer = frameGeometry(), inner = geometry();
    // These are differences between edges of the same kind, so QRect counting its right and bottom
    // edges one pixel short does not affect them.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  const int border = 4;
  // With a title bar of 24 pixels the margins are 4, 28, 4 and 4 in the order left, top, right,
  // bottom.
  return {border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border};
}

TWindowState TfrmMain::WindowState() const {
  // Tested first because a window can be minimized and maximized at once; such a window counts as
  // minimized.
  if (isMinimized()) return TWindowState::wsMinimized;
  if (isMaximized()) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

TWindowGeometry TfrmMain::NormalGeometry() const {
  // The frame's place and the client's size: what move and resize take back at the next start.
  return {pos().x(), pos().y(), width(), height()};
}

platform::TModalResult TfrmMain::AskStartMode() {
  return TfrmStart::Ask(this);
}

// A timer of zero delay runs ACall once control is back in the event loop. With the window as
// context, the call is dropped if the window is destroyed first.
void TfrmMain::Defer(std::function<void()> ACall) {
  QTimer::singleShot(0, this, std::move(ACall));
}

void TfrmMain::Quit(int AExitCode) {
  // The exit is queued because exit has no effect before the event loop runs; this way a call made
  // during start-up ends the loop as soon as it begins.
  QMetaObject::invokeMethod(
      qApp, [AExitCode] { QCoreApplication::exit(AExitCode); }, Qt::QueuedConnection);
}

bool TfrmMain::Headless() const {
  return UQtDialogs::NoScreen();
}

void TfrmMain::RefreshGrids() {
  for (TMemTableModel* model : FGridModels) model->Refresh();
}

// The page list is not needed: the grids' models refresh from their tables.
void TfrmMain::PagesParsed(const std::vector<UEngineEvents::TParsedPage>&) {
  RefreshGrids();
}

// Refreshes the grids every time, but touches a label or caption only where it differs from
// FStatInfo, the figures shown last. Those are replaced at the very end, since the comparisons
// above need the old ones.
void TfrmMain::ShowStatInfo(const TStatInfo& AInfo) {
  RefreshGrids();
  if (AInfo.URLCnt != FStatInfo.URLCnt) edtURLCnt->setText(UText::ToQString(AInfo.URLCnt));
  // A range of 0 to 0 would show Qt's busy animation; no crawl session shows an empty bar.
  const int maximum = std::max(1, AInfo.Maximum);
  // The maximum goes before the value because QProgressBar ignores a value outside its range.
  // Going from 10 to a position of 15 out of 20, the reverse order would lose the 15.
  if (maximum != pgb->maximum()) pgb->setMaximum(maximum);
  if (AInfo.Position != pgb->value()) pgb->setValue(AInfo.Position);
  if (AInfo.Sites != FStatInfo.Sites) lblSites->setText(UText::ToQString(AInfo.Sites));
  for (size_t i = 0; i < AInfo.TabCaptions.size(); ++i) {
    if (AInfo.TabCaptions[i] != FStatInfo.TabCaptions[i]) {
      // Caption 0 belongs to tab 1, since the Session tab holds index 0 and keeps its own text.
      pgc->setTabText(static_cast<int>(i) + 1, UText::ToQString(AInfo.TabCaptions[i]));
    }
  }
  FStatInfo = AInfo;
}

void TfrmMain::ShowButtons(const TButtonStates& AStates) {
  for (QAction* action :
       {actStartSession, actNewSession, actEditSession, actOpenSession, actDeleteAllSessions}) {
    action->setEnabled(AStates.StartSession);
  }
  actStopSession->setEnabled(AStates.StopSession);
  actStopQueue->setEnabled(AStates.StopQueue);
  actSaveSession->setEnabled(AStates.SaveSession);
  actMergeLists->setEnabled(AStates.MergeLists);
  actEmailFilter->setEnabled(AStates.MergeLists);
  actDeleteSession->setEnabled(AStates.DeleteSession);
  // Buttons and states are matched by position, so SaveTab must have an entry for each of the
  // seven result tabs, in the order BuildResultTabs created them.
  for (size_t i = 0; i < FSaveButtons.size(); ++i) FSaveButtons[i]->setEnabled(AStates.SaveTab[i]);
  actShowDataFolder->setEnabled(AStates.ShowDataFolder);
  // Rows may have come or gone since the last update, so the grid commands are worked out again
  // along with the buttons.
  UpdateGridActions();
}

void TfrmMain::ShowTraffic(const TTrafficInfo& AInfo) {
  // Setting the same text again would drop a selection the user has made in the field, so only a
  // changed text is written.
  const auto set = [](QLineEdit* AField, const std::string& AText) {
    const QString text = UText::ToQString(AText);
    if (AField->text() != text) AField->setText(text);
  };
  set(edtSpd, AInfo.Speed);
  set(edtAvgSpd, AInfo.AvgSpeed);
  set(edtJobs, AInfo.Jobs);
  set(edtTraffic, AInfo.Traffic);
  Graph->SetPoints(AInfo.Points);
}

void TfrmMain::SetModeText(const std::string& AText) {
  // The chart's tool tip is also where this text is stored: the session info command reads it back
  // from there. Line ends are turned into the single newline that Qt uses.
  Graph->setToolTip(UText::ToQString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Goes from the active tab through its table view to the model. The Session tab gives null,
// because its job list is a tree view.
const platform::TMemTable* TfrmMain::CurrentGridTable() const {
  const QWidget* tab = pgc->currentWidget();
  const auto* grid = tab != nullptr ? tab->findChild<QTableView*>() : nullptr;
  const auto* model = grid != nullptr ? qobject_cast<TMemTableModel*>(grid->model()) : nullptr;
  return model != nullptr ? &model->Table() : nullptr;
}

void TfrmMain::ShowDataFolder() {
  actShowDataFolder->trigger();
}

// Connected only for the grids built with ATitleButtons. Ctrl is read at the moment of the click,
// as sectionClicked reports only the column.
void TfrmMain::dbgInactiveSitesSortMarkingChanged(QTableView* ASender, int AColumn) {
  auto* model = qobject_cast<TMemTableModel*>(ASender->model());
  if (model == nullptr) return;
  model->TitleClick(AColumn, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

// Stores the job's id, not its row, because the rows can change while the menu is open. Without a
// row or a job the data is an invalid QVariant, which tbStopUrlClick ignores, and both items are
// disabled.
void TfrmMain::pmLvPopup(const QModelIndex& ARow) {
  const std::optional<int32_t> job =
      ARow.isValid() ? FJobsModel->JobAt(ARow.row()) : std::optional<int32_t>();
  const QVariant target = job ? QVariant(*job) : QVariant();
  for (QAction* item : {tbStopUrl, tbStopSession}) {
    item->setData(target);
    item->setEnabled(job.has_value());
  }
}

void TfrmMain::tbStopUrlClick(bool AStopSite) {
  // A download that ended since the menu opened is no longer known by its id: nothing stops.
  const QVariant job = tbStopUrl->data();
  // The id read from the URL item serves the site item too, since pmLvPopup gives both the same
  // data.
  if (job.isValid()) FLogic->StopDownload(job.toInt(), AStopSite);
}

void TfrmMain::actEmailFilterExecute() {
  // The tool works on its own copy of the session's filter settings and on the e-mail table's
  // rows; a failure to open it is not reported.
  try {
    UfrmEmailFilterMain::InvokeEmailFiltering(UfrmMain::EmailFilterRows(FLogic->Tables().mtEmails),
                                              FLogic->EmailFilter(), this);
  } catch (const std::exception&) {
  }
}

// Runs after the tabs are built, because the last step looks up the grid of the active tab.
void TfrmMain::ConnectLinksAndGridCommands() {
  // Both helpers read the settings each time a command runs. At this point the logic has not been
  // started, so values taken now could be out of date later.
  const auto links = [this] { return UHelpLinks::MakerLinks(*FLogic->AppSettings()); };
  const auto dataFolder = [this] {
    return std::filesystem::path(FLogic->Settings()->SaveDataFolder);
  };
  OnTriggered(mniIndex, [] { UHelpLinks::mniIndexClick(); });
  OnTriggered(mniHomePage, [this] { ShowQuickLinks(0); });
  OnTriggered(mniTechSupport, [this] { ShowQuickLinks(2); });
  OnTriggered(mniOtherTool1, [links] { UHelpLinks::OpenLink(links().OtherTool1URL); });
  OnTriggered(mniOtherTool2, [links] { UHelpLinks::OpenLink(links().OtherTool2URL); });
  OnTriggered(mniAbout, [this, links] { UAboutForm::TAboutForm::Execute(this, links()); });
  OnTriggered(actShowDataFolder,
              [dataFolder] { UHelpLinks::actShowDataFolderExecute(dataFolder()); });
  OnTriggered(actShowRootDataFolder,
              [dataFolder] { UHelpLinks::actShowRootDataFolderExecute(dataFolder()); });
  OnTriggered(actSessionInfo,
              [this] { UHelpLinks::actSessionInfoExecute(UText::ToCp1252(Graph->toolTip())); });

  // The grid commands act on the active tab's grid; each ends with the view following the table.
  const auto onGrid = [this](void (*ACommand)(UGridActions::IResultGrid*)) {
    // Turns a plain grid function into a command: it gets the adapter of the active tab's grid, or
    // null when that tab has none, and the view and the enabled states are brought up to date
    // afterwards.
    return [this, ACommand] {
      std::unique_ptr<UResultGridView::TResultGridView> grid = CurrentResultGrid();
      ACommand(grid.get());
      if (grid) grid->ShowCurrentRow();
      UpdateGridActions();
    };
  };
  OnTriggered(actGridCopy, [this] { actGridCopyExecute(); });
  OnTriggered(actGridDelete, onGrid(UGridActions::actGridDeleteExecute));
  OnTriggered(actGridClear, onGrid(UGridActions::actGridClearExecute));
  OnTriggered(actGridSelectAll, onGrid(UGridActions::actGridSelectAllExecute));
  OnTriggered(actGridInvertSelection, onGrid(UGridActions::actGridInvertSelectionExecute));
  OnTriggered(actGridGoToURL, onGrid(UGridActions::actGridGoToURLExecute));
  OnTriggered(actGridFind, [this] { actGridFindExecute(); });
  // Rows can be selected or removed between two menus, so the states are worked out just before
  // the menu shows.
  connect(GridPopUp, &QMenu::aboutToShow, this, &TfrmMain::UpdateGridActions);
  connect(pgc, &QTabWidget::currentChanged, this, &TfrmMain::UpdateGridActions);
  OnTriggered(actMergeLists, [this] { actMergeListsExecute(); });
  UpdateGridActions();
}

// Makes the form on first use and keeps it. The links are therefore those in the settings at the
// first opening, while ATag is set anew each time.
void TfrmMain::ShowQuickLinks(int ATag) {
  if (FQuickLinkForm == nullptr) {
    FQuickLinkForm = new UQuickLinkForm::TQuickLinkForm(
        this, UHelpLinks::MakerLinks(*FLogic->AppSettings()), [] { UHelpLinks::mniIndexClick(); });
  }
  FQuickLinkForm->SetTag(ATag);
  FQuickLinkForm->exec();
}

// Points the grid commands at another table for the named grid; the grid's model is left as it is.
// A null ATable switches the commands off for that grid, and an unknown name changes no entry.
void TfrmMain::SetGridTable(const QString& AGridName, platform::TMemTable* ATable) {
  if (auto* grid = findChild<QTableView*>(AGridName)) FGridTables.insert(grid, ATable);
  UpdateGridActions();
}

QTableView* TfrmMain::GetCurrentGrid() const {
  const QWidget* tab = pgc->currentWidget();
  if (tab == nullptr) return nullptr;
  // The result grids are the keys of their tables: no search of the window's widgets, which the
  // button update of every download notification would repeat.
  for (auto grid = FGridTables.keyBegin(); grid != FGridTables.keyEnd(); ++grid)
    if (tab->isAncestorOf(*grid)) return *grid;
  // Reached on tabs without a registered grid, such as the Session tab.
  return nullptr;
}

// Makes a fresh adapter for each call, so no caller keeps one across a change of tab or table.
// Returns null without a grid or a table, which callers have to allow for.
std::unique_ptr<UResultGridView::TResultGridView> TfrmMain::CurrentResultGrid() {
  QTableView* grid = GetCurrentGrid();
  platform::TMemTable* table = grid == nullptr ? nullptr : FGridTables.value(grid);
  if (table == nullptr) return nullptr;
  // The last argument is true for every grid except dbgInactiveSites.
  return std::make_unique<UResultGridView::TResultGridView>(
      *grid, *table, grid->objectName() != QLatin1String("dbgInactiveSites"));
}

// Asks the shared rules what the current grid allows. With no grid the rules get null, and their
// answer then sets the actions.
void TfrmMain::UpdateGridActions() {
  const std::unique_ptr<UResultGridView::TResultGridView> grid = CurrentResultGrid();
  const UGridActions::TGridActionsState state = UGridActions::GridActionsState(grid.get());
  actGridCopy->setEnabled(state.Copy);
  actGridDelete->setEnabled(state.Delete);
  actGridClear->setEnabled(state.Clear);
  actGridSelectAll->setEnabled(state.SelectAll);
  actGridInvertSelection->setEnabled(state.InvertSelection);
  actGridGoToURL->setEnabled(state.GoToURL);
  actGridFind->setEnabled(state.SelectAll);  // a grid with rows
}

void TfrmMain::actGridFindExecute() {
  QTableView* grid = GetCurrentGrid();
  platform::TMemTable* table = grid == nullptr ? nullptr : FGridTables.value(grid);
  // Checked here too, because the table may have been emptied since the action was last enabled.
  if (table == nullptr || table->IsEmpty()) return;
  if (FGridFind == nullptr) FGridFind = new UGridFindDialog::TfrmGridFind(this);
  // One find dialog serves all the grids, so it is told at each opening which grid and table to
  // search.
  FGridFind->ShowFor(*grid, *table);
}

void TfrmMain::actGridCopyExecute() {
  std::unique_ptr<UResultGridView::TResultGridView> grid = CurrentResultGrid();
  const std::optional<std::vector<std::string>> lines =
      UGridActions::actGridCopyExecute(grid.get());
  // No result means there is nothing to copy, and the clipboard keeps what it had.
  if (!lines) return;
  // Each line is decoded on its own, as its cell is shown; the clipboard is set once.
  QString text;
  for (const std::string& line : *lines) text += UText::ToQString(line) + QLatin1String("\r\n");
  QGuiApplication::clipboard()->setText(text);
}

// Runs the merge in the foreground and lets the window handle events at intervals, so that it
// repaints and Cancel can be clicked.
void TfrmMain::actMergeListsExecute() {
  TResultTables& tables = FLogic->Tables();
  // No flush of the data files and no button update while the merge runs.
  const bool timerWasOn = Timer->isActive();
  Timer->stop();
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  UMergeLists::TMergeLists merge(tables.mtMetaTags, tables.mtEmails, tables.mtFaxes,
                                 tables.mtPhones, tables.mtMerged, [&sinceEvents] {
                                   // Often enough for Cancel, seldom enough not to slow the merge.
                                   if (sinceEvents.elapsed() < 50) return;
                                   QCoreApplication::processEvents();
                                   // Restarted after the events are handled, so the time they took
                                   // does not count towards the next 50 milliseconds.
                                   sinceEvents.restart();
                                 });
  merge.actMergeListsExecute();
  actMergeLists->setEnabled(true);
  // The merged grid, its tab's count and its Save button show the result at once.
  FLogic->UpdateButtons();
  // Restores the earlier state instead of always starting the timer; its first tick comes a full 3
  // seconds from here.
  if (timerWasOn) Timer->start();
}

}  // namespace UfrmMain
