/*
 * Runs a project's manager through whole crawls and checks the rows it leaves in the database. A
 * test fills the fixture's form, makes the manager and calls Start, which turns the form into
 * starting sessions. Where real downloads run, Pump serves the main thread until the run has
 * ended; tests that pass false to MakeManager read the result without pumping. The tests whose
 * names end in Race work with several threads, and most of them clear or destroy the manager while
 * work is going on.
 */
#include "engine/UExtractorManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "EngineFixture.h"
#include "Generic/UDownloadJob.h"
#include "platform/Folders.h"
#include "platform/Splash.h"
#include "support/ScriptedDialogs.h"

namespace enginetest {
namespace {

using UDownloadSession::ssFinished;
using USql::TSqlValue;

void WriteFile(const std::filesystem::path& AFile, const std::string& AText) {
  // Binary mode writes the line ends exactly as given on every platform. The stream closes when
  // the function returns, so the manager finds the complete file.
  std::ofstream out(AFile, std::ios::binary);
  out << AText;
}

class ExtractorManagerTest : public EngineTest {
 protected:
  std::vector<std::vector<std::string>> Sessions() {
    // Limited to the current manager's id, so sessions of other projects in the same database do
    // not show up.
    return Rows({"SELECT URL, MODE, STATE FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ? ORDER BY ID",
                 {TSqlValue::Int(manager->Id())}},
                {"URL", "MODE", "STATE"});
  }
  // The main window's download handler, which reads the page behind each job; it keeps the pages
  // reported from the moment the test sets clearing.
  void WatchDownloadReports(TExtractorManager& m) {
    m.SetOnDownloadJobStateChanged([this](UJobManager::TCustomJob* AJob) {
      // The address is read at every report, before the flag is looked at. A report that came
      // after its page was freed would therefore touch freed memory here.
      const std::string url = static_cast<TExtractorItem*>(AJob->Owner())->Url();
      if (clearing) reportedAfterClear.push_back(url);
    });
  }
  // Set right before ClearAll, so the reports of the normal run are not collected.
  bool clearing = false;
  std::vector<std::string> reportedAfterClear;

  // A one-site crawl whose page the server sends slowly, so its download is still running.
  void UseSlowSite() {
    server.Route("http://www.slow.com/",
                 testsupport::THttpResponse::Slow(std::string(2000, 'x'), 100, 50ms));
    form.ExtractorMode = USessionSettings::emSite;
    form.SingleURL = "http://www.slow.com/";
  }
};

TEST_F(ExtractorManagerTest, SiteModeCrawlsTheStartPageThroughTheProxyAndStoresItsTree) {
  server.Route("http://www.example.com/start", testsupport::THttpResponse::Ok("<html>hi</html>"));
  form.ExtractorMode = USessionSettings::emSite;
  // The blanks around the address are trimmed before it is stored.
  form.SingleURL = "  www.example.com/start  ";
  TExtractorManager& m = MakeManager();
  m.Start();
  EXPECT_TRUE(m.InProgress());
  // The crawl goes on in other threads that need the main thread served, so nothing can be checked
  // before this returns.
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));

  EXPECT_EQ(Sessions(), (std::vector<std::vector<std::string>>{
                            {"www.example.com/start", "0", std::to_string(ssFinished)}}));
  EXPECT_EQ(Rows({"SELECT URL, STATE, IS_ROOT, LEVEL_, PARENT_ID FROM DOWNLOAD_ITEM"},
                 {"URL", "STATE", "IS_ROOT", "LEVEL_", "PARENT_ID"}),
            (std::vector<std::vector<std::string>>{
                {"http://www.example.com/start", "3", "1", "1", "0"}}));
  EXPECT_EQ(m.TotalSessionsCount(), 1);
  EXPECT_EQ(m.FinishedSessionsCount(), 1);
  // The stored run flags are read back by a new manager.
  const int32_t id = m.Id();
  TExtractorManager& reopened = MakeManager(false);
  ASSERT_TRUE(reopened.Load(id));
  // The flag stays set after a run has ended, so a reopened project counts as started.
  EXPECT_TRUE(reopened.InProgress());
  EXPECT_EQ(reopened.FinishedSessionsCount(), 1);
}

