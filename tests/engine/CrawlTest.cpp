// Whole crawls from the start to the end notification, through the test server as proxy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CrawlHarness.h"
#include "Generic/UDownloadJob.h"
#include "engine/UExtractorRules.h"
#include "parser/UURLUtil.h"
#include "platform/Folders.h"
#include "support/TestCertificateAuthority.h"

namespace enginetest {
namespace {

using namespace UDownloadSession;
using testsupport::THttpResponse;
using TRows = std::vector<std::vector<std::string>>;

// https is served in the test server's tunnels under the authority that SSL_CERT_FILE names.
[[maybe_unused]] const auto* const kTrustedAuthority =
    ::testing::AddGlobalTestEnvironment(new testsupport::TrustedAuthorityEnvironment);

void WriteEngines(const std::string& ALines) {
  std::ofstream(platform::ProgramFolder() / "SearchEngines.txt", std::ios::binary) << ALines;
}

// The engine list of the keyword-search scenarios: one used engine, and the site-query engines
// listed unused so that their pages count as search-engine pages.
const char* const kEngines =
    "\"USA\",\"Find\",\"http://search.example.net/find?q={SEARCH_KEYWORD}\",\"1\",\r\n"
    "\"USA\",\"G\",\"http://www.google.com/search?q={SEARCH_KEYWORD}\",\"0\",\r\n"
    "\"USA\",\"Y\",\"http://search.yahoo.com/search?p={SEARCH_KEYWORD}\",\"0\",\r\n"
    "\"USA\",\"M\",\"http://search.msn.com/results.aspx?q={SEARCH_KEYWORD}\",\"0\",\r\n";

std::string Html(const std::string& ABody) {
  return "<html><head><title>T</title></head><body>" + ABody + "</body></html>";
}

// A site of a start page and twenty pages below it, each with one e-mail address, crawled for
// e-mail addresses.
void CrawlTwentyPagesWithAnEmailEach(testsupport::TestHttpServer& AServer,
                                     USessionSettings::TSessionSettings& AForm) {
  const std::string site = "http://www.example.com";
  std::string links;
  for (int i = 0; i < 20; ++i) {
    const std::string page = "/p" + std::to_string(i) + ".html";
    links += "<a href=\"" + page + "\">p</a> ";
    AServer.Route(site + page, THttpResponse::Ok(Html("page" + std::to_string(i) + "@example.com")));
  }
  AServer.Route(site + "/", THttpResponse::Ok(Html(links)));
  AForm.ExtractorMode = USessionSettings::emSite;
  AForm.SingleURL = site + "/";
  AForm.ExtractEmail = true;
}

// The write hook's hold of the first commit that the committer's thread makes once pages are
// being fetched (after the start page), until the test releases it.
class TCommitHold {
 public:
  // Under Lock(), in the hook at a commit: true when this is the commit to hold; the hook then
  // waits in Wait (at most 20 s).
  bool IsFirst(const testsupport::TestHttpServer& AServer) {
    if (FHeld || platform::IsMainThread() || AServer.RequestCount() < 2) return false;
    FHeld = true;
    return true;
  }
  void Wait(std::unique_lock<std::mutex>& AGuard) {
    FWake.wait_for(AGuard, std::chrono::seconds(20), [&] { return FReleased; });
  }
  std::unique_lock<std::mutex> Lock() { return std::unique_lock(FLock); }
  bool Held() const { return FHeld; }  // under Lock()
  // A write hook's whole work (group bound 1 at the start): the first commit made off the thread
  // that stores the units is held, and from then on a group takes 64 units.
  void HoldTheCommittersFirst(const USql::TSql* AStatement,
                              const testsupport::TestHttpServer& AServer) {
    auto guard = Lock();
    if (AStatement != nullptr) {
      FStoring = std::this_thread::get_id();
      return;
    }
    if (std::this_thread::get_id() == FStoring || !IsFirst(AServer)) return;
    UExtractorSession::CFG_GroupCommitPages = 64;
    Wait(guard);
  }
  void Release() {
    {
      std::lock_guard guard(FLock);
      FReleased = true;
    }
    FWake.notify_all();
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FHeld = false, FReleased = false;
  std::thread::id FStoring;  // the thread that stores the units
};

TEST_F(CrawlTest, SiteCrawlFollowsTheRulesAndStoresEachFindingOnceRace) {
  const std::string site = "http://www.example.com";
  server.Route(site + "/",
               THttpResponse::Ok(Html(
                   "<a href=\"a.html\">a</a><a href=\"b.html\">b</a><a href=\"/c.html\">c</a>"
                   "<a href=\"photo.jpg\">p</a><a href=\"old\">o</a><a href=\"missing.html\">m</a>"
                   "<a href=\"http://www.other.org/\">elsewhere</a>"
                   "<a href=\"https://www.example.com/secure\">s</a>"
                   "<a href=\"mailto:sales@example.com\">Sales, Europe</a> sales@example.com")));
  server.Route(site + "/a.html",
               THttpResponse::Ok(Html("<a href=\"deep.html\">d</a> sales@example.com "
                                      "<a href=\"/\">home</a> info@example.com")));
  server.Route(site + "/b.html", THttpResponse::Ok(Html("<a href=\"a.html\">a</a>")));
  server.Route(site + "/c.html", THttpResponse::Ok(Html("Tel: 555-123-4567")));
  server.Route(site + "/old", THttpResponse::Redirect(302, "/new.html"));
  server.Route(site + "/new.html", THttpResponse::Ok(Html("<a href=\"deeper.html\">x</a>")));
  server.Route("https://www.example.com/secure",
               THttpResponse::Redirect(302, site + "/plain.html"));
  server.Route(site + "/plain.html", THttpResponse::Ok(Html("plain@example.com")));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.SpiderInDepth = 2;
  form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = true;
  Crawler();
  ASSERT_TRUE(Crawl());

  for (const char* path : {"/", "/a.html", "/b.html", "/c.html", "/old", "/new.html",
                           "/missing.html", "/plain.html"}) {
    EXPECT_EQ(RequestsFor(site + path), 1u) << path;
  }
  // The https link is fetched through a tunnel, and its redirect leads back to plain http.
  const std::vector<std::string> requested = Requested();
  const auto at = [&](const std::string& target) {
    return std::find(requested.begin(), requested.end(), target) - requested.begin();
  };
  EXPECT_EQ(RequestsFor("www.example.com:443"), 1u);
  EXPECT_EQ(RequestsFor("https://www.example.com/secure"), 1u);
  EXPECT_LT(at("www.example.com:443"), at("https://www.example.com/secure"));
  EXPECT_LT(at("https://www.example.com/secure"), at(site + "/plain.html"));
  // Nothing else: too deep, masked, or on another site with offsite links off.
  EXPECT_EQ(server.RequestCount(), 10u);
  EXPECT_EQ(RequestsFor("http://www.other.org/"), 0u);
  EXPECT_EQ(Count("FROM SESSION"), 1);

  EXPECT_EQ(Rows({"SELECT STATE FROM SESSION"}, {"STATE"}), (TRows{{std::to_string(ssFinished)}}));
  EXPECT_EQ(Rows({"SELECT URL, STATE, LEVEL_ FROM DOWNLOAD_ITEM ORDER BY URL"},
                 {"URL", "STATE", "LEVEL_"}),
            (TRows{{site + "/", "3", "1"},
                   {site + "/a.html", "3", "2"},
                   {site + "/b.html", "3", "2"},
                   {site + "/c.html", "3", "2"},
                   {site + "/missing.html", "6", "2"},
                   {site + "/new.html", "3", "2"},
                   {site + "/plain.html", "3", "2"}}));
  EXPECT_EQ(Rows({"SELECT EMAIL, NAME, URL FROM EXTRACTED_EMAIL ORDER BY EMAIL"},
                 {"EMAIL", "NAME", "URL"}),
            (TRows{{"info@example.com", "info", site + "/a.html"},
                   {"plain@example.com", "plain", site + "/plain.html"},
                   {"sales@example.com", "Sales, Europe", site + "/"}}));
  EXPECT_EQ(Count("FROM EXTRACTED_PHONE"), 1);
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 6);

