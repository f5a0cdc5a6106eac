#include "Generic/UURL.h"

#include <algorithm>

#include "platform/StringList.h"

namespace UURL {
namespace {

constexpr char kParamDelimiter = '&';

// Splits text at the first occurrence of c: (before, after, found).
struct Cut {
  std::string_view before, after;
  bool found;
};
Cut CutAt(std::string_view text, char c) {
  const size_t p = text.find(c);
  if (p == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, p), text.substr(p + 1), true};
}

}  // namespace

TURL::TURL(std::string_view AURI) {
  if (!AURI.empty()) SetURI(AURI);
}

void TURL::Clear() {
  Protocol.clear();
  Username.clear();
  Password.clear();
  Host.clear();
  Port.clear();
  Path.clear();
  Document.clear();
  Params.clear();
  Bookmark.clear();
}

void TURL::SetURI(std::string_view Value) {
  FURI = Value;
  for (char& c : FURI)
    if (c == '\\') c = '/';
  Clear();
  std::string_view b = FURI;
  const size_t scheme = b.find("://");
  const bool has_scheme = scheme != std::string_view::npos;
  if (has_scheme) {
    Protocol = b.substr(0, scheme);
    b = b.substr(scheme + 3);
    const Cut path = CutAt(b, '/');
    std::string_view authority = path.before;
    b = path.after;
    if (const Cut user = CutAt(authority, '@'); user.found) {
      authority = user.after;
      const Cut credentials = CutAt(user.before, ':');
      Username = credentials.before;
      if (!Username.empty()) Password = credentials.after;
    }
    const Cut host = CutAt(authority, ':');
    Host = host.before;
    Port = host.after;
  }
  // The query starts at the first "?", or failing that at the first "=".
  size_t q = b.find('?');
  if (q == std::string_view::npos) q = b.find('=');
  const size_t slash = q == std::string_view::npos ? b.rfind('/') : b.substr(0, q).rfind('/');
  const size_t s = slash == std::string_view::npos ? 0 : slash + 1;  // folder length
  Path = (has_scheme ? "/" : "") + std::string(b.substr(0, s));
  if (q != std::string_view::npos) {
    Document = b.substr(0, q);
    Params = platform::SetDelimitedText(b.substr(q + 1), kParamDelimiter);
  } else {
    Document = b;
  }
  Document.erase(0, std::min(s, Document.size()));
  if (has_scheme) {
    if (const size_t hash = Document.find('#'); hash != std::string::npos) {
      Bookmark = Document.substr(hash + 1);
      Document.erase(hash);
    }
  }
  if (Bookmark.empty()) {
    const std::string text = platform::GetDelimitedText(Params, kParamDelimiter);
    if (const size_t hash = text.find('#'); hash != std::string::npos) {
      Bookmark = text.substr(hash + 1);
      Params = platform::SetDelimitedText(std::string_view(text).substr(0, hash), kParamDelimiter);
    }
  }
}

}  // namespace UURL