TEST_F(ExtractorManagerTest, AnErrorWhileExtractingFinishesItsSessionAndTheRunGoesOn) {
  // A filter text that is no valid pattern fails the data step of every page.
  const auto file = fresh.File().parent_path() / "urls.txt";
  WriteFile(file, "http://www.a.com/\r\nhttp://www.b.com/\r\n");
  for (const std::string site : {"http://www.a.com/", "http://www.b.com/"}) {
    server.Route(site, testsupport::THttpResponse::Ok("<p>info@example.com</p>"));
  }
  form.ExtractorMode = USessionSettings::emURLList;
  form.URLListFileName = file.string();
  form.ExtractEmail = true;
  // An open bracket without its partner makes an invalid pattern, so the data step throws for both
  // pages.
  form.FilterTextKeywords = {"("};
  TExtractorManager& m = MakeManager();
  std::vector<std::string> handedOver;
  // Stands in for the main window, which takes over the parsed pages at the end of a pass. A page
  // whose extraction threw must not be among them, so the collected list has to stay empty.
  m.SetOnSessionStateChanged([&](UJobManager::TCustomJob* ASender) {
    auto* pass = static_cast<UDownloadSession::TDownloadSessionThread*>(ASender);
    auto parsed =
        static_cast<TExtractorSession*>(pass->DownloadSession())->ParsedItems().LockList();
    for (TExtractorItem* page : *parsed) handedOver.push_back(page->Url());
    // Taken pages are removed, or the next report of the same session would hand them over again.
    parsed->clear();
  });
  m.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  // The second site is reached and finished although the first one failed, so one error does not
  // stop the run.
  EXPECT_EQ(Sessions(), (std::vector<std::vector<std::string>>{
                            {"http://www.a.com/", "0", std::to_string(ssFinished)},
                            {"http://www.b.com/", "0", std::to_string(ssFinished)}}));
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 0);
  EXPECT_EQ(handedOver, std::vector<std::string>{});
}

TEST_F(ExtractorManagerTest, SearchModeMakesOneSessionPerTemplateAndNonBlankKeyword) {
  // The third field is the address template and the last one turns it on or off. E3 is switched
  // off and E4 belongs to another country, so two of the four lines are used.
  WriteFile(
      platform::ProgramFolder() / "SearchEngines.txt",
      "\"USA\",\"E1\",\"http://www.e1.com/s?q={SEARCH_KEYWORD}\",\"1\",\r\n"
      "\"USA\",\"E2\",\"http://www.e2.com/find?{SEARCH_KEYWORD}&x={SEARCH_KEYWORD} \",\"1\",\r\n"
      "\"USA\",\"E3\",\"http://www.e3.com/?q={SEARCH_KEYWORD}\",\"0\",\r\n"
      "\"UK\",\"E4\",\"http://www.e4.com/?q={SEARCH_KEYWORD}\",\"1\",\r\n");
  form.ExtractorMode = USessionSettings::emSearchEngine;
  form.SearchEngineCountry = "USA";
  form.SearchKeywords = {"k1", "  ", "k 2"};
  TExtractorManager& m = MakeManager(false);
  m.Start();
  // Two templates times two keywords that are not blank give four sessions, with the keywords
  // running inside each template. The keyword replaces each placeholder unescaped, and the blank
  // at the end of E2's template is trimmed.
  EXPECT_EQ(Sessions(), (std::vector<std::vector<std::string>>{
                            {"http://www.e1.com/s?q=k1", "2", "1"},
                            {"http://www.e1.com/s?q=k 2", "2", "1"},
                            {"http://www.e2.com/find?k1&x=k1", "2", "1"},
                            {"http://www.e2.com/find?k 2&x=k 2", "2", "1"}}));
  EXPECT_EQ(m.TotalSessionsCount(), 4);
  // A resumed run makes no starting sessions again and keeps its snapshot.
  const auto snapshot = m.Settings();
  // The changed keyword has no effect, because the run goes on with the settings taken at the
  // first Start.
  form.SearchKeywords = {"other"};
  m.Start();
  EXPECT_EQ(Sessions().size(), 4u);
  EXPECT_EQ(m.Settings(), snapshot);
}

