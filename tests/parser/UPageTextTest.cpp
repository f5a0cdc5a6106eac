// Page text: body text, entities and meta data.
#include "parser/UWebParser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using UWebParser::TWebParser;

class PageText : public testing::Test {
 protected:
  // Each call gets a parser of its own, because the parser remembers between runs whether it
  // stands inside the body.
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
  // Text counts only once a tag follows it, so "trailing" is lost. An upper-case script stays in
  // the page but its text is still hidden. An opener that never closes, like "<!-- unclosed <b>",
  // ends at its first ">" and hides the text up to the next tag: "hidden" goes, "c" stays.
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

TEST_F(PageText, BodyTextIsCutToBodySize) {
  const std::string words(6000, 'w');
  EXPECT_EQ(Body("<body>" + words + "</body>").size(), 5000u);
  TWebParser parser("<body>Hello <b>World</b></body>");
  std::string body;
  parser.SetBodySize(7);
  parser.ExtractBody(body);
  EXPECT_EQ(body, "Hello W");
  // A size of 0 does not mean an empty body: all 11 characters come back. The page closes its
  // body, so this second run starts outside it like the first.
  parser.SetBodySize(0);
  parser.ExtractBody(body);
  EXPECT_EQ(body, "Hello World");
}

TEST_F(PageText, ALongBodyCutsLikeItsWholePlainText) {
  // Long enough that only the start of the body needs decoding.
  const char* const pieces[] = {"&#38;#65;", " ", "  ",   "&amp;lt;", "\t",   "&#",   "38;",   "x",
                                "&nbsp",     ";", "&#50", "0",        "word", "\r\n", "&quot;"};
  std::string text;
  // The index must be unsigned: it overflows, and the defined wrap-around is what mixes the
  // pieces. Without the wrap, i % 15 would only repeat 0, 3, 9, 6. Pieces such as "&#" and "38;"
  // form a reference only when they land side by side.
  for (unsigned i = 0; text.size() < 20000; i = i * 7 + 3) text += pieces[i % std::size(pieces)];
  for (int limit : {1, 50, 333, 4000}) {
    TWebParser parser("<body>" + text + "</body>");
    parser.SetBodySize(limit);
    std::string body;
    parser.ExtractBody(body);
    EXPECT_EQ(body, TWebParser::GetPlainText(text).substr(0, limit)) << limit;
  }
}

// The page never closes its body, so the first run ends inside it and the second starts there,
// which makes "one" count as well. The result string is replaced, not appended to: "onetwo", not
// "twoonetwo".
TEST_F(PageText, BodyStateCarriesOverToTheNextRun) {
  TWebParser parser("<p>one</p><body>two</p>");
  std::string body;
  parser.ExtractBody(body);
  EXPECT_EQ(body, "two");
  parser.ExtractBody(body);
  EXPECT_EQ(body, "onetwo");
}

TEST_F(PageText, ExtractBodyLeavesThePageWithoutCommentsAndScripts) {
  TWebParser parser("a<!--c--><script>s</script><SCRIPT>S</SCRIPT>b");
  std::string body;
  parser.ExtractBody(body);
  EXPECT_EQ(parser.Page(), "a<SCRIPT>S</SCRIPT>b");
}

// Removing the inner block joins "<scr" and "ipt>" into a new opener that this run does not go
// back for. Its text "y" is hidden all the same, since the body is read after the deletion.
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
  // In the second row two openers stand before a single end, so the outer one is passed over and
  // only the inner block goes. In the first row the joined "<!--b-->" is still in the page when
  // the text is read, and it hides "c" until the next run deletes it.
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
    parser.ExtractBody(body);
    EXPECT_EQ(parser.Page(), c.secondPage) << c.page;
    EXPECT_EQ(body, c.secondBody) << c.page;
  }
}

TEST_F(PageText, PlainTextDecodesEntitiesAndCollapsesBlanks) {
  struct Case {
    const char *text, *plain;
  };
  // Decoding feeds on its own result: in "&#&#52;8;" the inner reference gives "4", which
  // completes "&#48;", a "0". Control codes and numbers out of range, however long, turn into
  // blanks, and blanks collapse. Double quotes become single ones, and tags stay. Accented results
  // are single Windows-1252 bytes, such as 0x99 for the trade mark sign.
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

struct TMeta {
  // Table rows fill these by position, so a changed order would still compile but compare the
  // wrong values.
  std::string title, description, keywords, lastModified;
  bool operator==(const TMeta&) const = default;
};

// GoogleTest finds this by argument lookup and prints it on a mismatch; without it the failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const TMeta& m) {
  return os << "[" << m.title << "|" << m.description << "|" << m.keywords << "|" << m.lastModified
            << "]";
}

TMeta Meta(TWebParser& parser) {
  TMeta meta;
  // Extraction reports success even when the page holds no meta data; the fields then stay empty.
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
  // A meta title wins over the title element whichever comes first, and of two title elements the
  // first counts. The "updated" name fills lastModified.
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

TEST_F(PageText, MetaValuesAreCutToTheirLimitsBeforeTrimming) {
  TWebParser parser(
      "<title>123456789 abcdefghijklmnopqrstuvwxyz0123</title>"
      R"(<meta name="description" content="abcdef"><meta name="keywords" content="k1, k2">)");
  parser.SetTitleSize(10);
  parser.SetDescriptionSize(4);
  parser.SetKeywordSize(3);
  // The first 10 characters of the title are "123456789 ", and trimming then leaves 9. Trimming
  // first would keep the blank at the end.
  EXPECT_EQ(Meta(parser), (TMeta{"123456789", "abcd", "k1,", ""}));
}

TEST_F(PageText, TitleUnderALimitIsDecodedOnce) {
  TWebParser parser(R"(<title>&amp;amp;</title>)");
  parser.SetTitleSize(6);
  // One decoding turns the 9 characters into "&amp;", which fits into 6. Cutting the raw text
  // first would have left "&amp;a", so the limit applies to decoded text.
  EXPECT_EQ(Meta(parser).title, "&amp;");
  TWebParser meta(R"(<meta name="title" content="A long meta title">)");
  meta.SetTitleSize(6);
  EXPECT_EQ(Meta(meta).title, "A long");
}

}  // namespace
