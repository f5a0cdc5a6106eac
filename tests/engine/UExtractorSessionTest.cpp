#include "engine/UExtractorSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Generic/UDownloadJob.h"
#include "Generic/UDownloadSessionManager.h"
#include "engine/UEngineEvents.h"
#include "parser/UWebParser.h"
#include "support/FakeDownloadJob.h"

namespace enginetest {
namespace {

using namespace UDownloadSession;
using UExtractorSession::TStrings;
using USql::TSqlValue;
using TRows = std::vector<std::vector<std::string>>;

class ExtractorSessionTest : public EngineTest {
 protected:
  // A manager whose project is stored, with a snapshot of the settings as they are now.
  TExtractorManager& StoredProject() {
    TExtractorManager& m = MakeManager(false);
    m.Save(true);
    snapshot = std::make_shared<USettings::TSettings>(form);
    return m;
  }
  std::shared_ptr<TExtractorSession> NewSession(const std::string& AUrl) {
    auto session = TDownloadSession::Create<TExtractorSession>(AUrl, snapshot, manager.get());
    session->SetDownloadManager(manager->DownloadManager());
    return session;
  }
  void InsertPage(int AId, int ASession, int AParent, int AState, int ALevel,
                  const std::string& AUrl, int32_t AProject = -1) {
    db->ExecuteSql(
        {"INSERT INTO DOWNLOAD_ITEM (ID, EXTRACTOR_MANAGER_ID, SESSION_ID, PARENT_ID, IS_ROOT, "
         "URL, STATE, LEVEL_, DISPLAY_NAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {TSqlValue::Int(AId), TSqlValue::Int(AProject == -1 ? manager->Id() : AProject),
          TSqlValue::Int(ASession), TSqlValue::Int(AParent), TSqlValue::Int(AParent == 0 ? 1 : 0),
          TSqlValue::Text(AUrl, 2000), TSqlValue::Int(AState), TSqlValue::Int(ALevel),
          TSqlValue::Text(AUrl, 200)}},
        true);
  }
  static TExtractorItem* Child(TDownloadItem* AParent, size_t AIndex) {
    auto items = AParent->Items().LockList();
    return AIndex < items->size() ? static_cast<TExtractorItem*>((*items)[AIndex].get()) : nullptr;
  }
  int RootRows(int32_t ASessionId) {
    return Count("FROM DOWNLOAD_ITEM WHERE IS_ROOT = 1 AND SESSION_ID = " +
                 std::to_string(ASessionId));
  }

  std::shared_ptr<USettings::TSettings> snapshot;
};

TEST_F(ExtractorSessionTest, LoadItemsRebuildsTheUnfinishedTreeAndRestartsCutOffPages) {
  StoredProject();
  auto session = NewSession("http://www.example.com/");
  session->SetID(9);
  InsertPage(1, 9, 0, disPartiallyDownloaded, 1, "http://www.example.com/");
  InsertPage(2, 9, 1, disDownloading, 2, "http://www.example.com/a");
  InsertPage(3, 9, 1, disDownloadedNotProcessed, 2, "http://www.example.com/b");
  InsertPage(4, 9, 1, disDownloadErrorNotProcessed, 2, "http://www.example.com/c");
  InsertPage(5, 9, 2, disNotStartedYet, 3, "http://www.example.com/a/d");
  InsertPage(6, 9, 1, disDownloaded, 2, "http://www.example.com/done");
  InsertPage(7, 9, 6, disNotStartedYet, 3, "http://www.example.com/done/orphan");
  InsertPage(8, 10, 0, disNotStartedYet, 1, "http://other.com/");
  session->SetLoadItems(true);
  session->LoadItems();

  EXPECT_FALSE(session->LoadItemsPending());
  TExtractorItem* root = session->Root();
  EXPECT_EQ(root->Id(), 1);
  EXPECT_EQ(root->StoredState(), disDownloaded);
  EXPECT_EQ(root->State(), disPartiallyDownloaded);
  ASSERT_EQ(root->Items().Count(), 3u);
  const std::vector<std::pair<int, TDownloadItemState>> expected = {
      {2, disNotStartedYet}, {3, disNotStartedYet}, {4, disDownloadErrorNotProcessed}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Child(root, i)->Id(), expected[i].first);
    EXPECT_EQ(Child(root, i)->StoredState(), expected[i].second) << i;
    EXPECT_EQ(Child(root, i)->Level(), 2);
    EXPECT_EQ(Child(root, i)->DownloadSession(), session.get());
  }
  TExtractorItem* grandChild = Child(Child(root, 0), 0);
  ASSERT_NE(grandChild, nullptr);
  EXPECT_EQ(grandChild->Url(), "http://www.example.com/a/d");
  EXPECT_EQ(grandChild->Level(), 3);
}

