// The session settings rules and the session commands, without widgets.
#include "frontend/USessionCommands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/UExtractorManager.h"
#include "frontend/USessionSettingsRules.h"
#include "frontend/UUserCommand.h"
#include "platform/Folders.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "store/UStoredSessions.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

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
      {"https://www.example.com/a", "example.com_a"},
      // The host and the port both stay: two servers of one host get two folders.
      {"http://127.0.0.1:32303/", "127.0.0.1_32303_"},
      {"http://localhost:32303/", "localhost_32303_"},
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
  // Has to come before ProgramFolder is called, because the program folder follows this variable.
  setenv("QUARNEL_HOME", home.Path().c_str(), 1);
  TSessionSettings s;
  const fs::path data = platform::ProgramFolder() / "Data";
  s.ExtractorMode = USessionSettings::emSite;
  s.SingleURL = "http://www.example.com/shop/index.html";
  EXPECT_EQ(DataFolderName(s, platform::Now()), (data / "example.com_shop_index.html").string());
  s.ExtractorMode = USessionSettings::emSearchEngine;
  // Only the first keyword names the folder.
  s.SearchKeywords = {"red shoes", "blue"};
  EXPECT_EQ(DataFolderName(s, platform::Now()), (data / "red_shoes").string());
  // 5 March 2007, 9:04:12 gives "05-03-07 9_4_12/": day, month and two-digit year, then the time
  // without leading zeros, and a slash at the end.
  const platform::TDateTime when = platform::EncodeDateTime({2007, 3, 5, 9, 4, 12, 0});
  // ConvertToPath leaves nothing of these keywords, so the folder is named after the time. Without
  // that fallback the session would write into Data itself or above it.
  for (const char* keyword : {"..", ".", ""}) {
    s.SearchKeywords = {keyword};
    EXPECT_EQ(DataFolderName(s, when), (data / "05-03-07 9_4_12/").string()) << keyword;
  }
  s.ExtractorMode = USessionSettings::emURLList;
  // A keyword left over from another mode must not name the folder of a URL list.
  s.SearchKeywords = {"red"};
  EXPECT_EQ(DataFolderName(s, when), (data / "05-03-07 9_4_12/").string());
  // The variable holds for the whole process, and the folder it names goes away with this test.
  unsetenv("QUARNEL_HOME");
}

TEST(ValidateControlsTest, EveryFailureInOrderAndLastPageWins) {
  TSessionSettings s;
  s.SpiderInMode = USessionSettings::smPagesAmount;
  s.SpiderInPages = 0;
  s.OffsiteSpiderPages = 0;  // passes: only below 0 fails
  s.ThreadTimeout = -1;
  s.ProxyPortText = "abc";
  // ValidateControls changes the settings it is given: a bad date is replaced and not reported,
  // which is why four bad values give only three failures.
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
    // A fresh object for each case, so only the timeout and the port can cause a failure.
    TSessionSettings s;
    s.ThreadTimeout = c.Timeout;
    s.ProxyPortText = c.Port;
    EXPECT_EQ(ValidateControls(s).size(), c.Failures) << c.Timeout << " " << c.Port;
  }
}

TEST(SessionReadyTest, FirstGapIsReported) {
  testsupport::TempFolder temp;
  // The three list cases use this real file, a name that does not exist and the folder itself; a
  // path that exists but is no file is refused as well.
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
    // Set in all cases, so the one without ExtractEmail shows that body text alone is not enough
    // to extract.
    s.ExtractBody = true;  // does not count
    s.ExtractEmail = c.Extract;
    EXPECT_EQ(CheckSessionReady(s), c.Message) << c.Url << " " << c.File;
  }
  // A pattern that OK would refuse keeps the session from starting too.
  TSessionSettings s;
  s.SingleURL = "http://a.example/";
  s.ExtractEmail = true;
  // Two opening brackets are never closed. The message names the filter and quotes the pattern, so
  // the user can find it.
  s.FilterTextKeywords = {"price(("};
  EXPECT_EQ(CheckSessionReady(s).rfind("\"Text\": \"price((\" is not a valid pattern", 0), 0u);
}

