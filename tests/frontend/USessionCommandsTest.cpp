// The session settings rules and the session commands, without widgets.
#include "frontend/USessionCommands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/UExtractorManager.h"
#include "platform/Folders.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "frontend/UMainLogic.h"
#include "frontend/USessionSettingsRules.h"

namespace {

namespace fs = std::filesystem;
using platform::TModalResult;
using USessionSettings::TSessionSettings;
using namespace UfrmSessionSettings;
using namespace UfrmMain;

TEST(ConvertToPathTest, FolderSafeNames) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"http://www.example.com/shop/index.html", "example.com_shop_index.html"},
      {"https://www.example.com/a", "__example.com_a"},
      {"red shoes", "red_shoes"},
      {"  a\"b?c;d*e|f\\g  ", "g"},
      {"a\tb\x01"
       "c",
       "abc"},
      {".", ""},
      {"..", ""},
      {" ... ", ""},
      {"../x", ".._x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertToPath(c.In), c.Out) << c.In;
}

TEST(DataFolderTest, StaysBelowDataInTheProgramFolder) {
  testsupport::TempFolder home;
  setenv("QUARNEL_HOME", home.Path().c_str(), 1);
  TSessionSettings s;
  const fs::path data = platform::ProgramFolder() / "Data";
  s.ExtractorMode = USessionSettings::emSite;
  s.SingleURL = "http://www.example.com/shop/index.html";
  EXPECT_EQ(DataFolderName(s, platform::Now()), (data / "example.com_shop_index.html").string());
  s.ExtractorMode = USessionSettings::emSearchEngine;
  s.SearchKeywords = {"red shoes", "blue"};
  EXPECT_EQ(DataFolderName(s, platform::Now()), (data / "red_shoes").string());
  const platform::TDateTime when = platform::EncodeDateTime({2007, 3, 5, 9, 4, 12, 0});
  for (const char* keyword : {"..", ".", ""}) {
    s.SearchKeywords = {keyword};
    EXPECT_EQ(DataFolderName(s, when), (data / "05-03-07 9_4_12/").string()) << keyword;
  }
  s.ExtractorMode = USessionSettings::emURLList;
  s.SearchKeywords = {"red"};
  EXPECT_EQ(DataFolderName(s, when), (data / "05-03-07 9_4_12/").string());
  unsetenv("QUARNEL_HOME");
}

TEST(ValidateControlsTest, EveryFailureInOrderAndLastPageWins) {
  TSessionSettings s;
  s.SpiderInMode = USessionSettings::smPagesAmount;
  s.SpiderInPages = 0;
  s.OffsiteSpiderPages = 0;  // passes: only below 0 fails
  s.ThreadTimeout = -1;
  s.ProxyPortText = "abc";
  s.PageDateText = "not a date";
  const auto failures = ValidateControls(s);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].Message, "You must specify valid integer value in number of pages");
  EXPECT_EQ(failures[0].Page, TSettingsPage::Source);
  EXPECT_EQ(failures[1].Message,
            "You must specify valid integer value for Timeout: the thread time-out takes 0 to "
            "2147483 seconds");
  EXPECT_EQ(failures[2].Message, "You must specify valid integer value for proxy Port: 0 to 65535");
  EXPECT_EQ(failures[2].Page, TSettingsPage::Connection);
  EXPECT_EQ(failures[2].Field, TCheckedField::ProxyPort);
  // The date was repaired without a message.
  EXPECT_NO_THROW(s.GetFilterPageLastModifiedDate());
}

TEST(ValidateControlsTest, BoundsOfTimeoutAndPort) {
  const struct {
    int Timeout;
    const char* Port;
    size_t Failures;
  } cases[] = {
      {2147483, "65535", 0}, {2147484, "0", 1}, {60, "65536", 1}, {60, "-1", 1}, {0, "8080", 0}};
  for (const auto& c : cases) {
    TSessionSettings s;
    s.ThreadTimeout = c.Timeout;
    s.ProxyPortText = c.Port;
    EXPECT_EQ(ValidateControls(s).size(), c.Failures) << c.Timeout << " " << c.Port;
  }
}

