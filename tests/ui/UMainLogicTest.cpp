/*
 * Runs the main window's logic against a fake view, scripted dialogs and a fresh database, from
 * the command line through start-up to the closing question. Most tests prepare stored rows or a
 * settings file, call Start, and then read what the logic did to the view, the engine or the
 * database. Settings live in a file and sessions in the database, so both outlast the logic
 * object, and several tests destroy it or start it again to see what was kept.
 */
#include "PrivateRuntime.h"
#include "frontend/UMainLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "UiFixture.h"
#include "engine/UExtractorManager.h"
#include "frontend/UUserCommand.h"
#include "platform/Folders.h"
#include "store/UAppSettings.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::TModalResult;
using UfrmMain::TAutoMode;
using UfrmMain::TMainLogic;

class MainLogicTest : public ::testing::Test {
 protected:
  // Ends the logic while the view, the dialogs and the database it works with still exist.
  ~MainLogicTest() override { logic.reset(); }

  // May be called again in one test, as a restart of the program. The earlier logic is destroyed
  // by the assignment, before Create runs on the new one.
  TMainLogic& Start(const std::vector<std::string>& AArgs = {}) {
    logic = std::make_unique<TMainLogic>(view);
    logic->Create(AArgs);
    return *logic;
  }
  int Count(const std::string& AFromWhere) {
    // A connection of its own, so the count shows what reached the database and not what the logic
    // holds in memory.
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    return db->RecordCount(AFromWhere);
  }
  void Execute(const std::string& ASql) {
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    db->ExecuteSql(ASql, true);
  }
  // Has to come before Start, which reads the file. Each property line brings its own indent and
  // CR LF, as the text is put unchanged between the object line and the end line.
  void WriteSettings(const std::string& AProperties) {
    std::ofstream(UAppSettings::TAppSettings::FileName(), std::ios::binary)
        << "object TAppSettings\r\n"
        << AProperties << "end\r\n";
  }

  // Each test has its own private temporary folder, so the engine's folder is its own too.
  uitest::PrivateRuntime runtime_;
  testsupport::FreshDatabase fresh;
  testsupport::ScriptedDialogs dialogs;
  uitest::FakeMainView view;
  std::unique_ptr<TMainLogic> logic;
};

TEST(CommandLineTest, TakesModeAndNameLikeTheScheduler) {
  struct Case {
    std::vector<std::string> args;
    TAutoMode mode;
    std::string name;
  };
  // The mode must be the first argument and its case is ignored. Both kinds of quotes are removed
  // wherever they stand in the name, so "My 'big' crawl" becomes My big crawl. Without a known
  // mode the name is dropped as well: -start Nightly gives an empty name.
  const std::vector<Case> cases = {
      {{"-RESUME", "Nightly"}, UfrmMain::amResume, "Nightly"},
      {{"-restart", "Nightly"}, UfrmMain::amRestart, "Nightly"},
      {{"-ReStArT", "\"My 'big' crawl\""}, UfrmMain::amRestart, "My big crawl"},
      {{"-resume", "'quoted'"}, UfrmMain::amResume, "quoted"},
      {{"-resume"}, UfrmMain::amResume, ""},
      {{"-start", "Nightly"}, UfrmMain::amNone, ""},
      {{"Nightly", "-resume"}, UfrmMain::amNone, ""},
      {{}, UfrmMain::amNone, ""},
  };
  for (const Case& c : cases) {
    const UfrmMain::TCommandLine command = UfrmMain::ParseCommandLine(c.args);
    EXPECT_EQ(command.Mode, c.mode) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(command.SessionName, c.name);
  }
}

TEST(StartFailureTest, MissingDatabaseShowsCantConnectAndWritesNoSettings) {
  testsupport::ProgramHome home;  // no Quarnel.dat in it
  testsupport::ScriptedDialogs dialogs;
  uitest::FakeMainView view;
  {
    // The inner block destroys the logic before the checks, so the missing settings file also
    // covers its destructor.
    TMainLogic logic(view);
    EXPECT_ANY_THROW(logic.Create({}));
  }
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(dialogs.Asked[0], UfrmMain::SCantConnect);
  EXPECT_FALSE(fs::exists(UAppSettings::TAppSettings::FileName()));
}

