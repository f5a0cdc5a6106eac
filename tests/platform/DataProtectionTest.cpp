/*
 * Covers sealing a text with the user's key, opening it again, and the Base64 coding of raw bytes.
 * Opening never reports failure here: a value that is not a valid seal comes back unchanged, so
 * plain stored passwords still work. A key file with wider permissions stops sealing altogether.
 */
#include "platform/DataProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Errors.h"
#include "support/TempFolder.h"

namespace {

TEST(DataProtection, SealsValuesThatOnlyThisUsersKeyOpens) {
  testsupport::ProgramHome home;
  const std::string sealed = platform::ProtectText("s3cret \xE9");
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
  EXPECT_NE(sealed, platform::ProtectText("s3cret \xE9"));  // a fresh nonce every time
  EXPECT_EQ(platform::UnprotectText(sealed), "s3cret \xE9");
  EXPECT_EQ(platform::UnprotectText(platform::ProtectText("")), "");

  // The mask 0777 drops the file type bits that st_mode also carries.
  struct stat st {};
  ASSERT_EQ(::stat(platform::ProtectionKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DataProtection, AValueThatDoesNotOpenIsThePasswordItself) {
  testsupport::ProgramHome home;
  std::string sealed = platform::ProtectText("pw");
  for (const std::string legacy : {"secret", "", "abcd", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY"})
    EXPECT_EQ(platform::UnprotectText(legacy), legacy);
  // Swapping in 'A' or 'B' guarantees a different character, whatever the seal holds at this
  // place.
  sealed[5] = sealed[5] == 'A' ? 'B' : 'A';  // tampered: the tag no longer matches
  EXPECT_EQ(platform::UnprotectText(sealed), sealed);
}

TEST(DataProtection, RefusesAKeyFileOthersCanRead) {
  testsupport::ProgramHome home;
  home.Write(".key", std::string(32, 'k'));
  ::chmod(platform::ProtectionKeyFile().c_str(), 0644);
  EXPECT_THROW(platform::ProtectText("pw"), platform::Exception);
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  // The last entry passes its length because a leading zero byte would otherwise end the string at
  // once.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xFF\x10", 3), "AP8Q"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(platform::Base64Encode(bytes), text);
    std::string back;
    ASSERT_TRUE(platform::Base64Decode(text, back)) << text;
    EXPECT_EQ(back, bytes);
  }
  std::string out;
  // In order: a length that is no multiple of four, too little data before the padding, a
  // character outside the alphabet, padding in front, and data after padding.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zg=="})
    EXPECT_FALSE(platform::Base64Decode(bad, out)) << bad;
}

}  // namespace
