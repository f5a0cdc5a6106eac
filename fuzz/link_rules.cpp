// Absolute addresses of arbitrary links on arbitrary pages, and the e-mail filter's words as
// literal patterns: every word must compile and match itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/UExtractorRules.h"
#include "engine/UExtractorSession.h"
#include "parser/UURLUtil.h"
#include "platform/RegExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\n');
  const std::string parent =
      cut == std::string::npos ? "http://www.example.com/a/" : text.substr(0, cut);
  const std::string link = cut == std::string::npos ? text : text.substr(cut + 1);
  const std::string url = UExtractorSession::TExtractorSession::GetAbsURL(UURLUtil::THREF(link),
                                                                          UURLUtil::THREF(parent));
  if (url.find_first_of("\r\n") != std::string::npos) std::abort();
  (void)UExtractorRules::ReplaceAllIgnoreCase(text, "www.", "http://www.");

  const auto words = UExtractorRules::LiteralWords({link});
  if (!words.empty() && link.find('\0') == std::string::npos) {
    platform::TRegExpr regExpr;
    regExpr.SetModifierI(true);
    regExpr.SetExpression(words[0]);
    if (!regExpr.Exec(link)) std::abort();
  }
  return 0;
}