TEST(SessionReadyTest, FirstGapIsReported) {
  testsupport::TempFolder temp;
  const fs::path list = temp.Path() / "urls.txt";
  std::ofstream(list) << "http://a.example/\n";
  const struct {
    USessionSettings::TExtractorMode Mode;
    const char* Url;
    std::vector<std::string> Keywords;
    std::string File;
    bool Extract;
    const char* Message;
  } cases[] = {
      {USessionSettings::emSite,
       "http://",
       {},
       "",
       true,
       "Please specify Starting URL in the session settings"},
      {USessionSettings::emSite,
       "   ",
       {},
       "",
       true,
       "Please specify Starting URL in the session settings"},
      {USessionSettings::emSite,
       "http://a.example/",
       {},
       "",
       false,
       "Please specify data to extract in the session setting"},
      {USessionSettings::emSite, "http://a.example/", {}, "", true, ""},
      {USessionSettings::emSearchEngine,
       "http://",
       {" ", ""},
       "",
       true,
       "Please specify Search keywords in the session settings"},
      {USessionSettings::emSearchEngine, "http://", {"shoes"}, "", true, ""},
      {USessionSettings::emURLList,
       "http://",
       {},
       (temp.Path() / "none.txt").string(),
       true,
       "Please specify correct file name for URL list in the session settings"},
      {USessionSettings::emURLList,
       "http://",
       {},
       temp.Path().string(),
       true,
       "Please specify correct file name for URL list in the session settings"},
      {USessionSettings::emURLList, "http://", {}, list.string(), true, ""},
  };
  for (const auto& c : cases) {
    TSessionSettings s;
    s.ExtractorMode = c.Mode;
    s.SingleURL = c.Url;
    s.SearchKeywords = c.Keywords;
    s.URLListFileName = c.File;
    s.ExtractBody = true;  // does not count
    s.ExtractEmail = c.Extract;
    EXPECT_EQ(CheckSessionReady(s), c.Message) << c.Url << " " << c.File;
  }
}

TEST(EnablingTest, OffsiteControlsFollowTheirSwitches) {
  TSessionSettings s;
  TEnabling e = UpdateButtons(s);
  EXPECT_TRUE(e.FollowOffsiteLink);
  EXPECT_FALSE(e.OffsiteMode || e.StopOnEmail || e.OffsiteRecursive || e.StopOnEmailRule);
  EXPECT_TRUE(e.SpiderInDepth);
  EXPECT_FALSE(e.SpiderInPages);
  s.FollowOffsiteLink = true;
  s.StopOnEmail = true;
  e = UpdateButtons(s);
  EXPECT_TRUE(e.OffsiteMode && e.StopOnEmail && e.StopOnEmailRule && e.Follow);
  EXPECT_FALSE(e.OffsiteRecursive || e.OffsiteSpiderInPages);
  s.OffsiteMode = USessionSettings::omManual;
  e = UpdateButtons(s);
  EXPECT_TRUE(e.OffsiteRecursive && e.OffsiteSpiderWith && e.OffsiteBaseURL);
  EXPECT_TRUE(e.OffsiteSpiderInPages);
  EXPECT_FALSE(e.OffsiteSpiderInDepth);
  s.ExtractorMode = USessionSettings::emSearchEngine;
  EXPECT_FALSE(UpdateButtons(s).FollowOffsiteLink);
}

TEST(FormCreateTest, ResetsControlsAndKeepsLists) {
  TSessionSettings s;
  s.SearchKeywords = {"red"};
  s.FilterURLInclude = {"shop"};
  s.SessionName = "kept";
  s.ThreadTimeout = 5;
  s.ExtractEmail = true;
  s.SingleURL = "http://a.example/";
  s.FilterEmailOptions().SetNoDuplicateDomains(true);
  FormCreate(s);
  EXPECT_EQ(s.SearchKeywords, std::vector<std::string>{"red"});
  EXPECT_EQ(s.FilterURLInclude, std::vector<std::string>{"shop"});
  EXPECT_EQ(s.SessionName, "kept");
  EXPECT_EQ(s.ThreadTimeout, 60);
  EXPECT_FALSE(s.ExtractEmail);
  EXPECT_EQ(s.SingleURL, "http://");
  EXPECT_FALSE(s.FilterEmailOptions().NoDuplicateDomains());
  EXPECT_TRUE(s.FilterEmailOptions().RemoveDuplicates());
}

