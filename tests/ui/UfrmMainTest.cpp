// The main window against a fresh database: its controls, and the session commands as a user
// meets them through its menus.
#include "ui/UfrmMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include "ModalScript.h"
#include "WindowFixture.h"
#include "emailfilter/UEmailFilterOptions.h"
#include "engine/UExtractorManager.h"
#include "store/USessionSettings.h"
#include "ui/UQtDialogs.h"

namespace {

using platform::TModalResult;
using uitest::ModalScript;

// Gives the tests menu commands by object name, so that trigger() runs a command through its
// action and not by a direct call to the logic.
class FrmMainTest : public uitest::WindowFixture {
 protected:
  // findChild searches the whole widget tree and yields null for an unknown name. The callers use
  // the result at once, so AName must match the action's object name letter for letter.
  QAction* Action(const char* AName) const { return window->findChild<QAction*>(AName); }
};

// Collects captions in menu order and leaves separators out, so the expected lists hold commands
// only. The "&" marks stay in the text: a moved access key changes the result just as a new
// wording does.
QStringList Texts(const QList<QAction*>& AActions) {
  QStringList texts;
  for (const QAction* action : AActions) {
    if (!action->isSeparator()) texts << action->text();
  }
  return texts;
}

TEST_F(FrmMainTest, BuildsTheSpecifiedControlsAndStarts) {
  {
    UfrmMain::TfrmMain& window = *this->window;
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
    // The slider and the edit field show the same number of jobs, so both have to start at 5.
    EXPECT_EQ(jobs->value(), 5);
    EXPECT_EQ(jobs->tickInterval(), 2);
    EXPECT_EQ(jobs->toolTip(), "Select number of jobs to run simultaneously");
    EXPECT_EQ(window.findChild<QLineEdit*>("edtJobsTotal")->text(), "5");

    const auto* pgc = window.findChild<QTabWidget*>("pgc");
    QStringList tabs;
    // count() includes hidden pages, so each index is asked for its visibility and only the pages
    // a user can see are compared.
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
    // Intervals are in milliseconds: 3 seconds for this timer, 1 second for the traffic timer.
    // Both already run although no session has been started.
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_TRUE(timer->isActive());
    const auto* traffic = window.findChild<QTimer*>("TrafficTimer");
    EXPECT_EQ(traffic->interval(), 1000);
    EXPECT_TRUE(traffic->isActive());
    EXPECT_TRUE(dialogs.Asked.empty());
  }
}

// New starts from a default e-mail filter: word lists of the previous session do not survive.
TEST_F(FrmMainTest, NewStartsWithEmptyEmailFilterLists) {
  USessionSettings::TSessionSettings& settings = *window->Logic().Settings();
  settings.FilterEmailOptions().SetRemoveWords(true);
  settings.FilterEmailOptions().SetRemoveWordsList({"spam"});
  settings.FilterEmailOptions().SetPreferencesList({"sales"});
  ModalScript script;
  // The script has to be in place before trigger(): the settings dialog is modal, so trigger()
  // returns only after something has closed it. Cancel is enough here, because the filter lists
  // must be empty even when the user backs out of the new session.
  script.When("frmSessionSettings",
              [](QWidget* ADialog) { ModalScript::ClickLater(ADialog, "btnCancel"); });
  Action("actNewSession")->trigger();
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  // The settings are fetched again after the command, so the checks hold whether New resets the
  // old object or puts another in its place.
  const UEmailFilterOptions::TEmailFilterOptions& filter =
      window->Logic().Settings()->FilterEmailOptions();
  EXPECT_FALSE(filter.RemoveWords());
  EXPECT_TRUE(filter.RemoveWordsList().empty());
  EXPECT_TRUE(filter.PreferencesList().empty());
}

// Start refuses what OK refuses: a page-text pattern that does not compile never reaches the
// crawl; the message names the field and the settings dialog opens.
TEST_F(FrmMainTest, StartRefusesAPatternThatDoesNotCompile) {
  USessionSettings::TSessionSettings& settings = *window->Logic().Settings();
  // Mode, address and e-mail extraction are filled in so that the broken pattern is what Start has
  // to complain about. The loopback address keeps a crawl that started after all on this machine.
  settings.ExtractorMode = USessionSettings::emSite;
  settings.SingleURL = "http://127.0.0.1:9/";
  settings.ExtractEmail = true;
  settings.FilterTextKeywords = {"price(("};
  ModalScript script;
  script.When("frmSessionSettings",
              [](QWidget* ADialog) { ModalScript::ClickLater(ADialog, "btnCancel"); });
  Action("actStartSession")->trigger();
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  // Just one message may appear before the dialog. Start still enabled and Stop still disabled
  // show that no crawl was begun.
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("\"Text\": \"price((\" is not a valid pattern"), std::string::npos)
      << dialogs.Asked[0];
  EXPECT_TRUE(Action("actStartSession")->isEnabled());
  EXPECT_FALSE(Action("actStopSession")->isEnabled());
}

