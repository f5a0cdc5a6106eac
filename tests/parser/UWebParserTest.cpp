// Page text: body text, blocks, entities and meta data.
#include "parser/UWebParser.h"

#include "parser/UPageBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "support/TempFolder.h"

namespace {

using UWebParser::TWebParser;

// Fixture for the page text tests. Its helper gives each page a parser of its own, so one table
// row cannot affect the next; tests about repeated runs build a parser themselves and keep it.
class PageText : public testing::Test {
 protected:
  // A fresh parser matters here because ExtractBody changes the parser: it cuts blocks out of the
  // page and remembers whether it is inside the body. The return value is expected to be true even
  // when nothing is found, as the empty page row shows.
  static std::string Body(const std::string& page) {
    TWebParser parser(page);
    std::string body;
    EXPECT_TRUE(parser.ExtractBody(body));
    return body;
  }
};

TEST_F(PageText, BodyTextIsTheVisibleTextInsideTheBody) {
  struct Case {
    const char* page;
    const char* body;
  };
  // A line break tag turns into a blank while paragraph tags join their texts directly, hence
  // "HelloWorld" against "Hello World again". Body tags count in all lower or all upper case. Text
  // with no tag after it is dropped, so "trailing" does not appear.
  const Case cases[] = {
      {"<html><body><p>Hello</p><p>World</p></body></html>", "HelloWorld"},
      {"<body>Hello<br>World<BR>again</body>", "Hello World again"},
      {"<head>no</head><BODY class=x>yes</BODY>after</p>", "yes"},
      {"<Body>mixed case body tags count for nothing</Body>", ""},
      {"<body><style>p{}</style>shown<STYLE>x</STYLE></body>", "shown"},
      {"<body>a<!-- unclosed <b>hidden</b>c</body>", "ac"},
      {"<body>x<script>a<script>b</script>c</script>y</body>", "xy"},
      {"<body>x<SCRIPT>var a;</SCRIPT>y</body>", "xy"},
      {"<body>a<!--a--><!--b-->b</body>", "ab"},
      {"<body><p>Hello</p>trailing", "Hello"},
      {"<body>x<\\/A>hidden<b>y</b></body>", "xy"},
      {"<body>Tom &amp; Jerry&#33;\t \r\n<i>  x </i></body>", "Tom & Jerry! x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.page), c.body) << c.page;
}

// The limit counts characters of the decoded text, not of the markup: with size 7, "Hello
// <b>World</b>" gives "Hello W", five letters, a blank and one more letter.
TEST_F(PageText, BodyTextIsCutToBodySize) {
  const std::string words(6000, 'w');
  // No size is set here, so this pins the default limit of 5000.
  EXPECT_EQ(Body("<body>" + words + "</body>").size(), 5000u);
  TWebParser parser("<body>Hello <b>World</b></body>");
  std::string body;
  parser.SetBodySize(7);
  parser.ExtractBody(body);
  EXPECT_EQ(body, "Hello W");
  // Zero lifts the limit instead of asking for an empty text. The same parser can run again
  // because this page holds no block to delete and its closing body tag ended the body state.
  parser.SetBodySize(0);
  parser.ExtractBody(body);
  EXPECT_EQ(body, "Hello World");
}

TEST_F(PageText, ALongBodyCutsLikeItsWholePlainText) {
  // Long enough that only the start of the body needs decoding.
  const char* const pieces[] = {"&#38;#65;", " ", "  ",   "&amp;lt;", "\t",   "&#",   "38;",   "x",
                                "&nbsp",     ";", "&#50", "0",        "word", "\r\n", "&quot;"};
  std::string text;
  // The index relies on unsigned wraparound. Until the first wrap, i modulo 15 only cycles through
  // 0, 3, 9 and 6; a wrap shifts that cycle, so the other pieces get used too. The sequence is the
  // same on each run, so a failure can be repeated. A signed index would overflow with undefined
  // behaviour.
  for (unsigned i = 0; text.size() < 20000; i = i * 7 + 3) text += pieces[i % std::size(pieces)];
  for (int limit : {1, 50, 333, 4000}) {
    TWebParser parser("<body>" + text + "</body>");
    parser.SetBodySize(limit);
    std::string body;
    parser.ExtractBody(body);
    // The expected value takes the slow way: decode everything, then cut. The parser has to give
    // the same result even where a reference is spread over several pieces, such as "&#" followed
    // by "38;", or where a decoded character starts a new reference near the cut.
    EXPECT_EQ(body, TWebParser::GetPlainText(text).substr(0, limit)) << limit;
  }
}

// In the first run "one" stands before the body tag and is left out. As no closing tag follows,
// the parser still counts itself inside the body when the second run starts, so "one" is now taken
// as well. The output is replaced and not appended to, or it would read "twoonetwo".
TEST_F(PageText, BodyStateCarriesOverToTheNextRun) {
  TWebParser parser("<p>one</p><body>two</p>");
  std::string body;
  parser.ExtractBody(body);
  EXPECT_EQ(body, "two");
  parser.ExtractBody(body);
  EXPECT_EQ(body, "onetwo");
}

// ExtractBody has a lasting side effect on Page(): comments and lower case script blocks are
// removed from the stored text, so whatever reads the page later no longer sees them. Upper case
// script blocks stay in the page, although their content is kept out of the body text.
TEST_F(PageText, ExtractBodyLeavesThePageWithoutCommentsAndScripts) {
  TWebParser parser("a<!--c--><script>s</script><SCRIPT>S</SCRIPT>b");
  std::string body;
  parser.ExtractBody(body);
  EXPECT_EQ(parser.Page(), "a<SCRIPT>S</SCRIPT>b");
}

// Deleting the inner block joins "<scr" and "ipt>" into a new opener. The deletion does not go
// back over text it has joined, so the new block is still in the page after the first run. Its "y"
// is missing from the body text all the same, since script content is skipped when text is
// collected.
TEST_F(PageText, ABlockJoinedByADeletionGoesInTheNextRun) {
  TWebParser parser("<body><scr<script>x</script>ipt>y</script>z</body>");
  std::string body;
  parser.ExtractBody(body);
  EXPECT_EQ(parser.Page(), "<body><script>y</script>z</body>");
  EXPECT_EQ(body, "z");
  parser.ExtractBody(body);
  EXPECT_EQ(parser.Page(), "<body>z</body>");
  EXPECT_EQ(body, "z");
}

TEST_F(PageText, MarksJoinedByADeletionCountFromTheNextRunOrAtOnce) {
  struct Case {
    const char *page, *firstPage, *firstBody, *secondPage, *secondBody;
  };
  // In the script row the first end has two openers before it but no second end follows, so the
  // outer opener is passed over and only the inner block goes. What remains, "</" and "script>",
  // forms the end that the outer opener lacked.
  const Case cases[] = {
      // A comment opener made by the join goes in the next run.
      {"<body>a<!<script>x</script>--b-->c</body>", "<body>a<!--b-->c</body>", "a",
       "<body>ac</body>", "ac"},
      // A script end made by the join closes the block before it in the next run.
      {"<body><script>a</<script>x</script>script>b</body>", "<body><script>a</script>b</body>",
       "b", "<body>b</body>", "b"},
      // A line break made by the join is a blank at once.
      {"<body>a<b<script>x</script>r>c</body>", "<body>a<br>c</body>", "a c", "<body>a<br>c</body>",
       "a c"},
  };
  for (const Case& c : cases) {
    TWebParser parser(c.page);
    std::string body;
    parser.ExtractBody(body);
    EXPECT_EQ(parser.Page(), c.firstPage) << c.page;
    EXPECT_EQ(body, c.firstBody) << c.page;
    // The second run has to use the same parser, because it works on the page that the first run
    // left behind.
    parser.ExtractBody(body);
    EXPECT_EQ(parser.Page(), c.secondPage) << c.page;
    EXPECT_EQ(body, c.secondBody) << c.page;
  }
}

// The block rule: count the openers up to the first end, then take that many ends. In
// "<script>a<script>b</script>c<script>d</script>e</script>f" two openers precede the first end,
// so the block closes at the second end, after "d", and "e</script>f" is left. The third opener is
// not counted.
TEST_F(PageText, BlocksAreDeletedWithTheirNestedOpeners) {
  struct Case {
    const char* page;
    // Null means that the row is for comments; the loop uses this field to choose which deletion
    // to run.
    const char* scriptsDeleted;
    const char* commentsDeleted;
  };
  // In "<!-->" the opener and the end share their dashes, and it still counts as a complete
  // comment. Openers without an end delete nothing, so the rest of the page is not lost.
  const Case cases[] = {
      {"<script>a<script>b</script>c</script>x", "x", nullptr},
      // Openers are counted up to the first end only.
      {"<script>a<script>b</script>c<script>d</script>e</script>f", "e</script>f", nullptr},
      // An opener without enough ends is passed over; a later block still goes.
      {"A<script>x<script>y</script>B", "A<script>xB", nullptr},
      {"a<script>b", "a<script>b", nullptr},
      {"<SCRIPT>x</SCRIPT>", "<SCRIPT>x</SCRIPT>", nullptr},
      {"a<script>x</script", "a", nullptr},  // the character after the end is past the text
      {"<!--a--><!--b-->", nullptr, ""},
      {"<!--a<!--b-->c-->x", nullptr, "x"},
      {"<!-->x", nullptr, "x"},
      {"a<!--b", nullptr, "a<!--b"},
      {"a<!--b<!--c-->d", nullptr, "a<!--bd"},
  };
  for (const Case& c : cases) {
    TWebParser parser(c.page);
    if (c.scriptsDeleted != nullptr) {
      parser.DeleteJavaScript();
      EXPECT_EQ(parser.Page(), c.scriptsDeleted) << c.page;
    } else {
      parser.DeleteComment();
      EXPECT_EQ(parser.Page(), c.commentsDeleted) << c.page;
    }
  }
}

// Positions count from 1, and the third argument is where the search starts. The length covers the
// whole block with its marks: 8 for the opener, 1 for "c" and 9 for the end make 18.
TEST_F(PageText, ExtractScriptAndCommentGivePositionAndLength) {
  int pos = 0, len = 0;
  ASSERT_TRUE(UWebParser::ExtractScript("ab<script>c</script>d", pos, 1, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 18);  // up to and including the ">"
  // The start is one past the opener at 3, so the end that follows has no opener and the search
  // fails.
  EXPECT_FALSE(UWebParser::ExtractScript("ab<script>c</script>d", pos, 4, len));
  // Starting at 3 steps over the first comment, whose opener is at 2, and finds the one at 10.
  ASSERT_TRUE(UWebParser::ExtractComment("x<!--a--><!--b-->", pos, 3, len));
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(len, 8);
  EXPECT_FALSE(UWebParser::ExtractComment("<!--a", pos, 1, len));
}

TEST_F(PageText, PosExSearchesAWindow) {
  struct Case {
    const char *sub, *text;
    int start, end, expected;
  };
  // Positions count from 1 and 0 means not found. The end is the first position outside the
  // window, and 0 stands for no end: "bc" fills 2 and 3 of "abcb", so it is missed with end 3 and
  // found with end 4. An empty search text is not found, and case matters.
  const Case cases[] = {
      {"b", "abcb", 1, 0, 2},  {"b", "abcb", 3, 0, 4}, {"bc", "abcb", 1, 3, 0},
      {"bc", "abcb", 1, 4, 2}, {"b", "abcb", 5, 0, 0}, {"", "abc", 1, 0, 0},
      {"B", "abcb", 1, 0, 0},  {"b", "abcb", 3, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UWebParser::PosEx(c.sub, c.text, c.start, c.end), c.expected)
        << c.sub << " in " << c.text << " from " << c.start << " to " << c.end;
  }
}

TEST_F(PageText, PlainTextDecodesEntitiesAndCollapsesBlanks) {
  struct Case {
    const char *text, *plain;
  };
  // Decoding works on its own results: "&#38;#65;" becomes "&#65;" and then "A". Control codes and
  // numbers out of range turn into blanks, which are then collapsed or trimmed. Double quotes
  // become single ones, and tags are left in place. The expected bytes for the named entities are
  // in Windows-1252, one byte per character.
  const Case cases[] = {
      {"Tom &amp; Jerry&#33;&#7; &quot;x&quot;", "Tom & Jerry! 'x'"},
      // A decoded character can form a new reference with the text around it.
      {"&#38;#65;", "A"},
      {"&&#35;65;", "A"},
      {"&#65&#59;", "A"},
      {"&#&#52;8;", "0"},
      {"a&#&#50;0;b", "a b"},
      {"&#6&#53x", "5x"},
      // Without a semicolon the digits run as far as they go.
      {"&#65", "A"},
      {"a&#6566b", "a b"},
      {"&#x41;", "&#x41;"},
      {"a&#999;b&#99999999999999999999;c&#0031;d&#00065;", "a b c dA"},
      {"&amp;lt;", "<"},
      {"a&nbsp&nbsp;b", "a b"},
      {"&eacute;&trade;&mdash;&Uuml;&#xD;", "\xE9\x99\x97\xDC"},
      {"  a \t\r\n  b  ", "a b"},
      {"a\"b", "a'b"},
      {"<b>x</b>", "<b>x</b>"},
      {"&unknown; &#;", "&unknown; &#;"},
  };
  for (const Case& c : cases) EXPECT_EQ(TWebParser::GetPlainText(c.text), c.plain) << c.text;
}

// Bundles the four output strings of ExtractMetaTag so that a table row can be compared in one
// step and a failure shows all of them together.
struct TMeta {
  std::string title, description, keywords, lastModified;
  bool operator==(const TMeta&) const = default;
};

// GoogleTest finds this operator through the namespace of TMeta, so it has to stay in the same
// one. Without it a failed comparison would print the raw bytes of the object.
std::ostream& operator<<(std::ostream& os, const TMeta& m) {
  return os << "[" << m.title << "|" << m.description << "|" << m.keywords << "|" << m.lastModified
            << "]";
}

// Takes an existing parser so that a test can set size limits before extracting. The result is
// expected to be true even for pages without any meta data.
TMeta Meta(TWebParser& parser) {
  TMeta meta;
  EXPECT_TRUE(
      parser.ExtractMetaTag(meta.title, meta.description, meta.keywords, meta.lastModified));
  return meta;
}

TMeta Meta(const std::string& page) {
  TWebParser parser(page);
  return Meta(parser);
}

TEST_F(PageText, MetaTagsAreReadInEitherAttributeOrder) {
  struct Case {
    const char* page;
    TMeta meta;
  };
  // A title from a meta tag wins over the title element, whichever comes first in the page. Of
  // several title elements the first counts, and one that is not closed gives an empty title.
  const Case cases[] = {
      {R"(<META NAME="description" CONTENT="Good stuff">)", {"", "Good stuff", "", ""}},
      {R"(<meta content="Good &amp; cheap" name="Description">)", {"", "Good & cheap", "", ""}},
      {R"(<meta id="d1" name="description" content="By id">)", {"", "By id", "", ""}},
      {"<meta name=keywords content=a,b,c>\n<meta\nname=\"UPDATED\"\ncontent=\" 2024-01-01 \">",
       {"", "", "a,b,c", "2024-01-01"}},
      {R"(<meta content="k1" name="keywords"><meta content="when" name="updated">)",
       {"", "", "k1", "when"}},
      // An empty value from the first patterns falls back to the ID form.
      {R"(<meta name="description" content=" "><meta id="x" name="description" content="Third">)",
       {"", "Third", "", ""}},
      {R"(<title>Page</title><meta name="title" content="Meta title">)",
       {"Meta title", "", "", ""}},
      {R"(<meta content="Reversed" name="title"><title>Page</title>)", {"Reversed", "", "", ""}},
      {"<title lang='en'>Home</title>", {"Home", "", "", ""}},
      {"<TITLE>a &gt; b</TITLE>", {"a > b", "", "", ""}},
      {"<title>A</title><title>B</title>", {"A", "", "", ""}},
      {"<title>&amp;lt;x&amp;gt;</title>", {"<x>", "", "", ""}},
      {"<title>&amp;amp;</title>", {"&", "", "", ""}},  // decoded twice without a limit
      {"<title>unclosed", {"", "", "", ""}},
      {"<p>nothing here</p>", {"", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Meta(c.page), c.meta) << c.page;
}

// Cutting comes first: ten characters of the title are "123456789 " with the blank, and trimming
// then leaves nine. Trimming first would give the same here, but a text with leading blanks would
// keep more of its content.
TEST_F(PageText, MetaValuesAreCutToTheirLimitsBeforeTrimming) {
  TWebParser parser(
      "<title>123456789 abcdefghijklmnopqrstuvwxyz0123</title>"
      R"(<meta name="description" content="abcdef"><meta name="keywords" content="k1, k2">)");
  parser.SetTitleSize(10);
  parser.SetDescriptionSize(4);
  parser.SetKeywordSize(3);
  EXPECT_EQ(Meta(parser), (TMeta{"123456789", "abcd", "k1,", ""}));
}

// One decoding turns "&amp;amp;" into "&amp;", five characters, which fits the limit of 6. Without
// a limit the second decoding would reduce it to "&". The same limit applies to a title from a
// meta tag.
TEST_F(PageText, TitleUnderALimitIsDecodedOnce) {
  TWebParser parser(R"(<title>&amp;amp;</title>)");
  parser.SetTitleSize(6);
  EXPECT_EQ(Meta(parser).title, "&amp;");
  TWebParser meta(R"(<meta name="title" content="A long meta title">)");
  meta.SetTitleSize(6);
  EXPECT_EQ(Meta(meta).title, "A long");
}

}  // namespace

// ---- Extraction rules ----

namespace {

using UWebParser::TStrings;

// Fixture for the extraction rules. Its helpers hide the parser set-up and check two promises for
// each call: the output list is replaced, and the return value is true exactly when the list has
// entries.
class ExtractionRules : public testing::Test {
 protected:
  static TStrings Emails(const std::string& page, const TStrings& contain = {},
                         const TStrings& notContain = {}) {
    TWebParser parser(page);
    // The old entry has to disappear even when nothing is found; an extractor that only appended
    // would return it and fail the comparison.
    TStrings list{"stale"};
    const bool found = parser.ExtractEmail(contain, notContain, list);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  static TStrings Phones(const std::string& body, int count = 7, const TStrings& keywords = {},
                         const char* phonePrefixes = "Phone,Tel", const char* faxPrefixes = "Fax") {
    // The number search reads the body text, so the sample needs body tags around it. The closing
    // tag also keeps the last words from being dropped as text without a tag after it.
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
  // With base set, the links are reduced to their hosts.
  static TStrings Urls(const std::string& page, bool base = false) {
    TWebParser parser(page);
    TStrings list{"stale"};
    const bool found = parser.ExtractUrl(base, list);
    EXPECT_EQ(found, !list.empty());
    return list;
  }
  // The url is the address of the page itself, against which links with parent steps are resolved.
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
  // The search needs the list to be sorted by this same comparison, and inserting at the found
  // place keeps it so. Of entries that differ only in case, the first one added keeps its
  // spelling.
  const auto at = std::lower_bound(AList.begin(), AList.end(), AEntry, less);
  if (at == AList.end() || platform::CompareTextLocale(*at, AEntry) != 0) AList.insert(at, AEntry);
}

TEST_F(ExtractionRules, ResultListsComeOutAsInsertingInSortedOrderMadeThem) {
  // Short texts of letters in both cases, folding accented letters, and the separators of the
  // entries, so that many entries collide under the case rule.
  static const std::string kChars = "aAbB\xE9\xC9\x8A\x9A_,-.@1";
  // A fixed seed with plain modulo gives the same entries on each platform; the standard
  // distributions may differ between libraries.
  std::mt19937 rng(3);
  for (size_t count : {0u, 1u, 50u, 20000u}) {
    TStrings inserted;
    UWebParser::TResultList collected;
    for (size_t i = 0; i < count; ++i) {
      std::string entry;
      // Lengths run from 0 to 5, so empty entries are covered as well.
      for (size_t n = rng() % 6; n > 0; --n) entry += kChars[rng() % kChars.size()];
      InsertSorted(inserted, entry);
      collected.Add(entry);
    }
    EXPECT_EQ(collected.Take(), inserted) << count;
    // Take hands the entries over and leaves the collector empty, so a second call returns
    // nothing.
    EXPECT_EQ(collected.Take(), TStrings{});
  }
}

// Naming addresses from mail links replaces entries in place; the list stays in the order that
// sorting the named entries gives.
TEST_F(ExtractionRules, NamedEmailsKeepTheSortedOrder) {
  std::mt19937 rng(5);
  std::string page = "<body>";
  for (int i = 0; i < 400; ++i) {
    // Addresses that extend one another ("a1@x.com", "a1@x.com.au", "a1@x.com-b.org").
    const std::string address = "a" + std::to_string(rng() % 60) + "@x.com" +
                                (rng() % 3 == 0   ? ".au"
                                 : rng() % 2 == 0 ? "-b.org"
                                                  : "");
    if (rng() % 2 == 0) {
      // The link holds the address in upper case while the plain mentions are in lower case, so
      // naming has to match addresses without regard to case.
      page += "<a href=\"mailto:" + platform::UpperCaseAscii(address) + "\">Name " +
              std::to_string(i) + "</a> ";
    } else {
      page += address + " ";
    }
  }
  const TStrings list = Emails(page + "</body>");
  TStrings sorted;
  // InsertSorted also drops entries that are equal under the case rule, so the comparison below
  // proves both the order and that naming created no duplicates.
  for (const std::string& entry : list) InsertSorted(sorted, entry);
  EXPECT_EQ(list, sorted);
  // Guards against an empty success: if no entry were named, the order would hold trivially. There
  // are at most 180 different addresses, 60 numbers with three endings.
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

// Email search reads the stored page with its scripts, while ExtractBody removes them from it. The
// order of the two calls therefore decides whether an address inside a script is found.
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
  // The filter sees the match before decoding. Only the fourth address is written with "%40", so
  // it alone passes, although its entry shows "@".
  EXPECT_EQ(Emails(page, {"%40"}), TStrings{"d@host.com,d"});
  // Keywords are regular expressions and one match is enough: "^b" picks the second address and
  // "other" the third.
  EXPECT_EQ(Emails(page, {"other", "^b"}), (TStrings{"b@spamhost.com,b", "c@other.com,c"}));
  // Blank entries are left out: a list of them lets everything through.
  EXPECT_EQ(Emails(page, {"", "  "}, {""}).size(), 4u);
  // If the blank keyword were joined in, it would match any text and all four addresses would
  // pass.
  EXPECT_EQ(Emails(page, {"", "other"}), TStrings{"c@other.com,c"});
  EXPECT_THROW(Emails(page, {"(host"}), platform::ERegExpr);
}

// An empty list restricts nothing, so both tests return true for it, and a list with only blank
// entries or control characters counts as empty. Matching ignores case.
TEST_F(ExtractionRules, KeywordTestsJoinTheListAsOnePattern) {
  EXPECT_TRUE(UWebParser::StringContainKeywords("anything", {}));
  EXPECT_TRUE(UWebParser::StringNotContainKeywords("anything", {"\r", ""}));
  EXPECT_TRUE(UWebParser::StringContainKeywords("Web Design", {"shop", "web\\s+design"}));
  EXPECT_FALSE(UWebParser::StringContainKeywords("web", {"shop", "cart"}));
  EXPECT_FALSE(UWebParser::StringNotContainKeywords("my cart", {"shop", "cart"}));
  EXPECT_THROW(UWebParser::StringContainKeywords("x", {"[x"}), platform::ERegExpr);
}

// With true all keywords must be on the page, and the list returns them as they were given,
// without the blank one. With false one is enough, and the list holds the text found in the page,
// hence "Shop" for "shop". A failed check empties the list.
TEST_F(ExtractionRules, CheckPageInAndAndOrMode) {
  TWebParser parser("<p>Shop here for web design</p>");
  TStrings found{"stale"};
  EXPECT_FALSE(parser.CheckPage({"shop", "cart"}, true, found));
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

TEST_F(ExtractionRules, PhonesAreFoundWithAndWithoutPrefixWords) {
  struct Case {
    std::string body;
    TStrings entries;
  };
  // An entry is the number as written, its digits alone, and the prefix word, which is empty for a
  // number found without one. In "Tel+15551234567" the plus is either part of the number or the
  // single character allowed after the prefix, which gives two different entries.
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
  EXPECT_TRUE(Phones("+1 (800) 555-0199", 9).empty());  // too few digits after the code
  // The keyword is tested against the number without its prefix: "^9" would not match "Tel: 900
  // 555-0199".
  EXPECT_EQ(Phones("Tel: 800 555-0199 Tel: 900 555-0199", 7, {"^9"}),
            TStrings{"900 555-0199,9005550199,Tel"});
  // Prefix words with blanks match any white space; quotes are dropped.
  EXPECT_EQ(Phones("Call us\n on: 800 555-0199", 7, {}, "\"Call us on\""),
            TStrings{"800 555-0199,8005550199,Call us on"});
  // Fax prefixes holding ".", "-" and "\" keep the bracket valid and exclude their characters.
  for (const char* body : {"Tel.5551234567", "Tel-5551234567", "Tel\\5551234567"}) {
    // These characters have a meaning of their own inside a bracket: a "-" can form a range and a
    // "\" can escape what follows. The slash tested below is not among them, so a number after it
    // is still found.
    EXPECT_TRUE(Phones(body, 7, {}, "Tel", "Fax.,Tel-Fax,\\").empty()) << body;
  }
  EXPECT_EQ(Phones("Tel/5551234567", 7, {}, "Tel", "Fax.,Tel-Fax,\\"),
            TStrings{"5551234567,5551234567,Tel"});
}

TEST_F(ExtractionRules, PhonesAreSearchedInTheBodyTextOnly) {
  const std::string filler(6000, 'x');
  // The filler alone exceeds the default body size of 5000, so the number after it is cut off
  // before the search.
  EXPECT_TRUE(Phones(filler + " Tel: 800 555-0199").empty());
  TWebParser parser("<head><title>Tel: 800 555-0199</title></head><body>" + filler +
                    " Tel: 900 555-0199</body>");
  parser.SetBodySize(0);
  TStrings list;
  EXPECT_TRUE(parser.ExtractPhone(7, {}, list, "Tel", "Fax"));
  // Lifting the limit brings in the number behind the filler, but not the one in the title, which
  // lies outside the body.
  EXPECT_EQ(list, TStrings{"900 555-0199,9005550199,Tel"});
}

TEST_F(ExtractionRules, FaxesAreFoundAfterTheirPrefixWords) {
  struct Case {
    std::string body;
    const char* prefixes;
    TStrings entries;
  };
  // The prefix field shows the word as the page spells it, so "fax" stays in lower case, and the
  // longer "Tel-Fax" is reported whole. A backslash given as a prefix is taken literally.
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
  EXPECT_TRUE(Faxes("Fax: 555-123-4567", "Fax", {"999"}).empty());
}

// A parenthesis in a prefix word reaches the pattern as it is, so "Fax(" opens a group that is not
// closed. The caller gets an exception and not just a false result.
TEST_F(ExtractionRules, InvalidPrefixWordsRaise) {
  TWebParser parser("<body>Fax: 555-123-4567</body>");
  TStrings list;
  EXPECT_THROW(parser.ExtractFax(7, {}, list, "Fax("), platform::ERegExpr);
}

TEST_F(ExtractionRules, APatternAtItsMatchLimitFindsNothingAndLogsOnce) {
  testsupport::ProgramHome home;
  ULog::AppLog().SetFileName(home.Path() / "test.log");
  ULog::AppLog().Enabled = true;
  // Sixty letters can be split into "a" and "aa" in more than two trillion ways, and after "b" the
  // "x" makes each of them fail. The second part ends in "bd" and would match, but the search
  // gives up before reaching it, so the keyword counts as not found.
  TWebParser parser(std::string(60, 'a') + "bx and " + std::string(60, 'a') + "bd");
  TStrings found;
  EXPECT_FALSE(parser.CheckPage({"(a|aa)+(b|c)d"}, false, found));
  // The log is buffered, so it has to be written out before the file is read.
  ULog::AppLog().FlushBuffer(true);
  ULog::AppLog().Enabled = false;
  const std::string log = UUtils::LoadFromFile(home.Path() / "test.log", 0);
  // The log object is shared by the whole program. It is switched off and detached from the file
  // before the temporary folder goes away, and before the first assertion that could leave the
  // test early.
  ULog::AppLog().SetFileName({});
  const std::string line = "Regular expression gave up at its match limit: ((a|aa)+(b|c)d)";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

// Cleaning trims the number and collapses its blanks, and the line break after the hyphen
// disappears entirely. The second field keeps the digits only. An empty prefix still leaves its
// comma, so an entry has three fields.
TEST_F(ExtractionRules, FoundNumbersAreCleaned) {
  EXPECT_EQ(UWebParser::CorrectFoundString("  (555)\t 123-\r\n4567 ", " Tel\t "),
            "(555) 123-4567,5551234567,Tel");
  EXPECT_EQ(UWebParser::CorrectFoundString("+1    800", ""), "+1 800,1800,");
}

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
  EXPECT_EQ(Urls("<a href='https://host/x?a=1'>", true), TStrings{"http://host"});
}

TEST_F(ExtractionRules, RedirectLinksAndHosts) {
  // For a redirect host the target starts after the first star; later stars belong to the target
  // and stay. Other hosts keep their stars, and a redirect without one is returned unchanged.
  EXPECT_EQ(UWebParser::CastUrl("rds.yahoo.com/abc/*http://t.com/p*q"), "http://t.com/p*q");
  EXPECT_EQ(UWebParser::CastUrl("host.com/a*b"), "host.com/a*b");
  EXPECT_EQ(UWebParser::CastUrl("rds.yahoo.com/abc"), "rds.yahoo.com/abc");
  EXPECT_EQ(UWebParser::GetHREFHost("ftp://user:pw@files:21/x"), "http://files");
  EXPECT_EQ(UWebParser::GetHREFHost("page.html"), "http://");
}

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

TEST_F(ExtractionRules, ImageLinksClimbOneFolderPerParentStep) {
  struct Case {
    const char *url, *link, *expected;
  };
  // The result is relative to the base address. From dir/sub one step up leaves "dir/", two leave
  // nothing, and further steps stay at the top instead of failing. A link without parent steps
  // comes back as it is.
  const Case cases[] = {
      {"http://host/dir/sub/page.html", "../a.gif", "dir/a.gif"},
      {"http://host/dir/sub/page.html", "../../a.gif", "a.gif"},
      {"http://host/dir/sub/page.html", "../../../a.gif", "a.gif"},
      {"http://host/dir/sub/page.html", "x/a.gif", "x/a.gif"},
      {"http://host/page.html", "../a.gif", "a.gif"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UWebParser::GetImageLink("http://host/", c.url, c.link), c.expected) << c.link;
  }
}

}  // namespace
