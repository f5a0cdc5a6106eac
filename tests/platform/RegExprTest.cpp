/*
 * Pins the pattern dialect, the modifiers and the search calls of a regular expression object. A
 * pattern and modifiers are set first, Exec then runs on a text, and ExecNext or ExecPos continue
 * on that same text; Match, MatchPos and MatchLen describe the latest search. Tests that take an
 * object from GetRegExpr start with the page parser's modifiers, while a plain TRegExpr starts
 * with them off. The last tests cover bad patterns, the backtracking limit and use from several
 * threads.
 */
#include "platform/RegExpr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using platform::TRegExpr;

// The first match of the pattern (with the page parser's modifiers), or "<none>".
std::string FirstMatch(const std::string& pattern, const std::string& text) {
  auto re = platform::GetRegExpr();
  re->SetExpression(pattern);
  return re->Exec(text) ? re->Match(0) : "<none>";
}

TEST(RegExpr, AcceptsTheDialectOfThePageParser) {
  struct Case {
    const char* pattern;
    std::string text, expected;
  };
  const Case cases[] = {
      // A hyphen beside a class escape inside brackets is a literal hyphen.
      {R"([\d- ]+)", "x12-3 4x", "12-3 4"},
      {R"([:-\s]+)", "a:- \tb", ":- \t"},
      {R"([a\d-z]+)", "?z-5?", "z-5"},
      {R"([:\s-]+)", "a: -b", ": -"},
      {R"([A-Za-z0-9._\-]+)", "(a-b.c)", "a-b.c"},
      // "\s" is blank, tab, LF, CR and form feed, not the vertical tab.
      {R"(a\sb)", "a\fb", "a\fb"},
      {R"(a\sb)", "a\vb", "<none>"},
      {R"(a[\s]b)", "a\vb", "<none>"},
      {R"(a\Sb)", "a\vb", "a\vb"},
      // "\w" is ASCII; letter case folds by the Windows-1252 rule.
      {R"(\w+)", "ab_9\xE9", "ab_9"},
      {"m\xFCller", "Herr M\xDCLLER", "M\xDCLLER"},
      {"[\xE0-\xE2]+", "\xC0\xC1\xE2", "\xC0\xC1\xE2"},
      {"\x9A", "\x8A", "\x8A"},
      {"<META", "<meta", "<meta"},
      // "." spans line ends; "^" and "$" work at every CR or LF line end.
      {"a.b", "a\nb", "a\nb"},
      {"^b$", "a\rb\rc", "b"},
      {"^c", "a\r\nc", "c"},
      // Groups, back references, lazy and bounded repeats.
      {R"((["']?)x\1)", "='x'", "'x'"},
      {"a.*?b", "aXbYb", "aXb"},
      {R"(\d{3,})", "12 1234", "1234"},
      {R"([^">]+)", "\"ab>", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstMatch(c.pattern, c.text), c.expected) << c.pattern;
  }
}

TEST(RegExpr, TranslatesOnlyHyphensBesideClassEscapes) {
  // The hyphen after \d cannot form a range, so it is escaped and stays a literal.
  EXPECT_EQ(platform::TranslateRegExpr(R"([\d- ])"), R"([\d\- ])");
  EXPECT_EQ(platform::TranslateRegExpr(R"([:-\s]x-y)"), R"([:\-\s]x-y)");
  // "a-z" is a true range and stays. In "[^]-]" the first bracket after ^ belongs to the set, so
  // the hyphen stands last and needs no escape.
  EXPECT_EQ(platform::TranslateRegExpr(R"([a-z][-\w][^]-])"), R"([a-z][\-\w][^]-])");
  // An escaped bracket opens no set, so the hyphen after \d is ordinary text here.
  EXPECT_EQ(platform::TranslateRegExpr(R"(\[\d-x])"), R"(\[\d-x])");
}

TEST(RegExpr, GreedyOffMakesRepeatsLazyAndLazyOnesGreedy) {
  auto re = platform::GetRegExpr();
  re->SetExpression("a.*b");
  // Takes effect on the pattern already set, and swaps the meaning of ".*" and ".*?".
  re->SetModifierG(false);
  ASSERT_TRUE(re->Exec("aXbYb"));
  EXPECT_EQ(re->Match(0), "aXb");
  re->SetExpression("a.*?b");
  ASSERT_TRUE(re->Exec("aXbYb"));
  EXPECT_EQ(re->Match(0), "aXbYb");
  re->SetModifierG(true);
  ASSERT_TRUE(re->Exec("aXbYb"));
  EXPECT_EQ(re->Match(0), "aXb");
}

TEST(RegExpr, ModifiersAreOffInAPlainObject) {
  TRegExpr re;
  re.SetExpression("a.b");
  // Fails twice over: the letters differ in case, and "." does not match a line end.
  EXPECT_FALSE(re.Exec("A\nB"));
  re.SetModifierI(true);
  re.SetModifierS(true);
  EXPECT_TRUE(re.Exec("A\nB"));
}