TEST(EnablingTest, OffsiteControlsFollowTheirSwitches) {
  TSessionSettings s;
  // With default settings the switch for off-site links can be used, but what depends on it is
  // disabled. The main limit starts as a depth, so the page count is disabled.
  TEnabling e = UpdateButtons(s);
  EXPECT_TRUE(e.FollowOffsiteLink);
  EXPECT_FALSE(e.OffsiteMode || e.StopOnEmail || e.OffsiteRecursive || e.StopOnEmailRule);
  EXPECT_TRUE(e.SpiderInDepth);
  EXPECT_FALSE(e.SpiderInPages);
  s.FollowOffsiteLink = true;
  s.StopOnEmail = true;
  e = UpdateButtons(s);
  // Both switches are on, but the off-site mode is still the default one, so the detailed off-site
  // controls stay disabled.
  EXPECT_TRUE(e.OffsiteMode && e.StopOnEmail && e.StopOnEmailRule && e.Follow);
  EXPECT_FALSE(e.OffsiteRecursive || e.OffsiteSpiderInPages);
  // Manual mode opens the detailed controls. The off-site limit starts as a number of pages,
  // unlike the main limit above.
  s.OffsiteMode = USessionSettings::omManual;
  e = UpdateButtons(s);
  EXPECT_TRUE(e.OffsiteRecursive && e.OffsiteSpiderWith && e.OffsiteBaseURL);
  EXPECT_TRUE(e.OffsiteSpiderInPages);
  EXPECT_FALSE(e.OffsiteSpiderInDepth);
  // FollowOffsiteLink is still true in the settings; a keyword session disables the control
  // without regard to its value.
  s.ExtractorMode = USessionSettings::emSearchEngine;
  EXPECT_FALSE(UpdateButtons(s).FollowOffsiteLink);
}

TEST(FormCreateTest, ResetsControlsAndKeepsLists) {
  TSessionSettings s;
  // The keyword and URL filter lists and the name have to survive; the plain values set below must
  // return to their defaults.
  s.SearchKeywords = {"red"};
  s.FilterURLInclude = {"shop"};
  s.SessionName = "kept";
  s.ThreadTimeout = 5;
  s.ExtractEmail = true;
  s.SingleURL = "http://a.example/";
  s.FilterEmailOptions().SetNoDuplicateDomains(true);
  // Unlike the lists above, this one belongs to the e-mail filter options, which are reset as a
  // whole.
  s.FilterEmailOptions().SetRemoveWordsList({"spam"});
  FormCreate(s);
  EXPECT_EQ(s.SearchKeywords, std::vector<std::string>{"red"});
  EXPECT_EQ(s.FilterURLInclude, std::vector<std::string>{"shop"});
  EXPECT_EQ(s.SessionName, "kept");
  EXPECT_EQ(s.ThreadTimeout, 60);
  EXPECT_FALSE(s.ExtractEmail);
  EXPECT_EQ(s.SingleURL, "http://");
  EXPECT_FALSE(s.FilterEmailOptions().NoDuplicateDomains());
  EXPECT_TRUE(s.FilterEmailOptions().RemoveDuplicates());
  EXPECT_TRUE(s.FilterEmailOptions().RemoveWordsList().empty());
}

TEST(DeleteSessionFilesTest, OnlyTheSessionsOwnFiles) {
  testsupport::TempFolder temp;
  const fs::path folder = temp.Path() / "example.com";
  fs::create_directory(folder);
  // Covers the plain names, numbered files such as emails0.csv and urls12.txt, the export file and
  // the hidden state file. With all of them gone the folder is empty and is removed as well.
  for (const char* name : {"metatag.csv", "emails.csv", "emails0.csv", "emails.txt", "urls12.txt",
                           "nonhtml_urls.txt", "emails_data.txt", ".datafiles.state"})
    std::ofstream(folder / name) << "x";
  EXPECT_TRUE(DeleteSessionFiles(folder.string() + "/"));
  EXPECT_FALSE(fs::exists(folder));

  fs::create_directory(folder);
  std::ofstream(folder / "emails.csv") << "x";
  // A file the session did not write stays and keeps its folder alive. The call still returns
  // true, because the session's own files are gone.
  std::ofstream(folder / "notes.doc") << "mine";
  EXPECT_TRUE(DeleteSessionFiles(folder));
  EXPECT_FALSE(fs::exists(folder / "emails.csv"));
  EXPECT_TRUE(fs::exists(folder / "notes.doc"));

  // Through a link, the root, the home folder, an empty or relative path: nothing.
  const fs::path link = temp.Path() / "link";
  fs::create_directory_symlink(folder, link);
  // A file that would be deleted through the real path, so its survival shows that the link was
  // refused.
  std::ofstream(folder / "faxes.csv") << "x";
  EXPECT_FALSE(DeleteSessionFiles(link));
  // With "/." at the end the last path part is no longer the link itself, so a check of that part
  // alone would let this path through.
  EXPECT_FALSE(DeleteSessionFiles(link / "."));
  EXPECT_TRUE(fs::exists(folder / "faxes.csv"));
  EXPECT_FALSE(DeleteSessionFiles(""));
  EXPECT_FALSE(DeleteSessionFiles("/"));
  EXPECT_FALSE(DeleteSessionFiles("relative"));
  EXPECT_FALSE(DeleteSessionFiles(getenv("HOME")));
}

