#include "parser/kxFastHTMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kxFastHTMLParser::TkxFastHTMLParser;

// The events of one run: "T:" text runs and "G:" tags.
std::vector<std::string> Events(const char* raw) {
  std::vector<std::string> events;
  TkxFastHTMLParser parser(raw);
  parser.OnFoundText = [&](TkxFastHTMLParser*, std::string_view text) {
    events.push_back("T:" + std::string(text));
  };
  parser.OnFoundTag = [&](TkxFastHTMLParser*, std::string_view tag) {
    events.push_back("G:" + std::string(tag));
  };
  parser.Execute();
  return events;
}

TEST(kxFastHTMLParser, ReportsRunsAndTagsInOrder) {
  struct Case {
    const char* raw;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"a<b>c</b>d", {"T:a", "G:<b>", "T:c", "G:</b>"}},  // the text after the last tag is lost
      {"<a title=\"x>y\">t</a>", {"G:<a title=\"x>y\">", "T:t", "G:</a>"}},
      {"<a title='x\">y'>", {"G:<a title='x\">y'>"}},
      {"<a title='x>y>t", {}},  // an unclosed quote runs to the end
      {"x<unterminated", {"T:x"}},
      {"a < b > c", {"T:a ", "G:< b >"}},
      {"<a><b>", {"G:<a>", "G:<b>"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Events(c.raw), c.events) << c.raw;
}

TEST(kxFastHTMLParser, StopsAtTheFirstZeroAndAcceptsNil) {
  const std::string raw("<a>x\0<b>y<c>", 12);
  EXPECT_EQ(Events(raw.c_str()), (std::vector<std::string>{"G:<a>"}));
  EXPECT_TRUE(Events(nullptr).empty());
  TkxFastHTMLParser silent("<a>b<c>");
  silent.Execute();  // no events assigned
  EXPECT_EQ(TkxFastHTMLParser::CopyBuffer("abcdef" + 2, 3), "cde");
}

}  // namespace
