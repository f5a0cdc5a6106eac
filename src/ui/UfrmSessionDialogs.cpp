/*
 * Runs three modal dialogs and links the settings dialog to its sub-windows. The engine editor
 * works on its own TSearchEngineList: a user action changes that list, then FillGrid redraws the
 * grid and rebuilds FVisible, the map from grid rows to list rows, while FFilling silences the
 * signals that filling causes. Load must come before the editor is shown, and Save runs after OK.
 * The open-session list deletes through a callback and returns an id, and the start question
 * returns its answer. TQtSessionDialogs opens the settings dialog and the session list for its
 * caller.
 */
#include "ui/UfrmSessionDialogs.h"

#include <QApplication>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "ui/UText.h"
#include "ui/UfrmEmailFilterOptions.h"
#include "ui/UfrmKeywordsGenerator.h"
#include "ui/UfrmSessionSettings.h"
#include "ui/UfrmURLGenerator.h"

using UText::ToCp1252;
using UText::ToQString;

namespace UfrmSearchEngines {

TfrmSearchEngines::TfrmSearchEngines(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("frmSearchEngines"));
  setWindowTitle(QStringLiteral("Search engines list"));
  // The widgets are created without a parent; they become children of the dialog when its main
  // layout takes them in at the end.
  lbCountry = new QListWidget;
  lbCountry->setObjectName(QStringLiteral("lbCountry"));
  lbCountry->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* addCountry = new QAction(QStringLiteral("Add country"), lbCountry);
  lbCountry->addAction(addCountry);
  connect(addCountry, &QAction::triggered, this, &TfrmSearchEngines::mniNewCountryClick);
  connect(lbCountry, &QListWidget::currentRowChanged, this, [this] {
    // The signal also comes when code sets the row; FFilling limits the reaction to the user's own
    // choice.
    if (!FFilling) lbCountryClick();
  });