TEST_F(ExtractorSessionTest, ReloadOfAFullyProcessedTreeFetchesNothingAndKeepsItsStoredRoot) {
  TExtractorManager& m = StoredProject();
  auto session = NewSession("http://www.example.com/");
  session->SetID(9);
  InsertPage(1, 9, 0, disDownloaded, 1, "http://www.example.com/");
  InsertPage(2, 9, 1, disDownloadError, 2, "http://www.example.com/a");
  session->SetLoadItems(true);
  session->LoadItems();
  TExtractorItem* root = session->Root();
  EXPECT_EQ(root->Url(), "http://www.example.com/");
  EXPECT_EQ(root->StoredState(), disDownloaded);
  EXPECT_EQ(root->Id(), 1);
  EXPECT_EQ(root->Items().Count(), 0u);
  db->ExecuteSql({"INSERT INTO SESSION (ID, EXTRACTOR_MANAGER_ID, URL, STATE, PAGES_QUEUED, MODE) "
                  "VALUES (9, ?, 'http://www.example.com/', 0, 2, 0)",
                  {TSqlValue::Int(m.Id())}},
                 true);
  m.StoreSession(session, false, true);
  EXPECT_EQ(RootRows(9), 1);
  EXPECT_EQ(Rows({"SELECT STATE FROM DOWNLOAD_ITEM WHERE ID = 1"}, {"STATE"}),
            (std::vector<std::vector<std::string>>{{"3"}}));
}

TEST_F(ExtractorSessionTest, TreeSaveInsertsNewPagesUpdatesChangedOnesAndStoresPausedAsNotStarted) {
  TExtractorManager& m = StoredProject();
  auto session = NewSession("http://www.example.com/");
  TExtractorItem* root = session->Root();
  TExtractorItem* child = static_cast<TExtractorItem*>(
      root->AddItem(TExtractorItem::Create("www.example.com/x", nullptr)));
  m.StoreSession(session, false, true);
  EXPECT_EQ(
      Rows({"SELECT ID, PARENT_ID, IS_ROOT, LEVEL_, STATE, URL FROM DOWNLOAD_ITEM ORDER BY ID"},
           {"ID", "PARENT_ID", "IS_ROOT", "LEVEL_", "STATE", "URL"}),
      (std::vector<std::vector<std::string>>{
          {"1", "0", "1", "1", "0", "http://www.example.com/"},
          {"2", "1", "0", "2", "0", "http://www.example.com/x"}}));
  // A download killed by a pause is stored as not started; a processed page as processed.
  root->SetState(disDownloaded);
  child->SetNeedRestart(true);
  child->SetResultCode(kcDownloadPause);
  child->SetState(disDownloadErrorNotProcessed);
  m.StoreSession(session, false, true);
  EXPECT_EQ(Rows({"SELECT STATE FROM DOWNLOAD_ITEM ORDER BY ID"}, {"STATE"}),
            (std::vector<std::vector<std::string>>{{"4"}, {"0"}}));
  EXPECT_EQ(child->StoredState(), disNotStartedYet);
  EXPECT_EQ(Count("FROM SESSION"), 1);
}