TEST_F(ExtractorManagerTest, UrlListMakesASessionPerLineAndLoadsAtMostTwiceTheLimit) {
  const auto file = fresh.File().parent_path() / "urls.txt";
  // A start address is stored whole, as long as the pages' addresses may be.
  const std::string longAddress = "http://www.d.com/?q=" + std::string(1900, 'q');
  // Eleven sessions come from this list: a.com, b.com, the line of blanks, seven c sites and the
  // long address. The empty second line gives none.
  std::string text = "  http://www.a.com/x  \r\n\r\nb.com\r\n   \r\n";
  for (int i = 0; i < 7; ++i) text += "www.c" + std::to_string(i) + ".com\r\n";
  text += longAddress + "\r\n";
  WriteFile(file, text);
  form.ExtractorMode = USessionSettings::emURLList;
  form.URLListFileName = file.string();
  testsupport::RecordingSplash splash;
  TExtractorManager& m = MakeManager(false);
  // Twice this limit is 10, one fewer than the sessions in the list, so exactly one has to stay in
  // the database unloaded.
  m.SetLoadedSessionsLimit(5);
  // The writes in order: "S" a crawl session's row, "C" a commit.
  std::string writes;
  // The hook gets a null statement for a commit, so that is tested before the text is read.
  db->SetWriteHook([&](const USql::TSql* AStatement) {
    if (AStatement == nullptr) writes += 'C';
    // Finding the text at position 0 means that the statement starts with it.
    if (AStatement != nullptr && AStatement->Text.rfind("INSERT INTO SESSION", 0) == 0)
      writes += 'S';
  });
  m.Start();
  // Writes after Start do not belong in the record, and the hook refers to a string that ends with
  // this test.
  db->SetWriteHook(nullptr);
  // The whole list is committed once, at its end.
  EXPECT_NE(writes.find(std::string(11, 'S') + "C"), std::string::npos) << writes;
  const auto sessions = Sessions();
  // The line reader skips empty lines; a line of blanks gives an empty start address.
  ASSERT_EQ(sessions.size(), 11u);
  EXPECT_EQ(sessions[0][0], "http://www.a.com/x");
  EXPECT_EQ(sessions[1][0], "b.com");
  EXPECT_EQ(sessions[2][0], "");
  EXPECT_EQ(sessions[10][0], longAddress);
  EXPECT_EQ(sessions[10][1], "0");
  // The mark is set on the form itself and not just on the run's copy of the settings.
  EXPECT_TRUE(form.URLListLoaded);
  EXPECT_EQ(m.TotalSessionsCount(), 11);
  EXPECT_EQ(m.LoadedSessionsCount(), 10);
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
  // With the limit reached nothing more is read.
  m.RunActiveSessions();
  EXPECT_EQ(m.LoadedSessionsCount(), 10);
}

TEST_F(ExtractorManagerTest, UrlListThatCannotBeOpenedStartsNothing) {
  testsupport::ScriptedDialogs dialogs;
  form.ExtractorMode = USessionSettings::emURLList;
  form.URLListFileName = (fresh.File().parent_path() / "missing.txt").string();
  TExtractorManager& m = MakeManager(false);
  m.Start();
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  // Just the start of the message is compared; the reason that follows it is left open.
  EXPECT_EQ(dialogs.Asked[0].rfind("Cannot load URL list.\r\n", 0), 0u);
  // The failed start leaves no trace: the project is not in progress and the list is not marked as
  // loaded.
  EXPECT_FALSE(m.InProgress());
  EXPECT_FALSE(form.URLListLoaded);
  EXPECT_EQ(Count("FROM SESSION"), 0);
  EXPECT_EQ(m.TotalJobsCount(), 0);
}

