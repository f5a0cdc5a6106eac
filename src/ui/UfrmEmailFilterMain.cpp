/*
 * Shows the tool's three lists and drives its loops on the main thread, staying responsive by
 * handling queued events from inside them. A button handler starts a step through Guarded; the
 * tool calls back into StartProcess, SetPosition, ProcessMessages and StopProcess, which move the
 * bar, refresh the models and let input through. Handlers can therefore be entered while a loop is
 * still running, which is why they test Running first. The models announce new row counts only in
 * Refresh, so the lists may change freely between two refreshes.
 */
#include "ui/UfrmEmailFilterMain.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "ui/UFormHelpers.h"
#include "ui/UText.h"
#include "ui/UfrmEmailFilterOptions.h"
#include "ui/UfrmEmailFilterSave.h"

namespace UfrmEmailFilterMain {

namespace {

// These titles and the view names below are also the keys by which column widths are loaded and
// saved, so renaming one loses its stored width. A list with fewer columns uses the leading
// titles.
const char* const kColumns[] = {"Email", "URL", "Title", "Reason"};
const char* const kListViews[] = {"LvwInput", "LvwFiltered", "LvwSkipped"};
constexpr int kColumnWidth = 100;
constexpr int kSteps = 1000;
constexpr qint64 kEventsEveryMs = 50;

// The number serves as tab position and as index into FViews, FModels and the name arrays, so the
// order input, filtered, skipped has to be the same in all of them.
int Index(TEmailList AList) {
  return static_cast<int>(AList);
}

}  // namespace

TEmailListModel::TEmailListModel(const UEmailFilterTool::TFrmEmailFilterMain& ATool,
                                 TEmailList AList, QObject* AParent)
    : QAbstractTableModel(AParent),
      FTool(ATool),
      FList(AList),
      FRows(static_cast<int>(ATool.Items(AList).size())) {}

int TEmailListModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : FRows;
}

int TEmailListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : UEmailFilterTool::TFrmEmailFilterMain::ColumnCount(FList);
}

QVariant TEmailListModel::data(const QModelIndex& AIndex, int ARole) const {
  // The tooltip repeats the cell's text, which a narrow column may cut off.
  if (ARole != Qt::DisplayRole && ARole != Qt::ToolTipRole) return {};
  const std::vector<TEmailItem>& items = FTool.Items(FList);
  // A loop may have emptied the list since the last refresh.
  if (!AIndex.isValid() || static_cast<size_t>(AIndex.row()) >= items.size()) return {};
  return UText::ToQString(items[static_cast<size_t>(AIndex.row())].Column(AIndex.column()));
}

QVariant TEmailListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole) return {};
  if (ASection < 0 || ASection >= columnCount()) return {};
  return QString::fromLatin1(kColumns[ASection]);
}

void TEmailListModel::Refresh(bool AReset) {
  const int rows = static_cast<int>(FTool.Items(FList).size());
  // Growth without AReset is taken as appended rows: with 200 shown and 350 stored, rows 200 to
  // 349 are inserted and the view keeps its selection.
  if (!AReset && rows > FRows) {
    beginInsertRows({}, FRows, rows - 1);
    FRows = rows;
    endInsertRows();
  } else if (AReset || rows != FRows) {
    beginResetModel();
    FRows = rows;
    endResetModel();
  }
}

