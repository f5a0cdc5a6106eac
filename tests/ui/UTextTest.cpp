#include "ui/UText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/DateTime.h"

namespace {

// Dates and times are written in the user's formats and read back in them (the page date of a
// session's settings goes that way): every locale's formats must read back what they write.
TEST(UTextTest, EveryLocalesFormatsReadBackTheirOwnDateAndTime) {
  const platform::TDateTime moment =
      platform::EncodeDate(2026, 12, 17) + (13 * 3600 + 4 * 60 + 5) / 86400.0;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    SCOPED_TRACE(locale.name().toStdString());
    const platform::FormatSettings formats = UText::FormatsFromLocale(locale);
    const std::string date = platform::FormatDateTime(formats.ShortDateFormat, moment, formats);
    const std::string time = platform::FormatDateTime(formats.LongTimeFormat, moment, formats);
    ASSERT_NO_THROW({
      EXPECT_EQ(platform::StrToDate(date, formats), platform::EncodeDate(2026, 12, 17)) << date;
      EXPECT_NEAR(platform::StrToTime(time, formats) * 86400.0, 13 * 3600 + 4 * 60 + 5, 0.5)
          << time;
    });
  }
}

TEST(UTextTest, KeepsTheLocalesOrderAndSeparators) {
  struct Case {
    const char* locale;
    const char* date;
    char dateSeparator;
    const char* time;
  };
  const Case cases[] = {{"de_DE", "dd.mm.yy", '.', "hh:nn:ss"},
                        {"bs_BA", "d.m.yyyy", '.', "hh:nn:ss"},
                        {"fr_CA", "yyyy-mm-dd", '-', "hh:nn:ss"},
                        {"ja_JP", "yyyy/mm/dd", '/', "h:nn:ss"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const platform::FormatSettings formats = UText::FormatsFromLocale(QLocale(c.locale));
    EXPECT_EQ(formats.ShortDateFormat, c.date);
    EXPECT_EQ(formats.DateSeparator, c.dateSeparator);
    EXPECT_EQ(formats.LongTimeFormat, c.time);
  }
}

}  // namespace
