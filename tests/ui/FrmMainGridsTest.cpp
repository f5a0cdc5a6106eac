// The window's grids and jobs list over the logic's tables: title buttons sort, plain titles do
// not, tab captions count the rows, the keys and menus act on the rows, and the jobs list's menu
// acts on the download it opened over.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <QClipboard>
#include <QItemSelectionModel>
#include <QTest>
#include <functional>

#include "ModalScript.h"
#include "WindowFixture.h"
#include "store/USessionSettings.h"
#include "support/TempFolder.h"
#include "ui/UResultModels.h"

namespace {

// The fixture supplies the window and the scripted dialogs that the tests below use.
class FrmMainGridsTest : public uitest::WindowFixture {};

// Serves the event loop until ADone holds (five seconds at most).
bool WaitFor(const std::function<bool()>& ADone) {
  // The condition is asked once more after the loop, so one that came true in the last round still
  // counts. The limit makes a missing change a failed check rather than a hang.
  const QDeadlineTimer deadline(5000);
  while (!ADone() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  return ADone();
}

// Reads the texts in the order of the model's rows, so a sort shows up in the list.
QStringList Column(const QTableView* AGrid, int AColumn) {
  QStringList values;
  for (int row = 0; row < AGrid->model()->rowCount(); ++row) {
    values << AGrid->model()->index(row, AColumn).data().toString();
  }
  return values;
}

TEST_F(FrmMainGridsTest, TitleButtonsSortTheirGridAndTheBusyRowOffersNoStop) {
  {
    UfrmMain::TfrmMain& window = *this->window;
    UfrmMain::TMainLogic& logic = window.Logic();
    // Appended as b, c, a, which is neither ascending nor descending, so both sorts below must
    // really move rows.
    for (const char* url : {"http://b/", "http://c/", "http://a/"}) {
      logic.Tables().mtURLList.Append({url});
    }
    logic.Tables().mtEmails.Append({"x@y.com", "X"});
    // The rows went straight into the tables, so the captions and buttons are brought up to date
    // before they are checked.
    logic.UpdateButtons();

    auto* pgc = window.findChild<QTabWidget*>("pgc");
    EXPECT_EQ(pgc->tabText(6), "Urls (3)");
    EXPECT_EQ(pgc->tabText(2), "Emails (1)");
    // An empty table leaves its caption plain, without a "(0)".
    EXPECT_EQ(pgc->tabText(7), "Inactive sites");
    const auto* urls = window.findChild<QTableView*>("dbgUrls");
    EXPECT_EQ(Column(urls, 0), QStringList({"http://b/", "http://c/", "http://a/"}));
    EXPECT_TRUE(urls->horizontalHeader()->sectionsClickable());
    // Emitting the header's signal stands in for a click on the title. The first one sorts
    // downwards (c, b, a), the second upwards (a, b, c).
    emit urls->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Column(urls, 0), QStringList({"http://c/", "http://b/", "http://a/"}));
    // The title of the sorted column gains a space and a mark after it; the test checks no more
    // than the space.
    EXPECT_TRUE(urls->model()->headerData(0, Qt::Horizontal).toString().startsWith("URL "));
    emit urls->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Column(urls, 0), QStringList({"http://a/", "http://b/", "http://c/"}));

    const auto* emails = window.findChild<QTableView*>("dbgEmails");
    EXPECT_FALSE(emails->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(emails->model()->headerData(5, Qt::Horizontal).toString(), "Keywords density");
    EXPECT_TRUE(window.findChild<QTableView*>("dbgMetaTags")->isColumnHidden(6));

    // The save buttons follow the tables; the grid commands follow the active tab.
    EXPECT_TRUE(window.findChild<QAction*>("tbSaveUrls")->isEnabled());
    // The phones table has no rows, so there is nothing to save.
    EXPECT_FALSE(window.findChild<QAction*>("tbSavePhones")->isEnabled());
    // The tab that is active at the start offers no grid commands, although two other tabs have
    // rows by now.
    EXPECT_FALSE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    pgc->setCurrentIndex(6);
    EXPECT_TRUE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    EXPECT_TRUE(window.findChild<QAction*>("actGridGoToURL")->isEnabled());
    // No UpdateButtons follows this row: the switch to tab 7 must itself bring the commands up to
    // date.
    logic.Tables().mtInactiveSites.Append({"http://dead/"});
    pgc->setCurrentIndex(7);
    EXPECT_TRUE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    // This grid has a row, so Copy is offered, but going to the address is not offered for
    // inactive sites.
    EXPECT_FALSE(window.findChild<QAction*>("actGridGoToURL")->isEnabled());
    logic.CleanUpGrids();
    EXPECT_EQ(urls->model()->rowCount(), 0);

    // A pass at work without a download job gives the list a busy row that shows the progress
    // address.
    UEngineEvents::TRunState run;
    run.WorkingPasses = 1;
    run.ProgressUrl = "http://www.example.com/";
    logic.Jobs().UpdateBusyIndicator(run);
    auto* jobs = window.findChild<QTreeView*>("lvwJobs");
    // The list shows its changes on the next display tick.
    ASSERT_TRUE(WaitFor([jobs] { return jobs->model()->rowCount() == 1; }));
    EXPECT_EQ(jobs->model()->index(0, 0).data().toString(), "http://www.example.com/");
    jobs->setCurrentIndex(jobs->model()->index(0, 0));
    // The signal opens the menu as a right click would. The row under it is no download, so both
    // stop items must be off. The menu is closed at the end so that it does not stay open into the
    // next test.
    emit jobs->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(window.findChild<QAction*>("tbStopUrl")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("tbStopSession")->isEnabled());
    window.findChild<QMenu*>("pmLv")->close();
  }
}

// A tab's Save button exports its table through the export dialog, to the tab's default file in
// the session's data folder.
TEST_F(FrmMainGridsTest, SaveButtonExportsTheTabsTableToItsDefaultFile) {
  {
    testsupport::TempFolder data;
    UfrmMain::TfrmMain& window = *this->window;
    UfrmMain::TMainLogic& logic = window.Logic();
    // The export dialog proposes its file in this folder, so the test's output goes away with the
    // temporary folder.
    logic.Settings()->SaveDataFolder = data.Path().string();
    logic.Tables().mtEmails.Append({"x@y.com", "X", "http://y.com/"});
    logic.UpdateButtons();
    window.findChild<QTabWidget*>("pgc")->setCurrentIndex(2);
    QString title;
    // The dialog is modal and holds up trigger() until it closes, so the click is queued
    // beforehand and runs in the dialog's own event loop. The ASSERT inside leaves just this
    // lambda, and the title check below then fails too, as title stays empty.
    QTimer::singleShot(0, [&title] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      title = modal->windowTitle();
      modal->findChild<QPushButton*>("btnSave")->click();
    });
    window.findChild<QAction*>("tbSaveEmails")->trigger();
    EXPECT_EQ(title, "Save Emails");
    const std::string text = testsupport::ReadFile(data.Path() / "emails_data.txt");
    EXPECT_NE(text.find("x@y.com"), std::string::npos) << text;
  }
}