TEST_F(ExtractorSessionTest, SavedAndReloadedMidRunTheTreeKeepsOneRootAndIsFetchedToTheEnd) {
  server.Route("http://www.example.com/",
               testsupport::THttpResponse::Slow(std::string(3000, 'x'), 100, 100ms));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  TExtractorManager& first = MakeManager();
  first.Start();
  ASSERT_TRUE(Pump([&] { return first.DownloadManager()->WorkingJobsCount() > 0; }));
  first.Save(true);
  const int32_t project = first.Id();
  auto sessions = Rows({"SELECT ID, STATE FROM SESSION"}, {"ID", "STATE"});
  ASSERT_EQ(sessions.size(), 1u);
  const int32_t sessionId = std::stoi(sessions[0][0]);
  EXPECT_EQ(RootRows(sessionId), 1);
  EXPECT_EQ(Rows({"SELECT STATE FROM DOWNLOAD_ITEM"}, {"STATE"}),
            (std::vector<std::vector<std::string>>{{"1"}}));
  manager.reset();

  // A page queued before the stop, and the start page answering at once now.
  InsertPage(100, sessionId, 1, disNotStartedYet, 2, "http://www.example.com/child", project);
  server.Route("http://www.example.com/", testsupport::THttpResponse::Ok("root"));
  server.Route("http://www.example.com/child", testsupport::THttpResponse::Ok("child"));
  TExtractorManager& second = MakeManager(false);
  ASSERT_TRUE(second.Load(project));
  second.Start();
  EXPECT_EQ(second.LoadedSessionsCount(), 1);
  // Stored before its first pass: the placeholder root is not written.
  second.Save(true);
  EXPECT_EQ(RootRows(sessionId), 1);
  ASSERT_TRUE(Pump([&] {
    second.RunCycle();
    second.DownloadManager()->RunCycle();
    return RunEnded();
  }));
  EXPECT_EQ(RootRows(sessionId), 1);
  EXPECT_EQ(Rows({"SELECT ID, STATE FROM DOWNLOAD_ITEM ORDER BY ID"}, {"ID", "STATE"}),
            (std::vector<std::vector<std::string>>{{"1", "3"}, {"100", "3"}}));
  EXPECT_EQ(Rows({"SELECT STATE FROM SESSION"}, {"STATE"}),
            (std::vector<std::vector<std::string>>{{std::to_string(ssFinished)}}));
  EXPECT_EQ(second.FinishedSessionsCount(), 1);
}

TEST_F(ExtractorSessionTest, SiteTimeLimitFinishesTheSessionOnlyWhenSetAndPassed) {
  struct TCase {
    int siteTimeout;
    double secondsAgo;
    bool finished;
  };
  for (const TCase& c : {TCase{30, 31, true}, TCase{30, 10, false}, TCase{0, 100000, false}}) {
    form.SiteTimeout = c.siteTimeout;
    StoredProject();
    auto session = NewSession("http://www.example.com/");
    // A download of the session waits in the paused download manager.
    auto job = testsupport::FakeJob();
    session->PostDownloadJob(job, session->Root());
    session->SetStartTime(platform::Now() - c.secondsAgo / 86400);
    session->Execute(nullptr);
    EXPECT_EQ(session->State() == ssFinished, c.finished) << c.siteTimeout << " " << c.secondsAgo;
    EXPECT_EQ(job->Killed(), c.finished);
    EXPECT_EQ(job->ResultCode(), c.finished ? kcDataStop : 0);
    manager->DownloadManager()->CleanUp(false, 0);
  }
}

TEST_F(ExtractorSessionTest, EndRulesUserStopAndStopOnEmailForOffsiteSessionsOnly) {
  struct TCase {
    UExtractorManager::TExtractorSessionMode mode;
    bool stopOnEmail, emailFound, userStop, finished;
  };
  using namespace UExtractorManager;
  for (const TCase& c :
       {TCase{esmOffsite, true, true, false, true},
        TCase{esmIntelligentSearch, true, true, false, true},
        TCase{esmBase, true, true, false, false}, TCase{esmSearchRequest, true, true, false, false},
        TCase{esmOffsite, false, true, false, false}, TCase{esmBase, false, false, true, true}}) {
    form.StopOnEmail = c.stopOnEmail;
    StoredProject();
    auto session = NewSession("http://www.example.com/");
    session->SetMode(c.mode);
    session->SetEmailFound(c.emailFound);
    if (c.userStop) session->Stop();
    auto job = testsupport::FakeJob();
    session->PostDownloadJob(job, session->Root());
    session->Execute(nullptr);
    EXPECT_EQ(session->State() == ssFinished, c.finished) << c.mode << " " << c.userStop;
    // Stop-on-e-mail rule 0 and the user's stop kill the site's downloads at once.
    EXPECT_EQ(job->Killed(), c.finished);
    manager->DownloadManager()->CleanUp(false, 0);
  }
}

