#include "parser/kxFastHTMLParser.h"

#include <cstring>

namespace kxFastHTMLParser {

std::string TkxFastHTMLParser::CopyBuffer(const char* StartIndex, size_t Length) {
  return std::string(StartIndex, Length);
}

void TkxFastHTMLParser::Execute() {
  if (Raw == nullptr) return;
  const char* p = Raw;
  const char* const end = Raw + std::strlen(Raw);
  while (p < end) {
    const char* tag = static_cast<const char*>(std::memchr(p, '<', end - p));
    if (tag == nullptr) return;
    if (tag > p && OnFoundText) OnFoundText(this, std::string_view(p, tag - p));
    p = tag + 1;
    while (p < end && *p != '>') {
      if (*p == '"' || *p == '\'') {
        const void* close = std::memchr(p + 1, *p, end - p - 1);
        if (close == nullptr) return;
        p = static_cast<const char*>(close);
      }
      ++p;
    }
    if (p == end) return;
    ++p;
    if (OnFoundTag) OnFoundTag(this, std::string_view(tag, p - tag));
  }
}

}  // namespace kxFastHTMLParser
