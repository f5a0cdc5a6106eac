#pragma once
// Long texts held compressed (raw deflate): a page's body text takes a quarter to two fifths of
// its bytes. Packing costs about 6 microseconds a kilobyte, expanding a third of that. Each
// thread keeps one packer and one expander, so a call allocates nothing but its result.
#include <string>
#include <string_view>

namespace platform {

// The texts shorter than this are kept as they are: a read would pay more than they save.
inline constexpr size_t kMinPackedText = 256;

// Packs AText (the original length, then the deflated bytes) into AOut. False, AOut then
// unspecified, when AText is shorter than kMinPackedText or packing would save less than a
// quarter of it.
bool PackText(std::string_view AText, std::string& AOut);
// The text that PackText packed. Raises Exception when APacked is no such text.
std::string UnpackText(std::string_view APacked);

}  // namespace platform