TEST_F(ExtractorSessionTest, StopOnEmailRuleOneLeavesTheDownloadsToTheSessionThread) {
  form.StopOnEmail = true;
  form.StopOnEmailRule = 1;
  StoredProject();
  auto session = NewSession("http://www.example.com/");
  session->SetMode(UExtractorManager::esmOffsite);
  session->SetEmailFound(true);
  auto job = testsupport::FakeJob();
  session->PostDownloadJob(job, session->Root());
  session->Execute(nullptr);
  EXPECT_EQ(session->State(), ssFinished);
  EXPECT_FALSE(job->Killed());
  manager->DownloadManager()->CleanUp(false, 0);
}

TEST_F(ExtractorSessionTest, FailedPagesAreRetriedDroppedOrReportedByTheirKillCode) {
  StoredProject();
  auto session = NewSession("http://www.example.com/");
  TExtractorItem* root = session->Root();
  root->SetState(disDownloaded);
  std::vector<TExtractorItem*> pages;
  for (int code : {kcDownloadPause, kcUserStop, 0}) {
    auto* page = static_cast<TExtractorItem*>(root->AddItem(
        TExtractorItem::Create("http://www.example.com/" + std::to_string(-code), nullptr)));
    page->SetResultCode(code);
    page->SetNeedRestart(code == kcDownloadPause);
    page->SetResourceData("text");
    page->SetState(disDownloadErrorNotProcessed);
    pages.push_back(page);
  }
  session->Execute(nullptr);
  EXPECT_EQ(pages[0]->StoredState(), disNotStartedYet);
  EXPECT_FALSE(pages[0]->Settled());  // it is fetched and reported again, so it must stay
  EXPECT_EQ(pages[2]->StoredState(), disDownloadError);
  auto parsed = session->ParsedItems().LockList();
  EXPECT_EQ(*parsed, std::vector<TExtractorItem*>{pages[2]});
  EXPECT_EQ(pages[2]->ResourceData(), "");
  // The page stopped by the user is stored as failed and, reported to nobody, settled: it has
  // left the tree.
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE URL = 'http://www.example.com/" +
                  std::to_string(-kcUserStop) + "' AND STATE = 6"),
            1);
  EXPECT_EQ(root->Items().Count(), 2u);
}

// A processed page gives its text's storage back at once; its findings go at the next pass once
// the main window has taken the page from the parsed list (and the page with them, nothing being
// left below it), and stay while it has not.
TEST_F(ExtractorSessionTest, ProcessedPagesKeepOnlyWhatTheMainWindowHasNotTaken) {
  form.ExtractEmail = form.ExtractMeta = true;
  StoredProject();
  auto session = NewSession("http://www.example.com/");
  TExtractorItem* root = session->Root();
  root->SetState(disDownloaded);
  std::vector<TExtractorItem*> pages;
  // The e-mail rule keeps an address once: each page has its own.
  const auto text = [](const std::string& ANumber) {
    return "<title>Shop</title><body>" + std::string(4000, ' ') + "sales" + ANumber +
           "@example.com</body>";
  };
  for (const char* number : {"1", "2"}) {
    auto* page = static_cast<TExtractorItem*>(root->AddItem(
        TExtractorItem::Create(std::string("http://www.example.com/") + number, nullptr)));
    page->SetResourceData(text(number));
    page->SetState(disDownloadedNotProcessed);
    pages.push_back(page);
  }
  session->Execute(nullptr);
  for (TExtractorItem* page : pages) {
    EXPECT_EQ(page->ResourceData(), "");
    EXPECT_LT(page->ResourceData().capacity(), 4000u);
    EXPECT_EQ(page->Findings().Emails.size(), 1u);
    EXPECT_EQ(page->Findings().Title, "Shop");
  }
  {
    auto parsed = session->ParsedItems().LockList();
    ASSERT_EQ(*parsed, pages);
    parsed->erase(parsed->begin());  // the main window takes the first page only
  }
  session->Execute(nullptr);
  {
    auto children = root->Items().LockList();
    ASSERT_EQ(children->size(), 1u);
    EXPECT_EQ(children->front().get(), pages[1]);
  }
  EXPECT_EQ(pages[1]->Findings().Emails, TStrings{"sales2@example.com,sales2"});
  EXPECT_EQ(pages[1]->Findings().Title, "Shop");
}

