#include "ui/UText.h"

#include <QStringDecoder>
#include <cctype>
#include <string>
#include <vector>

namespace UText {
namespace {

// 0x80 to 0x9F of Windows-1252; 0 marks the five unassigned bytes (shown as U+FFFD).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString ToQString(const std::string& AText) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(AText.data(), static_cast<qsizetype>(AText.size())));
  if (!utf8.hasError()) return text;
  text.clear();
  text.reserve(static_cast<qsizetype>(AText.size()));
  for (const char c : AText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0) {
      text += QChar(kHigh[byte - 0x80] != 0 ? kHigh[byte - 0x80] : char16_t(0xFFFD));
    } else {
      text += QChar(char16_t(byte));
    }
  }
  return text;
}

std::string ToCp1252(const QString& AText) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(AText.size()));
  for (const QChar ch : AText) {
    const char16_t code = ch.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      bytes += static_cast<char>(code);
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (kHigh[i] == code) mapped = static_cast<char>(0x80 + i);
    }
    bytes += mapped;
  }
  return bytes;
}

namespace {

// A Qt date or time format in the letters of FormatDateTime (M months, m minutes as n, H hours as
// h), reduced to its fields joined by one separator: the first character between the first two
// fields that is not a blank, else ADefault (a blank does not read back). Quoted text, time zones,
// am/pm markers and trailing marks ("d. m. yyyy.", "h:mm:ss (t)") are dropped, so that what is
// written reads back.
std::string FormatFields(const QString& AFormat, char ADefault, char& ASeparator) {
  std::vector<std::string> fields;
  std::string between;  // the characters between the last field and the next
  ASeparator = 0;
  bool quoted = false;
  for (const QChar ch : AFormat) {
    char c = ch.toLatin1();
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == 'M')
      c = 'm';
    else if (c == 'm')
      c = 'n';
    else if (c == 'H')
      c = 'h';
    if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'z') {
      if (!fields.empty() && fields.back().back() == c && between.empty()) {
        fields.back() += c;
        continue;
      }
      if (fields.size() == 1 && ASeparator == 0) {
        const size_t mark = between.find_first_not_of(' ');
        ASeparator = mark != std::string::npos ? between[mark] : ADefault;
      }
      fields.emplace_back(1, c);
      between.clear();
    } else if (!std::isalpha(static_cast<unsigned char>(c)) && c != 0 && !fields.empty()) {
      between += c;
    }
  }
  std::string format;
  for (const std::string& field : fields) {
    if (!format.empty()) format += ASeparator;
    format += field;
  }
  return format;
}

}  // namespace

platform::FormatSettings FormatsFromLocale(const QLocale& ALocale) {
  platform::FormatSettings formats;
  // The C locale's formats name months in words; the program's defaults stand for it.
  if (ALocale.language() == QLocale::C) return formats;
  char dateSeparator = 0, timeSeparator = 0;
  formats.ShortDateFormat =
      FormatFields(ALocale.dateFormat(QLocale::ShortFormat), '/', dateSeparator);
  formats.LongTimeFormat =
      FormatFields(ALocale.timeFormat(QLocale::LongFormat), ':', timeSeparator);
  if (dateSeparator == 0 || timeSeparator == 0) return {};
  formats.DateSeparator = dateSeparator;
  formats.TimeSeparator = timeSeparator;
  const QString decimal = ALocale.decimalPoint();
  if (decimal.size() == 1 && decimal[0].unicode() < 0x80) {
    formats.DecimalSeparator = decimal[0].toLatin1();
  }
  return formats;
}

}  // namespace UText
