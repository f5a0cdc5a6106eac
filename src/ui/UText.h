#pragma once
// Core text (Windows-1252 bytes, or UTF-8 where a stored text is valid UTF-8) to and from Qt.
#include <QLocale>
#include <QString>
#include <string>

#include "platform/FormatSettings.h"

namespace UText {

// Valid UTF-8 is shown as UTF-8, anything else as Windows-1252.
QString ToQString(const std::string& AText);
// Characters Windows-1252 lacks become '?'.
std::string ToCp1252(const QString& AText);

// The user's date, time and number formats of a locale.
platform::FormatSettings FormatsFromLocale(const QLocale& ALocale);

}  // namespace UText
