// What OK and Start refuse in a session's settings: patterns quoted as typed, lists too long for
// their column, starting URLs that are no address, every failure named in one text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/USessionSettingsRules.h"
#include "store/USessionSettings.h"

namespace {

using USessionSettings::TSessionSettings;
using namespace UfrmSessionSettings;

// A failing list gives one failure that carries its field, its settings page and the offending
// line. The text list is reported before the phone list, and the valid fax list between them in no
// way shows up.
TEST(CheckPatternsTest, NamesEachBadListQuotingTheLineAsTyped) {
  TSessionSettings s;
  s.FilterTextKeywords = {"shoes", "price(("};
  // "+1" looks like a dialling code, but as a pattern it opens with a repeat sign that has nothing
  // to repeat. The blank line beside it is ignored; further down it stands alone and passes.
  s.FilterDataPhoneInclude = {"+1", " "};
  s.FilterDataFaxInclude = {"fax"};
  const auto failures = CheckPatterns(s);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Field, TCheckedField::FilterTextKeywords);
  EXPECT_EQ(failures[0].Page, TSettingsPage::FilterText);
  // The user's line, never the list as the crawl wraps and joins it.
  EXPECT_TRUE(failures[0].Message.starts_with("\"Text\": \"price((\" is not a valid pattern ("))
      << failures[0].Message;
  // Neither the joined list nor the general heading of a pattern error may show in the message:
  // the user has to recognise the line as typed.
  EXPECT_EQ(failures[0].Message.find("(shoes|"), std::string::npos) << failures[0].Message;
  EXPECT_EQ(failures[0].Message.find("Invalid regular expression"), std::string::npos);
  EXPECT_EQ(failures[1].Field, TCheckedField::FilterDataPhoneInclude);
  EXPECT_TRUE(failures[1].Message.starts_with("\"Phone must contain\": \"+1\""));
  s.FilterTextKeywords = {"shoes", "boots"};
  s.FilterDataPhoneInclude = {" "};
  // Requiring all keywords at once must not turn a valid list into a failure.
  s.FilterTextAndCondition = true;
  EXPECT_TRUE(CheckPatterns(s).empty());
}

// A line costs its characters plus 2 for its line break, the last line included: 199 lines of 8
// make 199 x 10 = 1,990, under the limit of 2,000.
TEST(CheckLineListsTest, RefusesEveryListTheColumnWouldCut) {
  TSessionSettings s;
  EXPECT_TRUE(CheckLineLists(s).empty()) << "the defaults fit";
  // 200 keywords of 9 characters: 2,200 with their line breaks.
  s.SearchKeywords.assign(200, "keyword01");
  s.FilterURLExclude.assign(199, "12345678");  // 1,990: fits
  s.FaxPrefixes = {std::string(1999, 'f')};     // 2,001 with its line break
  const auto failures = CheckLineLists(s);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Field, TCheckedField::SearchKeywords);
  EXPECT_EQ(failures[0].Page, TSettingsPage::Source);
  EXPECT_EQ(failures[0].Message,
            "\"Search keywords\" is too long: 2200 characters with its line breaks, at most 2000 "
            "can be stored");
  EXPECT_EQ(failures[1].Field, TCheckedField::FaxPrefixes);
  EXPECT_EQ(failures[1].Page, TSettingsPage::Parser);
  s.FaxPrefixes = {std::string(1998, 'f')};
  // The failure that remains is the keyword list, still 200 x 11 = 2,200.
  EXPECT_EQ(CheckLineLists(s).size(), 1u) << "exactly 2,000 fits";
}

// A missing scheme, outer blanks, an upper-case scheme, a user with password and an IPv6 host all
// pass. Inner blanks, a scheme other than HTTP or HTTPS, an empty or too large port, and a host
// that starts with a dot are refused.
TEST(CheckStartingURLTest, RefusesTextsThatAreNoAddress) {
  const struct {
    const char* Url;
    bool Refused;
  } cases[] = {
      {"hello world", true},
      {"http://hello world/", true},
      {"ftp://example.com/", true},
      {"http://exa*mple.com/", true},
      {"http://example.com:99999/", true},
      {"http://example.com:/", true},
      {"http://.example.com/", true},
      {"http:///path", true},
      {"www.example.com", false},
      {"  http://www.example.com/shop  ", false},
      {"HTTPS://example.com/a?b=c#d", false},
      {"http://user:pw@127.0.0.1:8080/", false},
      {"http://[::1]:8080/", false},
      {"localhost", false},
      {"http://", false},  // incomplete: CheckSessionReady asks for it
      {"", false},
  };
  for (const auto& c : cases) {
    TSessionSettings s;
    s.SingleURL = c.Url;
    const auto failures = CheckStartingURL(s);
    EXPECT_EQ(failures.size(), c.Refused ? 1u : 0u) << c.Url;
    // EXPECT carries on after a mismatch, so the field is read only once a failure is known to
    // exist.
    if (!failures.empty()) {
      EXPECT_EQ(failures[0].Field, TCheckedField::StartingURL);
    }
  }
  TSessionSettings s;
  s.ExtractorMode = USessionSettings::emSearchEngine;
  s.SingleURL = "hello world";
  EXPECT_TRUE(CheckStartingURL(s).empty()) << "only a site session starts from it";
}

TEST(CheckSettingsTest, OneTextNamesEveryBadField) {
  TSessionSettings s;
  s.ThreadTimeout = -1;
  s.ProxyPortText = "80a";
  s.SingleURL = "hello world";
  s.FilterDataFaxInclude = {"(fax"};
  // 700 lines of 4 characters take 700 x 6 = 4,200 with their line breaks, over the limit of
  // 2,000.
  s.FilterCheckDomainList.assign(700, ".com");
  const auto failures = CheckSettings(s);
  ASSERT_EQ(failures.size(), 5u);
  const std::string text = FailuresText(failures);
  for (const char* part : {"thread time-out takes 0 to 2147483 seconds", "proxy Port: 0 to 65535",
                           "\"hello world\" is not a web address", "\"Fax must contain\": \"(fax\"",
                           "\"Valid domains\" is too long"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Five failures are parted by four line breaks: one between neighbours, none after the last.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// CheckSessionReady answers with a text, and an empty one means the session may start. Each step
// below mends the previous fault, so the text found comes from the fault just set.
TEST(SessionReadyTest, StartRefusesWhatOKRefuses) {
  TSessionSettings s;
  s.ExtractEmail = true;
  s.SingleURL = "hello world";
  EXPECT_NE(CheckSessionReady(s).find("\"hello world\" is not a web address"), std::string::npos);
  s.SingleURL = "http://www.example.com/";
  // 300 x (8 + 2) = 3,000 characters: the keywords are valid patterns, but the list is too long to
  // store.
  s.FilterURLInclude.assign(300, "category");
  EXPECT_NE(CheckSessionReady(s).find("\"URL must contain keywords\" is too long"),
            std::string::npos);
  s.FilterURLInclude.clear();
  EXPECT_EQ(CheckSessionReady(s), "");
}

}  // namespace