TEST(RegExpr, ReportsGroupsWithOneBasedPositions) {
  auto re = platform::GetRegExpr();
  re->SetExpression("(a)|(b)(c)?");
  ASSERT_TRUE(re->Exec("xxb"));
  // Positions count from 1: "b" is at offset 2 of "xxb", so it reports 3. Groups that took no
  // part, and group 9, which does not exist, report -1.
  EXPECT_EQ(re->MatchPos(0), 3);
  EXPECT_EQ(re->MatchLen(0), 1);
  EXPECT_EQ(re->MatchPos(1), -1);
  EXPECT_EQ(re->MatchLen(1), -1);
  EXPECT_EQ(re->Match(1), "");
  EXPECT_EQ(re->Match(2), "b");
  EXPECT_EQ(re->MatchPos(3), -1);
  EXPECT_EQ(re->MatchPos(9), -1);
  EXPECT_FALSE(re->Exec("xyz"));
  // A failed search also wipes the results of the one before.
  EXPECT_EQ(re->MatchPos(0), -1);
  EXPECT_EQ(re->Match(0), "");
}

TEST(RegExpr, ExecNextWalksEveryMatchAndStepsOverEmptyOnes) {
  auto re = platform::GetRegExpr();
  re->SetExpression("x*");
  std::vector<std::pair<long, std::string>> found;
  // The empty match at 1 must push the search on by one, or ExecNext would find it again for ever.
  // Then "xx" matches at 2 and the empty end of the text at 4.
  for (bool ok = re->Exec("axx"); ok; ok = re->ExecNext())
    found.emplace_back(re->MatchPos(0), re->Match(0));
  const std::vector<std::pair<long, std::string>> expected = {{1, ""}, {2, "xx"}, {4, ""}};
  EXPECT_EQ(found, expected);
  EXPECT_FALSE(re->ExecNext());
}

TEST(RegExpr, ExecPosSearchesFromAnOffsetOrOnlyThere) {
  auto re = platform::GetRegExpr();
  re->SetExpression("b+");
  ASSERT_TRUE(re->Exec("abab"));
  // Position 3 holds an "a", so the search moves on to the "b" at 4; the anchored call below may
  // not move and fails.
  ASSERT_TRUE(re->ExecPos(3));
  EXPECT_EQ(re->MatchPos(0), 4);
  EXPECT_FALSE(re->ExecPos(3, true));
  EXPECT_TRUE(re->ExecPos(4, true));
  EXPECT_FALSE(re->ExecPos(9));
  // An anchored search follows a new expression and new modifiers, and its groups read as any.
  re->SetExpression("(a)(b)?");
  ASSERT_TRUE(re->ExecPos(3, true));
  EXPECT_EQ(re->Match(2), "b");
  EXPECT_FALSE(re->ExecPos(2, true));
  re->SetModifierI(false);
  // Replaces the text without searching. With case now significant, "AB" at 3 no longer matches,
  // but "ab" at 1 does.
  re->SetInput("abAB");
  EXPECT_FALSE(re->ExecPos(3, true));
  ASSERT_TRUE(re->ExecPos(1, true));
  EXPECT_EQ(re->Match(0), "ab");
}

TEST(RegExpr, InvalidPatternsRaise) {
  for (const char* pattern : {"(a", "[a", "a{2,1}", "*a", R"(\)"}) {
    auto re = platform::GetRegExpr();
    re->SetExpression(pattern);
    // The error comes from Exec; SetExpression takes the broken pattern without complaint.
    EXPECT_THROW(re->Exec("a"), platform::ERegExpr) << pattern;
  }
}

TEST(RegExpr, RunawayBacktrackingStopsAtTheLimitWithoutMatches) {
  TRegExpr re;
  re.SetExpression("(a|aa)+(b|c)d");
  // Sixty letters split into "a" and "aa" in a huge number of ways, and each fails at "x". The
  // second run would match, but the limit ends the whole search before it is reached.
  const std::string text = std::string(60, 'a') + "bx " + std::string(60, 'a') + "bd";
  EXPECT_FALSE(re.Exec(text));
  EXPECT_TRUE(re.LimitHit());
  EXPECT_FALSE(re.ExecNext());
  EXPECT_FALSE(re.ExecPos(1));
  // The next Exec starts with a fresh count and clears the flag.
  EXPECT_TRUE(re.Exec("aabd"));
  EXPECT_FALSE(re.LimitHit());
}

TEST(RegExprRace, OnePatternRunsOnManyThreadsAtOnce) {
  const std::string text = std::string(5000, 'x') + "tel: 555-0100 " + std::string(5000, 'y');
  std::vector<std::thread> threads;
  std::vector<int> hits(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto re = platform::GetRegExpr();
        re->SetExpression(R"(tel[:-\s]+([\d- ]{6,}\d))");
        // Each thread counts in its own element, so the vector needs no lock; it is read only
        // after the joins.
        if (re->Exec(text) && re->Match(1) == "555-0100") ++hits[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(hits, std::vector<int>(8, 50));
}

}  // namespace
