#pragma once
// Long texts held compressed (raw deflate): a page's body text takes a quarter to two fifths of
// its bytes. Packing costs about 13 microseconds a kilobyte, expanding a fifth of that. Each
// thread keeps one packer and one expander, so a call allocates nothing but its result.
// A dictionary, a text like the ones packed (another page of the same site, with the same menus,
// footers and wording), lets a text refer to it and packs it smaller still: a tenth on the bench
// site's body texts, far more where pages share long menus and footers. Whoever packs with a
// dictionary must expand with the very same bytes.
#include <string>
#include <string_view>

namespace platform {

// The texts shorter than this are kept as they are: a read would pay more than they save.
inline constexpr size_t kMinPackedText = 256;
// The most bytes of a dictionary that packing reaches back to; the rest of a longer one is unused.
inline constexpr size_t kMaxPackDictionary = 32768;

// Packs AText (the original length, then the deflated bytes) into AOut, with ADictionary when it
// is not empty. False, AOut then unspecified, when AText is shorter than kMinPackedText or
// packing would save less than a quarter of it.
bool PackText(std::string_view AText, std::string& AOut, std::string_view ADictionary = {});
// The text that PackText packed with the same dictionary. Raises Exception when APacked is no
// such text (which a wrong dictionary may or may not show).
std::string UnpackText(std::string_view APacked, std::string_view ADictionary = {});

}  // namespace platform
