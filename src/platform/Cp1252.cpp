/*
 * Folds and compares single-byte text under a case rule passed in as a function. Map and Same do
 * the byte loops, and the public functions hand them either the ASCII rule or the locale rule,
 * which looks bytes up in tables built on first use. CompareTextLocale reads the same upper-case
 * table, so it returns 0 for exactly the texts that SameTextLocale accepts.
 */
#include "platform/Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};

  CaseTables() {
    // Every byte first maps to itself, so bytes without a partner, such as digits or 0xDF, stay
    // unchanged.
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<unsigned char>(c);
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);  // 0xD7 and 0xF7 are the signs for times and divide
    pair(0x8A, 0x9A);
    pair(0x8C, 0x9C);
    pair(0x8E, 0x9E);
    // 0xFF pairs with 0x9F, 96 below it, and not with 0xDF, so the loop above has to end at 0xDE.
    pair(0x9F, 0xFF);
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

template <class Fold>
std::string Map(std::string_view s, Fold fold) {
  std::string r(s);
  // The inner cast keeps bytes from 0x80 up from becoming negative table indexes where char is
  // signed.
  for (char& c : r) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  return r;
}

template <class Fold>
bool Same(std::string_view a, std::string_view b, Fold fold) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

unsigned char UpperCharLocale(unsigned char c) {
  return Tables().upper[c];
}
unsigned char LowerCharLocale(unsigned char c) {
  return Tables().lower[c];
}

std::string UpperCaseLocale(std::string_view s) {
  return Map(s, UpperCharLocale);
}
std::string LowerCaseLocale(std::string_view s) {
  return Map(s, LowerCharLocale);
}
std::string UpperCaseAscii(std::string_view s) {
  return Map(s, UpperCharAscii);
}
std::string LowerCaseAscii(std::string_view s) {
  return Map(s, LowerCharAscii);
}

bool SameTextLocale(std::string_view a, std::string_view b) {
  return Same(a, b, UpperCharLocale);
}
bool SameTextAscii(std::string_view a, std::string_view b) {
  return Same(a, b, UpperCharAscii);
}

int CompareTextLocale(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto& upper = Tables().upper;
  // Equal bytes fold alike, and sorted texts share long prefixes: the common start is passed
  // over eight bytes at a time.
  size_t i = 0;
  for (uint64_t x = 0, y = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    // Unequal blocks may still fold alike, so the byte loop goes on from the start of this block.
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // For "_" against "a" this is 0x5F - 0x41 = 30, so "_" sorts after "a".
    const int d = upper[static_cast<unsigned char>(a[i])] - upper[static_cast<unsigned char>(b[i])];
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace platform