  // Handed to the main window: every extracted page and the failed one.
  EXPECT_EQ(parsed.size(), 7u);
  ASSERT_NE(Parsed(site + "/missing.html"), nullptr);
  EXPECT_FALSE(Parsed(site + "/missing.html")->extracted);
  ASSERT_NE(Parsed(site + "/new.html"), nullptr);
  EXPECT_TRUE(Parsed(site + "/new.html")->extracted);
  EXPECT_TRUE(ended);
  EXPECT_EQ(manager->FinishedSessionsCount(), 1);
}

TEST_F(CrawlTest, StartPageRedirectedToAnotherSiteKeepsItsAddressAndTheLogIn) {
  server.RouteWithLogin("http://www.example.com/", "ann", "pw",
                        THttpResponse::Redirect(302, "http://www.other.com/"));
  server.Route("http://www.other.com/",
               THttpResponse::Ok(Html("<a href=\"http://www.other.com/deep.html\">d</a>")));
  server.RouteWithLogin("http://www.other.com/deep.html", "ann", "pw",
                        THttpResponse::Ok(Html("deep")));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://www.example.com/";
  form.UserName = "ann";
  form.UserPassword = "pw";
  Crawler();
  ASSERT_TRUE(Crawl());
  // The other site's pages are not crawled as pages of the start site, and get no log-in.
  EXPECT_EQ(RequestsFor("http://www.other.com/deep.html"), 0u);
  for (const auto& request : server.Requests()) {
    if (request.target.starts_with("http://www.other.com")) {
      EXPECT_EQ(request.Header("Authorization"), "");
    }
  }
  EXPECT_EQ(Rows({"SELECT URL FROM DOWNLOAD_ITEM"}, {"URL"}), (TRows{{"http://www.example.com/"}}));
}

TEST_F(CrawlTest, EndlessPageIsBrokenOffAtTheSizeLimitAndListedAsFailed) {
  UDownloadJob::CFG_MaxTextSize = 64 << 10;
  const std::string site = "http://www.example.com";
  server.Route(site + "/", THttpResponse::Ok(Html("<a href=\"endless.html\">e</a> a@example.com")));
  server.Route(site + "/endless.html", THttpResponse::Endless(std::string(4096, 'x')));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractEmail = true;
  Crawler();
  const bool crawled = Crawl();
  UDownloadJob::CFG_MaxTextSize = 16 << 20;
  ASSERT_TRUE(crawled);
  EXPECT_EQ(Rows({"SELECT URL, STATE FROM DOWNLOAD_ITEM ORDER BY URL"}, {"URL", "STATE"}),
            (TRows{{site + "/", "3"}, {site + "/endless.html", "6"}}));
  ASSERT_NE(Parsed(site + "/endless.html"), nullptr);
  EXPECT_FALSE(Parsed(site + "/endless.html")->extracted);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 1);
}

// Downloaded pages hold their text until the pass processes them: however much faster the
// downloads are, no more of them wait than downloads may run, besides those running.
TEST_F(CrawlTest, DownloadedPagesWaitingForTheirPassStayWithinTheDownloadLimit) {
  const std::string site = "http://www.example.com";
  std::string links;
  for (int i = 0; i < 40; ++i) {
    const std::string page = "/p" + std::to_string(i) + ".html";
    links += "<a href=\"" + page + "\">p</a>";
    server.Route(site + page,
                 THttpResponse::Ok(Html("Tel: 555-123-" + std::to_string(1000 + i) + " page" +
                                        std::to_string(i) + "@example.com")));
  }
  server.Route(site + "/", THttpResponse::Ok(Html(links)));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = true;
  TExtractorManager& m = Crawler();
  m.SetDownloadJobsLimit(2);
  size_t mostWaiting = 0;
  m.SetOnDownloadJobStateChanged([&](UJobManager::TCustomJob* AJob) {
    auto* page = dynamic_cast<TExtractorItem*>(AJob->Owner());
    if (page == nullptr || page->DownloadSession() == nullptr) return;
    TDownloadItem* root = page->DownloadSession()->RootItem();
    mostWaiting = std::max(mostWaiting, root->CountNextStateItems(disDownloadedNotProcessed));
  });
  ASSERT_TRUE(Crawl());
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 40);
  EXPECT_LE(mostWaiting, 2u * 2u);
}

