#include "platform/PackedText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/Errors.h"

namespace {

using platform::PackText;
using platform::UnpackText;

// About ABytes of sentences from a small vocabulary, as a page's body text.
std::string Prose(size_t ABytes) {
  static const char* const kWords[] = {"our",       "team", "delivers", "quality", "products",
                                       "\xE9t\xE9", "with", "care",     "since",   "1998."};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < ABytes) {
    text += kWords[random() % std::size(kWords)];
    text += ' ';
  }
  return text.substr(0, ABytes);
}

TEST(PackedText, ProseIsPackedSmallAndUnpacksToTheSameBytes) {
  for (const size_t bytes : {platform::kMinPackedText, size_t{10000}, size_t{200000}}) {
    const std::string text = Prose(bytes);
    std::string packed;
    ASSERT_TRUE(PackText(text, packed)) << bytes;
    EXPECT_LE(packed.size(), text.size() / 2) << bytes;
    EXPECT_EQ(UnpackText(packed), text) << bytes;
  }
}

TEST(PackedText, TextsThatWouldNotGainStayAsTheyAre) {
  std::string packed;
  EXPECT_FALSE(PackText(Prose(platform::kMinPackedText - 1), packed));
  // Bytes without repeats do not shrink by a quarter.
  std::mt19937 random(3);
  std::string noise(5000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  EXPECT_FALSE(PackText(noise, packed));
}

TEST(PackedText, DamagedPackedTextsRaise) {
  std::string packed;
  ASSERT_TRUE(PackText(Prose(1000), packed));
  for (const std::string& damaged : {std::string("ab"), packed.substr(0, packed.size() / 2),
                                     packed + "extra", std::string(4, '\x7F') + packed.substr(4)}) {
    EXPECT_THROW(UnpackText(damaged), platform::Exception) << damaged.size();
  }
}

}  // namespace
