/*
 * Pins down the text forms in which values go to the database and come back: quoted literals,
 * dates as whole millionths of a day, line lists and comma lists. The encoders and decoders are
 * tested separately on exact text and then as pairs, where decoding an encoded list must return
 * the same list. Empty input gets its own cases, since a list without items and a list with one
 * empty item have to stay different.
 */
#include "store/UDbValues.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/FormatSettings.h"

namespace {

using namespace UDbValues;

TEST(SizedStr, CutsFirstThenQuotesWithDoubledQuotes) {
  struct Case {
    std::string text;
    int length;
    std::string literal;
  };
  // The length counts characters of the source, not of the literal. Three quotes cut to 2 become
  // four when doubled and six with the enclosing pair. A length of zero or below gives the empty
  // literal.
  const Case cases[] = {
      {"O'Brien", 100, "'O''Brien'"},
      {"", 100, "''"},
      {"abcdef", 3, "'abc'"},
      {"ab'cd", 3, "'ab'''"},  // the quote is the third character: kept and doubled
      {"'''", 2, "''''''"},
      {"abc", 0, "''"},
      {"abc", -5, "''"},
      {"\xE9t\xE9:", 10, "'\xE9t\xE9:'"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizedStr(c.text, c.length), c.literal) << c.text;
}

TEST(SizedStr, Of2000KeepsTheFirst2000Characters) {
  const std::string text = std::string(2000, 'a') + std::string(500, 'b');
  EXPECT_EQ(SizedStr2000(text), "'" + std::string(2000, 'a') + "'");
  EXPECT_EQ(SizedStr2000(text), SizedStr(text, 2000));
}

TEST(ConvertDateToStr, WritesMillionthsOfADayRoundedHalfToEven) {
  struct Case {
    platform::TDateTime date;
    const char* text;
  };
  // Day 36526 times 1,000,000 gives 36526000000. With 0.0000005 added the product ends in exactly
  // one half and goes down to the even number.
  const Case cases[] = {
      {platform::EncodeDate(2000, 1, 1), "36526000000"},
      {platform::EncodeDate(2000, 1, 1) + 0.5, "36526500000"},
      {0, "0"},
      {5e-7, "0"},    // 0.5 millionths: to the even 0
      {1.5e-6, "2"},  // 1.5: to the even 2
      {2.5e-6, "2"},  // 2.5: to the even 2
      {36526.0000005, "36526000000"},
      {-1.25, "-1250000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertDateToStr(c.date), c.text) << c.date;
}

TEST(ConvertStrToDate, ReadsTheNumberBackAsADate) {
  EXPECT_DOUBLE_EQ(ConvertStrToDate("36526000000"), platform::EncodeDate(2000, 1, 1));
  EXPECT_DOUBLE_EQ(ConvertStrToDate("36526500000"), platform::EncodeDate(2000, 1, 1) + 0.5);
  EXPECT_DOUBLE_EQ(ConvertStrToDate("0"), 0.0);
  EXPECT_DOUBLE_EQ(ConvertStrToDate(" -1250000 "), -1.25);
  // Converting there and back keeps a date-time to one millionth of a day.
  const platform::TDateTime moment = platform::EncodeDateTime({2026, 12, 16, 23, 59, 58, 123});
  // Half a millionth of a day, about 0.043 seconds, is the largest error the rounding can cause.
  EXPECT_NEAR(ConvertStrToDate(ConvertDateToStr(moment)), moment, 0.5e-6);
}

TEST(ConvertStrToDate, UsesTheUsersDecimalSeparator) {
  // The current formats outlive this test, so the saved copy is put back at the end; with the
  // comma left in place, later conversions would refuse a decimal point.
  const platform::FormatSettings saved = platform::CurrentFormats();
  platform::FormatSettings formats = saved;
  formats.DecimalSeparator = ',';
  platform::SetCurrentFormats(formats);
  EXPECT_DOUBLE_EQ(ConvertStrToDate("1500000,5"), 1.5000005);
  EXPECT_THROW(ConvertStrToDate("1500000.5"), platform::EConvertError);
  platform::SetCurrentFormats(saved);
}

TEST(ConvertStrToDate, RaisesOnTextThatIsNoNumber) {
  for (const char* text : {"", " ", "abc", "12x", "1.2.3", "-", "1e", "0x10"})
    EXPECT_THROW(ConvertStrToDate(text), platform::EConvertError) << '"' << text << '"';
}

TEST(Lines, EveryLineEndsWithCrLf) {
  EXPECT_EQ(EncodeLines({"alpha", "", "beta"}), "alpha\r\n\r\nbeta\r\n");
  EXPECT_EQ(EncodeLines({}), "");
  EXPECT_EQ(EncodeLines({""}), "\r\n");
}

TEST(Lines, ReadBackSplitsAtCrLfCrAndLf) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(DecodeLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(DecodeLines("a\r\n"), (Lines{"a"}));
  EXPECT_EQ(DecodeLines("a\r\n\r\n"), (Lines{"a", ""}));
  // LF followed by CR is not a pair: each ends a line, which leaves an empty one between them. A
  // line end at the very end of the text starts no further line.
  EXPECT_EQ(DecodeLines("a\n\rb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(DecodeLines(""), Lines{});
  const Lines lines = {"one", "", "t w o", "\xE9"};
  EXPECT_EQ(DecodeLines(EncodeLines(lines)), lines);
}

TEST(Lines, AListCutTo2000CharactersLoadsBackWithItsLastLineCut) {
  const std::vector<std::string> keywords(300, "keyword_10");  // 300 x 12 = 3600 characters
  const std::string stored = EncodeLines(keywords).substr(0, 2000);
  const std::vector<std::string> loaded = DecodeLines(stored);
  ASSERT_EQ(loaded.size(), 167u);
  EXPECT_EQ(loaded[165], "keyword_10");
  EXPECT_EQ(loaded[166], "keyword_");
}

TEST(CommaText, QuotesItemsWithBlanksControlsQuotesOrCommas) {
  EXPECT_EQ(EncodeCommaText({"gmail.com", "a b", "c,d", "e\"f", "g\th", "", "x"}),
            "gmail.com,\"a b\",\"c,d\",\"e\"\"f\",\"g\th\",,x");
  // A single empty item needs the quotes, as bare empty text already means an empty list. Between
  // other items it can stay bare, because the commas show it.
  EXPECT_EQ(EncodeCommaText({""}), "\"\"");
  EXPECT_EQ(EncodeCommaText({}), "");
}

TEST(CommaText, ReadBackSplitsAtCommasAndUnquotedBlanks) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(DecodeCommaText("a, b c,\"d, e\",\"f\"\"g\""), (Items{"a", "b", "c", "d, e", "f\"g"}));
  EXPECT_EQ(DecodeCommaText("a,"), (Items{"a", ""}));
  EXPECT_EQ(DecodeCommaText("\"\""), (Items{""}));
  EXPECT_EQ(DecodeCommaText(""), Items{});
  const Items items = {"yahoo.com", "mail ru", "x,y", "q\"uote", ""};
  EXPECT_EQ(DecodeCommaText(EncodeCommaText(items)), items);
}

}  // namespace