TEST_F(MainLogicTest, StartUpLeavesEngineTimersAndJobCountAsStored) {
  WriteSettings("  MaxJobs = 9\r\n");
  TMainLogic& main = Start();
  EXPECT_EQ(view.Caption, "Quarnel 7.1");
  EXPECT_TRUE(view.Timer);
  EXPECT_TRUE(view.TrafficTimer);
  EXPECT_EQ(view.Jobs, 9);
  EXPECT_EQ(view.JobsTotal, 9);
  ASSERT_NE(main.ExtractorManager(), nullptr);
  // The stored 9 sets the limits for downloads and for loaded sessions alike, while the limit of
  // sessions stays 1.
  EXPECT_EQ(main.ExtractorManager()->DownloadJobsLimit(), 9);
  EXPECT_EQ(main.ExtractorManager()->LoadedSessionsLimit(), 9);
  EXPECT_EQ(main.ExtractorManager()->SessionsLimit(), 1);
  EXPECT_FALSE(main.SessionReady());
  EXPECT_EQ(main.AutoMode(), UfrmMain::amNone);
  EXPECT_TRUE(dialogs.Asked.empty());

  view.Jobs = 3;  // the slider moved during a run
  main.tbJobsChange();
  EXPECT_EQ(main.ExtractorManager()->DownloadJobsLimit(), 3);
  EXPECT_EQ(view.JobsTotal, 3);
}

TEST_F(MainLogicTest, GeometryRoundTripKeepsTheMaximizedState) {
  // The sign of LastHeight carries the window state: -500 means a height of 500 and maximized. A
  // positive height means a normal window.
  WriteSettings(
      "  LastHeight = -500\r\n  LastWidth = 700\r\n  LastLeft = 10\r\n  LastTop = 20\r\n");
  Start();
  EXPECT_EQ(view.Geometry.Height, 500);
  EXPECT_EQ(view.Geometry.Width, 700);
  EXPECT_EQ(view.Geometry.Left, 10);
  EXPECT_EQ(view.Geometry.Top, 20);
  EXPECT_TRUE(view.Maximized);
  logic->FormDestroy();  // closed while still maximized
  {
    UAppSettings::TAppSettings stored;
    stored.Load();
    // Closed while maximized, the height 500 goes back as -500, so the next start is maximized
    // again.
    EXPECT_EQ(stored.LastHeight, -500);
    EXPECT_EQ(stored.LastWidth, 700);
  }

  // Next start: maximized again; restored to normal and moved, the place is stored as it is.
  Start();
  EXPECT_TRUE(view.Maximized);
  view.State = UfrmMain::TWindowState::wsNormal;
  // The order is left, top, width, height, so 600 is stored as a positive LastHeight.
  view.Geometry = {30, 40, 800, 600};
  view.Jobs = 7;
  logic->FormDestroy();
  UAppSettings::TAppSettings stored;
  stored.Load();
  EXPECT_EQ(stored.LastHeight, 600);
  EXPECT_EQ(stored.LastWidth, 800);
  EXPECT_EQ(stored.LastLeft, 30);
  EXPECT_EQ(stored.LastTop, 40);
  EXPECT_EQ(stored.MaxJobs, 7);
}

TEST_F(MainLogicTest, MinimizedWindowStoresNoPlace) {
  Start();
  view.State = UfrmMain::TWindowState::wsMinimized;
  view.Geometry = {1, 2, 3, 4};
  logic->FormDestroy();
  UAppSettings::TAppSettings stored;
  stored.Load();
  // No settings file was written, so these are the defaults; the 4 and 1 of the minimized window
  // must not replace them.
  EXPECT_EQ(stored.LastHeight, 500);
  EXPECT_EQ(stored.LastLeft, 318);
}

