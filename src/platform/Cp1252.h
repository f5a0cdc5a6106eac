#pragma once
// Letter case of Windows-1252 text. Three rules exist: exact (plain byte comparison), ASCII
// (a-z only) and the "locale" rule, which folds with the fixed Windows-1252 table below. Nothing
// here depends on the process locale.
#include <string>
#include <string_view>

namespace platform {

unsigned char UpperCharLocale(unsigned char c);
unsigned char LowerCharLocale(unsigned char c);
inline unsigned char UpperCharAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}
inline unsigned char LowerCharAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

std::string UpperCaseLocale(std::string_view s);
std::string LowerCaseLocale(std::string_view s);
std::string UpperCaseAscii(std::string_view s);
std::string LowerCaseAscii(std::string_view s);

bool SameTextLocale(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);

// Orders by the upper-case bytes under the locale rule: <0, 0 or >0.
int CompareTextLocale(std::string_view a, std::string_view b);

}  // namespace platform