TEST(DeleteSessionFilesTest, OnlyTheSessionsOwnFiles) {
  testsupport::TempFolder temp;
  const fs::path folder = temp.Path() / "example.com";
  fs::create_directory(folder);
  for (const char* name : {"metatag.csv", "emails.csv", "emails0.csv", "emails.txt", "urls12.txt",
                           "nonhtml_urls.txt", "emails_data.txt"})
    std::ofstream(folder / name) << "x";
  EXPECT_TRUE(DeleteSessionFiles(folder.string() + "/"));
  EXPECT_FALSE(fs::exists(folder));

  fs::create_directory(folder);
  std::ofstream(folder / "emails.csv") << "x";
  std::ofstream(folder / "notes.doc") << "mine";
  EXPECT_TRUE(DeleteSessionFiles(folder));
  EXPECT_FALSE(fs::exists(folder / "emails.csv"));
  EXPECT_TRUE(fs::exists(folder / "notes.doc"));

  // Through a link, the root, the home folder, an empty or relative path: nothing.
  const fs::path link = temp.Path() / "link";
  fs::create_directory_symlink(folder, link);
  std::ofstream(folder / "faxes.csv") << "x";
  EXPECT_FALSE(DeleteSessionFiles(link));
  EXPECT_FALSE(DeleteSessionFiles(link / "."));
  EXPECT_TRUE(fs::exists(folder / "faxes.csv"));
  EXPECT_FALSE(DeleteSessionFiles(""));
  EXPECT_FALSE(DeleteSessionFiles("/"));
  EXPECT_FALSE(DeleteSessionFiles("relative"));
  EXPECT_FALSE(DeleteSessionFiles(getenv("HOME")));
}

// A window that records what the logic asked of it; no event loop.
class PlainView : public IMainView {
 public:
  std::string Caption;
  int Jobs = 5;
  TModalResult StartAnswer = TModalResult::mrCancel;
  int StartAsked = 0;
  std::vector<int> Quits;
  void SetCaption(const std::string& ACaption) override { Caption = ACaption; }
  int JobsPosition() const override { return Jobs; }
  void SetJobsPosition(int APosition) override { Jobs = APosition; }
  void SetJobsTotal(int) override {}
  bool TimerEnabled() const override { return false; }
  void SetTimerEnabled(bool) override {}
  void SetTrafficTimerEnabled(bool) override {}
  void ShowFirstTab() override {}
  void ApplyGeometry(const TWindowGeometry&, bool) override {}
  TWindowState WindowState() const override { return TWindowState::wsMinimized; }
  TWindowGeometry NormalGeometry() const override { return {}; }
  TModalResult AskStartMode() override {
    ++StartAsked;
    return StartAnswer;
  }
  void Defer(std::function<void()>) override {}
  void Quit(int AExitCode) override { Quits.push_back(AExitCode); }
  void PagesParsed(const std::vector<UEngineEvents::TParsedPage>&) override {}
  void ShowStatInfo(const TStatInfo&) override {}
  void ShowButtons(const TButtonStates&) override {}
  void ShowTraffic(const TTrafficInfo&) override {}
  void SetModeText(const std::string&) override {}
  const platform::TMemTable* CurrentGridTable() const override { return nullptr; }
  void ShowDataFolder() override {}
};

class FakeDialogs : public ISessionDialogs {
 public:
  std::vector<bool> SettingsAnswers;  // answered in order, then Cancel
  std::function<void(TSessionSettings&)> EditSettings;
  TSessionSettings* Settings = nullptr;
  int SettingsShown = 0;
  int32_t OpenAnswer = -1;
  bool InvokeSettings() override {
    ++SettingsShown;
    if (SettingsShown > static_cast<int>(SettingsAnswers.size())) return false;
    if (EditSettings && Settings) EditSettings(*Settings);
    return SettingsAnswers[SettingsShown - 1];
  }
  int32_t InvokeOpenSession(UExtractorManager::TExtractorManager&) override { return OpenAnswer; }
};

class RecordingData : public ISessionData {
 public:
  std::vector<std::string> Calls;
  void ChangeDataFiles() override { Calls.push_back("ChangeDataFiles"); }
  void SaveCurrentData() override { Calls.push_back("SaveCurrentData"); }
  void CleanUpGrids() override { Calls.push_back("CleanUpGrids"); }
  void LoadSavedData() override { Calls.push_back("LoadSavedData"); }
};

// The database client's lock folder, for the whole program: the private folders of the tests
// come and go.
void KeepDatabaseLocks() {
  static testsupport::TempFolder locks;
  setenv("FIREBIRD_LOCK", locks.Path().c_str(), 0);
  setenv("FIREBIRD_TMP", locks.Path().c_str(), 0);
}

