#pragma once
// A one-pass HTML tokenizer: reports every text run and every tag (angle brackets included) of a
// zero-terminated text. Quotes inside a tag hide a ">"; an unterminated last tag and the text
// after the last tag are not reported.
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace kxFastHTMLParser {

class TkxFastHTMLParser;
// Both events run on the thread that calls Execute. The text they get lies in Raw: a handler
// that keeps it copies it (CopyBuffer).
using TOnFoundTag = std::function<void(TkxFastHTMLParser* Sender, std::string_view Tag)>;
using TOnFoundText = std::function<void(TkxFastHTMLParser* Sender, std::string_view Text)>;

class TkxFastHTMLParser {
 public:
  // The caller keeps the text alive while Execute runs; nil reports nothing.
  explicit TkxFastHTMLParser(const char* pRaw) : Raw(pRaw) {}

  void Execute();
  // What Execute does, with handlers called directly instead of through the events: for a caller
  // that tokenizes many pages. Each takes the text as the events do.
  template <class TTagHandler, class TTextHandler>
  static void Tokenize(const char* ARaw, TTagHandler&& AOnTag, TTextHandler&& AOnText);
  // The Length characters that start at StartIndex.
  static std::string CopyBuffer(const char* StartIndex, size_t Length);

  TOnFoundTag OnFoundTag;
  TOnFoundText OnFoundText;
  const char* Raw;
};

template <class TTagHandler, class TTextHandler>
void TkxFastHTMLParser::Tokenize(const char* ARaw, TTagHandler&& AOnTag, TTextHandler&& AOnText) {
  if (ARaw == nullptr) return;
  // Inside a tag only ">" and the quotes count: every other byte is passed with one test.
  static constexpr auto counts = [] {
    std::array<bool, 256> table{};
    table['>'] = table['"'] = table['\''] = true;
    return table;
  }();
  const char* p = ARaw;
  const char* const end = ARaw + std::strlen(ARaw);
  while (p < end) {
    const char* tag = static_cast<const char*>(std::memchr(p, '<', end - p));
    if (tag == nullptr) return;
    if (tag > p) AOnText(std::string_view(p, tag - p));
    p = tag + 1;
    while (p < end) {
      if (!counts[static_cast<unsigned char>(*p)]) {
        ++p;
        continue;
      }
      if (*p == '>') break;
      const void* close = std::memchr(p + 1, *p, end - p - 1);
      if (close == nullptr) return;
      p = static_cast<const char*>(close) + 1;
    }
    if (p == end) return;
    ++p;
    AOnTag(std::string_view(tag, p - tag));
  }
}

}  // namespace kxFastHTMLParser