TEST_F(ExtractorSessionTest, TheMainWindowTakesAPagesFindingsAndThePageKeepsNone) {
  auto page = TExtractorItem::Create("http://www.example.com/", nullptr);
  const std::string body(5000, 'b');
  page->Findings().Emails = {"a@example.com,a"};
  page->Findings().Title = "Shop";
  page->Findings().Body = body;
  page->Findings().SearchKeywordsCnt = 3;
  const UEngineEvents::TParsedPage taken = UEngineEvents::CopyPage(*page);
  EXPECT_EQ(taken.Emails, TStrings{"a@example.com,a"});
  EXPECT_EQ(taken.Title, "Shop");
  EXPECT_EQ(taken.Body, body);
  EXPECT_EQ(taken.SearchKeywordsCnt, 3);
  EXPECT_EQ(taken.Url, "http://www.example.com/");
  EXPECT_EQ(page->TakeFindings(), nullptr);
}

TEST_F(ExtractorSessionTest, RedirectWithinTheHostMovesThePageAndEveryRedirectEntersTheVisitedSet) {
  struct TCase {
    std::string redirect, url;
  };
  // A redirect to another host leaves the page where it was.
  for (const TCase& c :
       {TCase{"https://www.example.com/a", "https://www.example.com/a"},
        TCase{"http://WWW.EXAMPLE.COM:8080/b", "http://WWW.EXAMPLE.COM:8080/b"},
        TCase{"https://secure.example.com/a", "http://www.example.com/start"},
        TCase{"http://www.other.com/b", "http://www.example.com/start"},
        TCase{"/p", "http://www.example.com/p"}, TCase{"q/r", "http://www.example.com/q/r"}}) {
    TExtractorManager& m = StoredProject();
    auto session = NewSession("http://www.example.com/start");
    TExtractorItem* root = session->Root();
    root->SetRedirected(true);
    root->SetRedirectUrl(c.redirect);
    root->SetState(disDownloadedNotProcessed);
    session->Execute(nullptr);
    EXPECT_EQ(root->Url(), c.url) << c.redirect;
    EXPECT_TRUE(m.Visited(c.url)) << c.redirect;
    EXPECT_EQ(root->StoredState(), disDownloaded);
    EXPECT_EQ(session->State(), ssFinished);
  }
}

TEST_F(ExtractorSessionTest, ALogInWrittenInTheStartingAddressGoesWithTheRequestsOnly) {
  TExtractorManager& m = StoredProject();
  auto session = NewSession("http://ann:p%40ss@www.example.com:8080/");
  EXPECT_EQ(session->Root()->Url(), "http://www.example.com:8080/");
  EXPECT_EQ(session->Root()->DisplayName(), "http://www.example.com:8080/");
  EXPECT_EQ(session->Root()->Host(), "http://www.example.com:8080");
  session->Root()->SetState(disDownloadedNotProcessed);
  session->Execute(nullptr);
  EXPECT_EQ(m.GetProgressUrl(), "http://www.example.com:8080/");

  struct TCase {
    std::string formUser, url, user, password;
  };
  for (const TCase& c : {TCase{"", "http://www.example.com:8080/x", "ann", "p@ss"},
                         TCase{"", "http://www.example.com/x", "", ""},
                         TCase{"bob", "http://www.example.com:8080/x", "bob", "own"}}) {
    form.UserName = c.formUser;
    form.UserPassword = c.formUser.empty() ? "" : "own";
    snapshot = std::make_shared<USettings::TSettings>(form);
    auto next = NewSession("http://ann:p%40ss@www.example.com:8080/");
    UDownloadJob::TDownloadJob job(c.url);
    next->ApplyConnectionSettings(job);
    EXPECT_EQ(job.URL(), c.url);
    EXPECT_EQ(job.UserName(), c.user) << c.url;
    EXPECT_EQ(job.Password(), c.password) << c.url;
    EXPECT_EQ(job.LoginSite().find("ann"), std::string::npos);
  }
}

