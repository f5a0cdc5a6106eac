// Splits, rebuilds, resolves and re-encodes arbitrary addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "parser/UURLUtil.h"

using namespace UURLUtil;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  THREF href(text);
  href.UseBookmark = true;
  THREF copy;
  copy.Assign(href);
  (void)copy.GetFileType();
  (void)copy.GetProtocolType();

  THREFList list;
  list.AddHREF(text);
  list.AddHREF(href.GetHREF());

  (void)DoAbsolutePath(text);
  // Whatever follows the host, "/../" never leaves it.
  const std::string resolved = DoAbsolutePath("http:///host/" + text);
  if (resolved.compare(0, 11, "http://host") != 0 || (resolved.size() > 11 && resolved[11] != '/'))
    std::abort();

  // Encoding then decoding gives the text back (a zero byte decodes to nothing).
  if (text.find('\0') == std::string::npos && URLDecode(URLEncode(text)) != text) std::abort();
  return 0;
}
