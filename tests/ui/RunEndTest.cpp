// The end of a run as the window's logic handles it: the question of a finished run, and a run
// that the database stopped, by the user and from the command line. Served by the Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "PrivateRuntime.h"
#include "StoredSession.h"
#include "UiFixture.h"
#include "frontend/UMainLogic.h"
#include "store/UDtmDatabase.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UHandOverBridge.h"

namespace {

using platform::TModalResult;
using UfrmMain::TMainLogic;

class RunEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UDtmDatabase::CFG_WriteRetryWait = 1;
    uitest::RouteSite(server);
    sessionId = uitest::StoreSession(fresh.ConnectString(), "Nightly Crawl", server.Port());
  }
  void TearDown() override { UDtmDatabase::CFG_WriteRetryWait = 500; }

  // Runs the event loop until ADone holds; its exit code, 99 past the deadline.
  static int RunUntil(const std::function<bool()>& ADone) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (ADone()) QCoreApplication::exit(0);
    });
    poll.start(5);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    return QCoreApplication::exec();
  }

  // The e-mail row of the contact page cannot be written, however often it is tried.
  static void BreakTheDatabase(TMainLogic& ALogic) {
    ALogic.Database()->SetWriteHook([](const USql::TSql* AStatement) {
      if (AStatement == nullptr) return;
      for (const USql::TSqlValue& value : AStatement->Values) {
        if (value.TextValue() == "sales@example.com") {
          throw UDtmDatabase::EDatabaseError("disk full (injected)",
                                             UDtmDatabase::TErrorKind::Write);
        }
      }
    });
  }

  uitest::PrivateRuntime runtime;
  uitest::FastCrawl fast;
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  int sessionId = 0;
  testsupport::ScriptedDialogs dialogs;
  UHandOverBridge::THandOverBridge bridge;
  uitest::FakeMainView view;
};

// The question comes after the last flush has made the data folder, so Yes can open it.
TEST_F(RunEndTest, FinishedRunAsksOnceAndYesOpensTheDataFolder) {
  TMainLogic logic(view);
  logic.Create({});
  ASSERT_TRUE(logic.LoadSession(sessionId));
  logic.Settings()->SaveDataFolder = (runtime.Path() / "data").string();
  dialogs.Answers = {TModalResult::mrYes};
  logic.actStartSessionExecute();
  ASSERT_EQ(RunUntil([&] { return view.DataFolderShown > 0; }), 0);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(dialogs.Asked[0], UfrmMain::SSessionFinished);
  EXPECT_TRUE(view.Quits.empty());
  EXPECT_EQ(logic.Tables().mtEmails.RecordCount(), 2u);
  EXPECT_TRUE(view.Buttons.StartSession);
  // The data files hold the run's rows at the end.
  const std::string written = testsupport::ReadFile(runtime.Path() / "data" / "emails.txt");
  EXPECT_NE(written.find("info@example.com"), std::string::npos) << written;
  EXPECT_NE(written.find("sales@example.com"), std::string::npos) << written;
  // Later passes that find the run finished ask nothing more.
  logic.RunStateChanged(logic.Events()->RunState());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.Asked.size(), 1u);
}

// A flush from the event loop writes a slice at a time, each slice its own turn of the loop; what
// waits for it runs once the files hold every stored row.
TEST_F(RunEndTest, FlushFromTheEventLoopGoesInSlicesThenRunsWhatWaits) {
  TMainLogic logic(view);
  logic.Create({});
  ASSERT_TRUE(logic.LoadSession(sessionId));
  const std::filesystem::path folder = runtime.Path() / "data";
  logic.Settings()->SaveDataFolder = folder.string();
  std::string expected;
  for (int i = 1; i <= 5; ++i) {
    const std::string email = "user" + std::to_string(i) + "@example.com";
    logic.Database()->ExecuteSql(
        {"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL) VALUES (?, ?, ?)",
         {USql::TSqlValue::Int(i), USql::TSqlValue::Int(sessionId),
          USql::TSqlValue::Text(email, 100)}},
        true);
    expected += email + "\r\n";
  }
  const auto sliceBefore = UfrmMain::CFG_FlushSlice;
  UfrmMain::CFG_FlushSlice = std::chrono::milliseconds(0);  // a row a slice
  const int deferredBefore = view.Deferred;
  std::string written;
  bool done = false;
  logic.SaveCurrentDataInSlices([&] {
    written = testsupport::ReadFile(folder / "emails.txt");
    done = true;
  });
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(RunUntil([&] { return done; }), 0);
  UfrmMain::CFG_FlushSlice = sliceBefore;
  EXPECT_EQ(written, expected);
  EXPECT_GE(view.Deferred - deferredBefore, 5);
}

TEST_F(RunEndTest, FinishedRunThatFetchedNothingSaysSoAndNamesTheFirstFailure) {
  testsupport::TestHttpServer deadSite;  // routes nothing: the start page answers 404
  const int dead = uitest::StoreSession(fresh.ConnectString(), "Dead", deadSite.Port());
  TMainLogic logic(view);
  logic.Create({});
  ASSERT_TRUE(logic.LoadSession(dead));
  dialogs.Answers = {TModalResult::mrNo};
  logic.actStartSessionExecute();
  ASSERT_EQ(RunUntil([&] { return !dialogs.Asked.empty(); }), 0);
  const std::string& asked = dialogs.Asked[0];
  EXPECT_EQ(asked.rfind("Quarnel has finished the session.\r\nNo page could be fetched; the first "
                        "failure: http://www.example.com/ (",
                        0),
            0u)
      << asked;
  EXPECT_NE(asked.find("404"), std::string::npos) << asked;
  // Nothing was written, so no data folder is offered.
  EXPECT_EQ(asked.find("Do you want to open session data folder?"), std::string::npos) << asked;
}

TEST_F(RunEndTest, DatabaseFailureShowsTheErrorToTheUser) {
  TMainLogic logic(view);
  logic.Create({});
  ASSERT_TRUE(logic.LoadSession(sessionId));
  BreakTheDatabase(logic);
  logic.actStartSessionExecute();
  ASSERT_EQ(RunUntil([&] { return !dialogs.Asked.empty(); }), 0);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("database could not be written"), std::string::npos);
  EXPECT_NE(dialogs.Asked[0].find("disk full (injected)"), std::string::npos);
  EXPECT_TRUE(view.Quits.empty());
  logic.Database()->SetWriteHook(nullptr);
}

TEST_F(RunEndTest, DatabaseFailureEndsACommandLineRunWithExitCodeTwo) {
  TMainLogic logic(view);
  testing::internal::CaptureStderr();
  // The run starts inside Create, but no page is processed before the event loop serves it.
  logic.Create({"-resume", "Nightly Crawl"});
  BreakTheDatabase(logic);
  QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
  const int code = QCoreApplication::exec();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(view.Quits, std::vector<int>{2});
  EXPECT_NE(errors.find("disk full (injected)"), std::string::npos) << errors;
  EXPECT_TRUE(dialogs.Asked.empty());
  logic.Database()->SetWriteHook(nullptr);
}

}  // namespace