// Presses Cancel of the progress window once its bar has moved.
class CancellingSplash : public platform::ISplashView {
 public:
  // The view registers itself and its destructor takes it out again, so no pointer to a destroyed
  // view stays behind.
  CancellingSplash() { platform::SetSplashView(this); }
  ~CancellingSplash() override { platform::SetSplashView(nullptr); }
  void Refresh(const platform::TSplashState& AState) override {
    // Refreshes at position 0 are let through, so loading gets as far as its first line. The
    // cancel then arrives from inside the loading loop, as a click would.
    if (AState.Position() > 0) platform::GetSplashWindow().Cancel();
  }
};

TEST_F(ExtractorManagerTest, CancelledUrlListKeepsTheSessionsMadeSoFarAndCountsAsLoaded) {
  const auto file = fresh.File().parent_path() / "urls.txt";
  WriteFile(file, "http://www.a.com/\r\nhttp://www.b.com/\r\nhttp://www.c.com/\r\n");
  form.ExtractorMode = USessionSettings::emURLList;
  form.URLListFileName = file.string();
  CancellingSplash splash;
  TExtractorManager& m = MakeManager(false);
  m.Start();
  // The bar moves after the first of the three lines, so one session has been made when the cancel
  // is noticed.
  EXPECT_EQ(Sessions().size(), 1u);
  // A cancelled list is not treated like one that failed to open: it is marked as loaded and the
  // run goes on with what was made.
  EXPECT_TRUE(form.URLListLoaded);
  EXPECT_TRUE(m.InProgress());
}

TEST_F(ExtractorManagerTest, SaveNamesAnUnnamedProjectAndReportsWhatFails) {
  TExtractorManager& m = MakeManager(false);
  m.Save(false);
  EXPECT_TRUE(m.Saved());
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
  const auto names = Rows({"SELECT NAME FROM EXTRACTOR_MANAGER"}, {"NAME"});
  ASSERT_EQ(names.size(), 1u);
  // The made-up name goes into the stored row alone, and the form's own name stays empty.
  EXPECT_EQ(names[0][0].rfind("Autosave (", 0), 0u);
  EXPECT_EQ(names[0][0].back(), ')');
  EXPECT_EQ(form.SessionName, "");

  testsupport::ScriptedDialogs dialogs;
  TExtractorManager& broken = MakeManager(false);
  // Without a database the save has to fail. It must end in one message and an unsaved project,
  // not in an exception that leaves Save.
  broken.SetDatabase(nullptr);
  broken.Save(true);
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(dialogs.Asked[0].rfind("Cannot save session.\r\n", 0), 0u);
  EXPECT_FALSE(broken.Saved());
}

