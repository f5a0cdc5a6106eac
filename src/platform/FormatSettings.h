#pragma once
// The user's formats for dates, times and numbers. The front end fills them from the system
// locale at start; tests set them. Format strings use the d/m/y/h/n/s/z letters of FormatDateTime.
#include <string>

namespace platform {

struct FormatSettings {
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
};

FormatSettings CurrentFormats();
void SetCurrentFormats(const FormatSettings& formats);

}  // namespace platform
