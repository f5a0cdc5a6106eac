#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr long long kMsPerDay = 86400000LL;

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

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
  return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeDate(int year, int month, int day) {
  return EncodeDateTime(DateParts{year, month, day});
}

DateParts DecodeDateTime(TDateTime value) {
  long long days = static_cast<long long>(std::floor(value));
  long long ms = std::llround((value - std::floor(value)) * kMsPerDay);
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
      const size_t stop = end == std::string_view::npos ? format.size() : end;
      out.append(format.substr(i + 1, stop - i - 1));
      i = stop == format.size() ? stop : stop + 1;
      continue;
    }
    size_t n = 1;
    switch (c | 0x20) {
      case 'y':
        n = Run(rest, 'y');
        out += n <= 2 ? Number(p.Year % 100, 2) : Number(p.Year, 4);
        break;
      case 'm':
        n = std::min<size_t>(Run(rest, 'm'), 2);
        out += Number(p.Month, static_cast<int>(n));
        break;
      case 'd':
        n = std::min<size_t>(Run(rest, 'd'), 2);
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

}  // namespace platform