TEST_F(ExtractorSessionTest, ConnectionSettingsEncodeOnceAndGiveTheLogInToTheStartingHostOnly) {
  form.UserName = "user";
  form.UserPassword = "secret";
  form.AgentStr = "agent/1";
  form.ThreadTimeout = 7;
  StoredProject();
  struct TCase {
    UExtractorManager::TExtractorSessionMode mode;
    std::string url, encoded;
    bool login;
  };
  using namespace UExtractorManager;
  for (const TCase& c :
       {TCase{esmBase, "http://www.example.com/a%20b c%zz", "http://www.example.com/a%20b%20c%25zz",
              true},
        TCase{esmBase, "http://www.other.com/x", "http://www.other.com/x", false},
        TCase{esmBase, "https://www.example.com/s", "https://www.example.com/s", false},
        TCase{esmBase, "http://www.example.com:8080/p", "http://www.example.com:8080/p", false},
        TCase{esmOffsite, "http://www.example.com/y", "http://www.example.com/y", false}}) {
    auto session = NewSession("http://www.example.com/");
    session->SetMode(c.mode);
    // The log-in stays with the starting address when the root page moved (a redirect).
    session->Root()->SetUrl("https://www.example.com/");
    UDownloadJob::TDownloadJob job(c.url);
    session->ApplyConnectionSettings(job);
    EXPECT_EQ(job.URL(), c.encoded);
    EXPECT_EQ(job.UserName(), c.login ? "user" : "") << c.url;
    EXPECT_EQ(job.Password(), c.login ? "secret" : "") << c.url;
    EXPECT_EQ(job.RedirectMaximum(), 3);
    EXPECT_EQ(job.UserAgent(), "agent/1");
    EXPECT_EQ(job.ConnectTimeout(), 7000);
    EXPECT_EQ(job.DownloadTimeout(), 7000);
    EXPECT_EQ(job.ReadTimeout(), 60000);
    EXPECT_FALSE(job.AllowCookies());
    EXPECT_EQ(job.HTTPProxy().Server, "127.0.0.1");
    EXPECT_EQ(job.HTTPProxy().Port, server.Port());
  }
}

TEST_F(ExtractorSessionTest, OneDownloadAtATimePerSearchEngineHost) {
  TExtractorManager& m = StoredProject();
  m.SearchEngineHosts().Add("http://www.search.com");
  auto first = TExtractorItem::Create("http://www.search.com/?q=a", &m.SearchEngineHosts());
  auto second = TExtractorItem::Create("http://WWW.SEARCH.COM/?q=b", &m.SearchEngineHosts());
  auto plain = TExtractorItem::Create("http://www.site.com/", &m.SearchEngineHosts());
  EXPECT_TRUE(first->SearchEngineRequest());
  EXPECT_FALSE(plain->SearchEngineRequest());
  EXPECT_TRUE(m.CanRunHost(second.get()));
  // The download manager is paused: the job waits in the pending list.
  auto job = testsupport::FakeJob();
  job->SetOwner(first.get());
  m.DownloadManager()->AddJob(job);
  EXPECT_FALSE(m.CanRunHost(second.get()));
  EXPECT_TRUE(m.CanRunHost(plain.get()));
  m.DownloadManager()->CleanUp(false, 0);
}

TEST_F(ExtractorSessionTest, SessionFreedWithUnreportedPagesHandsThemToTheMainWindowFirst) {
  TExtractorManager& m = StoredProject();
  std::vector<std::string> handed;
  m.SetOnSessionStateChanged([&](UJobManager::TCustomJob* ASender) {
    auto* pass = dynamic_cast<TDownloadSessionThread*>(ASender);
    ASSERT_NE(pass, nullptr);
    auto* session = static_cast<TExtractorSession*>(pass->DownloadSession());
    auto parsed = session->ParsedItems().LockList();
    for (TExtractorItem* page : *parsed) handed.push_back(page->Url());
    parsed->clear();
  });
  auto session = NewSession("http://www.example.com/");
  session->SetState(ssFinished);
  session->ParsedItems().Add(session->Root());
  m.LoadedSessions().Add(session);
  m.StoreSession(session, true, true);
  EXPECT_EQ(handed, std::vector<std::string>{"http://www.example.com/"});
  EXPECT_EQ(m.LoadedSessionsCount(), 0);
  EXPECT_EQ(m.FinishedSessionsCount(), 1);
  EXPECT_EQ(m.TotalSessionsCount(), 1);
}

