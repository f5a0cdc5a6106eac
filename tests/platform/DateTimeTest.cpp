/*
 * Checks dates kept as a count of days with the time as a fraction, and their conversion to and
 * from text. Writing and reading both take a FormatSettings, whose short format and separator
 * decide the order and punctuation of a date.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

namespace {

platform::FormatSettings Dotted() {
  platform::FormatSettings f;
  f.ShortDateFormat = "dd.mm.yyyy";
  f.DateSeparator = '.';
  return f;
}

TEST(DateTime, EncodesDaysFromTheStoredEpoch) {
  EXPECT_EQ(platform::EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(platform::EncodeDate(2000, 1, 1), 36526);
  // The fraction is the part of the day gone by: 0.75 * 24 gives 18 hours.
  const platform::DateParts p = platform::DecodeDateTime(36526.75);
  EXPECT_EQ(p.Year, 2000);
  EXPECT_EQ(p.Hour, 18);
  EXPECT_EQ(platform::DayOfWeek(platform::EncodeDate(2005, 3, 15)), 3);  // a Tuesday
  // Weekdays count from Sunday as 1, so day 0, a Saturday, gives 7.
  EXPECT_EQ(platform::DayOfWeek(0), 7);
}

TEST(DateTime, FormatsNumbersNamesSeparatorsAndQuotedText) {
  const auto when = platform::EncodeDateTime({2005, 3, 15, 9, 4, 7, 5});
  const platform::FormatSettings f = Dotted();
  // A slash in the format becomes the separator of the settings, hence "15.3.05"; minutes are "n",
  // since "m" is the month.
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-MM-dd", "2005-03-15"},        {"d/m/yy", "15.3.05"},
      {"dddd d mmmm", "Tuesday 15 March"}, {"ddd mmm", "Tue Mar"},
      {"hh:nn:ss.zzz", "09:04:07.005"},    {"h 'h' n", "9 h 4"},
  };
  for (const auto& [format, text] : cases)
    EXPECT_EQ(platform::FormatDateTime(format, when, f), text) << format;
}

TEST(DateTime, ReadsDatesInTheOrderOfTheShortFormat) {
  platform::FormatSettings us;
  us.ShortDateFormat = "M/d/yyyy";
  EXPECT_EQ(platform::StrToDate("3/15/2005", us), platform::EncodeDate(2005, 3, 15));
  EXPECT_EQ(platform::StrToDate("15.3.2005", Dotted()), platform::EncodeDate(2005, 3, 15));
  EXPECT_EQ(platform::StrToDate(" 1 . 2 . 05", Dotted()), platform::EncodeDate(2005, 2, 1));
  // Two-digit years fall in two centuries: 05 above reads as 2005, 75 as 1975.
  EXPECT_EQ(platform::StrToDate("1.2.75", Dotted()), platform::EncodeDate(1975, 2, 1));
  for (const char* bad : {"", "15.Mar.2005", "31.2.2005", "1.13.2005", "1.2.3.4", "1..2005"})
    EXPECT_THROW(platform::StrToDate(bad, Dotted()), platform::EConvertError) << bad;
}

TEST(DateTime, ReadsTimes) {
  const platform::FormatSettings f;
  EXPECT_DOUBLE_EQ(platform::StrToTime("18:00", f), 0.75);
  EXPECT_DOUBLE_EQ(platform::StrToTime("0:00:30", f), 30.0 / 86400);
  // An hour without minutes is refused, and so is 24:00, as the last hour is 23.
  for (const char* bad : {"", "24:00", "1:60", "noon", "1"})
    EXPECT_THROW(platform::StrToTime(bad, f), platform::EConvertError) << bad;
}

}  // namespace