// While a slow download keeps its pass going, the pass hands over the pages it has done, each
// once its unit is in the file: read through a connection of its own, which sees committed rows
// only, every page handed over is processed, a failed one (404) as failed.
TEST_F(CrawlTest, APassHandsOverItsCommittedPagesAsItGoesRace) {
  const std::string site = "http://www.example.com";
  std::string links = "<a href=\"/gone.html\">g</a> <a href=\"/slow.html\">s</a> ";
  for (int i = 0; i < 10; ++i) {
    const std::string page = "/p" + std::to_string(i) + ".html";
    links += "<a href=\"" + page + "\">p</a> ";
    server.Route(site + page, THttpResponse::Ok(Html("page" + std::to_string(i) + "@example.com")));
  }
  server.Route(site + "/", THttpResponse::Ok(Html(links)));
  server.Route(site + "/slow.html", THttpResponse::Slow(Html(std::string(1500, ' ')), 100,
                                                        std::chrono::milliseconds(100)));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractEmail = true;
  TExtractorManager& m = Crawler();
  auto observer = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  int duringThePass = 0;
  onPagesParsed = [&](const std::vector<UEngineEvents::TParsedPage>& APages) {
    const TDownloadSessionPtr session = m.GetSessionById(1);
    if (session != nullptr && session->ExecuteIsRunning()) ++duringThePass;
    for (const UEngineEvents::TParsedPage& page : APages) {
      UDtmDatabase::TScopedQuery query(*observer);
      ASSERT_TRUE(observer->OpenQuery({"SELECT STATE FROM DOWNLOAD_ITEM WHERE URL = ?",
                                       {USql::TSqlValue::Text(page.Url, 2000)}},
                                      query.Ref()));
      const int state = observer->FieldIntValue(query.Get(), "STATE");
      if (page.DownloadError) {
        EXPECT_EQ(state, disDownloadError) << page.Url;
      } else {
        EXPECT_TRUE(state == disDownloaded || state == disPartiallyDownloaded) << page.Url;
      }
    }
  };
  ASSERT_TRUE(Crawl());
  EXPECT_GE(duringThePass, 1);
  EXPECT_EQ(parsed.size(), 13u);  // the root, ten pages, the slow one and the failed one
  ASSERT_NE(Parsed(site + "/gone.html"), nullptr);
  EXPECT_FALSE(Parsed(site + "/gone.html")->extracted);
}

// While a group's commit is on its way to the disk, the pass goes on extracting the pages that
// came in; their units follow the commit, and each finding is stored and handed over once.
TEST_F(CrawlTest, APassExtractsFurtherPagesWhileItsCommitRunsRace) {
  CrawlTwentyPagesWithAnEmailEach(server, form);
  // Every stored page is committed at once, until the first commit off the main thread once the
  // pages are being fetched; that one is held until the pass has gone on to another page. (Few
  // commits: ThreadSanitizer's lock tracking does not keep up with the database engine's locks
  // over many commits made on another thread than the statements.)
  UExtractorSession::CFG_GroupCommitPages = 1;
  TCommitHold hold;
  std::string heldAt;
  TExtractorManager& m = Crawler();
  db->SetWriteHook([&](const USql::TSql* AStatement) {
    if (AStatement != nullptr) return;
    auto guard = hold.Lock();
    if (!hold.IsFirst(server)) return;
    UExtractorSession::CFG_GroupCommitPages = 64;
    heldAt = m.GetProgressUrl();
    hold.Wait(guard);
  });
  m.Start();
  const bool wentOn = Pump([&] {
    auto guard = hold.Lock();
    return hold.Held() && m.GetProgressUrl() != heldAt;
  });
  hold.Release();
  const bool ended = RunToEnd();
  db->SetWriteHook(nullptr);  // before the locals it refers to are gone
  EXPECT_TRUE(wentOn) << "the pass waited for its commit";
  ASSERT_TRUE(ended);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 20);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE STATE = 3"), 21);
  EXPECT_EQ(parsed.size(), 21u);
}

