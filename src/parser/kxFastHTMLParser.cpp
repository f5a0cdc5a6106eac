/*
 * Runs the tokenizer over Raw and passes each tag and text run to its event, in the order they
 * stand.
 */
#include "parser/kxFastHTMLParser.h"

namespace kxFastHTMLParser {

std::string TkxFastHTMLParser::CopyBuffer(const char* StartIndex, size_t Length) {
  return std::string(StartIndex, Length);
}

void TkxFastHTMLParser::Execute() {
  Tokenize(
      Raw,
      [this](std::string_view tag) {
        // Calling an empty std::function throws, so tags without a handler are skipped.
        if (OnFoundTag) OnFoundTag(this, tag);
      },
      [this](std::string_view text) {
        if (OnFoundText) OnFoundText(this, text);
      });
}

}  // namespace kxFastHTMLParser
