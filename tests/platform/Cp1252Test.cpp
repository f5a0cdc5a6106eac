/*
 * Pins how single bytes and whole texts change case under two rules, one that folds the
 * Windows-1252 letters and one that folds ASCII letters alone, and how texts compare under them.
 * The last test runs the wildcard matcher over a table of names and masks, where the accented
 * letters follow the wider rule.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include "platform/FileMask.h"

namespace {

TEST(Cp1252, LocaleRuleFoldsTheWindows1252LetterPairs) {
  struct Case {
    unsigned char upper, lower;
  };
  // No single offset links the pairs: 'A' and 0xC0 lie 0x20 below their small letters, 0x8A lies
  // 0x10 below and 0x9F lies 0x60 below.
  const Case pairs[] = {{'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDE, 0xFE},
                        {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (const Case& c : pairs) {
    EXPECT_EQ(platform::UpperCharLocale(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(platform::LowerCharLocale(c.upper), c.lower) << int(c.upper);
  }
}

TEST(Cp1252, SignsAndUnpairedBytesKeepTheirCase) {
  // 0xD7 and 0xF7 lie 0x20 apart among the accented letters but are the multiplication and
  // division signs, so folding the whole range would wrongly pair them.
  for (int c : {0xD7, 0xF7, 0xDF, 0x80, 0xB5, int('1'), int('@')}) {
    EXPECT_EQ(platform::UpperCharLocale(c), c) << int(c);
    EXPECT_EQ(platform::LowerCharLocale(c), c) << int(c);
  }
}

TEST(Cp1252, AsciiRuleLeavesBytesAbove7FAlone) {
  EXPECT_EQ(platform::UpperCaseAscii("ab\xE0"), "AB\xE0");
  EXPECT_EQ(platform::UpperCaseLocale("ab\xE0"), "AB\xC0");
  EXPECT_TRUE(platform::SameTextLocale("\xC9t\xC9", "\xE9T\xE9"));
  EXPECT_FALSE(platform::SameTextAscii("\xC9", "\xE9"));
  EXPECT_LT(platform::CompareTextLocale("abc", "ABD"), 0);
  EXPECT_EQ(platform::CompareTextLocale("\xE0", "\xC0"), 0);
  EXPECT_GT(platform::CompareTextLocale("ab", "A"), 0);
  // Long texts: equal starts, starts that differ in case only, a difference past them.
  EXPECT_LT(
      platform::CompareTextLocale("http://www.site.com/img/a.gif", "HTTP://WWW.SITE.COM/img/b"), 0);
  EXPECT_EQ(platform::CompareTextLocale("http://www.site.com/\xE9x", "HTTP://www.site.com/\xC9X"),
            0);
  // After sixteen equal bytes 'Z' must compare as 'z', above 'a'; the raw bytes 0x5A and 0x61
  // would give the opposite sign.
  EXPECT_GT(platform::CompareTextLocale("0123456789abcdefZ", "0123456789abcdefa"), 0);
  EXPECT_LT(platform::CompareTextLocale("0123456789abcdef", "0123456789ABCDEFg"), 0);
}

TEST(FileMask, MatchesWildcardsSetsAndCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"a.log", "*.log", true},
      {"A.LOG", "*.log", true},
      {"a.log.txt", "*.log", false},
      {"a.log", "*.*", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"b1", "[a-c]1", true},
      {"d1", "[a-c]1", false},
      {"d1", "[!a-c]1", true},
      {"x", "[xyz", false},
      {"", "*", true},
      {"abc", "*b*", true},
      {"photo.JPG", "*.jp*", true},
      {"\xE9t\xE9", "\xC9*", true},
      {"aaab", "a*ab", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

}  // namespace