  dbgEngines = new QTableWidget(0, 3);
  dbgEngines->setObjectName(QStringLiteral("dbgEngines"));
  dbgEngines->setHorizontalHeaderLabels(
      {QStringLiteral("Use"), QStringLiteral("Engine"), QStringLiteral("URL")});
  dbgEngines->horizontalHeader()->resizeSection(0, 40);
  dbgEngines->horizontalHeader()->resizeSection(1, 120);
  dbgEngines->horizontalHeader()->setStretchLastSection(true);
  // A click on a title sorts the whole list by that column; Save keeps the order.
  dbgEngines->horizontalHeader()->setSectionsClickable(true);
  // The header just draws the arrow and reports the click. The grid's own sorting stays off,
  // because it would move rows without FVisible and edits would then reach the wrong engines.
  dbgEngines->horizontalHeader()->setSortIndicatorShown(true);
  // Column -1 shows no arrow at the start. This comes before the connect, so it sorts nothing.
  dbgEngines->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(dbgEngines->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          &TfrmSearchEngines::SortByColumn);
  dbgEngines->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgEngines->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Lets eventFilter see the grid's Delete key before the grid does.
  dbgEngines->installEventFilter(this);
  dbgEngines->verticalHeader()->hide();
  dbgEngines->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Adds one item to the grid's context menu; the items appear in the order of these calls.
  const auto action = [this](const QString& ACaption, auto ASlot) {
    auto* a = new QAction(ACaption, dbgEngines);
    dbgEngines->addAction(a);
    connect(a, &QAction::triggered, this, ASlot);
  };
  action(QStringLiteral("Use all engines"), [this] { mniUseAllClick(true); });
  action(QStringLiteral("Don't use any engine"), [this] { mniUseAllClick(false); });
  auto* separator = new QAction(dbgEngines);
  separator->setSeparator(true);
  dbgEngines->addAction(separator);
  action(QStringLiteral("Add engine"), [this] { mniAddClick(); });
  action(QStringLiteral("Delete engine"), [this] { mniDeleteClick(); });
  // cellChanged also fires while FillGrid sets items, which is why GridEdited tests FFilling.
  connect(dbgEngines, &QTableWidget::cellChanged, this, &TfrmSearchEngines::GridEdited);

  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* countries = new QVBoxLayout;
  countries->addWidget(new QLabel(QStringLiteral("Countries")));
  countries->addWidget(lbCountry);
  auto* engines = new QVBoxLayout;
  engines->addWidget(new QLabel(
      QStringLiteral("Engines to use for keywords searching. Right click opens selection menu.")));
  engines->addWidget(dbgEngines);
  auto* lists = new QHBoxLayout;
  lists->addLayout(countries, 1);
  lists->addLayout(engines, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(buttons);
  resize(760, 420);
}

// Reads the list, shows the countries and then the engines of the selected one. FFilling keeps
// setCurrentRow from calling lbCountryClick, which would select the country again and fill the
// grid an extra time. The flag is dropped before FillGrid because FillGrid sets and clears it
// itself.
void TfrmSearchEngines::Load(const std::string& ACountry) {
  FList.Load(ACountry);
  FFilling = true;
  lbCountry->clear();
  for (const std::string& country : FList.Countries()) lbCountry->addItem(ToQString(country));
  lbCountry->setCurrentRow(FList.SelectedCountry());
  FFilling = false;
  FillGrid();
}

// Redraws the grid from the list. FVisible holds list indexes: with FVisible = {4, 7}, grid row 1
// shows FList.Rows()[7]. It must run after any change that adds, removes or reorders engines, or
// selects another country, since the old indexes may then point to other engines.
void TfrmSearchEngines::FillGrid() {
  FFilling = true;
  FVisible = FList.VisibleRows();
  dbgEngines->setRowCount(static_cast<int>(FVisible.size()));
  for (int row = 0; row < static_cast<int>(FVisible.size()); ++row) {
    const USearchEngines::TSearchEngine& engine = FList.Rows()[FVisible[row]];
    auto* use = new QTableWidgetItem;
    // These flags leave out editing: the cell offers a check box and no text editor.
    use->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    use->setCheckState(engine.Use ? Qt::Checked : Qt::Unchecked);
    dbgEngines->setItem(row, 0, use);
    dbgEngines->setItem(row, 1, new QTableWidgetItem(ToQString(engine.Engine)));
    dbgEngines->setItem(row, 2, new QTableWidgetItem(ToQString(engine.URL)));
  }
  FFilling = false;
}

// Writes one edited cell back to its engine through FVisible. The range test covers a row that
// FVisible does not hold. Text goes through ToCp1252 on its way into the list, and the grid is
// neither refilled nor sorted again after an edit.
void TfrmSearchEngines::GridEdited(int ARow, int AColumn) {
  if (FFilling || ARow < 0 || ARow >= static_cast<int>(FVisible.size())) return;
  USearchEngines::TSearchEngine& engine = FList.Rows()[FVisible[ARow]];
  QTableWidgetItem* item = dbgEngines->item(ARow, AColumn);
  if (AColumn == 0) engine.Use = item->checkState() == Qt::Checked;
  if (AColumn == 1) engine.Engine = ToCp1252(item->text());
  if (AColumn == 2) engine.URL = ToCp1252(item->text());
}

// A failure is shown but not returned, so ShowSearchEngines carries on and still returns the
// selected country.
void TfrmSearchEngines::Save() {
  std::string error;
  if (!FList.Save(error))
    platform::MessageDlg(USearchEngines::SCantSaveEngines + error, platform::TMsgDlgType::mtError,
                         platform::mbOK);
}

void TfrmSearchEngines::lbCountryClick() {
  // Row -1 means that no country is current; the grid then stays as it is.
  if (lbCountry->currentRow() < 0) return;
  FList.SelectCountry(lbCountry->currentRow());
  FillGrid();
}

void TfrmSearchEngines::mniUseAllClick(bool AUse) {
  // Remembered because the grid is refilled; the cursor is put back on the same row afterwards.
  const int current = dbgEngines->currentRow();
  FList.SetUseAll(AUse);
  FillGrid();
  dbgEngines->setCurrentCell(current, 0);
}

// Adds an engine and opens its name cell for typing; the typed text comes back through GridEdited.
// It relies on the new engine being the last visible row.
void TfrmSearchEngines::mniAddClick() {
  FList.AddEngine();
  FillGrid();
  const int last = dbgEngines->rowCount() - 1;
  dbgEngines->setCurrentCell(last, 1);
  dbgEngines->editItem(dbgEngines->item(last, 1));
}

// Removes the engine of the current row at once, without a question and whatever else is selected.
// The Delete key goes to DeleteSelectedEngines instead.
void TfrmSearchEngines::mniDeleteClick() {
  const int row = dbgEngines->currentRow();
  if (row < 0 || row >= static_cast<int>(FVisible.size())) return;
  FList.DeleteEngine(FVisible[row]);
  FillGrid();
}

// Turns the selected grid rows into list indexes before anything is deleted: with FVisible = {2,
// 5, 9}, rows 0 and 2 give 2 and 9. They go to the list in one call, because deleting one by one
// would shift the indexes still to come. Their order follows the selection and need not be
// ascending.
void TfrmSearchEngines::DeleteSelectedEngines() {
  std::vector<size_t> rows;
  for (const QModelIndex& index : dbgEngines->selectionModel()->selectedRows()) {
    if (index.row() < static_cast<int>(FVisible.size())) rows.push_back(FVisible[index.row()]);
  }
  if (rows.empty()) return;
  const std::string question =
      rows.size() == 1 ? std::string("Delete the selected engine?")
                       : "Delete the " + std::to_string(rows.size()) + " selected engines?";
  if (platform::MessageDlg(question, platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbNo) != platform::TModalResult::mrYes)
    return;
  FList.DeleteEngines(std::move(rows));
  FillGrid();
}

bool TfrmSearchEngines::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // A cell being edited keeps its own Delete key: its editor, not the grid, gets the key.
  if (AWatched == dbgEngines && AEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Delete) {
    DeleteSelectedEngines();
    // True ends the handling here, so the grid does not get the key, even when nothing was
    // selected.
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

// Sorts the list itself and not just the view, so FVisible is out of date until FillGrid runs.
// Columns are 0 for Use, 1 for Engine and 2 for URL; -1 means no sort column and is ignored.
void TfrmSearchEngines::SortByColumn(int AColumn, Qt::SortOrder AOrder) {
  if (AColumn < 0) return;
  FList.Sort(AColumn, AOrder == Qt::DescendingOrder);
  FillGrid();
}

void TfrmSearchEngines::mniNewCountryClick() {
  bool ok = false;
  const QString name =
      QInputDialog::getText(this, QStringLiteral("Add country"), QStringLiteral("Name: "),
                            QLineEdit::Normal, QString(), &ok);
  // ok is false after Cancel; an empty name is dropped in the same way.
  if (!ok || name.isEmpty()) return;
  FList.AddCountry(ToCp1252(name));
  FFilling = true;
  // addItem appends, so this relies on AddCountry putting the new country last; otherwise the rows
  // and the list's country indexes would no longer match.
  lbCountry->addItem(name);
  lbCountry->setCurrentRow(FList.SelectedCountry());
  FFilling = false;
  FillGrid();
}

// The edits live in the form's own list, so on Cancel they vanish with the form and nothing is
// written.
std::string ShowSearchEngines(const std::string& ACountry, QWidget* AParent) {
  TfrmSearchEngines form(AParent);
  form.Load(ACountry);
  if (form.exec() != QDialog::Accepted) return ACountry;
  form.Save();
  const std::string selected = form.List().SelectedCountryName();
  return form.List().SelectedCountry() < 0 ? ACountry : selected;
}

}  // namespace UfrmSearchEngines

namespace UfrmMain {

// Fills the grid once from ASessions and keeps no reference to it; later deletions change the grid
// alone and not the caller's vector.
TfrmOpenSession::TfrmOpenSession(const std::vector<UStoredSessions::TStoredSession>& ASessions,
                                 std::function<bool(int32_t)> ADelete, QWidget* AParent)
    : QDialog(AParent), FDelete(std::move(ADelete)) {
  setObjectName(QStringLiteral("frmOpenSession"));
  setWindowTitle(QStringLiteral("Open session"));
  dbgSessions = new QTableWidget(0, 1);
  dbgSessions->setObjectName(QStringLiteral("dbgSessions"));
  dbgSessions->setHorizontalHeaderLabels({QStringLiteral("Session")});
  dbgSessions->horizontalHeader()->resizeSection(0, 260);
  dbgSessions->horizontalHeader()->setStretchLastSection(true);
  dbgSessions->verticalHeader()->hide();
  dbgSessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgSessions->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgSessions->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgSessions->setMinimumWidth(280);
  btnOpen = new QPushButton(QStringLiteral("Open"));
  btnDelete = new QPushButton(QStringLiteral("Delete"));
  btnClose = new QPushButton(QStringLiteral("Close"));
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnOpen->setDefault(true);
  connect(btnOpen, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmOpenSession::btnDeleteClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(dbgSessions, &QTableWidget::cellDoubleClicked, this, [this] {
    // A double click does the same as Open and obeys the same enabled state.
    if (btnOpen->isEnabled()) accept();
  });
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnOpen);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(dbgSessions, 1);
  layout->addLayout(buttons);

  for (const UStoredSessions::TStoredSession& session : ASessions) {
    const int row = dbgSessions->rowCount();
    dbgSessions->insertRow(row);
    auto* item = new QTableWidgetItem(ToQString(session.Name));
    // The id travels with the item, so it stays right when rows above are removed and the row
    // numbers shift.
    item->setData(Qt::UserRole, session.ID);
    dbgSessions->setItem(row, 0, item);
  }
  // Makes the first session current, so Open works at once without a click.
  if (dbgSessions->rowCount() > 0) dbgSessions->selectRow(0);
  UpdateButtons();
  resize(420, 300);
}

// Looks at the number of rows and not at the selection; SelectedId and btnDeleteClick check for a
// missing current row themselves.
void TfrmOpenSession::UpdateButtons() {
  const bool any = dbgSessions->rowCount() > 0;
  btnOpen->setEnabled(any);
  btnDelete->setEnabled(any);
}

// Returns -1 when no row is current, the same value that Invoke gives when the dialog is closed
// without opening a session.
int32_t TfrmOpenSession::SelectedId() const {
  const int row = dbgSessions->currentRow();
  if (row < 0) return -1;
  return dbgSessions->item(row, 0)->data(Qt::UserRole).toInt();
}

void TfrmOpenSession::btnDeleteClick() {
  const int row = dbgSessions->currentRow();
  if (row < 0) return;
  const std::string question = "Do you really want to delete \"" +
                               ToCp1252(dbgSessions->item(row, 0)->text()) + "\" session?";
  // No is the default button, so pressing Enter by habit keeps the session.
  if (platform::MessageDlg(question, platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbNo | platform::mbDefaultNo) !=
      platform::TModalResult::mrYes)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // An empty FDelete counts as a failed deletion, and the row stays. The id is read while the row
  // still exists.
  const bool deleted = FDelete && FDelete(SelectedId());
  QApplication::restoreOverrideCursor();
  if (deleted) dbgSessions->removeRow(row);
  UpdateButtons();
  // The list, not the button, keeps the focus: a second key press deletes nothing.
  dbgSessions->setFocus();
}

int32_t TfrmOpenSession::Invoke(const std::vector<UStoredSessions::TStoredSession>& ASessions,
                                std::function<bool(int32_t)> ADelete, QWidget* AParent) {
  TfrmOpenSession form(ASessions, std::move(ADelete), AParent);
  return form.exec() == QDialog::Accepted ? form.SelectedId() : -1;
}

// Resume and Restart both accept the dialog, so FAnswer is what tells them apart. Cancel, Esc and
// closing the window leave it at its initial mrCancel.
TfrmStart::TfrmStart(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("frmStart"));
  setWindowTitle(QStringLiteral("Start session"));
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  auto* text = new QLabel(
      QStringLiteral("You can resume or restart current session. if you wish restart the session "
                     "- all found data will be cleared."));
  text->setWordWrap(true);
  text->setMinimumWidth(320);
  auto* resume = new QPushButton(QStringLiteral("Resume"));
  auto* restart = new QPushButton(QStringLiteral("Restart"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  resume->setObjectName(QStringLiteral("btnResume"));
  restart->setObjectName(QStringLiteral("btnRestart"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  resume->setDefault(true);
  const auto answer = [this](platform::TModalResult AAnswer) {
    FAnswer = AAnswer;
    accept();
  };
  // [=] copies the answer lambda into the connection. A reference to it would dangle once the
  // constructor returns.
  connect(resume, &QPushButton::clicked, this, [=] { answer(platform::TModalResult::mrYes); });
  connect(restart, &QPushButton::clicked, this, [=] { answer(platform::TModalResult::mrNo); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(resume);
  buttons->addWidget(restart);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The result of exec() is ignored because it is the same for Resume and Restart.
platform::TModalResult TfrmStart::Ask(QWidget* AParent) {
  TfrmStart form(AParent);
  form.exec();
  return form.Answer();
}

// The callbacks keep references to the form, the settings and the program settings, so all of
// these must live as long as a callback may be called. They do their work when the user opens a
// sub-window, not here.
void ConnectSubWindows(UfrmSessionSettings::TfrmSessionSettings& AForm,
                       USessionSettings::TSessionSettings& ASettings,
                       UAppSettings::TAppSettings* AAppSettings) {
  auto& form = AForm;
  auto& settings = ASettings;
  form.ShowSearchEngines = [&form](const std::string& ACountry) {
    return UfrmSearchEngines::ShowSearchEngines(ACountry, &form);
  };
  form.SetEmailFilter = [&form, &settings] {
    return UfrmEmailFilterOptions::Setup(settings.FilterEmailOptions(), true, &form);
  };
  // Without program settings GenerateKeywords and GenerateURLs are left unassigned by this
  // function.
  if (AAppSettings == nullptr) return;
  UAppSettings::TAppSettings& appSettings = *AAppSettings;
  form.GenerateKeywords = [&form, &settings, &appSettings] {
    // The generator changes the list only when it is closed with OK.
    const auto before = settings.SearchKeywords;
    UfrmKeywordsGenerator::ShowKeywordsGenerator(appSettings, settings.SearchKeywords, &form);
    return settings.SearchKeywords != before;
  };
  // The generator works on a copy of the path, and AFileName changes only when it returns true.
  form.GenerateURLs = [&form, &appSettings](std::string& AFileName) {
    std::filesystem::path file(AFileName);
    if (!UfrmURLGenerator::ShowURLGenerator(appSettings, file, &form)) return false;
    AFileName = file.string();
    return true;
  };
}

// Both functions are called at each opening, so the dialog gets the settings that are current
// then; neither may be empty. The form lives on the stack, and its callbacks end with it before
// the references can go stale.
bool TQtSessionDialogs::InvokeSettings() {
  USessionSettings::TSessionSettings& settings = FSettings();
  UAppSettings::TAppSettings* appSettings = FAppSettings();
  UfrmSessionSettings::TfrmSessionSettings form(settings, appSettings, FParent);
  ConnectSubWindows(form, settings, appSettings);
  return form.Invoke();
}

int32_t TQtSessionDialogs::InvokeOpenSession(std::vector<UStoredSessions::TStoredSession> ASessions,
                                             const std::function<bool(int32_t)>& ADelete) {
  return TfrmOpenSession::Invoke(ASessions, ADelete, FParent);
}

// Handles the events that are waiting, such as repaints and clicks. Their handlers run inside this
// call, so the caller must be ready for its state to change before it returns.
void TQtSessionDialogs::ProcessMessages() {
  QApplication::processEvents();
}

}  // namespace UfrmMain
