/*
 * Turns a list of strings into one delimited text and back. The reading routines share one
 * scanner, ForEachDelimitedJoined, which hands out items through a callback; the others wrap it
 * and drop the joined flag. Reading ends at the text's end or at a NUL byte outside quotes.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// NUL is left out because it ends the scan and must not be skipped.
bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

}  // namespace

std::string GetDelimitedText(const std::vector<std::string>& items, char delimiter, char quote) {
  // Without the quotes this list would give the same empty text as a list without items.
  if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& s = items[i];
    bool needs_quotes = false;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter) needs_quotes = true;
    if (!needs_quotes) {
      out += s;
      continue;
    }
    out += quote;
    for (char c : s) {
      if (c == quote) out += quote;
      out += c;
    }
    out += quote;
  }
  return out;
}

std::vector<std::string> SetDelimitedText(std::string_view text, char delimiter, char quote) {
  std::vector<std::string> items;
  ForEachDelimited(text, delimiter, quote,
                   [&items](std::string&& item) { items.push_back(std::move(item)); });
  return items;
}

void ForEachDelimited(std::string_view text, char delimiter, char quote,
                      const std::function<void(std::string&&)>& AItem) {
  ForEachDelimitedJoined(text, delimiter, quote,
                         [&AItem](std::string&& item, bool) { AItem(std::move(item)); });
}

void ForEachDelimitedJoined(std::string_view text, char delimiter, char quote,
                            const std::function<void(std::string&&, bool AJoined)>& AItem) {
  bool joined = false;
  size_t p = 0;
  const size_t n = text.size();
  auto skip_blanks = [&] {
    while (p < n && IsBlank(text[p])) ++p;
  };
  skip_blanks();
  while (p < n && text[p] != '\0') {
    std::string item;
    if (text[p] == quote) {
      ++p;
      while (p < n) {
        // Up to the next quote in one piece.
        const size_t q = std::min(text.find(quote, p), n);
        item.append(text.substr(p, q - p));
        p = q;
        if (p >= n) break;
        if (p + 1 < n && text[p + 1] == quote) {
          item += quote;
          p += 2;
          continue;
        }
        ++p;
        break;
      }
    } else {
      // A quote inside an unquoted item is an ordinary character. Standing on a delimiter gives an
      // empty item, so "a,,b" yields three.
      const size_t start = p;
      while (p<n&& static_cast<unsigned char>(text[p])> ' ' && text[p] != delimiter) ++p;
      item.assign(text.substr(start, p - start));
    }
    AItem(std::move(item), joined);
    // Holds until a delimiter is met: "a b,c" hands out a with false, b with true and c with
    // false.
    joined = true;
    skip_blanks();
    if (p < n && text[p] == delimiter) {
      joined = false;
      // The loop ends before it could hand out this last empty item: "a," gives two items, but "a,
      // " with a blank after the delimiter gives one.
      if (p + 1 >= n) AItem(std::string(), false);
      do {
        ++p;
      } while (p < n && IsBlank(text[p]));
    }
  }
}

}  // namespace platform