// The window that owns the session, as the commands see it: an engine over an optional
// database, its settings, and a record of what the commands asked of it.
class FakeHost : public ISessionHost {
 public:
  explicit FakeHost(UDtmDatabase::TDtmDatabase* ADatabase) : FDatabase(ADatabase) {
    // The constructor uses the same setup as a later replacement, which also counts one; the
    // counter is set back so that tests see only the replacements made by commands.
    InitSessionManager();
    Replaced = 0;
  }
  ~FakeHost() override {
    // The engine reads its settings until it is gone.
    FEngine.reset();
    FSettings.reset();
  }
  UExtractorManager::TExtractorManager* ExtractorManager() const override { return FEngine.get(); }
  TSessionSettings* Settings() const override { return FSettings.get(); }
  void InitSessionManager() override {
    // The old engine goes first because it still points at the old settings. The new settings get
    // their database before the new engine receives them. Pointers taken from Settings or
    // ExtractorManager earlier are invalid after this.
    FEngine.reset();
    FSettings = std::make_unique<TSessionSettings>();
    FSettings->Database = FDatabase;
    FEngine = std::make_unique<UExtractorManager::TExtractorManager>();
    FEngine->SetDatabase(FDatabase);
    FEngine->SetSettingsForm(FSettings.get());
    FEngine->SetSessionsLimit(1);
    // Gives the engine a private folder that disappears with the host.
    FEngine->SetTempFolder(FTemp.Path());
    // A new session has not been confirmed yet, so readiness does not carry over.
    Ready = false;
    ++Replaced;
  }
  bool SessionReady() const override { return Ready; }
  void SetSessionReady(bool AValue) override { Ready = AValue; }
  TAutoMode AutoMode() const override { return Mode; }
  void SetAutoMode(TAutoMode AValue) override { Mode = AValue; }
  const std::string& Caption() const override { return FTitle; }
  // Kept apart from FTitle, which Caption goes on returning. A command can thus build "title -
  // name" again and again without the names piling up.
  void SetCaption(const std::string& ACaption) override { Shown = ACaption; }
  void ShowFirstTab() override {}
  TModalResult AskStartMode() override {
    // Counts the questions as well, so a test can tell a start that did not ask from one that was
    // answered.
    ++StartAsked;
    return StartAnswer;
  }
  void ResetRunCounters() override { ++CounterResets; }
  void RunStarting() override { ++RunStarts; }

  bool Ready = false;
  TAutoMode Mode = amNone;
  std::string Shown;  // the window's caption
  TModalResult StartAnswer = TModalResult::mrCancel;
  int StartAsked = 0;
  int Replaced = 0;  // engine replacements
  int CounterResets = 0;
  int RunStarts = 0;

 private:
  UDtmDatabase::TDtmDatabase* FDatabase;
  testsupport::TempFolder FTemp;
  const std::string FTitle = "Quarnel 7.1";
  std::unique_ptr<TSessionSettings> FSettings;
  std::unique_ptr<UExtractorManager::TExtractorManager> FEngine;
};