class SessionCommandsTest : public ::testing::Test {
 protected:
  SessionCommandsTest() {
    KeepDatabaseLocks();
    fs::permissions(runtime_.Path(), fs::perms::owner_all, fs::perm_options::replace);
    if (const char* old = getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    logic = std::make_unique<TMainLogic>(view);
    logic->Commands().SetDialogs(&fake);
    logic->Commands().SetData(&data);
    logic->Create({});
    fake.Settings = logic->Settings();
  }
  ~SessionCommandsTest() override {
    logic.reset();
    setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
  }
  TSessionCommands& Commands() { return logic->Commands(); }
  TSessionSettings& Settings() { return *logic->Settings(); }
  UExtractorManager::TExtractorManager& Engine() { return *logic->ExtractorManager(); }
  int Count(const std::string& AFromWhere) { return logic->Database()->RecordCount(AFromWhere); }
  // A site session that can start, pointed at a port nobody listens on.
  void MakeReady() {
    Settings().SingleURL = "http://127.0.0.1:9/";
    Settings().ExtractEmail = true;
  }
  int32_t Store(const std::string& AName) {
    TSessionSettings s;
    s.Database = logic->Database();
    s.SessionName = AName;
    UExtractorManager::TExtractorManager manager(false);
    manager.SetDatabase(logic->Database());
    manager.SetSettingsForm(&s);
    manager.Save(true);
    return manager.Id();
  }

  testsupport::TempFolder runtime_;
  std::string old_runtime_;
  testsupport::FreshDatabase fresh;
  testsupport::ScriptedDialogs dialogs;
  PlainView view;
  FakeDialogs fake;
  RecordingData data;
  std::unique_ptr<TMainLogic> logic;
};

TEST_F(SessionCommandsTest, StartOfAnIncompleteSessionAsksForSettingsUntilReady) {
  // Cancelled: nothing starts.
  Commands().actStartSessionExecute();
  EXPECT_EQ(dialogs.Asked,
            std::vector<std::string>{"Please specify Starting URL in the session settings"});
  EXPECT_EQ(fake.SettingsShown, 1);
  EXPECT_FALSE(Engine().InProgress());
  EXPECT_FALSE(logic->SessionReady());
  // OK with the gap filled: it starts.
  fake.SettingsShown = 0;
  fake.SettingsAnswers = {true};
  fake.EditSettings = [this](TSessionSettings&) { MakeReady(); };
  dialogs.Asked.clear();
  Commands().actStartSessionExecute();
  EXPECT_TRUE(logic->SessionReady());
  EXPECT_TRUE(Engine().InProgress());
  EXPECT_EQ(data.Calls, (std::vector<std::string>{"ChangeDataFiles", "CleanUpGrids"}));
  Commands().actStopSessionExecute();
}

TEST_F(SessionCommandsTest, StartDecisionTable) {
  const struct {
    TAutoMode Mode;
    TModalResult Answer;
    int Asked;
    std::vector<std::string> Calls;
  } cases[] = {
      {amNone, TModalResult::mrCancel, 1, {}},
      {amNone, TModalResult::mrYes, 1, {}},
      {amNone, TModalResult::mrNo, 1, {"SaveCurrentData", "ChangeDataFiles", "CleanUpGrids"}},
      {amResume, TModalResult::mrCancel, 0, {}},
      {amRestart,
       TModalResult::mrCancel,
       0,
       {"SaveCurrentData", "ChangeDataFiles", "CleanUpGrids"}},
  };
  MakeReady();
  for (const auto& c : cases) {
    Engine().SetInProgress(true);
    Engine().SetSearchURLOnly(true);
    logic->SetAutoMode(c.Mode);
    view.StartAsked = 0;
    view.StartAnswer = c.Answer;
    data.Calls.clear();
    Commands().actStartSessionExecute();
    EXPECT_EQ(view.StartAsked, c.Asked);
    EXPECT_EQ(data.Calls, c.Calls);
    // A restart keeps the URL-only choice.
    EXPECT_TRUE(Engine().SearchURLOnly());
    Commands().actStopSessionExecute();
  }
}

TEST_F(SessionCommandsTest, URLOnlyQuestionOnlyForAUserStartOfAKeywordSession) {
  Settings().ExtractorMode = USessionSettings::emSearchEngine;
  Settings().SearchKeywords = {"shoes"};
  Settings().ExtractURL = true;
  dialogs.Answers = {TModalResult::mrYes};
  Commands().actStartSessionExecute();
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{SURLOnlyQuestion});
  EXPECT_TRUE(Engine().SearchURLOnly());
  Commands().actStopSessionExecute();
}

