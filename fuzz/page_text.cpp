// Body text, blocks, entities and meta data of arbitrary pages, checked against the plain
// step-by-step forms of the block search and the reference decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parser/UWebParser.h"

#include "parser/UPageBlocks.h"
#include "parser/kxFastHTMLParser.h"
#include "platform/RegExpr.h"

using namespace UPageBlocks;
using namespace UWebParser;

namespace {

// The block search as a loop over PosEx: the first closer after the opener, one more for each
// opener before that first closer; an opener without its closer is passed over.
bool PlainBlock(std::string_view text, std::string_view open, std::string_view close, int tail,
                int start, int& pos, int& len) {
  for (int opener = PosEx(open, text, start, 0); opener != 0;
       opener = PosEx(open, text, opener + 1, 0)) {
    const int first = PosEx(close, text, opener + 1, 0);
    if (first == 0) continue;
    int end = first;
    for (int nested = PosEx(open, text, opener + 1, first); nested != 0 && end != 0;
         nested = PosEx(open, text, nested + 1, first)) {
      end = PosEx(close, text, end + 1, 0);
    }
    if (end == 0) continue;
    pos = opener;
    len = end - opener + tail;
    return true;
  }
  return false;
}

// Numeric references replaced one at a time, each search starting again at the text's start.
std::string PlainReferences(std::string text) {
  for (const char* pattern : {"&#([0-9]+);", "&#([0-9]+)"}) {
    platform::TRegExpr re;
    re.SetExpression(pattern);
    while (re.Exec(text)) {
      const std::string digits = re.Match(1);
      unsigned value = 0;
      for (char d : digits) value = value > 255 ? value : value * 10 + (d - '0');
      const char c = value >= 32 && value <= 255 ? static_cast<char>(value) : ' ';
      text.replace(re.MatchPos(0) - 1, re.MatchLen(0), 1, c);
    }
  }
  return text;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Reported runs and tags are the text, in order, up to its first zero.
  std::string reported;
  kxFastHTMLParser::TkxFastHTMLParser tokenizer(text.c_str());
  tokenizer.OnFoundTag = [&](auto*, std::string_view tag) { reported += tag; };
  tokenizer.OnFoundText = [&](auto*, std::string_view run) { reported += run; };
  tokenizer.Execute();
  Check(std::string_view(text.c_str()).starts_with(reported));

  for (int start : {1, 2, static_cast<int>(size / 2) + 1}) {
    int pos = 0, len = 0, plainPos = 0, plainLen = 0;
    bool found = ExtractComment(text, pos, start, len);
    Check(found == PlainBlock(text, "<!--", "-->", 3, start, plainPos, plainLen));
    Check(!found || (pos == plainPos && len == plainLen));
    found = ExtractScript(text, pos, start, len);
    Check(found == PlainBlock(text, "<script", "</script", 9, start, plainPos, plainLen));
    Check(!found || (pos == plainPos && len == plainLen));
  }

  const std::string plain = TWebParser::GetPlainText(text);
  Check(plain.find("  ") == std::string::npos);
  Check(plain.empty() || (static_cast<unsigned char>(plain.front()) > ' ' &&
                          static_cast<unsigned char>(plain.back()) > ' '));
  if (size <= 2048) Check(plain == TWebParser::GetPlainText(PlainReferences(text)));

  // A body cut to its limit is the start of the whole body's plain text.
  std::string words;
  for (char c : text) {
    if (c != '<' && c != '>' && c != '\0') words += c;
  }
  for (int limit : {1, 1 + static_cast<int>(size % 61)}) {
    TWebParser body("<body>" + words + "</body>");
    body.SetBodySize(limit);
    std::string cut;
    body.ExtractBody(cut);
    Check(cut == TWebParser::GetPlainText(words).substr(0, limit));
  }

  TWebParser parser(text);
  parser.SetTitleSize(static_cast<int>(size % 7));
  std::string body, title, description, keywords, updated;
  parser.ExtractBody(body);
  Check(body.size() <= 5000);
  parser.ExtractMetaTag(title, description, keywords, updated);
  Check(title.size() <= size % 7 || size % 7 == 0);
  parser.ExtractBody(body);
  return 0;
}
