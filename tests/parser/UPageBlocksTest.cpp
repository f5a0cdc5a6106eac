// Comment and script blocks: their search and deletion, and the 1-based search routines.
#include "parser/UPageBlocks.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/UWebParser.h"

namespace {

using UWebParser::TWebParser;

TEST(PageBlocks, BlocksAreDeletedWithTheirNestedOpeners) {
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

TEST(PageBlocks, ExtractScriptAndCommentGivePositionAndLength) {
  int pos = 0, len = 0;
  ASSERT_TRUE(UPageBlocks::ExtractScript("ab<script>c</script>d", pos, 1, len));
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(len, 18);  // up to and including the ">"
  EXPECT_FALSE(UPageBlocks::ExtractScript("ab<script>c</script>d", pos, 4, len));
  ASSERT_TRUE(UPageBlocks::ExtractComment("x<!--a--><!--b-->", pos, 3, len));
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(len, 8);
  EXPECT_FALSE(UPageBlocks::ExtractComment("<!--a", pos, 1, len));
}

TEST(PageBlocks, PosExSearchesAWindow) {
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
    EXPECT_EQ(UPageBlocks::PosEx(c.sub, c.text, c.start, c.end), c.expected)
        << c.sub << " in " << c.text << " from " << c.start << " to " << c.end;
  }
}

}  // namespace
