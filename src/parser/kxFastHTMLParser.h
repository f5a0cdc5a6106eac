#pragma once
// A one-pass HTML tokenizer: reports every text run and every tag (angle brackets included) of a
// zero-terminated text. Quotes inside a tag hide a ">"; an unterminated last tag and the text
// after the last tag are not reported.
#include <cstddef>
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
  // The Length characters that start at StartIndex.
  static std::string CopyBuffer(const char* StartIndex, size_t Length);

  TOnFoundTag OnFoundTag;
  TOnFoundText OnFoundText;
  const char* Raw;
};

}  // namespace kxFastHTMLParser