class FakeDialogs : public ISessionDialogs {
 public:
  std::vector<bool> SettingsAnswers;  // answered in order, then Cancel
  std::function<void(TSessionSettings&)> EditSettings;
  TSessionSettings* Settings = nullptr;
  int SettingsShown = 0;
  // With -1 no session is chosen, as if the list had been closed.
  int32_t OpenAnswer = -1;
  std::vector<UStoredSessions::TStoredSession> Listed;
  std::vector<int32_t> DeleteInList;  // ids the user deletes in the open list
  std::vector<bool> Deleted;          // what the list was told of each
  bool InvokeSettings() override {
    // The counter doubles as the index of the next answer, so a test that supplies new answers
    // midway also sets it back to 0.
    ++SettingsShown;
    if (SettingsShown > static_cast<int>(SettingsAnswers.size())) return false;
    // The edit happens before the answer is given, and also when that answer is Cancel.
    if (EditSettings && Settings) EditSettings(*Settings);
    return SettingsAnswers[SettingsShown - 1];
  }
  int32_t InvokeOpenSession(std::vector<UStoredSessions::TStoredSession> ASessions,
                            const std::function<bool(int32_t)>& ADelete) override {
    Listed = std::move(ASessions);
    // Deletions run while the list is still open, before a session is chosen, and each result is
    // kept because the list must learn whether the row is really gone.
    for (int32_t id : DeleteInList) Deleted.push_back(ADelete(id));
    return OpenAnswer;
  }
};

class RecordingData : public ISessionData {
 public:
  // One list for all four calls, so tests can check their order and not just that they happened.
  std::vector<std::string> Calls;
  void ChangeDataFiles() override { Calls.push_back("ChangeDataFiles"); }
  void SaveCurrentData() override { Calls.push_back("SaveCurrentData"); }
  void CleanUpGrids() override { Calls.push_back("CleanUpGrids"); }
  void LoadSavedData() override { Calls.push_back("LoadSavedData"); }
};

// The database client's lock folder, for the whole program: the private folders of the tests
// come and go.
void KeepDatabaseLocks() {
  // Static, so the folder lasts until the program ends and not just for one test. The last
  // argument 0 leaves a value alone that the environment already sets.
  static testsupport::TempFolder locks;
  setenv("FIREBIRD_LOCK", locks.Path().c_str(), 0);
  setenv("FIREBIRD_TMP", locks.Path().c_str(), 0);
}

// The commands over a fake host; with a database where a command stores or reads sessions.
template <bool WithDatabase>
class CommandsFixture : public ::testing::Test {
 protected:
  CommandsFixture() {
    // The lock folder must be known before the first connection, and the database must exist
    // before the host hands its pointer to the engine. Without a database that pointer is null.
    if (WithDatabase) {
      KeepDatabaseLocks();
      fresh.emplace();
      database = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh->ConnectString());
    }
    host = std::make_unique<FakeHost>(database.get());
    commands = std::make_unique<TSessionCommands>(*host);
    commands->SetDialogs(&fake);
    commands->SetData(&data);
    fake.Settings = host->Settings();
  }
  ~CommandsFixture() override {
    // Takes things down against the order of use: the commands refer to the host, and the host's
    // engine and settings hold the database. The database file in fresh goes last, as a member.
    commands.reset();
    host.reset();
    database.reset();
  }
  TSessionCommands& Commands() { return *commands; }
  TSessionSettings& Settings() { return *host->Settings(); }
  UExtractorManager::TExtractorManager& Engine() { return *host->ExtractorManager(); }
  int Count(const std::string& AFromWhere) { return database->RecordCount(AFromWhere); }
  // A site session that can start, pointed at a port nobody listens on.
  void MakeReady() {
    Settings().SingleURL = "http://127.0.0.1:9/";
    Settings().ExtractEmail = true;
  }
  int32_t Store(const std::string& AName, const std::string& AFolder = "") {
    // Uses settings and a manager of its own, so the session held by the host is not touched. The
    // manager is declared after the settings and therefore goes first, while they still exist.
    TSessionSettings s;
    s.Database = database.get();
    s.SessionName = AName;
    s.SaveDataFolder = AFolder;
    UExtractorManager::TExtractorManager manager(false);
    manager.SetDatabase(database.get());
    manager.SetSettingsForm(&s);
    manager.Save(true);
    return manager.Id();
  }
  // Every later write of the database fails.
  void BreakWrites() {
    // The hook stays in place until Mend clears it, and reads go on working meanwhile.
    database->SetWriteHook([](const USql::TSql*) { throw std::runtime_error("disk full"); });
  }
  // Every later read fails: the connection is lost and the file is gone.
  void BreakReads() {
    // An open connection could go on reading the renamed file, so it is closed first and the next
    // read has to connect again.
    database->CloseConnection();
    fs::rename(fresh->File(), fresh->File().string() + ".gone");
  }
  void Mend() {
    database->SetWriteHook(nullptr);
    // Undoes either kind of break: the file is moved back only if BreakReads had moved it.
    if (fs::exists(fresh->File().string() + ".gone"))
      fs::rename(fresh->File().string() + ".gone", fresh->File());
  }
  // Runs a command as the window does: true when it ran through.
  bool Run(void (TSessionCommands::*ACommand)()) {
    // RunUserCommand catches what the command throws, shows it in a dialog and returns false.
    // Tests that call a command directly would get the exception themselves.
    return UUserCommand::RunUserCommand("test", [this, ACommand] { (Commands().*ACommand)(); });
  }

  std::optional<testsupport::FreshDatabase> fresh;
  std::unique_ptr<UDtmDatabase::TDtmDatabase> database;
  testsupport::ScriptedDialogs dialogs;
  FakeDialogs fake;
  RecordingData data;
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<TSessionCommands> commands;
};
using SessionCommandsTest = CommandsFixture<true>;
using CommandsWithoutDatabaseTest = CommandsFixture<false>;

