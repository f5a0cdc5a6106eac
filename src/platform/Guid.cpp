/*
 * Fills 16 bytes from the kernel's random source, sets the version and variant bits and prints
 * them.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <array>
#include <cstdio>

#include "platform/Errors.h"

namespace platform {

std::string NewGuidText() {
  std::array<unsigned char, 16> b{};
  size_t got = 0;
  // getrandom may return fewer bytes than asked for; the loop goes on after those.
  while (got < b.size()) {
    const ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
    if (n < 0) throw Exception("No random source for a GUID");
    got += static_cast<size_t>(n);
  }
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4: random
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  // 32 digits, 4 hyphens, 2 braces and the closing null.
  char text[39];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

}  // namespace platform