TEST_F(ExtractorManagerTest, IdsAreHandedOutWithoutGapsOrRepeatsFromTwoThreadsRace) {
  TExtractorManager& m = MakeManager(false);
  // The planted row with id 7 sets the starting point: a counter begins one above the highest id
  // it finds, here at 8.
  db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (41, 'x')", true);
  db->ExecuteSql("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (7, 41, 'u')",
                 true);
  // Each thread fills its own list, so the lists need no lock, and the join below comes before
  // either is read.
  std::vector<int32_t> a, b;
  auto take = [&m](std::vector<int32_t>& AIds, const char* ATable) {
    for (int i = 0; i < 300; ++i) AIds.push_back(m.GetNextId(ATable));
  };
  // Both tables draw from one counter. With a counter for each of them, the 600 ids taken here
  // would repeat.
  std::thread other([&] { take(a, "EXTRACTED_URL"); });
  take(b, "EXTRACTED_OTHER_URL");
  other.join();
  std::vector<int32_t> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::sort(all.begin(), all.end());
  // Sorted, the ids must run from 8 to 607. A repeat or a gap shifts a value and stops the test at
  // the first wrong one.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int32_t>(8 + i));
  // An empty table starts at 1; the next id is counted without reading the table.
  EXPECT_EQ(m.GetNextId("EXTRACTED_FAX_"), 1);
  // The planted id 5 is not noticed, and the counter goes on with 2. Rows written past the manager
  // can therefore clash with ids it hands out later.
  db->ExecuteSql("INSERT INTO EXTRACTED_FAX_ (ID, EXTRACTOR_MANAGER_ID) VALUES (5, 41)", true);
  EXPECT_EQ(m.GetNextId("EXTRACTED_FAX_"), 2);
  // The table name is checked before use, and one that is not known is refused with an exception.
  EXPECT_THROW(m.GetNextId("EXTRACTOR_MANAGER; DROP"), platform::Exception);
}

TEST_F(ExtractorManagerTest, LoadRefillsTheVisitedSetAndReplaysStoredEmails) {
  TExtractorManager& m = MakeManager(false);
  // A name that begins like an automatic one is not shown to the user after loading: the form gets
  // an empty name back.
  form.SessionName = "Autosave (yesterday)";
  m.Save(true);
  const int32_t id = m.Id();
  ASSERT_NE(id, -1);
  // A stored site query with its root and one result page, as a crawl would leave it. For the
  // root, URL is the query and DISPLAY_NAME the site that was asked for.
  db->ExecuteSql({"INSERT INTO SESSION (ID, EXTRACTOR_MANAGER_ID, URL, STATE, PAGES_QUEUED, MODE) "
                  "VALUES (1, ?, 'q', 0, 1, 3)",
                  {TSqlValue::Int(id)}},
                 true);
  for (const auto& [itemId, root, url, name] :
       std::vector<std::tuple<int, int, std::string, std::string>>{
           {1, 1, "http://search.example/?q=site", "http://www.target.com"},
           {2, 0, "http://www.target.com/contact", "http://www.target.com/contact"}}) {
    db->ExecuteSql(
        {"INSERT INTO DOWNLOAD_ITEM (ID, EXTRACTOR_MANAGER_ID, SESSION_ID, PARENT_ID, IS_ROOT, "
         "URL, STATE, LEVEL_, DISPLAY_NAME) VALUES (?, ?, 1, 0, ?, ?, 0, 1, ?)",
         {TSqlValue::Int(itemId), TSqlValue::Int(id), TSqlValue::Int(root),
          TSqlValue::Text(url, 2000), TSqlValue::Text(name, 200)}},
        true);
  }
  int emailId = 0;
  // The first two differ in letter case alone and count as one address, so three rows give two
  // unique e-mails.
  for (const char* email : {"info@target.com", "INFO@target.com", "sales@other.com"}) {
    db->ExecuteSql({"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, URL, TITLE) "
                    "VALUES (?, ?, ?, 'http://www.target.com/contact', 't')",
                    {TSqlValue::Int(++emailId), TSqlValue::Int(id), TSqlValue::Text(email, 100)}},
                   true);
  }

  TExtractorManager& reopened = MakeManager(false);
  ASSERT_TRUE(reopened.Load(id));
  EXPECT_EQ(form.SessionName, "");
  EXPECT_FALSE(reopened.InDatabase());
  // The root's display name goes into the visited set besides its URL. Without that, a reopened
  // project would query the same site again.
  for (const char* url : {"http://search.example/?q=site", "HTTP://WWW.TARGET.COM",
                          "http://www.target.com/contact"}) {
    EXPECT_NE(reopened.ProcessedUrl().IndexOf(url), -1) << url;
  }
  EXPECT_EQ(reopened.UniqueEmails().Count(), 2);
  EXPECT_NE(reopened.UniqueEmails().IndexOf("info@target.com"), -1);
  // The count comes from the stored SESSION row; no run was started on the reopened manager.
  EXPECT_EQ(reopened.TotalSessionsCount(), 1);
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
}

