// The window's grids and jobs list over the logic's tables: title buttons sort, plain titles do
// not, tab captions count the rows, and the busy row offers no stop.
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

#include "PrivateRuntime.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UfrmMain.h"

namespace {

QStringList Column(const QTableView* AGrid, int AColumn) {
  QStringList values;
  for (int row = 0; row < AGrid->model()->rowCount(); ++row) {
    values << AGrid->model()->index(row, AColumn).data().toString();
  }
  return values;
}

TEST(FrmMainGridsTest, TitleButtonsSortTheirGridAndTheBusyRowOffersNoStop) {
  uitest::PrivateRuntime runtime;
  {
    testsupport::FreshDatabase fresh;
    testsupport::ScriptedDialogs dialogs;
    UfrmMain::TfrmMain window({});
    UfrmMain::TMainLogic& logic = window.Logic();
    for (const char* url : {"http://b/", "http://c/", "http://a/"}) {
      logic.Tables().mtURLList.Append({url});
    }
    logic.Tables().mtEmails.Append({"x@y.com", "X"});
    logic.UpdateButtons();

    auto* pgc = window.findChild<QTabWidget*>("pgc");
    EXPECT_EQ(pgc->tabText(6), "Urls (3)");
    EXPECT_EQ(pgc->tabText(2), "Emails (1)");
    EXPECT_EQ(pgc->tabText(7), "Inactive sites");
    const auto* urls = window.findChild<QTableView*>("dbgUrls");
    EXPECT_EQ(Column(urls, 0), QStringList({"http://b/", "http://c/", "http://a/"}));
    EXPECT_TRUE(urls->horizontalHeader()->sectionsClickable());
    emit urls->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Column(urls, 0), QStringList({"http://c/", "http://b/", "http://a/"}));
    EXPECT_TRUE(urls->model()->headerData(0, Qt::Horizontal).toString().startsWith("URL "));
    emit urls->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Column(urls, 0), QStringList({"http://a/", "http://b/", "http://c/"}));

    const auto* emails = window.findChild<QTableView*>("dbgEmails");
    EXPECT_FALSE(emails->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(emails->model()->headerData(5, Qt::Horizontal).toString(), "Keywords density");
    EXPECT_TRUE(window.findChild<QTableView*>("dbgMetaTags")->isColumnHidden(6));

    // The save buttons follow the tables; the grid commands follow the active tab.
    EXPECT_TRUE(window.findChild<QAction*>("tbSaveUrls")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("tbSavePhones")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    pgc->setCurrentIndex(6);
    EXPECT_TRUE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    EXPECT_TRUE(window.findChild<QAction*>("actGridGoToURL")->isEnabled());
    logic.Tables().mtInactiveSites.Append({"http://dead/"});
    pgc->setCurrentIndex(7);
    EXPECT_TRUE(window.findChild<QAction*>("actGridCopy")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("actGridGoToURL")->isEnabled());
    logic.CleanUpGrids();
    EXPECT_EQ(urls->model()->rowCount(), 0);

    UEngineEvents::TRunState run;
    run.WorkingPasses = 1;
    run.ProgressUrl = "http://www.example.com/";
    logic.Jobs().UpdateBusyIndicator(run);
    auto* jobs = window.findChild<QTreeView*>("lvwJobs");
    // The list shows its changes on the next display tick.
    const QDeadlineTimer deadline(5000);
    while (jobs->model()->rowCount() == 0 && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    ASSERT_EQ(jobs->model()->rowCount(), 1);
    EXPECT_EQ(jobs->model()->index(0, 0).data().toString(), "http://www.example.com/");
    jobs->setCurrentIndex(jobs->model()->index(0, 0));
    emit jobs->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(window.findChild<QAction*>("tbStopUrl")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("tbStopSession")->isEnabled());
    window.findChild<QMenu*>("pmLv")->close();
  }
}

// A tab's Save button exports its table through the export dialog, to the tab's default file in
// the session's data folder.
TEST(FrmMainGridsTest, SaveButtonExportsTheTabsTableToItsDefaultFile) {
  uitest::PrivateRuntime runtime;
  {
    testsupport::FreshDatabase fresh;
    testsupport::ScriptedDialogs dialogs;
    testsupport::TempFolder data;
    UfrmMain::TfrmMain window({});
    UfrmMain::TMainLogic& logic = window.Logic();
    logic.Settings()->SaveDataFolder = data.Path().string();
    logic.Tables().mtEmails.Append({"x@y.com", "X", "http://y.com/"});
    logic.UpdateButtons();
    window.findChild<QTabWidget*>("pgc")->setCurrentIndex(2);
    QString title;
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

TEST(FrmMainGridsTest, FindDialogMovesTheGridToTheNextRowHoldingTheText) {
  uitest::PrivateRuntime runtime;
  {
    testsupport::FreshDatabase fresh;
    testsupport::ScriptedDialogs dialogs;
    UfrmMain::TfrmMain window({});
    UfrmMain::TMainLogic& logic = window.Logic();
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
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    dialog->findChild<QCheckBox*>("chbMatchCase")->setChecked(true);
    next->click();
    EXPECT_EQ(grid->currentIndex().row(), 0) << "round past the end, in lower case only";
    dialog->findChild<QLineEdit*>("edtFind")->setText("nowhere");
    next->click();
    EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"Search string \"nowhere\" not found."}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
  }
}

}  // namespace
