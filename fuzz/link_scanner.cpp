// Scans arbitrary pages for links: by tags, by keywords, as a style sheet or script, and as plain
// text; also checks that the one-pass argument list reads like one call per argument.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parser/UHTTPDocument.h"

using namespace UURLUtil;

namespace {

// The ONLOAD loop as one ExtractParam call per argument number.
std::vector<std::string> ParamsOneByOne(std::string_view buffer) {
  std::vector<std::string> params;
  std::string previous;
  for (int n = 0;; ++n) {
    std::string param = ExtractParam(buffer, n);
    if (param == previous || param.empty()) break;
    params.push_back(param);
    previous = std::move(param);
  }
  return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const selves[] = {"", "http://host/s.css", "http://host/s.js",
                                       "http://host/i.gif?q=1"};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  UHTTPDocument::THTTPDocument doc;
  doc.HTML = text;
  doc.HREFSelf().SetHREF(selves[data[0] % 4]);
  if (data[0] & 4)
    doc.ParsePlainText();
  else
    doc.Parse();
  for (int i = 0; i < doc.HREFList().Count(); ++i) (void)doc.HREFList().HREFs(i).GetHREF();

  (void)ExtractAttributeValue(text, "HREF");
  if (text.size() <= 512 && ExtractParamList(text) != ParamsOneByOne(text)) std::abort();
  // One reader over the text reads like a fresh reading of each rest, in the order the keyword
  // scans use it.
  TParamReader reader(text);
  int readings = 0;
  for (size_t at = text.find_first_of("(=<"); at != std::string::npos && readings < 64;
       at = text.find_first_of("(=<", at + 1), ++readings)
    if (reader.Extract(at, 0) != ExtractParam(std::string_view(text).substr(at), 0)) std::abort();
  return 0;
}