// The pages prepared while a commit ran are stored in groups of at most the group's bound, so a
// kill never leaves more than one group stored and not committed besides the pages held.
TEST_F(CrawlTest, PagesPreparedDuringACommitJoinGroupsWithinTheirBound) {
  CrawlTwentyPagesWithAnEmailEach(server, form);
  constexpr int kBound = 2;
  UExtractorSession::CFG_GroupCommitPages = kBound;
  // The first commit off the main thread is held until several pages have come in meanwhile.
  TCommitHold hold;
  int emails = 0, mostInACommit = 0;
  db->SetWriteHook([&](const USql::TSql* AStatement) {
    auto guard = hold.Lock();
    if (AStatement != nullptr) {
      if (AStatement->Text.find("INSERT INTO EXTRACTED_EMAIL") != std::string::npos) ++emails;
      return;
    }
    mostInACommit = std::max(mostInACommit, emails);
    emails = 0;
    if (hold.IsFirst(server)) hold.Wait(guard);
  });
  TExtractorManager& m = Crawler();
  m.SetDownloadJobsLimit(4);
  m.Start();
  const bool cameIn = Pump([&] {
    auto guard = hold.Lock();
    return hold.Held() && server.RequestCount() >= 8;
  });
  hold.Release();
  const bool ended = RunToEnd();
  db->SetWriteHook(nullptr);  // before the locals it refers to are gone
  EXPECT_TRUE(cameIn);
  ASSERT_TRUE(ended);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 20);
  EXPECT_LE(mostInACommit, kBound);
}

// A pass whose downloads have all ended while its commit runs (the pages it holds meanwhile keep
// it from posting) waits for the commit, then posts on: one pass crawls the whole site.
TEST_F(CrawlTest, APassHeldBackByItsCommitPostsOnOnceTheCommitEnds) {
  CrawlTwentyPagesWithAnEmailEach(server, form);
  // Every page commits at once until the committer's first commit once pages are being fetched
  // (one made off the thread that stores them), which is held.
  UExtractorSession::CFG_GroupCommitPages = 1;
  TCommitHold hold;
  db->SetWriteHook(
      [&](const USql::TSql* AStatement) { hold.HoldTheCommittersFirst(AStatement, server); });
  TExtractorManager& m = Crawler();
  int passes = 0;
  m.RegisterBeforeJobStartEvent([&](UJobManager::TCustomJob*) { ++passes; });
  m.Start();
  // Twice the download limit of pages held, then no download runs until the commit has ended.
  const bool drained = Pump([&] {
    auto guard = hold.Lock();
    return hold.Held() && server.RequestCount() >= 9 && downloads.empty();
  });
  hold.Release();
  const bool ended = RunToEnd();
  db->SetWriteHook(nullptr);  // before the locals it refers to are gone
  EXPECT_TRUE(drained);
  ASSERT_TRUE(ended);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 20);
  EXPECT_EQ(parsed.size(), 21u);
}

// A commit that ends while the pass prepares its last downloaded page lets that page and the
// pages prepared before it in, and their links are posted: the pass does not take the lack of
// downloads for its end, and one pass crawls the whole site.
TEST_F(CrawlTest, PagesLetInAfterTheLastDownloadAreFollowedByTheSamePass) {
  const std::string site = "http://www.example.com";
  // The page prepared while the commit ends: long enough to extract that the test sees it begin.
  std::string slow = "<a href=\"/c.html\">c</a> <a href=\"/d.html\">d</a> ";
  while (slow.size() < (6 << 20)) slow += "text of the page slow@example.com and more words ";
  server.Route(site + "/", THttpResponse::Ok(Html("<a href=\"/a.html\">a</a> "
                                                  "<a href=\"/b.html\">b</a>")));
  server.Route(site + "/a.html", THttpResponse::Ok(Html("a@example.com")));
  server.Route(site + "/b.html", THttpResponse::Ok(Html(slow)));
  server.Route(site + "/c.html", THttpResponse::Ok(Html("c@example.com")));
  server.Route(site + "/d.html", THttpResponse::Ok(Html("d@example.com")));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractEmail = true;
  // The committer's first commit once pages are being fetched is held until the pass has begun
  // the slow page; from then on a group waits for more pages.
  UExtractorSession::CFG_GroupCommitPages = 1;
  TCommitHold hold;
  db->SetWriteHook(
      [&](const USql::TSql* AStatement) { hold.HoldTheCommittersFirst(AStatement, server); });
  TExtractorManager& m = Crawler();
  m.SetDownloadJobsLimit(1);
  int passes = 0;
  m.RegisterBeforeJobStartEvent([&](UJobManager::TCustomJob*) { ++passes; });
  m.Start();
  const bool slowBegun = Pump([&] {
    auto guard = hold.Lock();
    return hold.Held() && m.GetProgressUrl() == site + "/b.html";
  });
  hold.Release();
  const bool ended = RunToEnd();
  db->SetWriteHook(nullptr);  // before the locals it refers to are gone
  EXPECT_TRUE(slowBegun);
  ASSERT_TRUE(ended);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 4);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE STATE = 3"), 5);
}