TEST_F(SessionCommandsTest, StartOfAnIncompleteSessionAsksForSettingsUntilReady) {
  // Cancelled: nothing starts.
  Commands().actStartSessionExecute();
  EXPECT_EQ(dialogs.Asked,
            std::vector<std::string>{"Please specify Starting URL in the session settings"});
  // Cancel ends the start after one round; the settings are not offered again.
  EXPECT_EQ(fake.SettingsShown, 1);
  EXPECT_FALSE(Engine().InProgress());
  EXPECT_FALSE(host->SessionReady());
  // OK with the gap filled: it starts.
  fake.SettingsShown = 0;
  fake.SettingsAnswers = {true};
  // Fills the gap while the settings window is up, so the check after OK finds an address and
  // something to extract.
  fake.EditSettings = [this](TSessionSettings&) { MakeReady(); };
  dialogs.Asked.clear();
  Commands().actStartSessionExecute();
  EXPECT_TRUE(host->SessionReady());
  EXPECT_TRUE(Engine().InProgress());
  // A first start takes new data files and empties the grids, and asks neither for Resume nor for
  // Restart.
  EXPECT_EQ(data.Calls, (std::vector<std::string>{"ChangeDataFiles", "CleanUpGrids"}));
  Commands().actStopSessionExecute();
}

TEST_F(SessionCommandsTest, StartDecisionTable) {
  // Yes means Resume, No means Restart and Cancel leaves everything alone. The automatic modes
  // decide by themselves: their answer is set to Cancel, so a question asked by mistake would also
  // show in the missing calls.
  const struct {
    TAutoMode Mode;
    TModalResult Answer;
    int Asked;
    std::vector<std::string> Calls;
  } cases[] = {
      {amNone, TModalResult::mrCancel, 1, {}},
      // Resume first brings the files up to the database; Restart does so as it moves them.
      {amNone, TModalResult::mrYes, 1, {"SaveCurrentData"}},
      {amNone, TModalResult::mrNo, 1, {"ChangeDataFiles", "CleanUpGrids"}},
      {amResume, TModalResult::mrCancel, 0, {"SaveCurrentData"}},
      {amRestart, TModalResult::mrCancel, 0, {"ChangeDataFiles", "CleanUpGrids"}},
  };
  MakeReady();
  for (const auto& c : cases) {
    // Makes the session look like one that was interrupted, which is what raises the question on
    // the next start.
    Engine().SetInProgress(true);
    Engine().SetSearchURLOnly(true);
    host->Mode = c.Mode;
    host->StartAsked = 0;
    host->StartAnswer = c.Answer;
    data.Calls.clear();
    Commands().actStartSessionExecute();
    EXPECT_EQ(host->StartAsked, c.Asked);
    EXPECT_EQ(data.Calls, c.Calls);
    // A restart keeps the URL-only choice.
    EXPECT_TRUE(Engine().SearchURLOnly());
    // Ends the run, so the next case does not start on top of it.
    Commands().actStopSessionExecute();
  }
}

