/*
 * Matches a name against a wildcard mask, folding both to upper case byte by byte. MatchesMask
 * walks name and mask together and hands sets to MatchSet; on a mismatch it returns to the last
 * "*" and lets that take one more character.
 */
#include "platform/FileMask.h"

#include "platform/Cp1252.h"

namespace platform {
namespace {

unsigned char Fold(char c) {
  return UpperCharLocale(static_cast<unsigned char>(c));
}

// Tests one character against the set that starts after "[" at mask[pos]; moves pos past "]".
// An unclosed set matches nothing.
bool MatchSet(std::string_view mask, size_t& pos, unsigned char c) {
  bool negate = false;
  if (pos < mask.size() && mask[pos] == '!') {
    negate = true;
    ++pos;
  }
  bool hit = false;
  bool first = true;
  // A "]" in first place is a member of the set, so "[]]" matches "]".
  while (pos < mask.size() && (first || mask[pos] != ']')) {
    first = false;
    unsigned char low = Fold(mask[pos]);
    unsigned char high = low;
    // A "-" right before the closing "]" stands for itself.
    if (pos + 2 < mask.size() && mask[pos + 1] == '-' && mask[pos + 2] != ']') {
      high = Fold(mask[pos + 2]);
      pos += 2;
    }
    if (c >= low && c <= high) hit = true;
    ++pos;
  }
  if (pos >= mask.size()) return false;
  ++pos;  // past "]"
  return hit != negate;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Iterative wildcard match with one back-tracking point for the last "*".
  size_t n = 0, m = 0;
  size_t star_m = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_m = ++m;
      star_n = n;
      continue;
    }
    if (m < mask.size()) {
      const unsigned char c = Fold(name[n]);
      size_t next = m + 1;
      bool ok;
      if (mask[m] == '?') {
        ok = true;
      } else if (mask[m] == '[') {
        ok = MatchSet(mask, next, c);
      } else {
        ok = Fold(mask[m]) == c;
      }
      if (ok) {
        m = next;
        ++n;
        continue;
      }
    }
    if (star_m == std::string_view::npos) return false;
    // For "aab" and "*ab" the first try fails at n = 1; star_n becomes 1 and "ab" matches from
    // there. Earlier stars need no retry, since the last one can take up the same characters.
    m = star_m;
    n = ++star_n;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace platform