// A page whose row is stored and which the window has taken leaves the session's tree once
// nothing below it is unfinished, and its parent after it: a long crawl holds the pages still in
// work, not the whole site. Seen at each hand-over, while the pass waits for it.
TEST_F(CrawlTest, SettledPagesLeaveTheTreeAsTheCrawlGoes) {
  const std::string site = "http://www.example.com";
  std::string sections;
  for (int s = 0; s < 5; ++s) {
    const std::string section = "/s" + std::to_string(s) + "/";
    sections += "<a href=\"" + section + "\">s</a> ";
    std::string pages;
    for (int p = 0; p < 8; ++p) {
      const std::string page = section + "p" + std::to_string(p) + ".html";
      pages += "<a href=\"" + page + "\">p</a> ";
      server.Route(site + page,
                   THttpResponse::Ok(Html("p" + std::to_string(s * 8 + p) + "@example.com")));
    }
    server.Route(site + section, THttpResponse::Ok(Html(pages)));
  }
  server.Route(site + "/", THttpResponse::Ok(Html(sections)));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractEmail = true;
  // Each page is committed and handed over as soon as it is stored.
  UExtractorSession::CFG_GroupCommitPages = 1;
  UExtractorSession::CFG_HandOverInterval = 0;
  TExtractorManager& m = Crawler();
  m.SetDownloadJobsLimit(2);
  // The pages (without pages below them) handed over at earlier hand-overs: the window has
  // taken them, so at a later hand-over (of the pass or at a pass's end, while the pass waits
  // for it) they are gone from the tree.
  std::set<std::string> takenLeaves;
  size_t kept = 0, gone = 0;
  onPagesParsed = [&](const std::vector<UEngineEvents::TParsedPage>& APages) {
    const TDownloadSessionPtr session = m.GetSessionById(1);
    if (session != nullptr) {
      std::set<std::string> inTree;
      std::vector<TDownloadItem*> pages{session->RootItem()};
      while (!pages.empty()) {
        TDownloadItem* page = pages.back();
        pages.pop_back();
        inTree.insert(page->Url());
        auto children = page->Items().LockList();
        for (const auto& child : *children) pages.push_back(child.get());
      }
      for (const std::string& url : takenLeaves) ++(inTree.contains(url) ? kept : gone);
    }
    for (const UEngineEvents::TParsedPage& page : APages) {
      if (page.Url.find(".html") != std::string::npos) takenLeaves.insert(page.Url);
    }
  };
  ASSERT_TRUE(Crawl());
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 40);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE STATE = 3"), 46);
  EXPECT_EQ(parsed.size(), 46u);
  EXPECT_EQ(kept, 0u);
  EXPECT_GT(gone, 0u);
}

TEST_F(CrawlTest, StoppedRunResumesInANewManagerAndFetchesTheHeldPageAgain) {
  const std::string site = "http://www.example.com";
  server.Route(site + "/",
               THttpResponse::Ok(Html("<a href=\"a.html\">a</a><a href=\"slow.html\">s</a>"
                                      "<a href=\"b.html\">b</a> root@example.com")));
  server.Route(site + "/a.html", THttpResponse::Ok(Html("a@example.com root@example.com")));
  server.Route(site + "/b.html", THttpResponse::Ok(Html("<a href=\"/\">home</a>")));
  std::atomic<int> slowCalls{0};
  server.Route(site + "/slow.html", [&](const testsupport::THttpRequest&) {
    if (slowCalls++ > 0) return THttpResponse::Ok(Html("slow@example.com root@example.com"));
    // The first answer is held: it drips for seconds, until the pause cuts it.
    return THttpResponse::Slow(std::string(3000, ' '), 100, std::chrono::milliseconds(200));
  });
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractMeta = form.ExtractEmail = true;
  TExtractorManager& first = Crawler();
  first.Start();
  ASSERT_TRUE(Pump([&] {
    return slowCalls > 0 && Count("FROM EXTRACTED_META") == 3 && Count("FROM EXTRACTED_EMAIL") == 2;
  }));
  first.Pause();
  ASSERT_TRUE(Pump([&] {
    // The killed download has ended; a queued pass waits for the paused manager.
    return first.DownloadManager()->TotalJobsCount() == 0 && first.WorkingJobsCount() == 0;
  }));
  first.Save(true);
  const int32_t project = first.Id();
  EXPECT_FALSE(ended);

  TExtractorManager& second = Crawler();
  ASSERT_TRUE(second.Load(project));
  ASSERT_TRUE(Crawl());
  EXPECT_EQ(RequestsFor(site + "/slow.html"), 2u);
  for (const char* path : {"/", "/a.html", "/b.html"}) EXPECT_EQ(RequestsFor(site + path), 1u);
  EXPECT_EQ(Rows({"SELECT EMAIL FROM EXTRACTED_EMAIL ORDER BY EMAIL"}, {"EMAIL"}),
            (TRows{{"a@example.com"}, {"root@example.com"}, {"slow@example.com"}}));
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 4);
  EXPECT_EQ(Count("FROM SESSION"), 1);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE IS_ROOT = 1"), 1);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM"), 4);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE STATE <> 3"), 0);
  EXPECT_EQ(second.FinishedSessionsCount(), 1);
}

