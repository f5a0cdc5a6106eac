// The link harvest of a downloaded page: absolute addresses, URL filters, masks, spider rules,
// offsite crawl sessions and the site-query rotation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/UExtractorRules.h"
#include "parser/UURLUtil.h"

namespace enginetest {
namespace {

using namespace UDownloadSession;
using namespace UExtractorManager;
using USql::TSqlValue;
using UURLUtil::THREF;
using TRows = std::vector<std::vector<std::string>>;

// Session copies form into new settings, and Harvest hands a page text to ParseUrl without any
// download. What ParseUrl did shows as child pages of the root, as rows in SESSION, or as
// addresses in the manager's ProcessedUrl.
class ExtractorHarvestTest : public EngineTest {
 protected:
  // A stored project and a crawl session on a fresh snapshot of the settings as they are now.
  std::shared_ptr<TExtractorSession> Session(const std::string& AUrl,
                                             TExtractorSessionMode AMode = esmBase) {
    // A test that has to prepare the manager first makes it itself, and this step then leaves it
    // alone. Later sessions of one test share the project and with it the visited addresses.
    if (!manager) {
      MakeManager(false);
      manager->Save(true);
    }
    snapshot = std::make_shared<USettings::TSettings>(form);
    auto session = TDownloadSession::Create<TExtractorSession>(AUrl, snapshot, manager.get());
    session->SetMode(AMode);
    return session;
  }
  // The root page downloaded with APage and harvested.
  TExtractorItem* Harvest(TExtractorSession& ASession, const std::string& APage) {
    TExtractorItem* root = ASession.Root();
    root->SetResourceData(APage);
    ASession.ParseUrl(root);
    return root;
  }
  static std::vector<std::string> Children(TExtractorItem* AItem) {
    std::vector<std::string> urls;
    // The locked list is held while the addresses are copied out, so the caller compares plain
    // strings and needs no lock.
    auto items = AItem->Items().LockList();
    for (const auto& child : *items) urls.push_back(child->Url());
    return urls;
  }
  TRows Sessions() {
    // The inner join with the root page gives one row per crawl session and leaves out a session
    // that has no stored root. Sorting by id gives the order in which the sessions were made.
    return Rows({"SELECT S.URL, S.MODE, D.DISPLAY_NAME FROM SESSION S JOIN DOWNLOAD_ITEM D ON "
                 "D.SESSION_ID = S.ID AND D.IS_ROOT = 1 ORDER BY S.ID"},
                {"URL", "MODE", "DISPLAY_NAME"});
  }

