#pragma once
// MD5 digests (RFC 1321).
#include <array>
#include <string_view>

namespace platform {

using Md5Digest = std::array<unsigned char, 16>;

Md5Digest Md5(std::string_view data);

}  // namespace platform
