// Extraction rules: e-mails, phones, faxes, links, images, keyword tests and result lists.
#include "parser/UExtractionRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "support/TempFolder.h"

namespace {

using UWebParser::TWebParser;

using UExtractionRules::TStrings;

// Each helper parses a fresh page and starts with a "stale" entry in the list, so a call that
// forgot to empty its output would fail. Each also checks that the returned flag agrees with the
// list being non-empty.
class ExtractionRules : public testing::Test {
 protected:
  static TStrings Emails(const std::string& page, const TStrings& contain = {},
                         const TStrings& notContain = {}) {
    TWebParser parser(page);
    TStrings list{"stale"};
    const bool found = parser.ExtractEmail(contain, notContain, list);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  // The text is wrapped in BODY because phones and faxes are searched in the body text. The
  // default count of 7 is the least number of digits asked for.
  static TStrings Phones(const std::string& body, int count = 7, const TStrings& keywords = {},
                         const char* phonePrefixes = "Phone,Tel", const char* faxPrefixes = "Fax") {
    TWebParser parser("<body>" + body + "</body>");
    TStrings list{"stale"};
    const bool found = parser.ExtractPhone(count, keywords, list, phonePrefixes, faxPrefixes);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  static TStrings Faxes(const std::string& body, const char* faxPrefixes = "Fax",
                        const TStrings& keywords = {}) {
    TWebParser parser("<body>" + body + "</body>");
    TStrings list{"stale"};
    const bool found = parser.ExtractFax(7, keywords, list, faxPrefixes);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  static TStrings Urls(const std::string& page, bool base = false) {
    TWebParser parser(page);
    TStrings list{"stale"};
    const bool found = parser.ExtractUrl(base, list);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  // The default page lies two folders deep, which leaves room for links that climb with "../".
  static TStrings Images(const std::string& page, const char* ext = "*.gif",
                         const char* url = "http://host/dir/sub/page.html") {
    TWebParser parser(page);
    TStrings list{"stale"};
    const bool found = parser.ExtractImageUrl(ext, list, "http://host", url);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
};

// The result lists as they were built before: every entry inserted at its sorted place unless
// one equal under the case rule is there already.
void InsertSorted(TStrings& AList, const std::string& AEntry) {
  const auto less = [](const std::string& a, const std::string& b) {
    return platform::CompareTextLocale(a, b) < 0;
  };
  // lower_bound gives the first entry not less than the new one, so an equal entry can only stand
  // right there. On a match the new text is dropped, which means the first spelling wins: "ab"
  // added after "AB" changes nothing.
  const auto at = std::lower_bound(AList.begin(), AList.end(), AEntry, less);
  if (at == AList.end() || platform::CompareTextLocale(*at, AEntry) != 0) AList.insert(at, AEntry);
}

// Compares TResultList, which collects first and sorts on Take, with the plain insertion above.
// Both must agree on the order and on which spelling of equal entries survives.
TEST_F(ExtractionRules, ResultListsComeOutAsInsertingInSortedOrderMadeThem) {
  // Short texts of letters in both cases, folding accented letters, and the separators of the
  // entries, so that many entries collide under the case rule.
  static const std::string kChars = "aAbB\xE9\xC9\x8A\x9A_,-.@1";
  // The fixed seed makes every run build the same entries, so a failure can be repeated.
  std::mt19937 rng(3);
  for (size_t count : {0u, 1u, 50u, 20000u}) {
    TStrings inserted;
    UExtractionRules::TResultList collected;
    for (size_t i = 0; i < count; ++i) {
      std::string entry;
      // The length is drawn once, from 0 to 5, so empty entries occur as well.
      for (size_t n = rng() % 6; n > 0; --n) entry += kChars[rng() % kChars.size()];
      InsertSorted(inserted, entry);
      collected.Add(entry);
    }
    EXPECT_EQ(collected.Take(), inserted) << count;
    // Take hands the entries over and leaves the collector empty, ready for another round.
    EXPECT_EQ(collected.Take(), TStrings{});
  }
}

// Naming addresses from mail links replaces entries in place; the list stays in the order that
// sorting the named entries gives.
TEST_F(ExtractionRules, NamedEmailsKeepTheSortedOrder) {
  // There are 60 numbers and 3 endings, so at most 180 different addresses for 400 mentions.
  // Repeats are certain, both as plain text and as links.
  std::mt19937 rng(5);
  std::string page = "<body>";
  for (int i = 0; i < 400; ++i) {
    // Addresses that extend one another ("a1@x.com", "a1@x.com.au", "a1@x.com-b.org").
    const std::string address = "a" + std::to_string(rng() % 60) + "@x.com" +
                                (rng() % 3 == 0   ? ".au"
                                 : rng() % 2 == 0 ? "-b.org"
                                                  : "");
    // About half of the mentions are mail links. Their address is in upper case, so a link has to
    // find its entry regardless of case before it can name it.
    if (rng() % 2 == 0) {
      page += "<a href=\"mailto:" + platform::UpperCaseAscii(address) + "\">Name " +
              std::to_string(i) + "</a> ";
    } else {
      page += address + " ";
    }
  }
  const TStrings list = Emails(page + "</body>");
  TStrings sorted;
  // Inserting the finished list anew must change nothing. That proves both the order and the
  // absence of entries equal but for case.
  for (const std::string& entry : list) InsertSorted(sorted, entry);
  EXPECT_EQ(list, sorted);
  // Guards the test itself: without a fair number of named entries the order check above would say
  // nothing about naming.
  EXPECT_GT(
      std::count_if(list.begin(), list.end(),
                    [](const std::string& e) { return e.find(",Name") != std::string::npos; }),
      50);
}

TEST_F(ExtractionRules, EmailsAreListedWithTheirNames) {
  struct Case {
    std::string page;
    TStrings entries;
  };
  const Case cases[] = {
      {"write to info@host.com today", {"info@host.com,info"}},
      {"sales%40host.com", {"sales@host.com,sales"}},
      {"SALES%40Host.Com and sales@host.com", {"SALES@Host.Com,SALES"}},
      {"b@h.com a@h.com first.last-1@sub.host.co.uk",
       {"a@h.com,a", "b@h.com,b", "first.last-1@sub.host.co.uk,first.last-1"}},
      {"a@b a.@h.com -@h.com", {}},
      {"x@y.com@z.org .-_x@y.com", {"x@y.com,x"}},
      {R"(<a href="mailto:info@host.com">Sales Team</a>)", {"info@host.com,Sales Team"}},
      {R"(<a href='mailto:info@host.com'><b>Jos&eacute;</b> mailto:x</a>)",
       {"info@host.com,Jos\xE9 x"}},
      {"<A HREF=MAILTO:a@h.com>Smith, John</A>", {"a@h.com,Smith, John"}},
      // A link whose text is the address (blanks and case aside) names nothing.
      {R"(<a href="mailto:info@host.com">INFO @host.com</a>)", {"info@host.com,info"}},
      // The looked-up text holds the query, which is not in the list.
      {R"(<a href="mailto:info@host.com?subject=x">Sales</a>)", {"info@host.com,info"}},
      {R"(<a href="mailto:a@h.com">First</a> <a href="mailto:a@h.com">Second</a>)",
       {"a@h.com,First"}},
      {R"(<a href="mailto:a@h.com"></a>)", {"a@h.com,a"}},
      // A "mailto:" outside a tag names nothing; the link after it still does.
      {R"(mailto:x@y.com <a href="/a">q</a> <a title=x href="mailto:x@y.com">Named</a>)",
       {"x@y.com,Named"}},
      {"no address at all", {}},
      // "+" belongs to the mailbox, never at its start.
      {"name+tag@host.com +lead@host.com", {"lead@host.com,lead", "name+tag@host.com,name+tag"}},
      // Escapes in a mail link are decoded before the address is looked for.
      {R"(<a href="mailto:%3Cname@host.com%3E">Jo Name</a>)", {"name@host.com,Jo Name"}},
      {R"(<a href=mailto:%3cname%40host.com%3e>x</a>)", {"name@host.com,x"}},
      {R"(<a href="mailto:a%2Bb@host.com">A B</a>)", {"a+b@host.com,A B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Emails(c.page), c.entries) << c.page;
}

// ExtractBody changes what the parser holds: the script's text is gone afterwards. The same e-mail
// search thus succeeds before the call and fails after it, so the order of calls on one parser
// matters.
TEST_F(ExtractionRules, EmailsInScriptsCountUntilTheBodyTextIsTaken) {
  TWebParser parser("x<script>var m = 'js@host.com';</script>y");
  TStrings list;
  EXPECT_TRUE(parser.ExtractEmail({}, {}, list));
  EXPECT_EQ(list, TStrings{"js@host.com,js"});
  std::string body;
  parser.ExtractBody(body);
  EXPECT_FALSE(parser.ExtractEmail({}, {}, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(ExtractionRules, EmailKeywordListsFilterTheRawMatch) {
  const std::string page = "a@host.com b@spamhost.com c@other.com d%40host.com";
  EXPECT_EQ(Emails(page, {"host"}, {"spam"}), (TStrings{"a@host.com,a", "d@host.com,d"}));
  EXPECT_EQ(Emails(page, {"%40"}), TStrings{"d@host.com,d"});
  EXPECT_EQ(Emails(page, {"other", "^b"}), (TStrings{"b@spamhost.com,b", "c@other.com,c"}));
  // Blank entries are left out: a list of them lets everything through.
  EXPECT_EQ(Emails(page, {"", "  "}, {""}).size(), 4u);
  // Joined as it is, a blank entry would be an empty alternative that matches everything; here it
  // must leave "other" in force.
  EXPECT_EQ(Emails(page, {"", "other"}), TStrings{"c@other.com,c"});
  // An unclosed bracket raises out of the extraction instead of counting as a keyword that finds
  // nothing.
  EXPECT_THROW(Emails(page, {"(host"}), platform::ERegExpr);
}

// An empty list passes both tests: nothing is demanded and nothing is forbidden. A list of blank
// entries, a lone carriage return among them, counts as empty. Case is ignored, and an entry may
// be a pattern, so "web\s+design" finds "Web Design".
TEST_F(ExtractionRules, KeywordTestsJoinTheListAsOnePattern) {
  EXPECT_TRUE(UExtractionRules::StringContainKeywords("anything", {}));
  EXPECT_TRUE(UExtractionRules::StringNotContainKeywords("anything", {"\r", ""}));
  EXPECT_TRUE(UExtractionRules::StringContainKeywords("Web Design", {"shop", "web\\s+design"}));
  EXPECT_FALSE(UExtractionRules::StringContainKeywords("web", {"shop", "cart"}));
  EXPECT_FALSE(UExtractionRules::StringNotContainKeywords("my cart", {"shop", "cart"}));
  EXPECT_THROW(UExtractionRules::StringContainKeywords("x", {"[x"}), platform::ERegExpr);
}

// With true every keyword must occur, with false one is enough. The list reports the keywords as
// given in the first mode, "SHOP", and the text as the page has it in the second, "Shop".
TEST_F(ExtractionRules, CheckPageInAndAndOrMode) {
  TWebParser parser("<p>Shop here for web design</p>");
  TStrings found{"stale"};
  EXPECT_FALSE(parser.CheckPage({"shop", "cart"}, true, found));
  // "shop" does occur, but a failed check leaves no partial result behind.
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(parser.CheckPage({"shop", "cart"}, false, found));
  EXPECT_EQ(found, TStrings{"Shop"});
  EXPECT_TRUE(parser.CheckPage({"SHOP", "", "web design"}, true, found));
  EXPECT_EQ(found, (TStrings{"SHOP", "web design"}));
  EXPECT_TRUE(parser.CheckPage({"cart", "web design"}, false, found));
  EXPECT_EQ(found, TStrings{"web design"});
  EXPECT_FALSE(parser.CheckPage({"cart"}, false, found));
  EXPECT_TRUE(found.empty());
}

// An entry holds three fields: the number as found with its white space tidied, its bare digits,
// and the prefix word as the page spells it. The last is empty when no prefix was matched, as in
// "+1 (800) 555-0199,18005550199,". A number after a fax word and numbers of fewer than 7 digits
// are left out.
TEST_F(ExtractionRules, PhonesAreFoundWithAndWithoutPrefixWords) {
  struct Case {
    std::string body;
    TStrings entries;
  };
  const Case cases[] = {
      {"Tel: (555) 123-4567", {"(555) 123-4567,5551234567,Tel"}},          // after a prefix
      {"call +1 (800) 555-0199 now", {"+1 (800) 555-0199,18005550199,"}},  // no prefix
      {"Phone:\t 800   555-0199", {"800 555-0199,8005550199,Phone"}},
      {"TEL/5551234567", {"5551234567,5551234567,TEL"}},  // prefix and one character
      // Two stages give two entries when the prefix fields differ.
      {"Tel+15551234567", {"+15551234567,15551234567,", "15551234567,15551234567,Tel"}},
      {"(555)123-4567", {"(555)123-4567,5551234567,"}},
      {"+49 30 1234 5678", {"+49 30 1234 5678,493012345678,"}},
      {"Fax.5551234567 12345 1-2-3", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Phones(c.body), c.entries) << c.body;
}

TEST_F(ExtractionRules, PhoneOptionsShapeTheSearch) {
  // The same number is found above with a count of 7, although it has eleven digits in all. The
  // count is therefore held against the last part, 555-0199.
  EXPECT_TRUE(Phones("+1 (800) 555-0199", 9).empty());  // too few digits after the code
  // The keyword is tested on the number without its prefix word: "^9" could not match a text that
  // starts with "Tel:".
  EXPECT_EQ(Phones("Tel: 800 555-0199 Tel: 900 555-0199", 7, {"^9"}),
            TStrings{"900 555-0199,9005550199,Tel"});
  // Prefix words with blanks match any white space; quotes are dropped.
  EXPECT_EQ(Phones("Call us\n on: 800 555-0199", 7, {}, "\"Call us on\""),
            TStrings{"800 555-0199,8005550199,Call us on"});
  // Fax prefixes holding ".", "-" and "\" keep the bracket valid and exclude their characters.
  for (const char* body : {"Tel.5551234567", "Tel-5551234567", "Tel\\5551234567"}) {
    EXPECT_TRUE(Phones(body, 7, {}, "Tel", "Fax.,Tel-Fax,\\").empty()) << body;
  }
  // A slash occurs in none of the fax words, so it may stand between the prefix and the number
  // that the three texts above lose.
  EXPECT_EQ(Phones("Tel/5551234567", 7, {}, "Tel", "Fax.,Tel-Fax,\\"),
            TStrings{"5551234567,5551234567,Tel"});
}

TEST_F(ExtractionRules, PhonesAreSearchedInTheBodyTextOnly) {
  // Long enough to push the number past the part of the body that is searched by default.
  const std::string filler(6000, 'x');
  EXPECT_TRUE(Phones(filler + " Tel: 800 555-0199").empty());
  TWebParser parser("<head><title>Tel: 800 555-0199</title></head><body>" + filler +
                    " Tel: 900 555-0199</body>");
  // A size of 0 lifts the limit and has to be set before the search. The number in the title stays
  // out even then, because only body text is read.
  parser.SetBodySize(0);
  TStrings list;
  EXPECT_TRUE(parser.ExtractPhone(7, {}, list, "Tel", "Fax"));
  EXPECT_EQ(list, TStrings{"900 555-0199,9005550199,Tel"});
}

// The prefixes are one text parted by commas. Asterisks around a word are dropped, a lone
// backslash stands for itself, and the entry quotes the prefix as the page writes it, so "Fax"
// finds "fax 5551234567" and reports "fax".
TEST_F(ExtractionRules, FaxesAreFoundAfterTheirPrefixWords) {
  struct Case {
    std::string body;
    const char* prefixes;
    TStrings entries;
  };
  const Case cases[] = {
      {"Fax: +1 (800) 555-0199", "Fax", {"+1 (800) 555-0199,18005550199,Fax"}},
      {"Fax: 555-123-4567", "Fax", {"555-123-4567,5551234567,Fax"}},
      {"fax 5551234567", "Fax", {"5551234567,5551234567,fax"}},
      {"Tel-Fax: 555-123-4567", "Fax.,Tel-Fax", {"555-123-4567,5551234567,Tel-Fax"}},
      {"Fax. 555 1234567", "*Fax.*", {"555 1234567,5551234567,Fax."}},
      {"\\ 5551234567", "\\", {"5551234567,5551234567,\\"}},
      {"Tel: 555-123-4567", "Fax", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Faxes(c.body, c.prefixes), c.entries) << c.body;
  // The number is found but does not contain the keyword 999, so it is not listed.
  EXPECT_TRUE(Faxes("Fax: 555-123-4567", "Fax", {"999"}).empty());
}

// An opening bracket in a prefix word is taken as pattern syntax. "Fax(" leaves a group open, and
// the error reaches the caller.
TEST_F(ExtractionRules, InvalidPrefixWordsRaise) {
  TWebParser parser("<body>Fax: 555-123-4567</body>");
  TStrings list;
  EXPECT_THROW(parser.ExtractFax(7, {}, list, "Fax("), platform::ERegExpr);
}

TEST_F(ExtractionRules, APatternAtItsMatchLimitFindsNothingAndLogsOnce) {
  // The log needs a folder of its own, which has to outlive all logging below.
  testsupport::ProgramHome home;
  ULog::AppLog().SetFileName(home.Path() / "test.log");
  ULog::AppLog().Enabled = true;
  // A run of 60 "a" can be split into "a" and "aa" in more than two million million ways (4
  // letters already give 5), and all fail at "bx". The second run would match, but the search
  // gives up before reaching it.
  TWebParser parser(std::string(60, 'a') + "bx and " + std::string(60, 'a') + "bd");
  TStrings found;
  EXPECT_FALSE(parser.CheckPage({"(a|aa)+(b|c)d"}, false, found));
  // Log lines are buffered, so they are written out before the file is read.
  ULog::AppLog().FlushBuffer(true);
  ULog::AppLog().Enabled = false;
  const std::string log = UUtils::LoadFromFile(home.Path() / "test.log", 0);
  // Takes the file away from the log, which outlives this test, before the folder goes.
  ULog::AppLog().SetFileName({});
  const std::string line = "Regular expression gave up at its match limit: ((a|aa)+(b|c)d)";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  // Searching on from one character after the first hit proves that there is no second line.
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// Blanks at both ends go, a run of blanks and tabs becomes one blank, and line breaks vanish
// without leaving one: "123-\r\n4567" becomes "123-4567".
TEST_F(ExtractionRules, FoundNumbersAreCleaned) {
  EXPECT_EQ(UExtractionRules::CorrectFoundString("  (555)\t 123-\r\n4567 ", " Tel\t "),
            "(555) 123-4567,5551234567,Tel");
  // Without a prefix the second comma stays, so an entry keeps its three fields.
  EXPECT_EQ(UExtractionRules::CorrectFoundString("+1    800", ""), "+1 800,1800,");
}

// Addresses with https or ftp come out as http, escapes are decoded and "+" becomes a blank.
// Relative links and mail links are left out. Two links equal but for case give one entry, the
// first. A ">" ends the tag even inside quotes, so the last case finds nothing.
TEST_F(ExtractionRules, AnchorLinksBecomeHttpAddresses) {
  struct Case {
    std::string page;
    TStrings entries;
  };
  const Case cases[] = {
      {"<a href='https://host/x?a=1'>", {"http://host/x?a=1"}},
      {"<a href='https://host/x' title='y'>", {"http://host/x"}},
      {R"(<a class=x href="http://Host/a%20b+c.html">)", {"http://Host/a b c.html"}},
      {"<A HREF=ftp://files/x.zip>", {"http://files/x.zip"}},
      {R"(<a href="/relative"><a href="mailto:x@y.com">)", {}},
      {R"(<a href="http://host/A"><a href="http://HOST/a">)", {"http://host/A"}},
      {R"(<a href="http://rd.yahoo.com/r/*http://target.com/p">)", {"http://target.com/p"}},
      // Addresses outside a link's own tag start no link.
      {R"(see http://text.com/ <a href="/x">y</a> <a id=a href='http://h.com/p'>)",
       {"http://h.com/p"}},
      {R"(<a href="/x" title="http://t.com"><a href=http://h.com/>)", {"http://h.com/"}},
      {R"(<a title='>' href="http://q.com/">)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Urls(c.page), c.entries) << c.page;
  // With the base flag set the entry is cut to its host: path and query go.
  EXPECT_EQ(Urls("<a href='https://host/x?a=1'>", true), TStrings{"http://host"});
}

// CastUrl unwraps a redirect by taking what follows the first "*"; a later one belongs to the
// target, as in "p*q". On another host, or without a "*", the address stays as it is.
TEST_F(ExtractionRules, RedirectLinksAndHosts) {
  EXPECT_EQ(UExtractionRules::CastUrl("rds.yahoo.com/abc/*http://t.com/p*q"), "http://t.com/p*q");
  EXPECT_EQ(UExtractionRules::CastUrl("host.com/a*b"), "host.com/a*b");
  EXPECT_EQ(UExtractionRules::CastUrl("rds.yahoo.com/abc"), "rds.yahoo.com/abc");
  // User, password, port and path are dropped, and the scheme becomes http whatever it was.
  EXPECT_EQ(UExtractionRules::GetHREFHost("ftp://user:pw@files:21/x"), "http://files");
  // A text without a host gives the bare scheme, not an empty text, so callers cannot test for
  // empty.
  EXPECT_EQ(UExtractionRules::GetHREFHost("page.html"), "http://");
}

// The file masks are parted by ";" and ignore case, so "*.jpg" accepts pic.JPG. No mask at all
// finds nothing. A relative link is resolved against the page's folder: from /dir/sub/ the link
// "../img/abc.gif" leads to /dir/img/abc.gif.
TEST_F(ExtractionRules, ImageLinksAreMadeAbsolute) {
  struct Case {
    std::string page;
    const char* ext;
    TStrings entries;
  };
  const Case cases[] = {
      {"<img src='/pics/logo.gif'>", "*.gif", {"http://host/pics/logo.gif"}},
      {"<img src='a.gif'>", "*.gif", {}},  // an odd number of characters is not found
      {R"(<img src="../img/abc.gif">)", "*.gif", {"http://host/dir/img/abc.gif"}},
      {R"(<img src="http://cdn/x/pic.JPG"><img src="/pics/logo.png">)",
       "*.gif;*.jpg",
       {"http://cdn/x/pic.JPG"}},
      {"<img src='/pics/logo.gif'>", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Images(c.page, c.ext), c.entries) << c.page;
}

// The result is a path below the host. From dir/sub/ one step leaves dir/ and two leave nothing;
// further steps stay at the root. A link without a step comes back unchanged, not joined to the
// page's folder.
TEST_F(ExtractionRules, ImageLinksClimbOneFolderPerParentStep) {
  struct Case {
    const char *url, *link, *expected;
  };
  const Case cases[] = {
      {"http://host/dir/sub/page.html", "../a.gif", "dir/a.gif"},
      {"http://host/dir/sub/page.html", "../../a.gif", "a.gif"},
      {"http://host/dir/sub/page.html", "../../../a.gif", "a.gif"},
      {"http://host/dir/sub/page.html", "x/a.gif", "x/a.gif"},
      {"http://host/page.html", "../a.gif", "a.gif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UExtractionRules::GetImageLink("http://host/", c.url, c.link), c.expected) << c.link;
  }
}

}  // namespace