TEST_F(FrmMainGridsTest, FindDialogMovesTheGridToTheNextRowHoldingTheText) {
  {
    UfrmMain::TfrmMain& window = *this->window;
    UfrmMain::TMainLogic& logic = window.Logic();
    // The first and third rows hold the text in different case, and the second lacks it. The
    // search should therefore go to row 0, then to row 2 with case ignored, and back to row 0 once
    // case matters.
    for (const char* email : {"info@a.example", "sales@b.example", "INFO@c.example"})
      logic.Tables().mtEmails.Append({email, "Name"});
    logic.UpdateButtons();
    auto* pgc = window.findChild<QTabWidget*>("pgc");
    pgc->setCurrentIndex(2);
    auto* find = window.findChild<QAction*>("actGridFind");
    ASSERT_TRUE(find->isEnabled());
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_TRUE(window.findChild<QMenu*>("GridPopUp")->actions().contains(find));
    find->trigger();
    // The dialog is found as a child of the window and is not modal: trigger() has returned while
    // it is still visible.
    auto* dialog = window.findChild<QDialog*>("frmGridFind");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* grid = window.findChild<QTableView*>("dbgEmails");
    dialog->findChild<QLineEdit*>("edtFind")->setText("info");
    auto* next = dialog->findChild<QPushButton*>("btnFindNext");
    next->click();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    next->click();
    EXPECT_EQ(grid->currentIndex().row(), 2) << "without regard to case";
    // The search moves the selection along instead of adding to it, so row 0 is no longer
    // selected.
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    dialog->findChild<QCheckBox*>("chbMatchCase")->setChecked(true);
    next->click();
    EXPECT_EQ(grid->currentIndex().row(), 0) << "round past the end, in lower case only";
    dialog->findChild<QLineEdit*>("edtFind")->setText("nowhere");
    next->click();
    // Comparing the whole list also shows that the successful searches above asked nothing. A
    // failed search leaves the current row where it was.
    EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"Search string \"nowhere\" not found."}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
  }
}