TFrmEmailFilterMain::TFrmEmailFilterMain(UEmailFilterTool::TFrmEmailFilterMain& ATool,
                                         TEmailFilterOptions& AOptions, QWidget* AParent)
    : QDialog(AParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      FTool(ATool),
      FOptions(AOptions) {
  setObjectName(QStringLiteral("FrmEmailFilterMain"));
  setWindowTitle(QStringLiteral("Email filter"));
  setSizeGripEnabled(true);

  PgcList = new QTabWidget(this);
  PgcList->setObjectName(QStringLiteral("PgcList"));
  const char* const tabs[] = {"TbsInput", "TbsFiltered", "TbsSkipped"};
  for (const TEmailList list :
       {TEmailList::elInput, TEmailList::elFiltered, TEmailList::elSkipped}) {
    auto* tab = new QWidget(PgcList);
    tab->setObjectName(QLatin1String(tabs[Index(list)]));
    auto* fill = new QVBoxLayout(tab);
    fill->setContentsMargins(2, 2, 2, 2);
    fill->addWidget(NewListView(list, kListViews[Index(list)]));
    PgcList->addTab(tab, UText::ToQString(FTool.TabCaption(list)));
  }
  // Connected after the tabs are added: the first addTab changes the current tab, and
  // UpdateControls would then use buttons that do not exist yet.
  connect(PgcList, &QTabWidget::currentChanged, this, [this] { UpdateControls(); });

  BtnFilter = UFormHelpers::NewButton(this, "BtnFilter", QStringLiteral("&Filter"));
  BtnLoad = UFormHelpers::NewButton(this, "BtnLoad", QStringLiteral("&Load"));
  BtnSave = UFormHelpers::NewButton(this, "BtnSave", QStringLiteral("&Save"));
  BtnCopy = UFormHelpers::NewButton(this, "BtnCopy", QStringLiteral("Co&py"));
  BtnCancel = UFormHelpers::NewButton(this, "BtnCancel", QStringLiteral("&Cancel"));
  BtnCancel->setEnabled(false);
  connect(BtnFilter, &QPushButton::clicked, this, &TFrmEmailFilterMain::BtnFilterClick);
  connect(BtnLoad, &QPushButton::clicked, this, &TFrmEmailFilterMain::BtnLoadClick);
  connect(BtnSave, &QPushButton::clicked, this, &TFrmEmailFilterMain::BtnSaveClick);
  connect(BtnCopy, &QPushButton::clicked, this, &TFrmEmailFilterMain::BtnCopyClick);
  // During a loop this click is delivered by HandleEvents, from within the very loop it is to
  // stop.
  connect(BtnCancel, &QPushButton::clicked, this, [this] { FTool.Cancel(); });
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {BtnFilter, BtnLoad, BtnSave, BtnCopy, BtnCancel})
    buttons->addWidget(button);
  buttons->addStretch();

  PnlProgress = new QWidget(this);
  PnlProgress->setObjectName(QStringLiteral("PnlProgress"));
  Pbr = new QProgressBar(PnlProgress);
  Pbr->setObjectName(QStringLiteral("Pbr"));
  Pbr->setTextVisible(false);
  auto* progressRow = new QHBoxLayout(PnlProgress);
  progressRow->setContentsMargins(0, 0, 0, 0);
  progressRow->addWidget(new QLabel(QStringLiteral("Progress  "), PnlProgress));
  progressRow->addWidget(Pbr, 1);
  PnlProgress->hide();

  auto* top = new QHBoxLayout;
  top->addWidget(PgcList, 1);
  top->addLayout(buttons);
  auto* page = new QVBoxLayout(this);
  page->addLayout(top, 1);
  page->addWidget(PnlProgress);

  for (const TEmailList list : {TEmailList::elInput, TEmailList::elFiltered, TEmailList::elSkipped})
    LoadListColumnsSizes(list);
  // Only now, because the callbacks use the models, the bar and the buttons built above.
  FTool.SetProgress(this);
  UpdateControls();
  resize(641, 360);
  UFormHelpers::CenterWindow(this, nullptr);
}

TFrmEmailFilterMain::~TFrmEmailFilterMain() {
  // The tool outlives the window and must not call back into it once it is gone.
  FTool.SetProgress(nullptr);
}

QTableView* TFrmEmailFilterMain::NewListView(TEmailList AList, const char* AName) {
  auto* view = new QTableView(this);
  view->setObjectName(QLatin1String(AName));
  // The view is the model's parent and deletes it; FModels merely points to it.
  FModels[Index(AList)] = new TEmailListModel(FTool, AList, view);
  view->setModel(FModels[Index(AList)]);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->verticalHeader()->hide();
  // Rows of one height: a list of a million addresses scrolls without measuring each.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSectionsClickable(true);
  view->horizontalHeader()->setStretchLastSection(false);
  for (int c = 0; c < FModels[Index(AList)]->columnCount(); ++c)
    view->setColumnWidth(c, kColumnWidth);
  connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this, AList](int AColumn) { LvwInputColumnClick(AList, AColumn); });
  FViews[Index(AList)] = view;
  return view;
}

TEmailList TFrmEmailFilterMain::ActiveList() const {
  // Qt reports -1 when no tab is current; that counts as the input list.
  return static_cast<TEmailList>(std::max(PgcList->currentIndex(), 0));
}