TEST_F(MainLogicTest, StartUpPurgesAutosavedSessionsThatNeverRan) {
  Execute("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (1, 'Autosave (1/2/2026)')");
  Execute("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (2, 'Autosave (2/2/2026)')");
  Execute("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (3, 'Nightly')");
  // A row is purged when it has an autosave name and no SESSION row refers to it. This one refers
  // to session 2, so only row 1 goes; row 3 never ran either, but its name keeps it.
  Execute("INSERT INTO SESSION (ID, EXTRACTOR_MANAGER_ID) VALUES (1, 2)");
  Start();
  logic.reset();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE ID = 1"), 0);
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE ID = 2"), 1);  // it ran
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE ID = 3"), 1);  // named
}

TEST_F(MainLogicTest, StartUpEmptiesTheTemporaryFolder) {
  const fs::path temp = platform::PrivateTempFolder() / "Quarnel";
  fs::create_directories(temp / "sub");
  // The file lies in a subfolder, so emptying the folder has to go down the tree.
  std::ofstream(temp / "sub" / "left.dat") << "x";
  Start();
  EXPECT_EQ(logic->TempFolder(), temp);
  EXPECT_TRUE(fs::is_directory(temp));  // made again for the downloads
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST(CleanTempFolderTest, RemovesOnlyTheLinkToAnOutsideFolder) {
  testsupport::TempFolder outside;
  outside.Write("keep.txt", "keep");
  testsupport::TempFolder temp;
  const fs::path folder = temp.Path() / "Quarnel";
  fs::create_directories(folder / "sub" / "deeper");
  std::ofstream(folder / "a.txt") << "a";
  std::ofstream(folder / "sub" / "deeper" / "b.txt") << "b";
  // A cleaner that followed this link as if it were a subfolder would delete keep.txt outside the
  // folder.
  fs::create_directory_symlink(outside.Path(), folder / "link");
  fs::create_symlink(outside.Path() / "keep.txt", folder / "sub" / "file-link");

  UfrmMain::CleanTempFolder(folder);
  // symlink_status looks at the entry itself, so even a link with a missing target would count as
  // still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));

  // A link in the folder's own place is left alone, and so is what it points to.
  fs::create_directory_symlink(outside.Path(), folder);
  UfrmMain::CleanTempFolder(folder);
  EXPECT_TRUE(fs::is_symlink(folder));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
  // A missing folder is no error.
  UfrmMain::CleanTempFolder(temp.Path() / "missing");
}

class CloseQuestionTest : public MainLogicTest {
 protected:
  // A session that passed its settings and was saved automatically, then changed.
  void PrepareUnsavedSession() {
    Start();
    // The order matters: Save creates the row and gives the id, and SetSaved(false) then marks the
    // session as changed. The row exists from then on although InDatabase is false, which is the
    // state the closing question is about.
    logic->SetSessionReady(true);
    logic->ExtractorManager()->Save(true);
    logic->ExtractorManager()->SetSaved(false);
    id = logic->ExtractorManager()->Id();
    ASSERT_NE(id, -1);
    ASSERT_FALSE(logic->ExtractorManager()->InDatabase());
  }
  int id = -1;
};

TEST_F(CloseQuestionTest, CancelKeepsTheWindowOpenAndTheTimerRunning) {
  PrepareUnsavedSession();
  dialogs.Answers = {TModalResult::mrCancel};
  bool canClose = true;
  logic->FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(view.Timer);
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{UfrmMain::SSaveSessionQuestion});
  logic.reset();
  // Cancel leaves the autosaved row in place, since the session is still open in the window.
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE ID = " + std::to_string(id)), 1);
}

TEST_F(CloseQuestionTest, NoDeletesTheAutosavedRow) {
  PrepareUnsavedSession();
  dialogs.Answers = {TModalResult::mrNo};
  bool canClose = true;
  logic->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  // The timer stops only once closing is settled; after Cancel it keeps running.
  EXPECT_FALSE(view.Timer);
  logic.reset();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE ID = " + std::to_string(id)), 0);
}