TEST_F(ExtractorManagerTest, LoadOfANeverSavedProjectTouchesNothing) {
  TExtractorManager& m = MakeManager(false);
  // An unsaved project has the id -1, so there is no row to look for and Load answers false
  // without changing the manager.
  EXPECT_FALSE(m.Load(-1));
  EXPECT_EQ(m.Id(), -1);
  EXPECT_FALSE(m.InDatabase());
}

TEST_F(ExtractorManagerTest, ClearAllWithStoredRowsStoresTheProjectAgainUnderANewId) {
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  form.SessionName = "mine";
  TExtractorManager& m = MakeManager(false);
  m.Start();
  // Start has stored the project and its session, and stopping the queue keeps the run from going
  // on while the test clears it.
  m.StopQueue();
  const int32_t id = m.Id();
  EXPECT_TRUE(m.InDatabase());
  m.ProcessedUrl().Add("http://www.example.com/");
  m.ClearAll(true);
  // The old row is deleted and the project gets the next id, so the table still holds one project.
  EXPECT_EQ(m.Id(), id + 1);
  // Stored as a new project: reopened, it starts its crawl afresh.
  EXPECT_EQ(Rows({"SELECT IN_PROGRESS, STOP_QUEUE FROM EXTRACTOR_MANAGER"},
                 {"IN_PROGRESS", "STOP_QUEUE"}),
            (std::vector<std::vector<std::string>>{{"0", "0"}}));
  EXPECT_EQ(Count("FROM EXTRACTOR_MANAGER"), 1);
  EXPECT_EQ(Count("FROM SESSION"), 0);
  EXPECT_EQ(m.ProcessedUrl().Count(), 0);
  EXPECT_EQ(m.LoadedSessionsCount(), 0);
  EXPECT_EQ(m.TotalSessionsCount(), 0);
  EXPECT_FALSE(m.InProgress());
  // The project has a row again but does not count as saved by the user.
  EXPECT_FALSE(m.Saved());
}

TEST_F(ExtractorManagerTest, ProgressFieldsAreReadAsWritten) {
  // Text, address and size have separate setters, and writing one must leave the other two as they
  // were.
  TExtractorManager& m = MakeManager(false);
  m.SetProgressText("Processing URLs");
  m.SetProgressUrl("http://a/");
  m.SetProgressSize(12);
  EXPECT_EQ(m.GetProgressText(), "Processing URLs");
  EXPECT_EQ(m.GetProgressUrl(), "http://a/");
  EXPECT_EQ(m.GetProgressSize(), 12);
}

