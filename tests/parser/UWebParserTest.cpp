// Page text: body text, blocks, entities and meta data.
#include "parser/UWebParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using UWebParser::TWebParser;

class PageText : public testing::Test {
 protected:
  void SetUp() override { UWebParser::CFG_MatchPauseMs = 0; }
  void TearDown() override { UWebParser::CFG_MatchPauseMs = 1; }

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
  parser.SetBodySize(0);
  parser.ExtractBody(body);
  EXPECT_EQ(body, "Hello World");
}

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

TEST_F(PageText, BlocksAreDeletedWithTheirNestedOpeners) {
  struct Case {
    const char* page;
    const char* scriptsDeleted;
    const char* commentsDeleted;
  };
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

TEST_F(PageText, ExtractScriptAndCommentGivePositionAndLength) {
  int pos = 0, len = 0;
  ASSERT_TRUE(UWebParser::ExtractScript("ab<script>c</script>d", pos, 1, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 18);  // up to and including the ">"
  EXPECT_FALSE(UWebParser::ExtractScript("ab<script>c</script>d", pos, 4, len));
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
  std::string title, description, keywords, lastModified;
  bool operator==(const TMeta&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TMeta& m) {
  return os << "[" << m.title << "|" << m.description << "|" << m.keywords << "|" << m.lastModified
            << "]";
}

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
  EXPECT_EQ(Meta(parser), (TMeta{"123456789", "abcd", "k1,", ""}));
}

TEST_F(PageText, TitleUnderALimitIsDecodedOnce) {
  TWebParser parser(R"(<title>&amp;amp;</title>)");
  parser.SetTitleSize(6);
  EXPECT_EQ(Meta(parser).title, "&amp;");
  TWebParser meta(R"(<meta name="title" content="A long meta title">)");
  meta.SetTitleSize(6);
  EXPECT_EQ(Meta(meta).title, "A long");
}

}  // namespace
