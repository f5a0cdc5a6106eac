#include "frontend/UShellExec.h"

#include <system_error>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"

namespace UShellExec {
namespace {

IShellOpener* gOpener = nullptr;

bool IsAlpha(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// The scheme the text begins with ("http", "javascript", "c" of "c:\x"), empty when it names
// none. A host followed by a port ("localhost:8080/x") names no scheme.
std::string_view SchemeOf(std::string_view AText) {
  if (AText.empty() || !IsAlpha(AText[0])) return {};
  size_t i = 1;
  while (i < AText.size()) {
    const auto c = static_cast<unsigned char>(AText[i]);
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') break;
    ++i;
  }
  if (i == AText.size() || AText[i] != ':') return {};
  if (i + 1 < AText.size() && IsDigit(static_cast<unsigned char>(AText[i + 1]))) return {};
  return AText.substr(0, i);
}

// Every byte an address may carry as it is stays; the rest is written as %XX. A "%" stays: the
// text is already in encoded form where it uses one.
std::string Encode(std::string_view AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=%";
  std::string result;
  result.reserve(AText.size());
  for (const char ch : AText) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAlpha(c) || IsDigit(c) || kKept.find(ch) != std::string_view::npos) {
      result += ch;
    } else {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 15];
    }
  }
  return result;
}

// The host of an address "scheme://authority/...", without user part and port.
std::string_view HostOf(std::string_view AURL) {
  const size_t start = AURL.find("://");
  if (start == std::string_view::npos) return {};
  std::string_view authority = AURL.substr(start + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string_view() : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

// The address in its encoded form when its scheme is the web's (or mail's, with AAllowMail), else
// nullopt. With AAddHttp a text without a scheme is taken as an http address.
std::optional<std::string> OpenableURL(std::string_view AText, bool AAllowMail, bool AAddHttp) {
  const std::string text = UUtils::Trim(AText);
  if (text.empty()) return std::nullopt;
  std::string_view scheme = SchemeOf(text);
  if (scheme.empty() && !AAddHttp) return std::nullopt;
  const std::string url = scheme.empty() ? "http://" + text : text;
  scheme = SchemeOf(url);
  if (AAllowMail && platform::SameTextAscii(scheme, "mailto")) {
    return url.size() > 7 ? std::optional(Encode(url)) : std::nullopt;
  }
  if (!platform::SameTextAscii(scheme, "http") && !platform::SameTextAscii(scheme, "https")) {
    return std::nullopt;
  }
  if (url.compare(scheme.size(), 3, "://") != 0 || HostOf(url).empty()) return std::nullopt;
  return Encode(url);
}

}  // namespace

void SetShellOpener(IShellOpener* AOpener) {
  gOpener = AOpener;
}

std::optional<std::string> BrowsableURL(std::string_view AText) {
  return OpenableURL(AText, false, true);
}

bool ExecuteFile(const std::string& AFileName) {
  if (gOpener == nullptr) return false;
  if (const std::optional<std::string> url = OpenableURL(AFileName, true, false)) {
    return gOpener->OpenURL(*url);
  }
  const std::filesystem::path path(AFileName);
  std::error_code error;
  return path.is_absolute() && std::filesystem::exists(path, error) && gOpener->OpenPath(path);
}

bool ShellExec(const std::string& AFileName, std::string_view AOperation) {
  return AOperation == "open" && ExecuteFile(AFileName);
}

}  // namespace UShellExec