TEST_F(CloseQuestionTest, YesSavesUnderTheNameGiven) {
  PrepareUnsavedSession();
  dialogs.Answers = {TModalResult::mrYes};
  // The slash is part of the session's name and is stored as given.
  dialogs.Inputs = {"folder/Nightly"};
  bool canClose = true;
  logic->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(view.Caption, "Quarnel 7.1 - Nightly");
  logic.reset();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'folder/Nightly'"), 1);
}

TEST_F(CloseQuestionTest, NoQuestionForASavedSession) {
  // Nothing was loaded or changed since the start, so there is nothing to ask about.
  Start();
  bool canClose = true;
  logic->FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(MainLogicTest, UnknownCommandLineSessionStartsNothing) {
  Start({"-resume", "'nobody'"});
  // A name that is not found resets the mode to none, and the window stays open as in a normal
  // start.
  EXPECT_EQ(logic->AutoMode(), UfrmMain::amNone);
  EXPECT_TRUE(dialogs.Asked.empty());
  EXPECT_TRUE(view.Quits.empty());
  EXPECT_FALSE(logic->ExtractorManager()->InProgress());
}

TEST_F(MainLogicTest, UnknownCommandLineSessionWithoutAScreenEndsTheProgramWithAFailure) {
  // Without a screen nobody could use the window that stays open, so the program quits with exit
  // code 1 instead.
  view.NoScreen = true;
  Start({"-restart", "nobody"});
  EXPECT_EQ(view.Quits, std::vector<int>{1});
  EXPECT_FALSE(logic->ExtractorManager()->InProgress());
}

TEST_F(MainLogicTest, CommandLineSessionThatDoesNotLoadFailsTheStart) {
  // The row is found, as names match without regard to case, but its date cannot be read. That
  // makes the start fail, where an unknown name would have passed.
  Execute(
      "INSERT INTO EXTRACTOR_MANAGER (ID, NAME, FILTER_PAGE_LAST_MODIFIED_DATE) "
      "VALUES (4, 'Broken', 'no date')");
  logic = std::make_unique<TMainLogic>(view);
  EXPECT_ANY_THROW(logic->Create({"-restart", "broken"}));
  EXPECT_TRUE(view.Quits.empty());
  ASSERT_FALSE(dialogs.Asked.empty());
  EXPECT_EQ(dialogs.Asked.back(), UfrmMain::SCantConnect);
  // Destroyed before the check, so the failed start is shown to write no settings at its end
  // either.
  logic.reset();
  EXPECT_FALSE(fs::exists(UAppSettings::TAppSettings::FileName()));
}

TEST_F(MainLogicTest, StopDuringACommandLineRunMeansNoQuitAtItsEnd) {
  Start();
  logic->SetAutoMode(UfrmMain::amResume);
  // The user's stop takes the run out of command line mode, so the finished state reported next
  // does not quit the program.
  logic->actStopSessionExecute();
  UEngineEvents::TRunState state;
  state.NothingToDo = true;
  logic->RunStateChanged(state);
  EXPECT_TRUE(view.Quits.empty());
}

// The stored rows that cannot be read: the open command's error, not the end of the program.
TEST_F(MainLogicTest, DatabaseFailureOfLoadSavedDataIsShown) {
  Start();
  // Closed before the file is moved, since on Linux an open connection would go on reading the
  // renamed file.
  logic->Database()->CloseConnection();
  const fs::path gone = fresh.File().string() + ".gone";
  fs::rename(fresh.File(), gone);
  EXPECT_FALSE(UUserCommand::RunUserCommand("Open session", [this] { logic->LoadSavedData(); }));
  // Moved back before the checks, so the fixture finds its database file again whatever they say.
  fs::rename(gone, fresh.File());
  ASSERT_FALSE(dialogs.Asked.empty());
  EXPECT_EQ(dialogs.Asked.back(), "Cannot count the stored rows of the session");
}

}  // namespace
