#pragma once
// A one-pass HTML tokenizer: reports every text run and every tag (angle brackets included) of a
// zero-terminated text. Quotes inside a tag hide a ">"; an unterminated last tag and the text
// after the last tag are not reported.
#include <cstddef>
#include <functional>
#include <string>

namespace kxFastHTMLParser {

class TkxFastHTMLParser;
// Both events run on the thread that calls Execute.
using TOnFoundTag = std::function<void(TkxFastHTMLParser* Sender, const std::string& Tag)>;
using TOnFoundText = std::function<void(TkxFastHTMLParser* Sender, const std::string& Text)>;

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
