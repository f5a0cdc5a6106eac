// The data extraction of a downloaded page into the six EXTRACTED_* tables.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "store/UDbValues.h"

namespace enginetest {
namespace {

using namespace UDownloadSession;
using namespace UExtractorManager;
using TRows = std::vector<std::vector<std::string>>;
using TStrings = std::vector<std::string>;

// The tests change form first and then call Page, because Page copies form into the session's
// settings; a switch set afterwards does not reach a session that already exists. Results are
// checked in two places: the rows in the tables and the Findings kept on the root page.
class ExtractorDataTest : public EngineTest {
 protected:
  ExtractorDataTest() {
    form.ExtractMeta = form.ExtractEmail = form.ExtractPhone = form.ExtractFax = true;
    form.ExtractURL = true;
    // Index 1 stores full link addresses and leaves out links that fit a file mask. The tests
    // below switch to 2 to store masked links in EXTRACTED_OTHER_URL, or to 0 to store just the
    // site of a link.
    form.ExtractURLIndex = 1;
  }

  // A crawl session on a fresh snapshot whose root page was downloaded with APage.
  std::shared_ptr<TExtractorSession> Page(const std::string& AUrl, const std::string& APage,
                                          TExtractorSessionMode AMode = esmBase) {
    // The manager is made and saved once, so its id can go into the rows. Further Page calls in
    // the same test join the same project, and the tests on repeated addresses and links depend on
    // that.
    if (!manager) {
      MakeManager(false);
      manager->Save(true);
    }
    auto session = TDownloadSession::Create<TExtractorSession>(
        AUrl, std::make_shared<USettings::TSettings>(form), manager.get());
    session->SetMode(AMode);
    session->Root()->SetResourceData(APage);
    // No download runs here, so text and size are both set by hand. The meta row's PAGE_SIZE_ is
    // compared with this size.
    session->Root()->SetSize(static_cast<int32_t>(APage.size()));
    return session;
  }
  // ParseData answers true for a page that went through extraction and false for one that a site
  // or text filter held back.
  bool Extract(TExtractorSession& ASession) { return ASession.ParseData(ASession.Root()); }
};

// Each part feeds one finder: an entity in the title, a doubled blank in the description, commas
// in the text of the mail link, two tagged numbers, a foreign link, a PDF on the page's own host
// and a relative image. Several tests compare against these exact values, so a change here spreads
// to them.
const std::string kContactPage =
    "<html><head><title>Contact &amp; more</title>"
    "<meta name=\"description\" content=\"Our  shop\"><meta name=\"keywords\" content=\"boots\">"
    "</head><body><h1>Boots</h1><p><a href=\"mailto:sales@example.com\">Sales, Europe, North</a>"
    " Tel: 555-123-4567 Fax: 555-765-4321</p>"
    "<a href=\"http://www.partner.com/offer\">p</a><a "
    "href=\"http://www.example.com/catalog.pdf\">c</a>"
    "<img src=\"logo.gif\"></body></html>";

TEST_F(ExtractorDataTest, PageGivesOneRowPerFindingInEveryTable) {
  form.ExtractBody = true;
  // With 2, links that fit a file mask go to EXTRACTED_OTHER_URL and stay out of EXTRACTED_URL.
  form.ExtractURLIndex = 2;
  auto session = Page("http://www.example.com/contact.html", kContactPage);
  ASSERT_TRUE(Extract(*session));
  TExtractorItem* page = session->Root();
  const std::string project = std::to_string(manager->Id());

  // The title has its entity decoded and the description its two blanks joined into one.
  // LAST_MODIFIED is 0 because neither the page nor a response gave a date, and KEYWORDS_CNT is 0
  // because no keywords were set for this crawl.
  EXPECT_EQ(Rows({"SELECT * FROM EXTRACTED_META"},
                 {"ID", "EXTRACTOR_MANAGER_ID", "URL", "HOST", "DOMAIN_", "TITLE", "DESCRIPTION",
                  "KEYWORDS", "PAGE_SIZE_", "LAST_MODIFIED", "KEYWORDS_CNT"}),
            (TRows{{"1", project, "http://www.example.com/contact.html", "http://www.example.com",
                    "com", "Contact & more", "Our shop", "boots",
                    std::to_string(kContactPage.size()), "0", "0"}}));
  // The body is searched for one word and not compared whole, so its exact text may change without
  // failing the test.
  EXPECT_NE(Rows({"SELECT BODY FROM EXTRACTED_META"}, {"BODY"})[0][0].find("Boots"),
            std::string::npos);
  // The name is the whole text after the address's comma.
  EXPECT_EQ(Rows({"SELECT * FROM EXTRACTED_EMAIL"},
                 {"ID", "EMAIL", "NAME", "URL", "TITLE", "HOST", "KEYWORDS_CNT"}),
            (TRows{{"1", "sales@example.com", "Sales, Europe, North",
                    "http://www.example.com/contact.html", "Contact & more",
                    "http://www.example.com", "0"}}));
  // PHONE holds the digits alone, SOURCE the number as written and TAG the word before it without
  // its colon. The fax number must not turn up here as a second phone row.
  EXPECT_EQ(Rows({"SELECT PHONE, SOURCE, TAG FROM EXTRACTED_PHONE"}, {"PHONE", "SOURCE", "TAG"}),
            (TRows{{"5551234567", "555-123-4567", "Tel"}}));
  EXPECT_EQ(Rows({"SELECT FAX_, SOURCE, TAG FROM EXTRACTED_FAX_"}, {"FAX_", "SOURCE", "TAG"}),
            (TRows{{"5557654321", "555-765-4321", "Fax"}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_URL"}, {"URL"}),
            (TRows{{"http://www.partner.com/offer"}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_OTHER_URL ORDER BY URL"}, {"URL"}),
            (TRows{{"http://www.example.com/catalog.pdf"}, {"http://www.example.com/logo.gif"}}));

  EXPECT_EQ(page->Findings().Metas, TStrings{page->Url()});
  // Address and name share one string in the findings, split at the first comma. The later commas
  // belong to the name.
  EXPECT_EQ(page->Findings().Emails, TStrings{"sales@example.com,Sales, Europe, North"});
  EXPECT_EQ(page->Findings().Urls, TStrings{"http://www.partner.com/offer"});
  EXPECT_EQ(page->Findings().OtherUrls.size(), 2u);
  EXPECT_TRUE(session->EmailFound());
}

TEST_F(ExtractorDataTest, ExcludedSitesAndPagesWithoutTheFilterTextsGiveNoRows) {
  struct TCase {
    TStrings siteExclude, texts;
    bool all, extracted;
  };
  for (const TCase& c :
       {TCase{{"HTTP://WWW.EXAMPLE.COM"}, {}, false, false},
        TCase{{"www.example.com"}, {}, false, true}, TCase{{}, {"boots", "sandals"}, true, false},
        TCase{{}, {"boots", "sandals"}, false, true}, TCase{{}, {"", " "}, true, true}}) {
    form.FilterDataSiteExclude = c.siteExclude;
    form.FilterTextKeywords = c.texts;
    form.FilterTextAndCondition = c.all;
    // The temporary pointer from Page lives to the end of the full expression, so the session
    // still exists while Extract uses it.
    EXPECT_EQ(Extract(*Page("http://www.example.com/a", kContactPage)), c.extracted)
        << (c.siteExclude.empty() ? c.texts[0] : c.siteExclude[0]);
  }
  // Three of the five cases pass, and each stores its own row although the address is the same.
  // Meta rows are not merged by URL.
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 3);
}

TEST_F(ExtractorDataTest, KeywordDensityCountsPhrasesOrWordsInKeywordSearchesOnly) {
  struct TCase {
    USessionSettings::TExtractorMode mode;
    bool phrase;
    TStrings keywords;
    std::string page;
    int count;
    std::string found;
  };
  // Phrase matches ignore case and may overlap: "aAa" holds "AA" at its first and second letter,
  // which makes 2. Word by word, "a b" counts a once and b three times, since the letters inside
  // the b tags count too, which makes 4. "zz" is absent and is left out of the found list. Site
  // mode counts nothing, though b is on the page.
  for (const TCase& c :
       {TCase{USessionSettings::emSearchEngine, true, {"AA"}, "<p>aAa</p>", 2, "AA"},
        TCase{USessionSettings::emSearchEngine, false, {"a b", "zz"}, "<b>x</b> ab", 4, "\"a b\""},
        TCase{USessionSettings::emSite, true, {"b"}, "<b>x</b>", 0, ""}}) {
    form.ExtractorMode = c.mode;
    form.KeywordsDensityPhrase = c.phrase;
    form.SearchKeywords = c.keywords;
    auto session = Page("http://www.example.com/k", c.page);
    ASSERT_TRUE(Extract(*session));
    EXPECT_EQ(session->Root()->Findings().SearchKeywordsCnt, c.count) << c.page;
    EXPECT_EQ(session->Root()->Findings().Keywords1, c.found) << c.page;
  }
  // Ids rise in the order of extraction, so the rows stand in the order of the cases above.
  EXPECT_EQ(Rows({"SELECT KEYWORDS_CNT FROM EXTRACTED_META ORDER BY ID"}, {"KEYWORDS_CNT"}),
            (TRows{{"2"}, {"4"}, {"0"}}));
}

TEST_F(ExtractorDataTest, MetaSwitchesAndTheLastModifiedDate) {
  form.ExtractMeta = false;
  form.ExtractBody = true;
  auto off = Page("http://www.example.com/off", kContactPage);
  ASSERT_TRUE(Extract(*off));
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 0);
  EXPECT_EQ(off->Root()->Findings().Body, "");
  // The title is read even when no meta row is stored; the e-mail rows carry it in their own TITLE
  // column.
  EXPECT_EQ(off->Root()->Findings().Title, "Contact & more");

  form.ExtractMeta = true;
  auto dated = Page("http://www.example.com/dated",
                    "<meta name=\"updated\" content=\"Sat, 01 Jan 2000 00:00:00 GMT\">");
  ASSERT_TRUE(Extract(*dated));
  // The page's GMT date is kept in local time.
  const time_t gmt = 946684800;  // 2000-01-01 00:00:00 GMT
  tm local{};
  // localtime_r also fills tm_gmtoff, the zone's offset in seconds at that moment. Dates count in
  // days, hence the division by 86400: one hour east of GMT adds 3600 / 86400, about 0.0417.
  localtime_r(&gmt, &local);
  // The tolerance of 1e-6 days is about 0.09 seconds, enough for rounding in the fraction but not
  // for a wrong zone.
  EXPECT_NEAR(dated->Root()->LastModified(),
              platform::EncodeDate(2000, 1, 1) + static_cast<double>(local.tm_gmtoff) / 86400,
              1e-6);
  // A date of the response wins over the page's own.
  auto answered = Page("http://www.example.com/answered",
                       "<meta name=\"updated\" content=\"Sat, 01 Jan 2000 00:00:00 GMT\">");
  // The response's date has to be on the page before Extract, which looks at it when it meets the
  // page's own date.
  answered->Root()->SetLastModified(platform::EncodeDate(2010, 5, 5));
  ASSERT_TRUE(Extract(*answered));
  EXPECT_EQ(answered->Root()->LastModified(), platform::EncodeDate(2010, 5, 5));
  EXPECT_EQ(Rows({"SELECT LAST_MODIFIED FROM EXTRACTED_META WHERE URL = "
                  "'http://www.example.com/answered'"},
                 {"LAST_MODIFIED"}),
            (TRows{{UDbValues::ConvertDateToStr(platform::EncodeDate(2010, 5, 5))}}));
}

TEST_F(ExtractorDataTest, AddressesTheRuleDropsGiveNoRowAndDoNotCountAsFound) {
  // The word list has to be complete before the first Page call, which takes the copy of the form
  // that extraction works with.
  UEmailFilterOptions::TEmailFilterOptions& options = form.FilterEmailOptions();
  // Words, not patterns: a "(" or a blank line neither fails nor matches everything.
  options.SetRemoveWords(true);
  options.SetRemoveWordsList({"(", "", "no.reply"});
  const std::string page = "<p>sales@example.com noreply@example.com no.reply@example.com</p>";
  auto first = Page("http://www.example.com/a", page);
  ASSERT_TRUE(Extract(*first));
  // The addresses come out sorted, not in page order. With no link text to use, the part before
  // the @ serves as the name.
  EXPECT_EQ(first->Root()->Findings().Emails,
            (TStrings{"noreply@example.com,noreply", "sales@example.com,sales"}));
  // Seen before: the rule drops both on the next page of the project.
  auto second = Page("http://www.example.com/b", page, esmOffsite);
  ASSERT_TRUE(Extract(*second));
  // The memory of seen addresses belongs to the project, so a new session in another mode meets it
  // too. EmailFound stays false although the page does contain addresses.
  EXPECT_EQ(second->Root()->Findings().Emails, TStrings{});
  EXPECT_FALSE(second->EmailFound());
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 2);
}

TEST_F(ExtractorDataTest, ImageNamesAndHostsWithoutADotAreNoAddresses) {
  form.ExtractPhone = form.ExtractFax = form.ExtractURL = false;
  auto images = Page("http://www.example.com/a",
                     "<img src=\"img/photo016.jpg\" srcset=\"img/photo016@2x.jpg 2x, "
                     "img/logo@3x.WEBP 3x\"><link href=\"css/site@1.2.css\"> x@y");
  ASSERT_TRUE(Extract(*images));
  EXPECT_EQ(images->Root()->Findings().Emails, TStrings{});
  EXPECT_FALSE(images->EmailFound());
  // A file ending counts only at the end of the host: here .jpg stands in the middle and .com
  // closes it, so the address is kept.
  auto address = Page("http://www.example.com/b", "<p>info@photo.jpg.example.com</p>");
  ASSERT_TRUE(Extract(*address));
  EXPECT_EQ(address->Root()->Findings().Emails, TStrings{"info@photo.jpg.example.com,info"});
  EXPECT_EQ(Rows({"SELECT EMAIL FROM EXTRACTED_EMAIL"}, {"EMAIL"}),
            (TRows{{"info@photo.jpg.example.com"}}));
}

TEST_F(ExtractorDataTest, ARowTheDatabaseRefusesIsSkippedAndTheNextOnesAreStored) {
  // This page uses id 1 in both tables and starts their counters. Without it a counter would start
  // from the highest stored id and step over the rows planted below.
  ASSERT_TRUE(Extract(*Page("http://www.example.com/a",
                            "<p>first@example.com</p><a href=\"http://www.partner.com/1\">1</a>")));
  // The ids the counters hand out next are taken behind the engine's back.
  const USql::TSqlValue project = USql::TSqlValue::Int(manager->Id());
  db->ExecuteSql({"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL) VALUES(2, ?, 'x')",
                  {project}},
                 true);
  db->ExecuteSql(
      {"INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES(2, ?, 'x')", {project}},
      true);
  auto second = Page("http://www.example.com/b",
                     "<p>a@example.com b@example.com</p><a href=\"http://www.partner.com/2\">2</a>"
                     "<a href=\"http://www.partner.com/3\">3</a>");
  ASSERT_TRUE(Extract(*second));
  EXPECT_EQ(second->Root()->Findings().Emails, TStrings{"b@example.com,b"});
  EXPECT_EQ(second->Root()->Findings().Urls, TStrings{"http://www.partner.com/3"});
  EXPECT_EQ(Rows({"SELECT ID, EMAIL FROM EXTRACTED_EMAIL ORDER BY ID"}, {"ID", "EMAIL"}),
            (TRows{{"1", "first@example.com"}, {"2", "x"}, {"3", "b@example.com"}}));
  EXPECT_EQ(
      Rows({"SELECT ID, URL FROM EXTRACTED_URL ORDER BY ID"}, {"ID", "URL"}),
      (TRows{{"1", "http://www.partner.com/1"}, {"2", "x"}, {"3", "http://www.partner.com/3"}}));
}

TEST_F(ExtractorDataTest, LongValuesAreCutToTheirColumnsWidth) {
  const std::string name(150, 'N');
  // The address is 323 characters long, beyond the URL width of both tables checked below.
  const std::string url = "http://www.example.com/" + std::string(300, 'p');
  auto session = Page(url, "<a href=\"mailto:long@example.com\">" + name + "</a>");
  ASSERT_TRUE(Extract(*session));
  // The e-mail table keeps 100 characters of the name and 200 of the URL, while the meta table
  // keeps 190 of the same URL.
  EXPECT_EQ(Rows({"SELECT NAME, URL FROM EXTRACTED_EMAIL"}, {"NAME", "URL"}),
            (TRows{{name.substr(0, 100), url.substr(0, 200)}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_META"}, {"URL"}), (TRows{{url.substr(0, 190)}}));
  // The cut applies to the stored row alone; the findings keep all 150 letters of the name.
  EXPECT_EQ(session->Root()->Findings().Emails, TStrings{"long@example.com," + name});
}

TEST_F(ExtractorDataTest, UrlsAreStoredOncePerProjectAndMaskedOnesOnlyWhenAskedFor) {
  auto first = Page("http://www.example.com/a",
                    "<a href=\"http://www.partner.com/X\">x</a><a "
                    "href=\"http://www.example.com/file.zip\">z</a>");
  ASSERT_TRUE(Extract(*first));
  // The first link repeats the one on page a in other letter case, so it counts as stored already.
  // The second shows that a link on the page's own host is stored too.
  auto second = Page(
      "http://www.example.com/b",
      "<a href=\"HTTP://WWW.PARTNER.COM/x\">x</a><a href=\"http://www.example.com/new\">n</a>");
  ASSERT_TRUE(Extract(*second));
  EXPECT_EQ(first->Root()->Findings().Urls, TStrings{"http://www.partner.com/X"});
  // file.zip fits a mask, and under index 1 such a link goes into neither table.
  EXPECT_EQ(first->Root()->Findings().OtherUrls, TStrings{});
  EXPECT_EQ(second->Root()->Findings().Urls, TStrings{"http://www.example.com/new"});
  EXPECT_EQ(Rows({"SELECT ID, URL FROM EXTRACTED_URL ORDER BY ID"}, {"ID", "URL"}),
            (TRows{{"1", "http://www.partner.com/X"}, {"2", "http://www.example.com/new"}}));
  EXPECT_EQ(Count("FROM EXTRACTED_OTHER_URL"), 0);
}

TEST_F(ExtractorDataTest, BaseUrlModeStoresEachLinkedSiteOnce) {
  form.ExtractURLIndex = 0;
  auto session =
      Page("http://www.example.com/a",
           "<a href=\"http://www.partner.com/x\">x</a><a "
           "href=\"http://www.partner.com/y.zip\">y</a><a href=\"https://shop.org/z\">z</a>");
  ASSERT_TRUE(Extract(*session));
  // Both partner links shrink to one site, and the https address is stored with http. The rows
  // follow the order of the shortened addresses, so shop.org comes first though it is last on the
  // page.
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_URL ORDER BY ID"}, {"URL"}),
            (TRows{{"http://shop.org"}, {"http://www.partner.com"}}));
  EXPECT_EQ(Count("FROM EXTRACTED_OTHER_URL"), 0);
}

TEST_F(ExtractorDataTest, APageOnAPortKeepsItInItsHostAndLinksLoseTheirLineBreaks) {
  form.ExtractURLIndex = 2;
  // This leaves .jpg as the one mask, so the two partner links count as ordinary URLs and the
  // image as the other kind.
  form.ExtentionFilter = "*.jpg";
  auto session = Page("http://127.0.0.1:28489/d/page.html",
                      "<title>T</title> me@example.com "
                      "<a href=\"http://www.partner.com/a\r\n=HYPERLINK(1)\">a</a>"
                      "<a href=\"http://www.partner.com/b\t.html\">b</a>"
                      "<img src=\"/images/photo\r\n016.jpg\">");
  ASSERT_TRUE(Extract(*session));
  const std::string host = "http://127.0.0.1:28489";
  EXPECT_EQ(Rows({"SELECT HOST, DOMAIN_ FROM EXTRACTED_META"}, {"HOST", "DOMAIN_"}),
            (TRows{{host, "1"}}));
  EXPECT_EQ(Rows({"SELECT HOST FROM EXTRACTED_EMAIL"}, {"HOST"}), (TRows{{host}}));
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_URL ORDER BY URL"}, {"URL"}),
            (TRows{{"http://www.partner.com/a=HYPERLINK(1)"}, {"http://www.partner.com/b.html"}}));
  // A path that starts with a slash is joined to the host with its port, after the line break
  // inside the name is gone.
  EXPECT_EQ(Rows({"SELECT URL FROM EXTRACTED_OTHER_URL"}, {"URL"}),
            (TRows{{host + "/images/photo016.jpg"}}));
  EXPECT_EQ(session->Root()->Findings().OtherUrls, TStrings{host + "/images/photo016.jpg"});
}

TEST_F(ExtractorDataTest, SiteQueryResultPageGivesNoMetaRowButItsOtherData) {
  form.ExtractorMode = USessionSettings::emSearchEngine;
  // The keyword does occur in the page below, so a count of 0 comes from the session's mode and
  // not from a missing match.
  form.SearchKeywords = {"shop"};
  auto session = Page("http://search.msn.com/results.aspx?q=site:www.shop.com",
                      "<p>shop info@shop.com</p>", esmIntelligentSearch);
  ASSERT_TRUE(Extract(*session));
  EXPECT_EQ(Count("FROM EXTRACTED_META"), 0);
  EXPECT_EQ(session->Root()->Findings().SearchKeywordsCnt, 0);
  EXPECT_EQ(Count("FROM EXTRACTED_EMAIL"), 1);
}

}  // namespace
}  // namespace enginetest