TEST_F(SessionCommandsTest, URLOnlyQuestionOnlyForAUserStartOfAKeywordSession) {
  Settings().ExtractorMode = USessionSettings::emSearchEngine;
  Settings().SearchKeywords = {"shoes"};
  // With URLs to extract from a keyword search, a start by hand asks whether the search addresses
  // alone are wanted. Yes is passed on to the engine.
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
  // No name is scripted, so the name box counts as cancelled.
  Commands().actSaveSessionExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  // An empty answer is session01.
  dialogs.Inputs = {""};
  // An empty name is not refused but replaced by the proposed one, which also appears in the
  // caption.
  Commands().actSaveSessionExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'session01'"), 1);
  EXPECT_EQ(host->Shown, "Quarnel 7.1 - session01");
  // Stored under a name: saved without the box.
  dialogs.Asked.clear();
  // The session now has a stored name, so saving again writes it without a question.
  Commands().actSaveSessionExecute();
  EXPECT_TRUE(dialogs.Asked.empty());
}

TEST_F(SessionCommandsTest, SaveKeepsTheFirstHundredCharacters) {
  dialogs.Inputs = {std::string(150, 'n')};
  Commands().actSaveSessionExecute();
  // The cut name is kept in the settings as well as in the row, so the two do not drift apart.
  EXPECT_EQ(Settings().SessionName, std::string(100, 'n'));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE CHAR_LENGTH(NAME) = 100"), 1);
}

TEST_F(SessionCommandsTest, OpenListIsNewestFirstWithoutTheCurrentOne) {
  const int32_t a = Store("alpha"), b = Store("beta"), c = Store("gamma");
  // The second argument is the session to leave out. Gamma was stored last and comes first, then
  // alpha; beta is skipped.
  auto sessions = UStoredSessions::ListStoredSessions(*database, b);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].ID, c);
  EXPECT_EQ(sessions[1].ID, a);
  Engine().Delete(c);
  // No stored session has the id -1, so nothing is left out. With gamma deleted, beta is the
  // newest.
  sessions = UStoredSessions::ListStoredSessions(*database, -1);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].Name, "beta");
}

TEST_F(SessionCommandsTest, OpenWritesWaitingRowsThenLoadsAndAsksForTheData) {
  const int32_t id = Store("alpha");
  fake.OpenAnswer = id;
  // No to loading the data, so the session opens and LoadSavedData must not appear among the
  // calls.
  dialogs.Answers = {TModalResult::mrNo};
  Commands().actOpenSessionExecute();
  EXPECT_EQ(host->Shown, "Quarnel 7.1 - alpha");
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{SLoadDataQuestion});
  // SaveCurrentData has to come first: waiting rows belong to the session that is still open and
  // must be written before another takes its place. The data files are changed last, once the new
  // session is in place.
  EXPECT_EQ(data.Calls, (std::vector<std::string>{"SaveCurrentData", "CleanUpGrids", "CleanUpGrids",
                                                  "ChangeDataFiles"}));
  EXPECT_EQ(Engine().Id(), id);
}

TEST_F(SessionCommandsTest, DeleteAllNeedsBothConfirmations) {
  Store("alpha");
  // Yes to the first question and No to the second must leave the stored session alone.
  dialogs.Answers = {TModalResult::mrYes, TModalResult::mrNo};
  Commands().actDeleteAllSessionsExecute();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 1);
  dialogs.Asked.clear();
  dialogs.Answers = {TModalResult::mrYes, TModalResult::mrYes};
  // Catches the progress texts, which are only expected when the deletion really runs.
  testsupport::RecordingSplash splash;
  Commands().actDeleteAllSessionsExecute();
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{SDeleteAllQuestion, SDeleteAllConfirmation}));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  EXPECT_FALSE(splash.Texts.empty());
  // The current session is reset too, so it does not keep the name of a row that is gone.
  EXPECT_EQ(Settings().SessionName, "");
}

TEST_F(SessionCommandsTest, DeleteNamesTheFolderAndRemovesTheSessionsFiles) {
  MakeReady();
  dialogs.Inputs = {"site"};
  Commands().actSaveSessionExecute();
  // This only writes a folder name into the settings. No run has taken place, so the test makes
  // the folder and a data file itself.
  UfrmSessionSettings::SetSaveFolder(Settings());
  const std::string folder = Settings().SaveDataFolder;
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / "emails.csv") << "x";
  dialogs.Asked.clear();
  dialogs.Answers = {TModalResult::mrYes};
  Commands().actDeleteSessionExecute();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_NE(dialogs.Asked[0].find("\"site\" session?"), std::string::npos);
  // The question must name the folder, because Yes deletes files on disk as well as the row.
  EXPECT_NE(dialogs.Asked[0].find(folder), std::string::npos);
  // emails.csv was the only file in it, so the folder goes too.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 0);
  EXPECT_EQ(host->Shown, "Quarnel 7.1");
}