// The jobs list's menu acts on the download under the pointer when it opened, by its job id:
// when that download ends and the rows move, the items still name it, never the neighbour that
// took its row.
TEST_F(FrmMainGridsTest, StopItemsKeepTheDownloadTheMenuOpenedOver) {
  UfrmMain::TMainLogic& logic = window->Logic();
  // Two downloads with ids that differ from their row numbers, so an id cannot be mistaken for a
  // row below.
  for (const int32_t job : {7, 8}) {
    UEngineEvents::TDownloadRow row;
    row.JobId = job;
    row.DisplayName = row.Url = "http://www.example.com/" + std::to_string(job);
    row.StatusText = "Receiving";
    logic.Jobs().ProcessDownloadJobState(row);
  }
  auto* jobs = window->findChild<QTreeView*>("lvwJobs");
  const auto* model = static_cast<const UfrmMain::TJobsListModel*>(jobs->model());
  ASSERT_TRUE(WaitFor([jobs] { return jobs->model()->rowCount() == 2; }));
  // Fixes which job is in row 0, since the positions used below rest on it.
  ASSERT_EQ(model->JobAt(0), 7);
  auto* stopUrl = window->findChild<QAction*>("tbStopUrl");
  auto* stopSite = window->findChild<QAction*>("tbStopSession");

  // The current row is the other download: the pointer decides.
  jobs->setCurrentIndex(jobs->model()->index(1, 0));
  // The point is the middle of row 0 while row 1 is current. An item that went by the current row
  // would get 8 instead of 7.
  emit jobs->customContextMenuRequested(jobs->visualRect(jobs->model()->index(0, 0)).center());
  window->findChild<QMenu*>("pmLv")->close();
  EXPECT_TRUE(stopUrl->isEnabled());
  // The items carry the job id in their data, set when the menu opens, so what they act on does
  // not depend on rows that may move later.
  EXPECT_EQ(stopUrl->data().toInt(), 7);
  EXPECT_EQ(stopSite->data().toInt(), 7);

  // Job 8 now moves up into row 0, the row the menu had opened over. The item must still name 7.
  logic.Jobs().DownloadEnded(7);
  ASSERT_TRUE(WaitFor([jobs] { return jobs->model()->rowCount() == 1; }));
  EXPECT_EQ(stopUrl->data().toInt(), 7);
  stopSite->trigger();  // the ended download is left alone; nothing else is asked or stopped
  // Job 8 is still there: triggering the item for the ended job 7 did not fall on its neighbour.
  EXPECT_EQ(logic.Jobs().Count(), 1u);

  // Off the rows nothing is offered.
  emit jobs->customContextMenuRequested(QPoint(5, jobs->viewport()->height() - 2));
  window->findChild<QMenu*>("pmLv")->close();
  EXPECT_FALSE(stopUrl->isEnabled());
  // The data is emptied too, so no id from the menu's earlier opening stays behind.
  EXPECT_FALSE(stopUrl->data().isValid());
}