// Every question whose Yes deletes or clears data has No as its default answer, and the
// message box shows it so.
TEST_F(FrmMainTest, DestructiveQuestionsDefaultToNo) {
  // The scripted input answers the request for a session name. A stored session has to exist
  // first, and UpdateButtons has to pass that on to the actions, since a disabled action ignores
  // trigger().
  dialogs.Inputs = {"shop"};
  window->Logic().actSaveSessionExecute();
  window->Logic().UpdateButtons();
  ASSERT_TRUE(Action("actDeleteSession")->isEnabled());
  // The first No belongs to the single delete. Delete All asks twice, so it takes the Yes and then
  // the last No, and "shop" stays stored.
  dialogs.Answers = {TModalResult::mrNo, TModalResult::mrYes, TModalResult::mrNo};
  Action("actDeleteSession")->trigger();
  Action("actDeleteAllSessions")->trigger();
  // One row is put straight into the table, so that the grid's delete and clear commands have
  // something to ask about.
  window->Logic().Tables().mtURLList.Append({"http://a/"});
  window->Logic().UpdateButtons();
  // The page is chosen before the grid commands run; its index counts from 0.
  window->findChild<QTabWidget*>("pgc")->setCurrentIndex(6);
  dialogs.Answers = {TModalResult::mrNo, TModalResult::mrNo};
  Action("actGridDelete")->trigger();
  Action("actGridClear")->trigger();
  ASSERT_EQ(dialogs.Asked.size(), 6u);  // the name, then five questions
  EXPECT_NE(dialogs.Asked[1].find("\"shop\" session?"), std::string::npos) << dialogs.Asked[1];
  // The name request is an input and not a question, so it is skipped. The other five, three about
  // sessions and two about the grid, must appear in the default-No list in the same order; one
  // question without that default makes the lists differ.
  EXPECT_EQ(dialogs.AskedDefaultNo,
            std::vector<std::string>(dialogs.Asked.begin() + 1, dialogs.Asked.end()));
  EXPECT_EQ(window->Logic().Tables().mtURLList.RecordCount(), 1u);

  // The scripted dialogs show only what was requested. Here the real message box is built, to
  // prove that mbDefaultNo ends up as the default button and that No is not the default without
  // the flag.
  const auto box =
      UQtDialogs::MakeMessageBox("Delete?", platform::TMsgDlgType::mtConfirmation,
                                 platform::mbYes | platform::mbNo | platform::mbDefaultNo, nullptr);
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
  const auto plain = UQtDialogs::MakeMessageBox("Go on?", platform::TMsgDlgType::mtConfirmation,
                                                platform::mbYes | platform::mbNo, nullptr);
  EXPECT_NE(plain->defaultButton(), plain->button(QMessageBox::No));
}

// A command that raises shows its error at the window's edge; the window keeps running.
class WindowCommandTest : public uitest::WindowFixture {};

// The port is kept as text, so "abc" can sit in the settings until Start needs a number. The error
// has to end in a message: an exception must not travel on through Qt's event handling.
TEST_F(WindowCommandTest, StartWithAProxyPortThatIsNoNumberShowsTheErrorAndGoesOn) {
  USessionSettings::TSessionSettings& settings = *window->Logic().Settings();
  settings.SingleURL = "http://127.0.0.1:9/";
  settings.ExtractEmail = true;
  settings.ProxyPortText = "abc";
  auto* start = window->findChild<QAction*>("actStartSession");
  start->trigger();
  ASSERT_FALSE(dialogs.Asked.empty());
  // Only the last message is checked, so an earlier one would not disturb the test. Afterwards no
  // crawl is in progress and Start can be used again.
  EXPECT_NE(dialogs.Asked.back().find("'abc' is not a valid integer value"), std::string::npos);
  EXPECT_FALSE(window->Logic().ExtractorManager()->InProgress());
  EXPECT_TRUE(start->isEnabled());
}

}  // namespace