TEST_F(SessionCommandsTest, NewSessionTakesAFolderNoOtherStoredSessionNames) {
  MakeReady();
  UfrmSessionSettings::SetSaveFolder(Settings());
  const std::string folder = Settings().SaveDataFolder;
  // The plain name and the one ending in "-2" are both taken by stored sessions, so the start has
  // to arrive at "-3".
  Store("first", folder);
  Store("second", folder + "-2");
  Commands().actStartSessionExecute();
  Commands().actStopSessionExecute();
  EXPECT_EQ(Settings().SaveDataFolder, folder + "-3");
  // Stored with it, and kept when the settings name the folder again.
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE SAVE_DATA_FOLDER = '" + folder + "-3'"), 1);
  // The settings still lead to the same base name. The folder must not fall back to the plain one,
  // which belongs to "first".
  UfrmSessionSettings::SetSaveFolder(Settings());
  EXPECT_EQ(Settings().SaveDataFolder, folder + "-3");
  // Another port gives another base name, so the numbered folder is given up.
  Settings().SingleURL = "http://127.0.0.1:10/";
  UfrmSessionSettings::SetSaveFolder(Settings());
  EXPECT_NE(Settings().SaveDataFolder.find("127.0.0.1_10_"), std::string::npos);
}

TEST_F(SessionCommandsTest, DeleteLeavesTheFilesOfAFolderAnotherSessionNames) {
  MakeReady();
  UfrmSessionSettings::SetSaveFolder(Settings());
  const std::string folder = Settings().SaveDataFolder;
  // An older session already names this folder, and its data may be in there.
  Store("older", folder);
  dialogs.Inputs = {"site"};
  Commands().actSaveSessionExecute();
  fs::create_directories(folder);
  std::ofstream(fs::path(folder) / "emails.csv") << "x";
  dialogs.Answers = {TModalResult::mrYes};
  Commands().actDeleteSessionExecute();
  // The row of "site" is deleted, but the file has to stay while "older" names the folder. The one
  // row left is that of "older".
  EXPECT_TRUE(fs::exists(fs::path(folder) / "emails.csv"));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 1);
}

TEST_F(CommandsWithoutDatabaseTest, StopDuringACommandLineRunEndsTheAutomaticMode) {
  // An automatic mode stands for a run from the command line. Left set, it would make a later
  // start by hand skip its question.
  host->Mode = amResume;
  Commands().actStopSessionExecute();
  EXPECT_EQ(host->AutoMode(), amNone);
  // Stop writes the waiting rows even though no run is in progress here.
  EXPECT_EQ(data.Calls, std::vector<std::string>{"SaveCurrentData"});
}

TEST_F(SessionCommandsTest, NewResetsTheSettingsAndMarksTheSessionUnsaved) {
  Settings().ExtractEmail = true;
  Settings().SearchKeywords = {"kept"};
  // One OK for the settings window that New opens.
  fake.SettingsAnswers = {true};
  Commands().actNewSessionExecute();
  EXPECT_FALSE(Settings().ExtractEmail);
  // New follows the rule tested in FormCreateTest: plain values are reset and the keyword list
  // stays.
  EXPECT_EQ(Settings().SearchKeywords, std::vector<std::string>{"kept"});
  EXPECT_TRUE(host->SessionReady());
  EXPECT_FALSE(Engine().Saved());
}

TEST_F(SessionCommandsTest, NewThenSaveStoresANewRowAndKeepsTheOpenedSession) {
  MakeReady();
  dialogs.Inputs = {"first"};
  Commands().actSaveSessionExecute();
  const int32_t first = Engine().Id();
  // Gives the first session a row of extracted data, so the test also notices if saving the second
  // one replaces or removes what belongs to the first.
  database->ExecuteSql(
      {"INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (1, ?, ?)",
       {USql::TSqlValue::Int(first), USql::TSqlValue::Text("http://a/", 190)}},
      true);
  fake.SettingsAnswers = {true};
  Commands().actNewSessionExecute();
  EXPECT_EQ(host->Shown, "Quarnel 7.1");
  // New has to cut the tie to the stored row; otherwise the next save would overwrite "first".
  EXPECT_FALSE(Engine().InDatabase());
  dialogs.Asked.clear();
  dialogs.Inputs = {"second"};
  Commands().actSaveSessionExecute();
  // The name box appears again, which shows that the session counts as not yet stored.
  EXPECT_EQ(dialogs.Asked, std::vector<std::string>{"Save session"});
  EXPECT_NE(Engine().Id(), first);
  // Name and id are checked together, so a row that was renamed or stored anew would not count.
  const std::string firstRow =
      "FROM EXTRACTOR_MANAGER WHERE NAME = 'first' AND ID = " + std::to_string(first);
  EXPECT_EQ(Count(firstRow), 1);
  EXPECT_EQ(Count("FROM EXTRACTED_URL WHERE EXTRACTOR_MANAGER_ID = " + std::to_string(first)), 1);
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'second'"), 1);
}

