/*
 * Converts between program values and the text stored in database columns, with a writer and a
 * reader for dates, line lists and comma lists, and a writer alone for quoted literals. The
 * functions are independent of each other and keep nothing between calls; only the date reader
 * depends on the user's decimal separator and can reject its input.
 */
#include "store/UDbValues.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"

namespace UDbValues {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Accepts blanks around an optional sign, digits with one decimal separator, and an exponent:
// the forms a floating-point conversion of the user's settings accepts.
bool ParseDecimal(std::string_view text, char separator, double& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // The number is copied here with "." for the user's separator, so strtod sees one form whatever
  // the settings are.
  std::string plain;
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  const auto take_digits = [&] {
    const std::size_t first = i;
    while (i < end && IsDigit(text[i])) plain += text[i++];
    return i > first;
  };
  bool digits = take_digits();
  if (i < end && text[i] == separator) {
    plain += '.';
    ++i;
    // take_digits stands first so that it always runs; the other order would skip the fraction
    // once whole digits were found. "5," and ",5" both pass with a comma separator, a lone ","
    // does not.
    digits = take_digits() || digits;
  }
  if (!digits) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    plain += text[i++];
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    // An exponent needs digits of its own, so "1e" and "1e+" are rejected.
    if (!take_digits()) return false;
  }
  if (i != end) return false;
  errno = 0;
  value = std::strtod(plain.c_str(), nullptr);
  // A number outside the range of double, such as 1e999, counts as no number.
  return errno != ERANGE;
}

}  // namespace

std::string SizedStr(std::string_view AStr, int ALen) {
  // A negative length counts as 0 and gives the empty literal ''.
  const std::size_t keep = ALen < 0 ? 0 : static_cast<std::size_t>(ALen);
  // The cut counts bytes of the input, before quotes are doubled: it's with length 3 is cut to it'
  // and becomes 'it'''.
  const std::string_view cut = AStr.substr(0, keep);
  std::string literal = "'";
  for (char c : cut) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  literal += '\'';
  return literal;
}

std::string SizedStr2000(std::string_view AStr) {
  return SizedStr(AStr, 2000);
}

std::string ConvertDateToStr(platform::TDateTime ADate) {
  // nearbyint rounds half to even in the default rounding mode.
  return std::to_string(static_cast<std::int64_t>(std::nearbyint(ADate * 1000000.0)));
}

platform::TDateTime ConvertStrToDate(std::string_view ADate) {
  double value = 0;
  if (!ParseDecimal(ADate, platform::CurrentFormats().DecimalSeparator, value))
    throw platform::EConvertError("'" + std::string(ADate) +
                                  "' is not a valid floating point value");
  // The text need not be an integer; "1500000" gives 1.5, noon of day 1.
  return value / 1000000.0;
}

// A line that itself holds CR or LF comes back from DecodeLines as several lines.
std::string EncodeLines(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> DecodeLines(std::string_view AText) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < AText.size()) {
    const std::size_t stop = AText.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.emplace_back(AText.substr(start));
      break;
    }
    lines.emplace_back(AText.substr(start, stop - start));
    start = stop + 1;
    // CR LF counts as one break, while two breaks in a row keep the empty line between them: "a",
    // CR LF, CR LF, "b" gives "a", "" and "b".
    if (AText[stop] == '\r' && start < AText.size() && AText[start] == '\n') ++start;
  }
  return lines;
}

std::string EncodeCommaText(const std::vector<std::string>& AItems) {
  return platform::GetCommaText(AItems);
}

std::vector<std::string> DecodeCommaText(std::string_view AText) {
  return platform::SetCommaText(AText);
}

}  // namespace UDbValues
