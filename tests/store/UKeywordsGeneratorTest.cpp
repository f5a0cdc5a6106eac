/*
 * Checks the generator that joins words from up to four columns into a sorted keyword list. A
 * table of cases compares both the keywords and the columns after Generate, because Generate moves
 * columns to close gaps. A product of 160000 keywords then exercises the progress window and its
 * Cancel. The last test goes through ShowKeywordsGenerator, which fills a form from the settings,
 * lets a callback act as the user and takes the results over if that returns true.
 */
#include "store/UKeywordsGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "platform/Splash.h"

using UKeywordsGenerator::TfrmKeywordsGenerator;
using UStoredComponent::TStrings;

namespace {

struct GenerateCase {
  const char* Name;
  std::array<TStrings, 4> Columns;
  TStrings Keywords;
  std::array<TStrings, 4> ColumnsAfter;
};

// GoogleTest finds this function through the type and prints the case's name in a failure instead
// of its raw bytes.
void PrintTo(const GenerateCase& c, std::ostream* os) {
  *os << c.Name;
}

class KeywordTables : public ::testing::TestWithParam<GenerateCase> {};

TEST_P(KeywordTables, GenerateClosesGapsAndCombinesTheLeadingColumns) {
  const GenerateCase& c = GetParam();
  TfrmKeywordsGenerator form;
  form.Columns = c.Columns;
  // A successful run must replace what was there, even when the new list is empty.
  form.Keywords = {"stale"};
  ASSERT_TRUE(form.Generate());
  EXPECT_EQ(form.Keywords, c.Keywords);
  EXPECT_EQ(form.Columns, c.ColumnsAfter);
}

// Gaps are closed in one pass from the left, where an empty column takes its right neighbour's
// words. So {}, {}, {c}, {d} becomes {}, {c}, {d}, {}, and the first column, still empty, yields
// no keywords. Combining stops at the first empty column: {a}, {}, {d}, {} gives just "a". Words
// are trimmed before joining, not the joined text, which is why a blank word leaves "a " with its
// trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Columns, KeywordTables,
    ::testing::Values(GenerateCase{"TwoWordsTimesOne",
                                   {{{"shoes", "boots"}, {"berlin"}, {}, {}}},
                                   {"boots berlin", "shoes berlin"},
                                   {{{"shoes", "boots"}, {"berlin"}, {}, {}}}},
                      GenerateCase{
                          "CrossProductOfThreeColumnsTrimmedAndSorted",
                          {{{" red ", "Blue"}, {"car", "bike"}, {"cheap\t"}, {}}},
                          {"Blue bike cheap", "Blue car cheap", "red bike cheap", "red car cheap"},
                          {{{" red ", "Blue"}, {"car", "bike"}, {"cheap\t"}, {}}}},
                      GenerateCase{"CaseDuplicatesKeepTheFirstSpelling",
                                   {{{"Shoes", "SHOES", "shoes"}, {"Berlin", "berlin"}, {}, {}}},
                                   {"Shoes Berlin"},
                                   {{{"Shoes", "SHOES", "shoes"}, {"Berlin", "berlin"}, {}, {}}}},
                      GenerateCase{"EmptyFirstColumnTakesTheSecond",
                                   {{{}, {"word"}, {}, {}}},
                                   {"word"},
                                   {{{"word"}, {}, {}, {}}}},
                      GenerateCase{"OnePassLeavesTheFirstColumnEmpty",
                                   {{{}, {}, {"c"}, {"d"}}},
                                   {},
                                   {{{}, {"c"}, {"d"}, {}}}},
                      GenerateCase{"ColumnsAfterAGapTakeNoPart",
                                   {{{"a"}, {}, {}, {"d"}}},
                                   {"a"},
                                   {{{"a"}, {}, {"d"}, {}}}},
                      GenerateCase{"BlankLinesAreEmptyWords",
                                   {{{"a"}, {"x", ""}, {}, {}}},
                                   {"a ", "a x"},
                                   {{{"a"}, {"x", ""}, {}, {}}}},
                      GenerateCase{"FourColumns",
                                   {{{"a"}, {"b"}, {"c"}, {"d", "e"}}},
                                   {"a b c d", "a b c e"},
                                   {{{"a"}, {"b"}, {"c"}, {"d", "e"}}}},
                      GenerateCase{"NothingGivesNothing", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Four columns of twenty words: above the limit, so the progress window shows.
TfrmKeywordsGenerator LargeForm() {
  TfrmKeywordsGenerator form;
  for (TStrings& column : form.Columns)
    for (int i = 0; i < 20; ++i) column.push_back("w" + std::to_string(i));
  return form;
}

class CancelOnStep : public platform::ISplashView {
 public:
  // The splash window holds a plain pointer to its view, so the destructor has to take it back
  // before the object is gone.
  CancelOnStep() { platform::SetSplashView(this); }
  ~CancelOnStep() override { platform::SetSplashView(nullptr); }
  void Refresh(const platform::TSplashState& AState) override {
    ++refreshes;
    // Cancelling waits for the first step, so it strikes while Generate is at work and not when
    // the window opens.
    if (cancel && AState.Position() > 0) platform::GetSplashWindow().Cancel();
  }
  bool cancel = false;
  int refreshes = 0;
};

TEST(KeywordsGenerator, ALargeProductShowsProgressAndCanBeCancelled) {
  CancelOnStep view;
  TfrmKeywordsGenerator form = LargeForm();
  ASSERT_TRUE(form.Generate());
  // 20 x 20 x 20 x 20 = 160000, all of them different.
  EXPECT_EQ(form.Keywords.size(), 160000u);
  EXPECT_EQ(form.Keywords.front(), "w0 w0 w0 w0");
  EXPECT_EQ(form.Keywords[1], "w0 w0 w0 w1");
  EXPECT_GT(view.refreshes, 10);
  EXPECT_FALSE(platform::GetSplashWindow().Visible());

  view.cancel = true;
  form.Keywords = {"kept"};
  EXPECT_FALSE(form.Generate());
  // A cancelled run leaves the earlier keywords as they were, not a partial list.
  EXPECT_EQ(form.Keywords, TStrings{"kept"});
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
}

TEST(KeywordsGenerator, ShowKeepsColumnsAndKeywordsOnlyOnOK) {
  UAppSettings::TAppSettings settings;
  settings.Keywords1 = {"shoes"};
  settings.Keywords2 = {"berlin"};
  TStrings session = {"old"};
  UKeywordsGenerator::ShowKeywordsGenerator(settings, session, [](TfrmKeywordsGenerator& f) {
    EXPECT_EQ(f.Columns[0], TStrings{"shoes"});
    f.Columns[2] = {"cheap"};
    // Keywords are generated, but the callback returns false, so neither they nor the changed
    // column may reach the session or the settings.
    f.Generate();
    return false;
  });
  EXPECT_EQ(session, TStrings{"old"});
  EXPECT_TRUE(settings.Keywords3.empty());

  UKeywordsGenerator::ShowKeywordsGenerator(settings, session, [](TfrmKeywordsGenerator& f) {
    // Set again, because each call starts from the settings, which did not keep the column last
    // time.
    f.Columns[2] = {"cheap"};
    f.Generate();
    f.Keywords.push_back("typed by hand");
    return true;
  });
  // The line added by hand stays last: the list is taken as the form holds it, without another
  // sort.
  EXPECT_EQ(session, (TStrings{"shoes berlin cheap", "typed by hand"}));
  EXPECT_EQ(settings.Keywords3, TStrings{"cheap"});

  UKeywordsGenerator::ShowKeywordsGenerator(settings, session, [](TfrmKeywordsGenerator& f) {
    // Cleared content counts as a result too, so OK empties both the session's keywords and the
    // stored columns.
    f.Clear();
    return true;
  });
  EXPECT_TRUE(session.empty());
  EXPECT_TRUE(settings.Keywords1.empty());
}

}  // namespace