// Merge shows its result at once: the merged grid's rows, the tab's count and its Save button.
TEST_F(FrmMainGridsTest, MergeShowsItsRowsCountAndSaveAtOnce) {
  UfrmMain::TMainLogic& logic = window->Logic();
  logic.Tables().mtMetaTags.Append({"http://a/", "a", "a", "Page A"});
  logic.Tables().mtEmails.Append({"x@a.com", "", "http://a/", "Page A"});
  logic.Tables().mtEmails.Append({"y@a.com", "", "http://a/", "Page A"});
  auto* pgc = window->findChild<QTabWidget*>("pgc");
  pgc->setCurrentIndex(5);
  const auto* merged = window->findChild<QTableView*>("dbgMerged");
  ASSERT_EQ(merged->model()->rowCount(), 0);
  // Nothing here calls UpdateButtons or serves the event loop: the action must refresh the grid,
  // the caption and the buttons before it returns.
  window->findChild<QAction*>("actMergeLists")->trigger();
  EXPECT_EQ(merged->model()->rowCount(), 2);
  EXPECT_EQ(pgc->tabText(5), "Merged list (2)");
  EXPECT_TRUE(window->findChild<QAction*>("tbSaveMerged")->isEnabled());
  EXPECT_TRUE(window->findChild<QAction*>("actGridCopy")->isEnabled());
  window->resize(1000, 600);
  uitest::ModalScript::Shot(window.get(), "merged-list");
}

// Ctrl+C and Ctrl+A on the focused grid do what the menu's Copy and Select all do, on whole rows;
// the menu shows the keys.
TEST_F(FrmMainGridsTest, CopyAndSelectAllKeysActOnTheFocusedGridsRows) {
  UfrmMain::TMainLogic& logic = window->Logic();
  for (const char* url : {"http://a/", "http://b/", "http://c/"}) {
    logic.Tables().mtURLList.Append({url});
  }
  logic.UpdateButtons();
  window->findChild<QTabWidget*>("pgc")->setCurrentIndex(6);
  window->show();
  window->activateWindow();
  // Key presses and shortcuts go by the focused widget of the active window, so the test cannot go
  // on before the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* urls = window->findChild<QTableView*>("dbgUrls");
  urls->setFocus();
  urls->setCurrentIndex(urls->model()->index(0, 0));
  // Adds row 2 to the selection and leaves row 1 out, so the copy must take separate rows and not
  // the range between them.
  urls->selectionModel()->select(urls->model()->index(2, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Emptied first, so that text from an earlier copy cannot satisfy the check.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(urls, Qt::Key_C, Qt::ControlModifier);
  // Each copied row ends in CR LF, so two rows split into three parts, the last one empty. They
  // are compared as sets, which leaves the order of the rows open.
  const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
  EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()),
            QSet<QString>({"http://a/", "http://c/", ""}));

  // Starts from no selection, so the three rows counted below come from Ctrl+A alone.
  urls->clearSelection();
  QTest::keyClick(urls, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(urls->selectionModel()->selectedRows().size(), 3);

  EXPECT_EQ(window->findChild<QAction*>("actGridCopy")->shortcut(),
            QKeySequence(QKeySequence::Copy));
  EXPECT_EQ(window->findChild<QAction*>("actGridSelectAll")->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_A));
  auto* menu = window->findChild<QMenu*>("GridPopUp");
  // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
  menu->popup(urls->mapToGlobal(QPoint(20, 20)));
  uitest::ModalScript::Shot(menu, "grid-menu");
  menu->close();
}

}  // namespace