  // The copy made by the latest Session call. Changes to form after that call do not show in it.
  std::shared_ptr<USettings::TSettings> snapshot;
};

TEST_F(ExtractorHarvestTest, AbsoluteAddressesOfLinks) {
  struct TCase {
    std::string parent, link, expected;
  };
  // A relative link replaces everything after the parent's last slash: "c" on /a/b becomes /a/c,
  // while on a parent ending in a slash it is appended. A link that starts with two slashes takes
  // the parent's scheme, and one that starts with a single slash takes its scheme, host and port.
  // An empty link stays empty and does not become the parent's address.
  for (const TCase& c : {
           TCase{"http://www.example.com/dir/page.html", "other.html",
                 "http://www.example.com/dir/other.html"},
           TCase{"http://www.example.com/dir/sub/", "../up.html",
                 "http://www.example.com/dir/up.html"},
           TCase{"http://www.example.com/dir/page.html", "/top.html",
                 "http://www.example.com/top.html"},
           TCase{"http://www.example.com/", "https://secure.example.com/x",
                 "https://secure.example.com/x"},
           TCase{"https://secure.example.com/a/", "b.html", "https://secure.example.com/a/b.html"},
           TCase{"http://www.example.com:8080/a/b", "c", "http://www.example.com:8080/a/c"},
           // No address keeps a log-in, neither the page's nor the link's own.
           TCase{"http://u:p@www.example.com/a/", "/c", "http://www.example.com/c"},
           TCase{"http://www.example.com/", "http://ann:pw@other.com:81/x",
                 "http://other.com:81/x"},
           // Tabs and line breaks go wherever they stand, written or escaped.
           TCase{"http://www.example.com/", "http://www.example.com/a\r\n=HYPERLINK(1)\t.html",
                 "http://www.example.com/a=HYPERLINK(1).html"},
           TCase{"http://www.example.com/d/", "x\ty%0A%0d%09z.html",
                 "http://www.example.com/d/xyz.html"},
           TCase{"http://www.example.com/", "list.php?a=1&amp;B=2&AMP;c=3",
                 "http://www.example.com/list.php?a=1&B=2&c=3"},
           TCase{"http://www.example.com/a/", "//cdn.example.org/lib.js",
                 "http://cdn.example.org/lib.js"},
           TCase{"http://www.example.com/", "", ""},
       }) {
    // The link comes first and the page it stands on second; both are strings, so swapped
    // arguments would still compile.
    EXPECT_EQ(TExtractorSession::GetAbsURL(THREF(c.link), THREF(c.parent)), c.expected)
        << c.parent << " + " << c.link;
  }
}

TEST_F(ExtractorHarvestTest, UrlFilterIncludeExcludeAndRootDomains) {
  struct TCase {
    std::vector<std::string> include, exclude, domains;
    std::string url;
    bool accepted;
    std::string site = "http://www.example.com/";
  };
  const std::vector<std::string> none;
  for (const TCase& c : {
           TCase{{"SHOP ", ""}, none, none, "http://shop.example.com/", true},
           TCase{{"shop"}, none, none, "http://www.example.com/", false},
           TCase{{" "}, none, none, "http://shop.example.com/", false},
           TCase{none, {"", " Private"}, none, "http://www.example.com/private/a", false},
           TCase{none, {"private"}, none, "http://www.example.com/public", true},
           TCase{none, none, {".com"}, "http://WWW.EXAMPLE.COM/a", true},
           TCase{none, none, {".com"}, "http://www.example.org/a", false},
           TCase{none, none, {" .org"}, "http://www.example.org/a", false},
           // The crawl's own host has no root domain to check; other hosts keep the check.
           TCase{none, none, {".com"}, "http://127.0.0.1:28489/a", true, "http://127.0.0.1:28489/"},
           TCase{none, none, {".com"}, "http://LOCALHOST/a", true, "http://localhost/"},
           TCase{none, none, {".com"}, "http://intranet/x", true, "http://ann:pw@intranet:81/"},
           TCase{none, none, {".com"}, "http://10.0.0.1/", false, "http://127.0.0.1:28489/"},
           TCase{none, none, {".com"}, "http://shop.intranet/", false, "http://intranet/"},
           TCase{none,
                 {"/private"},
                 {".com"},
                 "http://localhost/private/a",
                 false,
                 "http://localhost/"},
       }) {
    form.FilterURLInclude = c.include;
    form.FilterURLExclude = c.exclude;
    form.FilterCheckDomain = !c.domains.empty();
    form.FilterCheckDomainList = c.domains;
    // A new session for each case, because the filters it applies are the ones copied when it was
    // made.
    EXPECT_EQ(Session(c.site)->ConformedToUrlFilter(c.url), c.accepted) << c.url;
  }
}

TEST_F(ExtractorHarvestTest, ExtensionMasksMatchTheWholeAddressInAnyCase) {
  // Masks are separated by semicolons and the blanks around them are dropped. Quotes keep a blank
  // that belongs to the mask, as in *.tar gz.
  form.ExtentionFilter = "*.jpg; *.pdf;\"*.tar gz\"";
  auto session = Session("http://www.example.com/");
  EXPECT_TRUE(session->RestrictedExt("http://www.example.com/a/B.JPG"));
  EXPECT_TRUE(session->RestrictedExt("http://www.example.com/doc.pdf"));
  EXPECT_TRUE(session->RestrictedExt("http://www.example.com/x.tar gz"));
  // The mask has to reach the end of the address, so .jpg in the middle does not count.
  EXPECT_FALSE(session->RestrictedExt("http://www.example.com/b.jpg.html"));
  EXPECT_TRUE(TExtractorSession::IsMaskMatching("a.gif", {"*.png", "?.GIF"}));
  // A question mark stands for exactly one character: it covers the a of a.gif but not the ab of
  // ab.gif.
  EXPECT_FALSE(TExtractorSession::IsMaskMatching("ab.gif", {"?.gif"}));
}

TEST_F(ExtractorHarvestTest, SpiderRulesDepthPagesFolderBlackHoleAndPageDate) {
  struct TCase {
    const char* name;
    // Changes form for one case. It runs after the defaults are restored and before the session
    // copies the form.
    std::function<void()> setup;
    TExtractorSessionMode mode;
    int parentLevel, queued;
    std::string link;
    bool allowed;
  };
  const std::string parent = "http://www.example.com/dir/page.html";
  // A link lies one level below its parent: with depth 2, a parent on level 1 gives level 2 and
  // passes, while a parent on level 2 gives level 3 and fails. The page limits compare the pages
  // already queued: with 10 allowed, 9 leave room for one more and 10 do not. The same holds for
  // the offsite limit of 2 with 2 queued.
  const std::vector<TCase> cases = {
      {"depth 2 from the root", [&] { form.SpiderInDepth = 2; }, esmBase, 1, 1,
       "http://www.example.com/a.html", true},
      {"depth 2 below the root", [&] { form.SpiderInDepth = 2; }, esmBase, 2, 1,
       "http://www.example.com/a.html", false},
      {"depth 0 unlimited", [&] { form.SpiderInDepth = 0; }, esmBase, 40, 1,
       "http://www.example.com/a.html", true},
      {"black hole", [&] { form.BlackHole = 3; }, esmBase, 1, 4, "http://www.example.com/a.html",
       false},
      {"pages amount",
       [&] {
         // The loop resets the mode to smDepth, and under that mode SpiderInPages would not be
         // looked at.
         form.SpiderInMode = USessionSettings::smPagesAmount;
         form.SpiderInPages = 10;
       },
       esmBase, 1, 10, "http://www.example.com/a.html", false},
      {"pages amount left",
       [&] {
         form.SpiderInMode = USessionSettings::smPagesAmount;
         form.SpiderInPages = 10;
       },
       esmBase, 1, 9, "http://www.example.com/a.html", true},
      {"outside the start folder", [&] { form.StayFullURL = true; }, esmBase, 1, 1,
       "http://www.example.com/other/a.html", false},
      {"inside the start folder", [&] { form.StayFullURL = true; }, esmBase, 1, 1,
       "http://www.example.com/dir/sub/a.html", true},
      {"masked file", [] {}, esmBase, 1, 1, "http://www.example.com/dir/a.jpg", false},
      {"offsite depth", [&] { form.OffsiteSpiderPages = 2; }, esmOffsite, 1, 2,
       "http://www.example.com/a.html", false},
      {"search request has no mode rule", [&] { form.SpiderInDepth = 1; }, esmSearchRequest, 5, 1,
       "http://www.example.com/a.html", true},
      {"old page", [&] { form.FilterPageLastModified = true; }, esmBase, 1, 1,
       "http://www.example.com/a.html", false},
  };
  for (const TCase& c : cases) {
    // The form is shared by the cases, so these fields are put back each time, or one case's setup
    // would leak into the next. A new case that changes another field needs that field restored
    // here as well. Depth 0 and a black hole of 5000 keep both limits out of the way.
    form.SpiderInMode = USessionSettings::smDepth;
    form.SpiderInDepth = 0;
    form.SpiderInPages = 1;
    form.BlackHole = 5000;
    form.StayFullURL = false;
    form.FilterPageLastModified = false;
    form.SetFilterPageLastModifiedDate(platform::EncodeDate(2020, 1, 1));
    c.setup();
    auto session = Session(parent, c.mode);
    session->Root()->SetLevel(c.parentLevel);
    // The parent is older than the filter date in all cases, but it matters just in "old page",
    // the one case that turns the date filter on.
    session->Root()->SetLastModified(platform::EncodeDate(2019, 6, 1));
    session->SetPagesQueued(c.queued);
    EXPECT_EQ(session->ConformedToSpiderRules(session->Root(), c.link), c.allowed) << c.name;
  }
}

TEST_F(ExtractorHarvestTest, SiteQueryTemplatesRotateFromTheSecond) {
  MakeManager(false);
  std::vector<int> used;
  for (int i = 0; i < 5; ++i) used.push_back(manager->GetNextSearchEngineIndex());
  // There are three templates numbered from 1. The first call gives 2, and after 3 the count goes
  // back to 1.
  EXPECT_EQ(used, (std::vector<int>{2, 3, 1, 2, 3}));
  // The query text goes into the address as it is, with its blanks and brackets unescaped.
  EXPECT_EQ(UExtractorRules::SiteQueryUrl(3, "http://www.example.com"),
            "http://search.msn.com/results.aspx?q=(contact OR mail OR email OR phone OR fax OR "
            "tel) site:http://www.example.com&FORM=QBNO");
}

TEST_F(ExtractorHarvestTest, SameSiteLinksBecomeChildPagesOnceAndOffsiteLinksNeedTheSwitch) {
  form.SpiderInDepth = 3;
  auto session = Session("http://www.example.com/index.html");
  // Stored in other letter case than the link on the page, so the link is dropped only if the
  // lookup ignores case.
  manager->ProcessedUrl().Add("http://www.example.com/SEEN.html");
  TExtractorItem* root =
      Harvest(*session,
              "<a href=\"a.html\">a</a><a href='/b.html'>b</a><a href=\"a.html#x\">a</a>"
              "<a href=\"seen.html\">s</a><img src=\"pic.jpg\"><a href=\"mailto:x@y.com\">m</a>"
              "<a href=\"http://www.other.com/page\">o</a>");
  // In the order of the page's link list, which is sorted by the link text.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"http://www.example.com/b.html",
                                                      "http://www.example.com/a.html"}));
  EXPECT_EQ(static_cast<TExtractorItem*>(root->Items().LockList()->at(0).get())->Level(), 2);
  // The root counts as the first queued page, and the two children make it three.
  EXPECT_EQ(session->PagesQueued(), 3);
  EXPECT_NE(manager->ProcessedUrl().IndexOf("http://www.example.com/index.html"), -1);
  EXPECT_NE(manager->ProcessedUrl().IndexOf("HTTP://WWW.EXAMPLE.COM/A.HTML"), -1);
  // Offsite links off: dropped and not remembered.
  EXPECT_EQ(manager->ProcessedUrl().IndexOf("http://www.other.com/page"), -1);
  EXPECT_EQ(Count("FROM SESSION"), 0);

  // The same links on a page of another crawl session of the project are not queued again.
  auto second = Session("http://www.example.com/other.html");
  // The visited set belongs to the manager, so the new session finds a.html there, although its
  // own root has no children yet.
  EXPECT_EQ(Children(Harvest(*second, "<a href=\"A.HTML\">a</a>")), std::vector<std::string>{});
}

