#pragma once
// How values are written into the project database's columns: quoted and cut text literals,
// dates as millionths of a day, line lists and comma lists as one text. No state; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace UDbValues {

// The first ALen characters of AStr (all of it when shorter) as an SQL string literal: in single
// quotes with inner single quotes doubled. The cut comes first, so the literal may be longer.
std::string SizedStr(std::string_view AStr, int ALen);
std::string SizedStr2000(std::string_view AStr);

// The date-time times 1,000,000, rounded to the nearest integer (ties to even), as a decimal
// integer: 2000-01-01 00:00 gives "36526000000", the null date "0".
std::string ConvertDateToStr(platform::TDateTime ADate);
// The text read as a decimal number (with the user's decimal separator) divided by 1,000,000;
// a text that is no number, the empty one included, raises platform::EConvertError.
platform::TDateTime ConvertStrToDate(std::string_view ADate);

// A list of lines as one text: every line followed by CR LF, the last one too; empty for an empty
// list. Read back by splitting at CR LF, CR or LF (a text that ends in a line break adds no line).
std::string EncodeLines(const std::vector<std::string>& ALines);
std::vector<std::string> DecodeLines(std::string_view AText);

// A list as comma text (the e-mail filter lists), written and read by the comma-text rule.
std::string EncodeCommaText(const std::vector<std::string>& AItems);
std::vector<std::string> DecodeCommaText(std::string_view AText);

}  // namespace UDbValues
