#include "PrivateRuntime.h"
#include "ui/UfrmMain.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include "WindowFixture.h"
#include "engine/UExtractorManager.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

QStringList Texts(const QList<QAction*>& AActions) {
  QStringList texts;
  for (const QAction* action : AActions) {
    if (!action->isSeparator()) texts << action->text();
  }
  return texts;
}

TEST(FrmMainTest, BuildsTheSpecifiedControlsAndStarts) {
  uitest::PrivateRuntime runtime;
  {
    testsupport::FreshDatabase fresh;
    testsupport::ScriptedDialogs dialogs;
    UfrmMain::TfrmMain window({});
    EXPECT_EQ(window.windowTitle(), "Quarnel 7.1");
    EXPECT_EQ(window.minimumSize(), QSize(651, 504));

    QStringList titles;
    for (const QAction* action : window.menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Help"}));
    EXPECT_EQ(Texts(window.findChild<QMenu*>("mniFile")->actions()),
              QStringList({"&Edit session", "&Open session", "Sa&ve session", "Delete session",
                           "Delete All sessions", "&Start session", "Sto&p session",
                           "Stop Queuing sites", "E&xit"}));
    EXPECT_EQ(Texts(window.findChild<QMenu*>("mniView")->actions()),
              QStringList({"Root data folder", "Session data folder", "Show session info"}));
    EXPECT_EQ(Texts(window.findChild<QMenu*>("mniHelp")->actions()),
              QStringList({"Index", "Home page", "Tech support", "Other tools", "About"}));
    EXPECT_EQ(window.findChild<QAction*>("actSaveSession")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_S));

    const auto* jobs = window.findChild<QSlider*>("tbJobs");
    EXPECT_EQ(jobs->minimum(), 1);
    EXPECT_EQ(jobs->maximum(), 16);
    EXPECT_EQ(jobs->value(), 5);
    EXPECT_EQ(jobs->tickInterval(), 2);
    EXPECT_EQ(jobs->toolTip(), "Select number of jobs to run simultaneously");
    EXPECT_EQ(window.findChild<QLineEdit*>("edtJobsTotal")->text(), "5");

    const auto* pgc = window.findChild<QTabWidget*>("pgc");
    QStringList tabs;
    for (int i = 0; i < pgc->count(); ++i) {
      if (pgc->isTabVisible(i)) tabs << pgc->tabText(i);
    }
    EXPECT_EQ(tabs, QStringList({"Session", "Meta tags", "Emails", "Phones", "Faxes", "Merged list",
                                 "Urls", "Inactive sites"}));
    EXPECT_EQ(pgc->currentIndex(), 0);
    EXPECT_FALSE(window.findChild<QWidget*>("tbsHidden")->isEnabled());

    const auto* lvwJobs = window.findChild<QTreeView*>("lvwJobs");
    EXPECT_EQ(lvwJobs->model()->headerData(2, Qt::Horizontal).toString(), "State");
    EXPECT_EQ(lvwJobs->header()->sectionSize(1), 181);

    const auto* timer = window.findChild<QTimer*>("Timer");
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_TRUE(timer->isActive());
    const auto* traffic = window.findChild<QTimer*>("TrafficTimer");
    EXPECT_EQ(traffic->interval(), 1000);
    EXPECT_TRUE(traffic->isActive());
    EXPECT_TRUE(dialogs.Asked.empty());
  }
}

// A command that raises shows its error at the window's edge; the window keeps running.
class WindowCommandTest : public uitest::WindowFixture {};

TEST_F(WindowCommandTest, StartWithAProxyPortThatIsNoNumberShowsTheErrorAndGoesOn) {
  USessionSettings::TSessionSettings& settings = *window->Logic().Settings();
  settings.SingleURL = "http://127.0.0.1:9/";
  settings.ExtractEmail = true;
  settings.ProxyPortText = "abc";
  auto* start = window->findChild<QAction*>("actStartSession");
  start->trigger();
  ASSERT_FALSE(dialogs.Asked.empty());
  EXPECT_NE(dialogs.Asked.back().find("'abc' is not a valid integer value"), std::string::npos);
  EXPECT_FALSE(window->Logic().ExtractorManager()->InProgress());
  EXPECT_TRUE(start->isEnabled());
}

}  // namespace
