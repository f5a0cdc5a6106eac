#pragma once
// The delimited text of a list of strings, as stored lists and comma text use it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Joins the items with the delimiter; an item holding a byte up to the blank, the quote or the
// delimiter is put in quotes with inner quotes doubled. A list of one empty item gives two quotes.
std::string GetDelimitedText(const std::vector<std::string>& items, char delimiter = ',',
                             char quote = '"');

// Splits at the delimiter and, outside quotes, at blanks and control bytes; a quoted item loses
// its quotes and doubled quotes become one; a delimiter at the very end adds an empty item.
std::vector<std::string> SetDelimitedText(std::string_view text, char delimiter = ',',
                                          char quote = '"');
// The same split, handing each item to AItem in order instead of collecting them.
void ForEachDelimited(std::string_view text, char delimiter, char quote,
                      const std::function<void(std::string&&)>& AItem);
// The same split for a caller that needs what one delimiter separates: AJoined is false for the
// first item and for every item after a delimiter, true for one that follows the previous item
// across blanks only.
void ForEachDelimitedJoined(std::string_view text, char delimiter, char quote,
                            const std::function<void(std::string&&, bool AJoined)>& AItem);

// The comma text of a list: delimited text with "," and the double quote.
inline std::string GetCommaText(const std::vector<std::string>& items) {
  return GetDelimitedText(items, ',', '"');
}
inline std::vector<std::string> SetCommaText(std::string_view text) {
  return SetDelimitedText(text, ',', '"');
}

}  // namespace platform
