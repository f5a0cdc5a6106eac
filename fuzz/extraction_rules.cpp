// The extraction rules on arbitrary pages. A first line of the input (when short) is used as the
// keyword list and prefix words, so user-written patterns are exercised too: they may be invalid
// and raise, but nothing else may fail. E-mail addresses are checked against the plain search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "platform/RegExpr.h"

using namespace UWebParser;

namespace {

struct TLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return platform::CompareTextLocale(a, b) < 0;
  }
};

// The addresses of a plain match-after-match search over the whole page.
std::set<std::string, TLess> PlainAddresses(const std::string& page) {
  std::set<std::string, TLess> found;
  platform::TRegExpr re;
  re.SetModifierI(true);
  re.SetExpression(
      R"(([A-Za-z0-9]([A-Za-z0-9._+\-]*[A-Za-z0-9]|()))(@|%40)([A-Za-z0-9]([A-Za-z0-9._\-]*[A-Za-z0-9]|())\.[A-Za-z]+))");
  for (bool ok = re.Exec(page); ok; ok = re.ExecNext()) {
    std::string address = re.Match(0);
    for (size_t at; (at = address.find("%40")) != std::string::npos;) address.replace(at, 3, "@");
    found.insert(address);
  }
  return found;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string page(reinterpret_cast<const char*>(data), size);
  std::string words = "Phone,Tel";
  const size_t line = page.find('\n');
  if (line != std::string::npos && line < 40) {
    words = page.substr(0, line);
    page.erase(0, line + 1);
  }

  TWebParser parser(page);
  TStrings list, found;
  parser.ExtractEmail({}, {}, list);
  std::set<std::string, TLess> addresses;
  for (const std::string& entry : list) {
    Check(entry.find(',') != std::string::npos);
    addresses.insert(entry.substr(0, entry.find(',')));
  }
  if (page.find("mailto:") == std::string::npos && size <= 2048) {
    Check(addresses == PlainAddresses(page));
  }
  parser.ExtractUrl(false, list);
  parser.ExtractUrl(true, list);
  parser.ExtractImageUrl("*.gif;*.jpg", list, "http://host", "http://host/a/b/c.html");
  try {
    parser.CheckPage({words, "c[a-z]rt"}, false, found);
    parser.CheckPage({words, "shop"}, true, found);
    parser.ExtractEmail({words}, {"spam"}, list);
    parser.ExtractPhone(static_cast<int>(size % 9), {}, list, words, words);
    parser.ExtractFax(7, {words}, list, words);
  } catch (const platform::ERegExpr&) {
  }
  parser.ExtractPhone(7, {}, list, "Phone,Tel", "Fax.,Tel-Fax,\\");
  for (const std::string& entry : list) {
    Check(entry.find(',') != std::string::npos);
  }
  parser.ExtractFax(7, {}, list, "Fax,Fax.");
  return 0;
}
