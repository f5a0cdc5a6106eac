#include "platform/PackedText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/Errors.h"

namespace {

using platform::PackText;
using platform::UnpackText;

// About ABytes of sentences from a small vocabulary, as a page's body text.
std::string Prose(size_t ABytes, unsigned ASeed = 7) {
  static const char* const kWords[] = {"our",       "team", "delivers", "quality", "products",
                                       "\xE9t\xE9", "with", "care",     "since",   "1998."};
  std::mt19937 random(ASeed);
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

// Two pages of one site: the same menu, then text of their own.
TEST(PackedText, ADictionaryLikeTheTextPacksItSmallerAndIsNeededToUnpackIt) {
  std::string menu;
  for (int item = 0; item < 300; ++item) menu += "Catalog item " + std::to_string(item) + " | ";
  const std::string dictionary = menu + Prose(4000, 1);
  const std::string text = menu + Prose(4000, 2);
  std::string plain, withDictionary;
  ASSERT_TRUE(PackText(text, plain));
  ASSERT_TRUE(PackText(text, withDictionary, dictionary));
  EXPECT_LT(withDictionary.size(), plain.size() * 3 / 4);
  EXPECT_EQ(UnpackText(withDictionary, dictionary), text);
  // Its first bytes refer to the dictionary, so without it they cannot be expanded.
  EXPECT_THROW(UnpackText(withDictionary), platform::Exception);
  // Only the first kMaxPackDictionary bytes count, on both sides.
  const std::string longDictionary = dictionary + std::string(platform::kMaxPackDictionary, 'x');
  ASSERT_TRUE(PackText(text, withDictionary, longDictionary));
  EXPECT_EQ(UnpackText(withDictionary, longDictionary.substr(0, platform::kMaxPackDictionary)),
            text);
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