void TFrmEmailFilterMain::Guarded(const std::function<void()>& AStep,
                                  const std::function<void()>& AFinally) {
  // The error is held until AFinally has run, so that tabs and buttons are already up to date
  // behind the message.
  std::exception_ptr error;
  try {
    AStep();
  } catch (...) {
    error = std::current_exception();
  }
  // May be null, as in BtnSaveClick. It runs outside the try, so it must not throw.
  if (AFinally) AFinally();
  if (!error) return;
  try {
    // Thrown again only to sort it by type: a standard exception is shown with its own text,
    // anything else as an unknown error.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    UFormHelpers::ShowException(e);
  } catch (...) {
    UFormHelpers::ShowException(std::runtime_error("Unknown error"));
  }
}

void TFrmEmailFilterMain::BtnFilterClick() {
  // Running is tested first, so the options dialog does not open during a loop. If Setup returns
  // false, nothing is filtered.
  if (FTool.Running() || !UfrmEmailFilterOptions::Setup(FOptions, false, this)) return;
  Guarded([this] { FTool.Filter(); },
          [this] {
            // Also reached when the filter threw, so the filtered list comes to the front either
            // way.
            PgcList->setCurrentIndex(Index(TEmailList::elFiltered));
            UpdateControls();
          });
}

void TFrmEmailFilterMain::BtnLoadClick() {
  if (FTool.Running()) return;
  std::filesystem::path file;
  {
    // The enclosing braces destroy the dialog before the timer below is set.
    QFileDialog dialog(this, QStringLiteral("Open"));
    dialog.setObjectName(QStringLiteral("DlgOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(UFormHelpers::FileDialogFilter(
        "Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv|All files (*.*)|*.*"));
    if (!FOptions.LastLoadFolder().empty())
      dialog.setDirectory(QString::fromStdString(FOptions.LastLoadFolder()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    file = UFormHelpers::PathOf(dialog.selectedFiles().constFirst());
  }
  // The load starts from the event loop once the file dialog is gone and this window is active
  // again; run from here, the dialog's closing took the first click on Cancel.
  QTimer::singleShot(0, this, [this, file] {
    // Tested again, as another step may have started between the click and this call.
    if (FTool.Running()) return;
    // The timer's lambda holds its own copy of the path, since the handler has returned by now;
    // Guarded runs the step at once, so a reference to that copy is enough here.
    Guarded([this, &file] { FTool.LoadFile(file); },
            [this] {
              PgcList->setCurrentIndex(Index(TEmailList::elInput));
              UpdateControls();
            });
  });
}

void TFrmEmailFilterMain::BtnSaveClick() {
  if (FTool.Running()) return;
  const TEmailList list = ActiveList();
  Guarded(
      [this, list] {
        UfrmEmailFilterSave::SaveFilteredEmails(
            FTool.Items(list), UEmailFilterTool::TFrmEmailFilterMain::ColumnCount(list),
            FTool.FilePrefix(list), this);
      },
      nullptr);
}

void TFrmEmailFilterMain::BtnCopyClick() {
  if (FTool.Running()) return;
  // Stays false if CopyFiltered throws; the user then remains on the current tab, while the
  // buttons are updated in both cases.
  bool copied = false;
  Guarded(
      [this, &copied] {
        FTool.CopyFiltered();
        copied = true;
      },
      [this, &copied] {
        if (copied) PgcList->setCurrentIndex(Index(TEmailList::elInput));
        UpdateControls();
      });
}

void TFrmEmailFilterMain::LvwInputColumnClick(TEmailList AList, int AColumn) {
  if (FTool.Running()) return;
  FTool.Sort(AList, AColumn);
  // A sort leaves the count unchanged, so without the reset Refresh would do nothing and the view
  // would not learn of the new order.
  FModels[Index(AList)]->Refresh(true);
}

void TFrmEmailFilterMain::StartProcess(int AMax) {
  // No real step is -1, so even position 0 is drawn.
  FShownStep = -1;
  // At least 1: SetPosition divides by the maximum, and Qt shows a range of 0 to 0 as a busy bar.
  Pbr->setRange(0, std::max(AMax, 1));
  Pbr->setValue(0);
  PnlProgress->show();
  UpdateControls();
  HandleEvents();
}

void TFrmEmailFilterMain::SetPosition(int APosition) {
  const int max = Pbr->maximum();
  // With a maximum of 250000, position 249 gives step 0 and position 250 step 1, so one call in
  // 250 redraws. The product needs 64 bits: position 3000000 times 1000 exceeds an int. Below a
  // thousand positions, each one is a step of its own.
  const int step = static_cast<int>(static_cast<qint64>(APosition) * kSteps / max);
  if (step == FShownStep) return;
  FShownStep = step;
  Pbr->setValue(std::min(APosition, max));
  ShowCounts();
  // No reset here, so a list that has only grown keeps its selection while the loop runs.
  RefreshLists(false);
  HandleEvents();
}

void TFrmEmailFilterMain::ProcessMessages() {
  // For stretches of a loop in which the position hardly moves. The timer is invalid until
  // HandleEvents has run once, and the first call then goes straight through.
  if (FSinceEvents.isValid() && FSinceEvents.elapsed() < kEventsEveryMs) return;
  HandleEvents();
}

void TFrmEmailFilterMain::HandleEvents() {
  // Any queued input may run here, including a click on another button or the closing of this
  // window.
  QCoreApplication::processEvents();
  // Started after the events, so the time they took does not count towards the next wait.
  FSinceEvents.start();
}

void TFrmEmailFilterMain::StopProcess() {
  PnlProgress->hide();
  // A full reset, because a loop can leave different rows behind under the same count.
  RefreshLists(true);
  ShowCounts();
  UpdateControls();
}

void TFrmEmailFilterMain::ShowCounts() {
  for (const TEmailList list : {TEmailList::elInput, TEmailList::elFiltered, TEmailList::elSkipped})
    PgcList->setTabText(Index(list), UText::ToQString(FTool.TabCaption(list)));
}

void TFrmEmailFilterMain::UpdateControls() {
  const bool running = FTool.Running();
  BtnFilter->setEnabled(FTool.CanFilter());
  BtnLoad->setEnabled(!running);
  // Depends on the tab in front, which is why a change of tab calls UpdateControls too.
  BtnSave->setEnabled(FTool.CanSave(ActiveList()));
  BtnCopy->setEnabled(FTool.CanCopy());
  BtnCancel->setEnabled(running);
}

void TFrmEmailFilterMain::RefreshLists(bool AReset) {
  for (TEmailListModel* model : FModels) model->Refresh(AReset);
}

// Needs the views and their models in place; the present width is passed along with each column's
// keys.
void TFrmEmailFilterMain::LoadListColumnsSizes(TEmailList AList) {
  QTableView* view = FViews[Index(AList)];
  for (int c = 0; c < FModels[Index(AList)]->columnCount(); ++c)
    view->setColumnWidth(
        c, FTool.ColumnWidth(kListViews[Index(AList)], kColumns[c], view->columnWidth(c)));
}

void TFrmEmailFilterMain::SaveListColumnsSizes(TEmailList AList) {
  const QTableView* view = FViews[Index(AList)];
  for (int c = 0; c < FModels[Index(AList)]->columnCount(); ++c)
    FTool.SetColumnWidth(kListViews[Index(AList)], kColumns[c], view->columnWidth(c));
}

void TFrmEmailFilterMain::done(int AResult) {
  // A loop still running would go on behind a closed window.
  if (FTool.Running()) FTool.Cancel();
  // The title bar's close button arrives here too, by way of QDialog's reject, so the widths are
  // kept then as well.
  for (const TEmailList list : {TEmailList::elInput, TEmailList::elFiltered, TEmailList::elSkipped})
    SaveListColumnsSizes(list);
  QDialog::done(AResult);
}

void TFrmEmailFilterMain::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Escape) {
    // Stopped before QDialog sees it, which would turn Escape into a reject and so into done.
    AEvent->ignore();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}

void InvokeEmailFiltering(std::vector<TEmailItem> ARows, TEmailFilterOptions& AEmailFilterOptions,
                          QWidget* AParent) {
  UEmailFilterTool::InvokeEmailFiltering(
      std::move(ARows), AEmailFilterOptions,
      [&AEmailFilterOptions, AParent](UEmailFilterTool::TFrmEmailFilterMain& ATool) {
        // The window lives inside the callback: exec blocks until it is closed, and its destructor
        // detaches it from ATool while the tool still exists.
        TFrmEmailFilterMain window(ATool, AEmailFilterOptions, AParent);
        window.exec();
      });
}

}  // namespace UfrmEmailFilterMain