TEST_F(SessionCommandsTest, SaveProposesNamesAndCuts) {
  // Cancel: nothing stored.
  MakeReady();
  Commands().actSaveSessionExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  // An empty answer is session01.
  dialogs.Inputs = {""};
  Commands().actSaveSessionExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'session01'"), 1);
  EXPECT_EQ(view.Caption, "Quarnel 7.1 - session01");
  // Stored under a name: saved without the box.
  dialogs.Asked.clear();
  Commands().actSaveSessionExecute();
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(SessionCommandsTest, SaveKeepsTheFirstHundredCharacters) {
  dialogs.Inputs = {std::string(150, 'n')};
  Commands().actSaveSessionExecute();
  EXPECT_EQ(Settings().SessionName, std::string(100, 'n'));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE CHAR_LENGTH(NAME) = 100"), 1);
}

TEST_F(SessionCommandsTest, OpenListIsNewestFirstWithoutTheCurrentOne) {
  const int32_t a = Store("alpha"), b = Store("beta"), c = Store("gamma");
  auto sessions = ListStoredSessions(*logic->Database(), b);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].ID, c);
  EXPECT_EQ(sessions[1].ID, a);
  Engine().Delete(c);
  sessions = ListStoredSessions(*logic->Database(), -1);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].Name, "beta");
}

TEST_F(SessionCommandsTest, OpenWritesWaitingRowsThenLoadsAndAsksForTheData) {
  const int32_t id = Store("alpha");
  fake.OpenAnswer = id;
  dialogs.Answers = {TModalResult::mrNo};
  Commands().actOpenSessionExecute();
  EXPECT_EQ(view.Caption, "Quarnel 7.1 - alpha");
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{SLoadDataQuestion});
  EXPECT_EQ(data.Calls, (std::vector<std::string>{"SaveCurrentData", "CleanUpGrids", "CleanUpGrids",
                                                  "ChangeDataFiles"}));
  EXPECT_EQ(Engine().Id(), id);
}

TEST_F(SessionCommandsTest, DeleteAllNeedsBothConfirmations) {
  Store("alpha");
  dialogs.Answers = {TModalResult::mrYes, TModalResult::mrNo};
  Commands().actDeleteAllSessionsExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 1);
  dialogs.Asked.clear();
  dialogs.Answers = {TModalResult::mrYes, TModalResult::mrYes};
  testsupport::RecordingSplash splash;
  Commands().actDeleteAllSessionsExecute();
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{SDeleteAllQuestion, SDeleteAllConfirmation}));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  EXPECT_FALSE(splash.Texts.empty());
  EXPECT_EQ(Settings().SessionName, "");
}

TEST_F(SessionCommandsTest, DeleteNamesTheFolderAndRemovesTheSessionsFiles) {
  MakeReady();
  dialogs.Inputs = {"site"};
  Commands().actSaveSessionExecute();
  UfrmSessionSettings::SetSaveFolder(Settings());
  const std::string folder = Settings().SaveDataFolder;
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / "emails.csv") << "x";
  dialogs.Asked.clear();
  dialogs.Answers = {TModalResult::mrYes};
  Commands().actDeleteSessionExecute();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("\"site\" session?"), std::string::npos);
  EXPECT_NE(dialogs.Asked[0].find(folder), std::string::npos);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  EXPECT_EQ(view.Caption, "Quarnel 7.1");
}

TEST_F(SessionCommandsTest, StopDuringACommandLineRunEndsTheAutomaticMode) {
  logic->SetAutoMode(amResume);
  Commands().actStopSessionExecute();
  EXPECT_EQ(logic->AutoMode(), amNone);
  EXPECT_EQ(data.Calls, std::vector<std::string>{"SaveCurrentData"});
  UEngineEvents::TRunState state;
  state.NothingToDo = true;
  logic->RunStateChanged(state);
  EXPECT_TRUE(view.Quits.empty());
}

TEST_F(SessionCommandsTest, NewResetsTheSettingsAndMarksTheSessionUnsaved) {
  Settings().ExtractEmail = true;
  Settings().SearchKeywords = {"kept"};
  fake.SettingsAnswers = {true};
  Commands().actNewSessionExecute();
  EXPECT_FALSE(Settings().ExtractEmail);
  EXPECT_EQ(Settings().SearchKeywords, std::vector<std::string>{"kept"});
  EXPECT_TRUE(logic->SessionReady());
  EXPECT_FALSE(Engine().Saved());
}

}  // namespace