TEST_F(ExtractorManagerTest, UrlListCrawlRunsEverySiteToTheEndRace) {
  const auto file = fresh.File().parent_path() / "urls.txt";
  std::string text;
  for (int i = 0; i < 6; ++i) {
    const std::string url = "http://www.site" + std::to_string(i) + ".com/";
    text += url + "\r\n";
    // Site 3 gets no route, so its download fails. It is the one failed page that the checks below
    // expect.
    if (i != 3) server.Route(url, testsupport::THttpResponse::Ok("page " + std::to_string(i)));
  }
  // Takes the place of the plain answer that the loop gave site 5, so its page is reached through
  // a redirect.
  server.Route("http://www.site5.com/", testsupport::THttpResponse::Redirect(302, "/moved"));
  server.Route("http://www.site5.com/moved", testsupport::THttpResponse::Ok("moved"));
  WriteFile(file, text);
  form.ExtractorMode = USessionSettings::emURLList;
  form.URLListFileName = file.string();
  TExtractorManager& m = MakeManager();
  m.SetDownloadJobsLimit(2);
  // Six sites do not fit into twice this limit, so the later ones have to be read from the
  // database while others finish.
  m.SetLoadedSessionsLimit(2);
  // Failed pages reach the main window's pass handler as inactive sites.
  std::vector<std::string> inactive;
  m.SetOnSessionStateChanged([&](UJobManager::TCustomJob* ASender) {
    auto* pass = static_cast<UDownloadSession::TDownloadSessionThread*>(ASender);
    auto* session = static_cast<TExtractorSession*>(pass->DownloadSession());
    auto parsed = session->ParsedItems().LockList();
    for (TExtractorItem* page : *parsed)
      if (!page->DataExtracted()) inactive.push_back(page->Url());
    parsed->clear();
  });
  m.Start();
  ASSERT_TRUE(Pump([&] { return RunEnded(); }));
  EXPECT_EQ(m.TotalSessionsCount(), 6);
  EXPECT_EQ(m.FinishedSessionsCount(), 6);
  // A failed download still finishes its session, so no session is left in another state.
  EXPECT_EQ(Count("FROM SESSION WHERE STATE <> 4"), 0);
  EXPECT_EQ(
      Rows({"SELECT URL, STATE FROM DOWNLOAD_ITEM WHERE STATE <> 3 ORDER BY ID"}, {"URL", "STATE"}),
      (std::vector<std::vector<std::string>>{{"http://www.site3.com/", "6"}}));
  EXPECT_EQ(inactive, std::vector<std::string>{"http://www.site3.com/"});
  // The target of the redirect is remembered as visited, so a later link to it is not fetched
  // again.
  EXPECT_NE(m.ProcessedUrl().IndexOf("http://www.site5.com/moved"), -1);
}

TEST_F(ExtractorManagerTest, ClearAllDuringADownloadDropsItBeforeItsPageGoesRace) {
  UseSlowSite();
  TExtractorManager& m = MakeManager();
  m.Start();
  // The download has to be working before the clearing, or there would be no running transfer to
  // drop.
  ASSERT_TRUE(Pump([&] { return m.DownloadManager()->WorkingJobsCount() > 0; }));
  m.ClearAll(false);
  // The killed download leaves the job list at once, while its thread may need longer and is
  // counted among the lost jobs until then.
  EXPECT_EQ(m.DownloadManager()->TotalJobsCount(), 0);
  EXPECT_EQ(m.LoadedSessionsCount(), 0);
  // The killed download's thread ends without reaching the freed page.
  ASSERT_TRUE(Pump([&] {
    // A lost job can be freed only after its thread has ended, so the call is repeated until none
    // is left.
    m.DownloadManager()->FreeLostJobs();
    return m.DownloadManager()->LostJobsCount() == 0;
  }));
}