// An image and a file are saved to the download folder; what the page holds then is the saved
// file's path, which is no page text to take links or data from.
TEST_F(CrawlTest, FileAnswerIsSavedAndGetsNoLinkOrDataStep) {
  const std::string site = "http://www.example.com";
  server.Route(site + "/",
               THttpResponse::Ok(Html("<a href=\"logo\">l</a><a href=\"report\">r</a>")));
  server.Route(site + "/logo", THttpResponse::Ok("GIF89a", "image/gif"));
  server.Route(site + "/report", THttpResponse::Ok("%PDF-1.4", "application/octet-stream"));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractMeta = true;
  Crawler();
  ASSERT_TRUE(Crawl());

  EXPECT_EQ(Rows({"SELECT URL, STATE FROM DOWNLOAD_ITEM ORDER BY URL"}, {"URL", "STATE"}),
            (TRows{{site + "/", "3"}, {site + "/logo", "3"}, {site + "/report", "3"}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_META"}, {"URL"}), (TRows{{site + "/"}}));
  // Only the page with text reaches the main window as extracted.
  EXPECT_EQ(parsed.size(), 1u);
  EXPECT_NE(Parsed(site + "/"), nullptr);
  size_t saved = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(manager->DownloadManager()->WorkDirectory()))
    saved += entry.path().extension() == ".gif" || entry.path().extension() == ".octet-stream";
  EXPECT_EQ(saved, 2u);
}

// A site reached by address and port, with its log-in written in the starting address, and the
// root-domain check left on as it is by default.
TEST_F(CrawlTest, ASiteOnAPortWithALogInInItsAddressIsCrawledWholeAndStoredWithoutTheLogIn) {
  form.UseProxy = false;
  const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
  server.RouteWithLogin("/", "ann", "p@ss",
                        THttpResponse::Ok(Html("<a href=\"a.html\">a</a>"
                                               "<a href=\"missing.html\">m</a> root@example.com "
                                               "<img src=\"/images/photo016.jpg\">")));
  server.RouteWithLogin("/a.html", "ann", "p@ss", THttpResponse::Ok(Html("a@example.com")));
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = "http://ann:p%40ss@127.0.0.1:" + std::to_string(server.Port()) + "/";
  form.ExtractMeta = form.ExtractEmail = form.ExtractURL = true;
  form.ExtractURLIndex = 2;
  form.ExtentionFilter = "*.jpg";
  Crawler();
  ASSERT_TRUE(Crawl());

  EXPECT_EQ(RequestsFor("/a.html"), 2u);  // asked without, then with the log-in
  EXPECT_EQ(Rows({"SELECT URL, STATE FROM DOWNLOAD_ITEM ORDER BY URL"}, {"URL", "STATE"}),
            (TRows{{site + "/", "3"}, {site + "/a.html", "3"}, {site + "/missing.html", "6"}}));
  EXPECT_EQ(Rows({"SELECT URL, HOST FROM EXTRACTED_META ORDER BY URL"}, {"URL", "HOST"}),
            (TRows{{site + "/", site}, {site + "/a.html", site}}));
  EXPECT_EQ(
      Rows({"SELECT EMAIL, URL, HOST FROM EXTRACTED_EMAIL ORDER BY EMAIL"},
           {"EMAIL", "URL", "HOST"}),
      (TRows{{"a@example.com", site + "/a.html", site}, {"root@example.com", site + "/", site}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_OTHER_URL"}, {"URL"}),
            (TRows{{site + "/images/photo016.jpg"}}));

  // The inactive site is the host with its port, with the reason of its failure.
  ASSERT_NE(Parsed(site + "/missing.html"), nullptr);
  EXPECT_EQ(Parsed(site + "/missing.html")->host, site);
  EXPECT_EQ(Parsed(site + "/missing.html")->failReason, "HTTP/1.0 404 Not Found");
  ASSERT_NE(Parsed(site + "/"), nullptr);
  EXPECT_EQ(Parsed(site + "/")->failReason, "");
  const UEngineEvents::TRunState state = events->RunState();
  EXPECT_TRUE(state.AnyPageFetched);
  EXPECT_EQ(state.FirstFailureUrl, site + "/missing.html");
  EXPECT_EQ(state.FirstFailureReason, "HTTP/1.0 404 Not Found");
}

TEST_F(CrawlTest, ARunThatFetchesNoPageKeepsItsFirstFailureUntilTheNextStart) {
  form.UseProxy = false;
  int deadPort = 0;
  {
    testsupport::TestHttpServer gone;
    deadPort = gone.Port();
  }
  server.Route("/", THttpResponse::Status(500, "Internal Server Error"));
  struct TCase {
    std::string url, reason;
  };
  for (const TCase& c : {TCase{server.Url("/"), "HTTP/1.0 500 Internal Server Error"},
                         TCase{"http://127.0.0.1:" + std::to_string(deadPort) + "/", ""}}) {
    form.ExtractorMode = USessionSettings::emSite;
    form.SingleURL = c.url;
    Crawler();
    ASSERT_TRUE(Crawl()) << c.url;
    const UEngineEvents::TRunState state = events->RunState();
    EXPECT_FALSE(state.AnyPageFetched) << c.url;
    EXPECT_EQ(state.FirstFailureUrl, c.url);
    ASSERT_NE(Parsed(c.url), nullptr) << c.url;
    EXPECT_EQ(Parsed(c.url)->failReason, state.FirstFailureReason);
    if (!c.reason.empty()) {
      EXPECT_EQ(state.FirstFailureReason, c.reason);
    } else {
      // The transfer's own words, naming the refused connection.
      EXPECT_NE(state.FirstFailureReason.find(std::to_string(deadPort)), std::string::npos)
          << state.FirstFailureReason;
    }
    // A new start of the same run forgets it.
    manager->Start();
    EXPECT_EQ(events->RunState().FirstFailureUrl, "");
  }
}

TEST_F(CrawlTest, ADatabaseFailureStopsTheRunWithAnErrorAndTheNextStartRunsOnFromTheFileRace) {
  const std::string site = "http://www.example.com";
  server.Route(site + "/", THttpResponse::Ok(Html("<a href=\"a.html\">a</a><a href=\"b.html\">b</a>"
                                                  "<a href=\"c.html\">c</a> root@example.com")));
  for (const char* page : {"a", "b", "c"}) {
    server.Route(site + "/" + page + ".html",
                 THttpResponse::Ok(Html(std::string(page) + "@example.com")));
  }
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.ExtractMeta = form.ExtractEmail = true;
  UDtmDatabase::CFG_WriteRetryWait = 1;
  // The page b's e-mail row cannot be written, however often it is tried.
  db->SetWriteHook([](const USql::TSql* AStatement) {
    if (AStatement != nullptr && AStatement->Values.size() > 2 &&
        AStatement->Values[2].TextValue() == "b@example.com") {
      throw UDtmDatabase::EDatabaseError("disk full (injected)", UDtmDatabase::TErrorKind::Write);
    }
  });
  TExtractorManager& m = Crawler();
  int reports = 0;
  m.SetOnRunError([&](UJobManager::TCustomManager*) {
    EXPECT_TRUE(platform::IsMainThread());
    ++reports;
  });
  m.Start();
  ASSERT_TRUE(Pump([&] { return reports > 0 && m.WorkingJobsCount() == 0; }));
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(m.RunFailed());
  EXPECT_EQ(m.RunError(), "disk full (injected)");
  EXPECT_TRUE(m.Paused());
  EXPECT_FALSE(ended);
  // The page stays unprocessed in the file, without any of its rows.
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE URL = '" + site + "/b.html' AND STATE = 3"), 0);
  EXPECT_EQ(Count("FROM EXTRACTED_META WHERE URL = '" + site + "/b.html'"), 0);
  const auto committed = Rows({"SELECT URL FROM DOWNLOAD_ITEM WHERE STATE IN (3, 4)"}, {"URL"});
  const size_t served = server.RequestCount();

  db->SetWriteHook(nullptr);
  ASSERT_TRUE(Crawl());
  EXPECT_FALSE(m.RunFailed());
  EXPECT_EQ(m.RunError(), "");
  const std::vector<std::string> requested = Requested();
  for (const auto& row : committed) {
    EXPECT_EQ(std::count(requested.begin() + static_cast<std::ptrdiff_t>(served), requested.end(),
                         row[0]),
              0)
        << row[0];
  }
  EXPECT_EQ(RequestsFor(site + "/b.html"), 2u);
  EXPECT_EQ(Rows({"SELECT EMAIL FROM EXTRACTED_EMAIL ORDER BY EMAIL"}, {"EMAIL"}),
            (TRows{{"a@example.com"}, {"b@example.com"}, {"c@example.com"}, {"root@example.com"}}));
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 4);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE STATE <> 3"), 0);
  UDtmDatabase::CFG_WriteRetryWait = 500;
}

TEST_F(CrawlTest, KeywordSearchMakesOneOffsiteSessionPerResultHost) {
  WriteEngines(kEngines);
  server.Route("http://search.example.net/find?q=boots",
               THttpResponse::Ok(Html("ads@search.example.net <p>www.shop.example.com/boots</p>"
                                      "<p>http://www.shop.example.com/more</p>"
                                      "<p>www.store.example.org/</p>")));
  std::string shop = "shop@shop.example.com";
  for (int i = 1; i <= 4; ++i) shop += " <a href=\"/p" + std::to_string(i) + "\">p</a>";
  server.Route("http://www.shop.example.com/", THttpResponse::Ok(Html(shop)));
  for (int i = 1; i <= 4; ++i) {
    server.Route("http://www.shop.example.com/p" + std::to_string(i),
                 THttpResponse::Ok(Html("page")));
  }
  server.Route("http://www.store.example.org/", THttpResponse::Ok(Html("store@store.example.org")));
  form.ExtractorMode = USessionSettings::emSearchEngine;
  form.SearchEngineCountry = "USA";
  form.SearchKeywords = {"boots"};
  form.OffsiteMode = USessionSettings::omManual;
  form.OffsiteSpiderInMode = USessionSettings::smPagesAmount;
  form.OffsiteSpiderPages = 3;
  form.ExtractEmail = true;
  Crawler();
  ASSERT_TRUE(Crawl());

  EXPECT_EQ(Rows({"SELECT URL, MODE, STATE FROM SESSION ORDER BY ID"}, {"URL", "MODE", "STATE"}),
            (TRows{{"http://search.example.net/find?q=boots", "2", "4"},
                   {"http://www.shop.example.com", "1", "4"},
                   {"http://www.store.example.org", "1", "4"}}));
  // The offsite page limit: the start page and two more.
  EXPECT_EQ(RequestsFor("http://www.shop.example.com/p1") +
                RequestsFor("http://www.shop.example.com/p2") +
                RequestsFor("http://www.shop.example.com/p3") +
                RequestsFor("http://www.shop.example.com/p4"),
            2u);
  // The result page is not extracted.
  EXPECT_EQ(Rows({"SELECT EMAIL FROM EXTRACTED_EMAIL ORDER BY EMAIL"}, {"EMAIL"}),
            (TRows{{"shop@shop.example.com"}, {"store@store.example.org"}}));
  EXPECT_EQ(Parsed("http://search.example.net/find?q=boots"), nullptr);
  EXPECT_EQ(manager->FinishedSessionsCount(), 3);
}

TEST_F(CrawlTest, IntelligentSearchRotatesTheSiteQueriesAndStopsAtTheFirstEmailRace) {
  WriteEngines(kEngines);
  server.Route("http://search.example.net/find?q=boots",
               THttpResponse::Ok(Html("<p>www.shop.example.com/boots</p>"
                                      "<p>www.store.example.org/x</p>")));
  const std::string shopQuery = UExtractorRules::SiteQueryUrl(2, "http://www.shop.example.com");
  const std::string storeQuery = UExtractorRules::SiteQueryUrl(3, "http://www.store.example.org");
  server.Route(UURLUtil::URLEncode(shopQuery),
               THttpResponse::Ok(Html("<p>www.shop.example.com/contact</p>"
                                      "<p>www.shop.example.com/held</p>")));
  server.Route(UURLUtil::URLEncode(storeQuery),
               THttpResponse::Ok(Html("<p>www.store.example.org/a</p>")));
  server.Route("http://www.shop.example.com/contact",
               THttpResponse::Ok(Html("mail@shop.example.com <a href=\"/more\">m</a>")));
  server.Route("http://www.store.example.org/a", THttpResponse::Ok(Html("no address")));
  // Held until the first e-mail of its crawl session stops the site.
  server.Route("http://www.shop.example.com/held",
               THttpResponse::Slow(std::string(4000, ' '), 100, std::chrono::milliseconds(200)));
  form.ExtractorMode = USessionSettings::emSearchEngine;
  form.SearchEngineCountry = "USA";
  form.SearchKeywords = {"boots"};
  form.OffsiteMode = USessionSettings::omIntelligent;
  form.StopOnEmail = true;
  form.ExtractEmail = true;
  Crawler();
  ASSERT_TRUE(Crawl());

  EXPECT_EQ(Rows({"SELECT S.URL, S.MODE, S.STATE, D.DISPLAY_NAME FROM SESSION S JOIN "
                  "DOWNLOAD_ITEM D ON D.SESSION_ID = S.ID AND D.IS_ROOT = 1 ORDER BY S.ID"},
                 {"URL", "MODE", "STATE", "DISPLAY_NAME"}),
            (TRows{{"http://search.example.net/find?q=boots", "2", "4",
                    "http://search.example.net/find?q=boots"},
                   {shopQuery, "3", "4", "http://www.shop.example.com"},
                   {storeQuery, "3", "4", "http://www.store.example.org"}}));
  EXPECT_EQ(RequestsFor(UURLUtil::URLEncode(shopQuery)), 1u);
  EXPECT_EQ(RequestsFor("http://www.shop.example.com/contact"), 1u);
  EXPECT_EQ(RequestsFor("http://www.store.example.org/a"), 1u);
  // Result pages' links are not followed in a site query.
  EXPECT_EQ(RequestsFor("http://www.shop.example.com/more"), 0u);
  EXPECT_EQ(Rows({"SELECT EMAIL FROM EXTRACTED_EMAIL"}, {"EMAIL"}),
            (TRows{{"mail@shop.example.com"}}));
  // The held page was cut off by the stop, not fetched to its end. On a busy machine the stop
  // can come before its request has even reached the server.
  EXPECT_LE(RequestsFor("http://www.shop.example.com/held"), 1u);
  EXPECT_EQ(
      Count("FROM DOWNLOAD_ITEM WHERE URL = 'http://www.shop.example.com/held' AND STATE = 3"), 0);
  EXPECT_EQ(Count("FROM DOWNLOAD_ITEM WHERE URL = 'http://www.shop.example.com/held'"), 1);
}

}  // namespace
}  // namespace enginetest