TEST_F(ExtractorHarvestTest, OffsiteLinksBecomeCrawlSessionsByTheOffsiteMode) {
  form.FollowOffsiteLink = true;
  form.OffsiteMode = USessionSettings::omManual;
  const std::string page =
      "<a href=\"http://www.other.com/x/page.html\">o</a><a href=\"http://www.other.com/x/"
      "page.html\">o</a><a href=\"http://www.third.org/file.zip\">z</a>";
  // The temporary session lasts only to the end of the statement, so the root that Harvest returns
  // is not used and the checks read the stored rows. The repeated link gives one session, and
  // file.zip gives none because it fits a file mask.
  Harvest(*Session("http://www.example.com/"), page);
  // From here a link is shortened to its site, so /deep/p disappears. The https scheme stays.
  form.OffsiteBaseURL = true;
  Harvest(*Session("http://www.example.com/"), "<a href=\"https://www.fourth.com/deep/p\">d</a>");
  // An offsite crawl session follows no further site unless recursive.
  Harvest(*Session("http://www.other.com/", esmOffsite), "<a href=\"http://www.fifth.com/\">f</a>");
  // In this mode the new session starts at a search query for the site and not at the site itself.
  // The SESSION row then holds the query, and the root's display name holds the site.
  form.OffsiteMode = USessionSettings::omIntelligent;
  Harvest(*Session("http://www.example.com/"),
          "<a href=\"http://www.sixth.com/a/b\">s</a><a href=\"http://www.seventh.com/\">s</a>");
  // Links in the order of the link list (sorted by text); a long site query is stored whole.
  EXPECT_EQ(Sessions(),
            (TRows{{"http://www.other.com/x/page.html", "1", "http://www.other.com/x/page.html"},
                   {"https://www.fourth.com", "1", "https://www.fourth.com"},
                   {UExtractorRules::SiteQueryUrl(2, "http://www.seventh.com"), "3",
                    "http://www.seventh.com"},
                   {UExtractorRules::SiteQueryUrl(3, "http://www.sixth.com"), "3",
                    "http://www.sixth.com"}}));
  // The site is remembered besides its query, so a later link to it makes no second session.
  EXPECT_NE(manager->ProcessedUrl().IndexOf("http://www.sixth.com"), -1);
  EXPECT_EQ(manager->TotalSessionsCount(), 4);
}

