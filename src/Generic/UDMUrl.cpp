#include "Generic/UDMUrl.h"

#include <charconv>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"

namespace UDMUrl {
namespace {

bool HasPrefix(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && platform::SameTextAscii(s.substr(0, prefix.size()), prefix);
}

// A decimal port, or 21 when the text is not a whole number.
int PortOrDefault(std::string_view text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? port : 21;
}

}  // namespace

TUrl::TUrl(std::string_view aURL) {
  SetFullUrl(aURL);
}

void TUrl::SetFullUrl(std::string_view Value) {
  FFullUrl = Value;
  if (Value.empty()) return;
  if (HasPrefix(Value, "ftp://")) {
    ConnectType = uctFTP;
    ParseFtp(Value.substr(6));
    return;
  }
  ConnectType = uctHTTP;
  if (HasPrefix(Value, "post|")) {
    HTTPOperation = hotPost;
    const std::string_view rest = Value.substr(5);
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      HTTPResultUrl = rest;
    } else {
      HTTPResultUrl = UUtils::IncludeHeadingHTTP(rest.substr(0, bar));
      HTTPPostParams = rest.substr(bar + 1);
    }
    return;
  }
  HTTPOperation = hotGet;
  HTTPResultUrl = UUtils::IncludeHeadingHTTP(Value);
}

void TUrl::ParseFtp(std::string_view rest) {
  std::string_view host_part = rest;
  if (const size_t at = rest.find('@'); at != std::string_view::npos) {
    const std::string_view user_info = rest.substr(0, at);
    host_part = rest.substr(at + 1);
    const size_t colon = user_info.find(':');
    FTPUserName = user_info.substr(0, colon);
    if (colon != std::string_view::npos) FTPPassword = user_info.substr(colon + 1);
  }
  std::string_view authority = host_part;
  if (const size_t slash = host_part.find('/'); slash != std::string_view::npos) {
    authority = host_part.substr(0, slash);
    FTPFilePath = host_part.substr(slash + 1);
  }
  const size_t colon = authority.find(':');
  FTPHost = authority.substr(0, colon);
  if (colon != std::string_view::npos) FTPPort = PortOrDefault(authority.substr(colon + 1));
  const size_t last = FTPFilePath.rfind('/');
  FTPOnlyFileName = last == std::string::npos ? FTPFilePath : FTPFilePath.substr(last + 1);
}

}  // namespace UDMUrl