// ClearAll while the second pass posts the start page's links one by one: the pass is stopped and
// joined before its crawl session goes, so no download of the dropped session starts afterwards
// and nothing of it reaches the download handler.
TEST_F(ExtractorManagerTest, ClearAllDuringAPassStopsItBeforeItsSessionGoesRace) {
  std::string links;
  // Thirty links with a wait around each post keep the pass busy long enough to be caught in the
  // middle.
  for (int i = 0; i < 30; ++i) {
    const std::string page = "/p" + std::to_string(i);
    links += "<a href=\"" + page + "\">p</a>";
    server.Route("http://www.example.com" + page,
                 testsupport::THttpResponse::Slow(std::string(2000, 'x'), 100, 50ms));
  }
  server.Route("http://www.example.com/", testsupport::THttpResponse::Ok(links));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  // Slows the posting down. Without the wait the pass could be over before the test gets to clear.
  UExtractorSession::CFG_PostAttemptWait = 20;
  TExtractorManager& m = MakeManager();
  // More than the 31 downloads this crawl can post, so the job limit does not hold any of them
  // back.
  m.SetDownloadJobsLimit(100);
  WatchDownloadReports(m);
  m.Start();
  // The start page is the first download, so a count of two means that the second pass has begun
  // to post links.
  ASSERT_TRUE(Pump([&] { return m.DownloadManager()->TotalJobsCount() >= 2; }));
  // The pass must still be working here, or the rest of the test would not check what it is meant
  // to.
  ASSERT_EQ(m.WorkingJobsCount(), 1);
  clearing = true;
  m.ClearAll(false);
  EXPECT_EQ(m.TotalJobsCount(), 0);
  EXPECT_EQ(m.DownloadManager()->TotalJobsCount(), 0);
  EXPECT_EQ(m.LoadedSessionsCount(), 0);
  // What the main window does once no work is left: the killed jobs are joined and freed.
  ASSERT_TRUE(Pump([&] {
    m.FreeLostJobs();
    m.DownloadManager()->FreeLostJobs();
    return m.LostJobsCount() == 0 && m.DownloadManager()->LostJobsCount() == 0 &&
           m.DownloadManager()->TotalJobsCount() == 0;
  }));
  EXPECT_EQ(reportedAfterClear, std::vector<std::string>{});
}

// ClearAll while a fetched download waits for the main thread to take its end: that end reports
// nothing about the page, which ClearAll has freed.
TEST_F(ExtractorManagerTest, ClearAllWhileADownloadEndWaitsDropsItsLastReportRace) {
  server.Route("http://www.example.com/", testsupport::THttpResponse::Ok("<html>hi</html>"));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  // The download waits after its transfer: time for the test to stop serving the main thread.
  UExtractorSession::CFG_MinExecutionTime = 500;
  TExtractorManager& m = MakeManager();
  WatchDownloadReports(m);
  m.Start();
  // Held by the test, so that its state can still be read after ClearAll and FreeLostJobs have let
  // go of it.
  UJobManager::TJobPtr job;
  // The transfer is over and the pass that posted it has ended.
  ASSERT_TRUE(Pump([&] {
    auto working = m.DownloadManager()->WorkingJobs().LockList();
    // The job is remembered from the first round that sees it, and later rounds go on asking the
    // same one.
    if (!working->empty()) job = working->front();
    return job && !static_cast<UDownloadJob::TDownloadJob&>(*job).InProgress() &&
           m.TotalJobsCount() == 0;
  }));
  // Without serving the main thread, until the job has claimed its end and queued it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Pump must not be called here: it would deliver the queued end, and the clearing would come too
  // late. The deadline turns a job that never claims its end into a failed test instead of a
  // hanging one.
  while (!job->EndClaimed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(job->EndClaimed());
  // The job has to reach its end by itself. A killed one would stay silent for another reason.
  ASSERT_FALSE(job->Killed());
  clearing = true;
  m.ClearAll(false);
  // Now the main thread is served again, and the end that was queued before the clearing is
  // delivered after it.
  ASSERT_TRUE(Pump([&] {
    m.DownloadManager()->FreeLostJobs();
    return job->Finished();
  }));
  EXPECT_EQ(reportedAfterClear, std::vector<std::string>{});
}

TEST_F(ExtractorManagerTest, DestroyingTheManagerDuringARunningPassJoinsItRace) {
  UseSlowSite();
  // Every post attempt waits, so the pass is still inside Execute when the manager goes.
  UExtractorSession::CFG_PostAttemptWait = 200;
  TExtractorManager& m = MakeManager();
  m.Start();
  // Waits for the pass to be working, so the destructor meets a live thread.
  ASSERT_TRUE(Pump([&] { return m.WorkingJobsCount() > 0; }));
  // m refers to the destroyed manager from here on and must not be used.
  manager.reset();
  // The check is that the test gets this far: a pass that was not joined would go on using the
  // freed manager, and a join that never ends would hang.
  SUCCEED();
}

}  // namespace
}  // namespace enginetest
