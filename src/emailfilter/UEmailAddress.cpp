#include "emailfilter/UEmailAddress.h"

#include <algorithm>
#include <array>

#include "platform/Cp1252.h"

namespace UEmailAddress {
namespace {

// Files a page links for its own display; no top-level domain is spelled like one of them.
constexpr std::array<std::string_view, 11> kFileExtensions = {
    "jpg", "jpeg", "png", "gif", "webp", "avif", "svg", "bmp", "ico", "css", "js"};

bool IsFileExtension(std::string_view ALabel) {
  return std::any_of(kFileExtensions.begin(), kFileExtensions.end(),
                     [ALabel](std::string_view e) { return platform::SameTextAscii(ALabel, e); });
}

}  // namespace

const char* NotAnAddressReason(std::string_view AEmail) {
  const size_t at = AEmail.find('@');
  if (at == std::string_view::npos) return kNoDomain;
  if (at == 0) return kNoLocalPart;
  if (at + 1 == AEmail.size()) return kNoDomain;
  const std::string_view domain = AEmail.substr(at + 1);
  const size_t lastDot = domain.rfind('.');
  if (lastDot == std::string_view::npos) return kDomainWithoutDot;
  if (domain.front() == '.' || lastDot + 1 == domain.size() ||
      domain.find("..") != std::string_view::npos)
    return kMisplacedDot;
  if (IsFileExtension(domain.substr(lastDot + 1))) return kFileName;
  return nullptr;
}

}  // namespace UEmailAddress