// A database failure in a command is shown and logged at the window's edge; the session goes on.
TEST_F(SessionCommandsTest, DatabaseFailureOfDeleteAllIsShown) {
  Store("alpha");
  BreakWrites();
  // Both questions are confirmed, so the command gets as far as its first write.
  dialogs.Answers = {TModalResult::mrYes, TModalResult::mrYes};
  EXPECT_FALSE(Run(&TSessionCommands::actDeleteAllSessionsExecute));
  ASSERT_FALSE(dialogs.Asked.empty());
  EXPECT_NE(dialogs.Asked.back().find("disk full"), std::string::npos);
  Mend();
  // The failed deletion must leave the stored session as it was.
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'alpha'"), 1);
}

TEST_F(SessionCommandsTest, DatabaseFailureOfTheOpenListIsShown) {
  Store("alpha");
  BreakReads();
  // Would open a session if the command got that far; the list must fail first.
  fake.OpenAnswer = 1;
  EXPECT_FALSE(Run(&TSessionCommands::actOpenSessionExecute));
  EXPECT_EQ(dialogs.Asked.back(), "Cannot read the stored sessions");
  // The list is read before the current session is touched, so no waiting rows were written and no
  // grids emptied.
  EXPECT_TRUE(data.Calls.empty());
  Mend();
}

TEST_F(SessionCommandsTest, DatabaseFailureOfDeleteInTheOpenListKeepsTheRow) {
  const int32_t id = Store("alpha");
  BreakWrites();
  fake.DeleteInList = {id};
  // Run returns true here: the failure is dealt with inside the list's delete callback, so the
  // command goes on and ends normally with no session chosen.
  EXPECT_TRUE(Run(&TSessionCommands::actOpenSessionExecute));
  ASSERT_EQ(fake.Listed.size(), 1u);
  // The list is told false, so it can keep showing a row that still exists.
  EXPECT_EQ(fake.Deleted, std::vector<bool>{false});
  EXPECT_NE(dialogs.Asked.back().find("disk full"), std::string::npos);
  Mend();
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER WHERE NAME = 'alpha'"), 1);
}

TEST_F(SessionCommandsTest, DatabaseFailureWhileLoadingTheDataIsShown) {
  const int32_t id = Store("alpha");
  // Only the last step fails; the other calls are still recorded as usual.
  struct TFailingData : RecordingData {
    void LoadSavedData() override { throw std::runtime_error("Cannot read EXTRACTED_META"); }
  } failing;
  Commands().SetData(&failing);
  fake.OpenAnswer = id;
  // Yes to loading the data is what leads to the failing call.
  dialogs.Answers = {TModalResult::mrYes};
  EXPECT_FALSE(Run(&TSessionCommands::actOpenSessionExecute));
  EXPECT_EQ(dialogs.Asked.back(), "Cannot read EXTRACTED_META");
  // The session was opened before its data was asked for, and it stays open after the failure.
  EXPECT_EQ(Engine().Id(), id);
}

TEST_F(SessionCommandsTest, ProxyPortWithTextFailsTheStartWithAMessage) {
  MakeReady();
  // Kept as text in the settings and turned into a number during the start. That failure reaches
  // Run as an exception, and the message quotes the text so the user can find the field.
  Settings().ProxyPortText = "abc";
  EXPECT_FALSE(Run(&TSessionCommands::actStartSessionExecute));
  EXPECT_NE(dialogs.Asked.back().find("'abc' is not a valid integer value"), std::string::npos);
  // The engine must not be left marked as running after a start that failed.
  EXPECT_FALSE(Engine().InProgress());
}

}  // namespace