TEST_F(ExtractorHarvestTest, OneSiteReachedByHttpAndHttpsIsVisitedOnce) {
  form.FollowOffsiteLink = true;
  form.OffsiteMode = USessionSettings::omManual;
  form.OffsiteBaseURL = true;
  form.SpiderInDepth = 3;
  auto session = Session("http://www.example.com/");
  TExtractorItem* root = Harvest(
      *session,
      "<a href=\"https://www.other.com/a\">a</a><a href=\"http://www.other.com/b\">b</a>"
      "<a href=\"https://www.example.com/x\">x</a><a href=\"http://www.example.com/x\">y</a>");
  EXPECT_EQ(Children(root).size(), 1u);
  form.OffsiteMode = USessionSettings::omIntelligent;
  Harvest(*Session("http://www.example.com/"),
          "<a href=\"http://www.third.com/a\">a</a><a href=\"https://www.third.com/b\">b</a>");
  EXPECT_EQ(Count("FROM SESSION WHERE MODE = 1"), 1);
  EXPECT_EQ(Count("FROM SESSION WHERE MODE = 3"), 1);
  // Visited ignores scheme and letter case: a site reached by one scheme also counts as visited
  // under the other.
  EXPECT_TRUE(manager->Visited("HTTPS://www.third.com"));
  EXPECT_TRUE(manager->Visited("http://www.other.com"));
}

