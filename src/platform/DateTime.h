#pragma once
// Calendar values as the program stores them: a day count from 1899-12-30 with the time of day as
// the fraction, in local time.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/FormatSettings.h"

namespace platform {

using TDateTime = double;

struct DateParts {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime EncodeDateTime(const DateParts& parts);
TDateTime EncodeDate(int year, int month, int day);
DateParts DecodeDateTime(TDateTime value);
TDateTime DateOf(TDateTime value);  // midnight of the same day
int DayOfWeek(TDateTime value);     // 1 = Sunday .. 7 = Saturday

// The current local date and time.
TDateTime Now();
// Local calendar time of a Unix time, and back.
TDateTime FromUnixTime(std::time_t t, int millisecond = 0);
std::time_t ToUnixTime(TDateTime value);

// Formats with the letters yyyy, yy, m, mm, mmm, mmmm (month names), d, dd, ddd, dddd (day names),
// h, hh, n, nn, s, ss, z, zzz (any case); "/" and ":" are the user's separators; text in single or
// double quotes is copied.
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& formats);
std::string FormatDateTime(std::string_view format, TDateTime value);

// Reads a date written with the user's date separator, its fields in the order of the short date
// format (a missing year is this year; two-digit years fall in 1950-2049). Reads a time "h:n" or
// "h:n:s" with the user's time separator. Both raise EConvertError naming the text.
TDateTime StrToDate(std::string_view text, const FormatSettings& formats);
TDateTime StrToTime(std::string_view text, const FormatSettings& formats);

}  // namespace platform
