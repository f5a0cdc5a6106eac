/*
 * Converts between day numbers with a fraction, calendar fields, Unix time and text.
 * EncodeDateTime and DecodeDateTime are the centre: they count days with DaysFromCivil and
 * CivilFromDays, shifted by kEpochOffset, and the Unix time conversions, FormatDateTime and
 * StrToDate build on them. Encoding checks no ranges, so the parsers split the text into numbers
 * and test these before they compute a value.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Errors.h"

namespace platform {
namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // An era is 400 years or 146097 days; the shift by 399 makes the division round down for
  // negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1899-12-30 era is 4, yoe 299,
  // doy 304 and doe 109511, so the result is 584388 + 109511 - 719468 = -25569.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out of doe, so that dividing by 365 gives the year: 109511
  // - 75 + 2 - 0 = 109438, which gives 299.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0: doy 304 gives 1522 / 153 = 9, which is December.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

// This is -25569, so 1970-01-01 becomes day 25569.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

std::string Number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// Length of the run of letter c (either case) at the start of s.
size_t Run(std::string_view s, char c) {
  size_t n = 0;
  while (n < s.size() && (s[n] | 0x20) == c) ++n;
  return n;
}

}  // namespace

TDateTime EncodeDateTime(const DateParts& p) {
  const long long days =
      DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) -
      kEpochOffset;
  const long long ms = ((p.Hour * 60LL + p.Minute) * 60LL + p.Second) * 1000LL + p.Millisecond;
  // The time adds upward before day 0 too: 06:00 on 1899-12-29 is -1 + 0.25 = -0.75.
  // DecodeDateTime therefore splits with floor and not by cutting off the fraction.
  return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeDate(int year, int month, int day) {
  return EncodeDateTime(DateParts{year, month, day});
}

DateParts DecodeDateTime(TDateTime value) {
  long long days = static_cast<long long>(std::floor(value));
  long long ms = std::llround((value - std::floor(value)) * kMsPerDay);
  // Rounding can reach a full day when the value lies within half a millisecond of the next
  // midnight; the carry then gives 00:00 of the next day instead of hour 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++days;
  }
  DateParts p;
  CivilFromDays(days + kEpochOffset, p.Year, p.Month, p.Day);
  p.Millisecond = static_cast<int>(ms % 1000);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Hour = static_cast<int>(ms / 3600000);
  return p;
}

TDateTime DateOf(TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  return EncodeDate(p.Year, p.Month, p.Day);
}

int DayOfWeek(TDateTime value) {
  const long long days = static_cast<long long>(std::floor(value));
  // Adding 7 keeps the remainder from being negative for early days: day -8 gives (-2 + 7) % 7 + 1
  // = 6, a Friday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;  // day 0, 1899-12-30, was a Saturday
}

TDateTime FromUnixTime(std::time_t t, int millisecond) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDateTime(DateParts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                  tm.tm_min, tm.tm_sec, millisecond});
}

std::time_t ToUnixTime(TDateTime value) {
  const DateParts p = DecodeDateTime(value);
  std::tm tm{};
  tm.tm_year = p.Year - 1900;
  tm.tm_mon = p.Month - 1;
  tm.tm_mday = p.Day;
  tm.tm_hour = p.Hour;
  tm.tm_min = p.Minute;
  tm.tm_sec = p.Second;
  // -1 lets mktime work out whether summer time applies; milliseconds are dropped on this way.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  return FromUnixTime(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& formats) {
  const DateParts p = DecodeDateTime(value);
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    const std::string_view rest = format.substr(i);
    if (c == '\'' || c == '"') {
      const size_t end = format.find(c, i + 1);
      // A quote that is not closed runs to the end of the format.
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    size_t n = 1;
    // Setting bit 0x20 lowers letters and leaves "/" and ":" as they are. Each letter case sets n
    // to the number of format characters it uses up.
    switch (c | 0x20) {
      case 'y':
        n = Run(rest, 'y');
        // The whole run is used up: one or two letters print two digits, a longer run prints at
        // least four.
        out += n <= 2 ? Number(p.Year % 100, 2) : Number(p.Year, 4);
        break;
      case 'm':
        n = std::min<size_t>(Run(rest, 'm'), 4);
        if (n >= 3)
          out += (n == 3 ? formats.ShortMonthNames : formats.LongMonthNames)[p.Month - 1];
        else
          out += Number(p.Month, static_cast<int>(n));
        break;
      case 'd':
        n = std::min<size_t>(Run(rest, 'd'), 4);
        if (n >= 3)
          out += (n == 3 ? formats.ShortDayNames : formats.LongDayNames)[DayOfWeek(value) - 1];
        else
          out += Number(p.Day, static_cast<int>(n));
        break;
      case 'h':
        n = std::min<size_t>(Run(rest, 'h'), 2);
        out += Number(p.Hour, static_cast<int>(n));
        break;
      case 'n':
        n = std::min<size_t>(Run(rest, 'n'), 2);
        out += Number(p.Minute, static_cast<int>(n));
        break;
      case 's':
        n = std::min<size_t>(Run(rest, 's'), 2);
        out += Number(p.Second, static_cast<int>(n));
        break;
      case 'z':
        // "zz" counts as two separate fields, each printing the milliseconds without leading
        // zeros.
        n = Run(rest, 'z') >= 3 ? 3 : 1;
        out += Number(p.Millisecond, n == 3 ? 3 : 1);
        break;
      default:
        if (c == '/')
          out += formats.DateSeparator;
        else if (c == ':')
          out += formats.TimeSeparator;
        else
          out += c;
    }
    i += n;
  }
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, CurrentFormats());
}

namespace {

// The whole numbers of text split at separator (blanks around them allowed); false when any
// field is not a number.
bool Numbers(std::string_view text, char separator, std::vector<int>& out) {
  out.clear();
  size_t i = 0;
  for (;;) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t digits = 0;
    int value = 0;
    // Nine digits fit an int; a tenth is left over, compared with the separator and refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9) {
      value = value * 10 + (text[i++] - '0');
      ++digits;
    }
    if (digits == 0) return false;
    out.push_back(value);
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return true;
    if (text[i] != separator) return false;
    ++i;
  }
}

bool ValidDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. February passes with 29 here, and the leap year
  // rule below decides.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m != 2 || d <= 28 || leap;
}

}  // namespace

TDateTime StrToDate(std::string_view text, const FormatSettings& formats) {
  const auto fail = [&]() -> EConvertError {
    return EConvertError("'" + std::string(text) + "' is not a valid date");
  };
  std::vector<int> f;
  if (!Numbers(text, formats.DateSeparator, f) || f.size() < 2 || f.size() > 3) throw fail();
  // The order of day, month and year is the order of their first letters in the format.
  std::string order;
  for (char c : formats.ShortDateFormat) {
    const char l = static_cast<char>(c | 0x20);
    // Only the first of each letter counts, so "yyyy-mm-dd" gives "ymd".
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  // The fallback also ensures that order holds a "y", which the erase for two-field dates relies
  // on.
  if (order.size() != 3) order = "dmy";
  int y = DecodeDateTime(Now()).Year, m = 0, d = 0;
  if (f.size() == 2) order.erase(order.find('y'), 1);
  for (size_t i = 0; i < f.size(); ++i) {
    if (order[i] == 'd') d = f[i];
    if (order[i] == 'm') m = f[i];
    if (order[i] == 'y') y = f[i] < 100 ? f[i] + (f[i] < 50 ? 2000 : 1900) : f[i];
  }
  if (!ValidDate(y, m, d)) throw fail();
  return EncodeDate(y, m, d);
}

TDateTime StrToTime(std::string_view text, const FormatSettings& formats) {
  std::vector<int> f;
  if (!Numbers(text, formats.TimeSeparator, f) || f.size() < 2 || f.size() > 3 || f[0] > 23 ||
      f[1] > 59 || (f.size() == 3 && f[2] > 59))
    throw EConvertError("'" + std::string(text) + "' is not a valid time");
  // The result is the fraction of a day without a date: 6:30 is 23400 / 86400, about 0.2708.
  return ((f[0] * 60.0 + f[1]) * 60.0 + (f.size() == 3 ? f[2] : 0)) / 86400.0;
}

}  // namespace platform