TEST_F(ExtractorHarvestTest, SearchResultHostsBecomeOneCrawlSessionEach) {
  form.OffsiteMode = USessionSettings::omManual;
  form.FilterURLExclude = {"blocked"};
  // The manager is made here and not by Session, because the engine's host has to be known before
  // the result page is harvested.
  MakeManager(false);
  manager->Save(true);
  manager->SearchEngineHosts().Add("http://www.search.com");
  auto session = Session("http://www.search.com/search?q=shoes", esmSearchRequest);
  // The result page handling depends on this flag, so the test stops here if the session mode did
  // not set it.
  ASSERT_TRUE(session->Root()->SearchEngineRequest());
  TExtractorItem* root =
      Harvest(*session,
              "<html><body><a href=\"/prefs\">Preferences</a><p>1. www.shop.com/boots<br>"
              "2. http://WWW.SHOP.COM/sandals</p><p>3. <a href=\"http://www.blocked.com/\">x</a> "
              "www.blocked.com and http://www.store.org/a</p></body></html>");
  EXPECT_EQ(Children(root), std::vector<std::string>{});
  // A session starts at the host and not at the page that was found: /boots and /a are cut off.
  EXPECT_EQ(Sessions(), (TRows{{"http://www.shop.com", "1", "http://www.shop.com"},
                               {"http://www.store.org", "1", "http://www.store.org"}}));
  // The page keeps its plain text for the data extraction.
  EXPECT_NE(root->ResourceData().find(":url=http://www.shop.com/boots"), std::string::npos);
}

TEST_F(ExtractorHarvestTest, SiteQueryFollowsResultLinksOneLevelAtMostFivePages) {
  // contact.pdf fits this mask and still becomes a page below, so file masks do not hold back the
  // results of a site query.
  form.ExtentionFilter = "*.pdf";
  MakeManager(false);
  manager->Save(true);
  manager->SearchEngineHosts().Add("http://search.msn.com");
  const std::string query = UExtractorRules::SiteQueryUrl(3, "http://www.shop.com");
  auto session = Session(query, esmIntelligentSearch);
  std::string page = "<body>www.shop.com/contact.pdf http://search.msn.com/more";
  // With contact.pdf this makes eight links to the shop, three more than a site query may follow.
  for (int i = 1; i <= 7; ++i) page += " http://www.shop.com/p" + std::to_string(i);
  TExtractorItem* root = Harvest(*session, page + "</body>");
  // The engine's own /more link is skipped and takes none of the five places.
  EXPECT_EQ(Children(root),
            (std::vector<std::string>{"http://www.shop.com/contact.pdf", "http://www.shop.com/p1",
                                      "http://www.shop.com/p2", "http://www.shop.com/p3",
                                      "http://www.shop.com/p4"}));
  // Its result pages' links are not followed.
  TExtractorItem* child = static_cast<TExtractorItem*>(root->Items().LockList()->at(1).get());
  child->SetResourceData("<a href=\"/deeper\">d</a><a href=\"http://www.elsewhere.com/\">e</a>");
  // Lowers the count below the limit of five pages, so the result page's links are refused for
  // their depth and not because the limit is used up.
  session->SetPagesQueued(2);
  session->ParseUrl(child);
  EXPECT_EQ(Children(child), std::vector<std::string>{});
  EXPECT_EQ(Count("FROM SESSION"), 0);
}

}  // namespace
}  // namespace enginetest