TEST_F(ExtractorSessionTest, PageHostDomainAndOffsiteRule) {
  auto page = TExtractorItem::Create("  www.shop.example.com/a/b  ", nullptr);
  EXPECT_EQ(page->Url(), "http://www.shop.example.com/a/b");
  EXPECT_EQ(page->Host(), "http://www.shop.example.com");
  EXPECT_EQ(page->Domain(), "com");
  EXPECT_EQ(page->DisplayName(), page->Url());
  EXPECT_EQ(page->Level(), 1);
  EXPECT_FALSE(page->IsOffsite("http://mail.shop.example.com/"));
  EXPECT_FALSE(page->IsOffsite("http://shop.example.com/"));
  EXPECT_TRUE(page->IsOffsite("http://www.other.com/"));
  auto twoLabels = TExtractorItem::Create("http://s.t/", nullptr);
  EXPECT_TRUE(twoLabels->IsOffsite("http://w.s.t/"));
  EXPECT_FALSE(twoLabels->IsOffsite("http://u.t/"));
}

TEST_F(ExtractorSessionTest, AChildReadsTheNamesOfItsOwnHostWhereverItMoves) {
  auto parent = TExtractorItem::Create("http://www.example.com/", nullptr);
  struct TCase {
    std::string url, host, domain;
  };
  for (const TCase& c :
       {TCase{"http://www.example.com/a", "http://www.example.com", "com"},
        TCase{"http://www.example.com:8080/a", "http://www.example.com:8080", "com"},
        TCase{"http://shop.example.org/a", "http://shop.example.org", "org"}}) {
    auto* child =
        static_cast<TExtractorItem*>(parent->AddItem(TExtractorItem::Create(c.url, nullptr)));
    EXPECT_EQ(child->Host(), c.host) << c.url;
    EXPECT_EQ(child->SiteHost(), UWebParser::GetHREFHost(c.url)) << c.url;
    EXPECT_EQ(child->Domain(), c.domain) << c.url;
    // Moved to another host and back, the child follows; its parent keeps its own names.
    child->SetUrl("http://www.other.net/b");
    EXPECT_EQ(child->Host(), "http://www.other.net");
    EXPECT_EQ(child->Domain(), "net");
    child->SetUrl(c.url);
    EXPECT_EQ(child->Host(), c.host) << c.url;
    EXPECT_EQ(parent->Host(), "http://www.example.com");
    EXPECT_EQ(parent->Domain(), "com");
  }
  // A name given to a page holds until its address changes.
  parent->SetDisplayName("Example shop");
  EXPECT_EQ(parent->DisplayName(), "Example shop");
  parent->SetUrl("http://www.example.com/home");
  EXPECT_EQ(parent->DisplayName(), "http://www.example.com/home");
}

TEST_F(ExtractorSessionTest, APageWhoseAddressMovedAfterItsRowWasWrittenWritesItAgain) {
  StoredProject();
  auto session = NewSession("http://www.example.com/");
  TExtractorItem* root = session->Root();
  const auto row = [&] {
    return Rows({"SELECT URL, DISPLAY_NAME, STATE FROM DOWNLOAD_ITEM WHERE ID = ?",
                 {TSqlValue::Int(root->Id())}},
                {"URL", "DISPLAY_NAME", "STATE"});
  };
  root->Save();
  EXPECT_EQ(row(), (TRows{{"http://www.example.com/", "http://www.example.com/", "0"}}));
  root->SetUrl("http://www.example.com/moved");
  root->SetState(disDownloaded);
  root->Save();
  EXPECT_EQ(row(), (TRows{{"http://www.example.com/moved", "http://www.example.com/moved", "3"}}));
  // Written once: a later change of the row stays until the page changes again.
  db->ExecuteSql({"UPDATE DOWNLOAD_ITEM SET URL = 'x' WHERE ID = ?", {TSqlValue::Int(root->Id())}},
                 true);
  root->Save();
  EXPECT_EQ(row(), (TRows{{"x", "http://www.example.com/moved", "3"}}));
  root->SetUrl("http://www.example.com/moved");  // the same address again
  root->Save();
  EXPECT_EQ(row(), (TRows{{"x", "http://www.example.com/moved", "3"}}));
}

}  // namespace
}  // namespace enginetest
