#include "Generic/UUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "Generic/UCryptUtils.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/FormatSettings.h"
#include "support/TempFolder.h"

using namespace UUtils;

namespace {

struct CsvCase {
  std::string text;
  std::vector<std::string> items;
};

// Separated values with "," as the separator: the list length and each item.
const CsvCase kCsvCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a,b", {"a", "b"}},
    {"a,b,", {"a", "b"}},
    {",a", {"", "a"}},
    {",", {""}},
    {"a,,b", {"a", "", "b", ""}},
    {"a,,,b", {"a", "", "", "b", ""}},
    {"a,,", {"a", "", ""}},
    {"a, ,b", {"a", "", "b"}},
    {" a , b ", {"a ", "b "}},
    {"a\r\nb", {"a", "b"}},
    {"a\r,b", {"a", "", "b", ""}},
    {"\"x,y\",z", {"x,y", "z"}},
    {"\"a\r\nb\"", {"a\r\nb"}},
    {"\"a,b", {"\"a,b"}},
    {"\"", {""}},
    {"\"\"\"q\"\"\"", {"q"}},                  // every leading and trailing quote goes
    {"\"a\"b\"", {"a\"b"}},                    // inner quotes stay
    {std::string("a,b\0c,d", 7), {"a", "b"}},  // the text ends at a NUL byte
};

TEST(Csv, SplitsItemsBothWithAStringAndWithASetOfSeparators) {
  for (const CsvCase& c : kCsvCases) {
    SCOPED_TRACE(c.text);
    const int count = static_cast<int>(c.items.size());
    EXPECT_EQ(CsvCount(c.text, ","), count);
    EXPECT_EQ(CsvCount(c.text, CharSet(",")), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(Csv(c.text, i, ","), c.items[i]) << i;
      EXPECT_EQ(Csv(c.text, i, CharSet(",")), c.items[i]) << i;
    }
    EXPECT_EQ(Csv(c.text, count, ","), "");
    EXPECT_EQ(Csv(c.text, -1, ","), "");
  }
}

TEST(Csv, TakesTheContentSubtypeAsTheDownloadJobDoes) {
  EXPECT_EQ(Csv(Csv("text/html; charset=utf-8", 1, "/"), 0, ";"), "html");
  EXPECT_EQ(Csv("a;b,c", 2, ";,"), "c");
}

TEST(ExtractStringsEx, CountsOnlyTheItemsOfTheMainScan) {
  std::vector<std::string> items;
  EXPECT_EQ(ExtractStringsEx(CharSet(","), CharSet(" "), "a,,b", &items, '"', false), 2);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "", "b", ""}));
  items.clear();
  EXPECT_EQ(ExtractStringsEx(CharSet(","), CharSet(" "), "a,,b", &items, '"', true), 2);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(ExtractStringsEx(CharSet(","), CharSet(" "), "a", nullptr, '"', false), 0);
  items = {"kept"};
  EXPECT_EQ(ExtractStringsEx(CharSet(","), CharSet(" "), "x", &items, '"', false), 1);
  EXPECT_EQ(items, (std::vector<std::string>{"kept", "x"}));
}

TEST(TextHelpers, CompareAndSearchUnderTheirCaseRules) {
  EXPECT_TRUE(SameText("\xC9T\xC9", "\xE9t\xE9"));
  EXPECT_TRUE(StartsFrom("HTTP://x", "http://"));
  EXPECT_FALSE(StartsFrom("abc", ""));
  EXPECT_FALSE(StartsFrom("ab", "abc"));
  EXPECT_TRUE(EndsOn("page.HTM", ".htm"));
  EXPECT_FALSE(EndsOn("abc", ""));
  EXPECT_FALSE(EndsOn("c", "abc"));
  EXPECT_TRUE(Contains("xxABCxx", "abc"));
  EXPECT_FALSE(Contains("\xC9", "\xE9"));  // the ASCII rule leaves accented letters apart
  EXPECT_FALSE(Contains("abc", ""));
  EXPECT_EQ(RPos("b", "abcb", -1), 4);
  EXPECT_EQ(RPos("b", "abcb", 3), 2);
  EXPECT_EQ(RPos("x", "abc", -1), 0);
  EXPECT_EQ(RPos("B", "abcb", 100), 4);
  EXPECT_EQ(RPos("b", "abcb", 0), 0);
  EXPECT_EQ(RPos("abcde", "abc", -1), 0);
  EXPECT_EQ(PosEx("b", "abcb"), 2);
  EXPECT_EQ(PosEx("b", "abcb", 3), 4);
  EXPECT_EQ(PosEx("b", "abcb", 5), 0);
  EXPECT_EQ(PosEx("", "abc", 1), 0);
  EXPECT_EQ(PosEx("B", "abcb"), 0);
  EXPECT_EQ(LPos("b", "abcb", 3), 4);
  EXPECT_EQ(LPos("b", "abcb", -5), 2);
  EXPECT_EQ(LPos("b", "abcb", 9), 0);
}

TEST(TextHelpers, TrimAndBuild) {
  EXPECT_EQ(LTrim("ABabx", "ab"), "x");
  EXPECT_EQ(LTrim("abc", ""), "abc");
  EXPECT_EQ(RTrim("x\"\"", "\""), "x");
  EXPECT_EQ(RTrim("x\r\n\r\n", "\r\n"), "x");
  EXPECT_EQ(RTrim("abc", ""), "abc");
  EXPECT_EQ(ATrim("\"\"a\"\"", "\""), "a");
  EXPECT_EQ(Incs("", " b ", ";"), "b");
  EXPECT_EQ(Incs(" \t", "b", ";"), "b");
  EXPECT_EQ(Incs("a", "b;c", ";"), "a;\"b;c\"");
  EXPECT_EQ(Incs("a", "b;\"c\"", ";"), "a;\"b;\"\"c\"\"\"");
  EXPECT_EQ(Incs("a", "b", ";"), "a;b");
  EXPECT_EQ(MakeStr('x', 300).size(), 255u);
  EXPECT_EQ(MakeStr('x', 0), "");
  EXPECT_EQ(MakeStr('x', -3), "");
  EXPECT_EQ(AddCharL('0', "7", 3), "007");
  EXPECT_EQ(AddCharL('0', "1234", 3), "1234");
}

TEST(Formatters, DurationText) {
  const platform::FormatSettings saved = platform::CurrentFormats();
  platform::FormatSettings dot = saved;
  dot.DecimalSeparator = '.';
  platform::SetCurrentFormats(dot);
  const std::pair<long long, const char*> cases[] = {
      {0, "0 msec"},          {999, "999 msec"},      {1000, "1.000 sec"},      {1050, "1.050 sec"},
      {1500, "1.500 sec"},    {59000, "59.000 sec"},  {60000, "1:00 min"},      {65000, "1:05 min"},
      {3600000, "1:00 hour"}, {7325000, "2:02 hour"}, {36000000, "10:00 hour"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatDuration(ms), text) << ms;
  // Seconds follow the user's decimal separator: 53 seconds never read as fifty-three thousand.
  platform::FormatSettings comma = saved;
  comma.DecimalSeparator = ',';
  platform::SetCurrentFormats(comma);
  EXPECT_EQ(FormatDuration(53000), "53,000 sec");
  platform::SetCurrentFormats(saved);
}

TEST(Formatters, DataVolumeTextUsesTheUserDecimalSeparator) {
  const platform::FormatSettings saved = platform::CurrentFormats();
  platform::FormatSettings dot = saved;
  dot.DecimalSeparator = '.';
  platform::SetCurrentFormats(dot);
  const std::pair<double, const char*> cases[] = {
      {0, "0 bytes"},   {1023.9, "1023 bytes"}, {1024, "1 Kb"},       {1434, "1.4 Kb"},
      {1536, "1.5 Kb"}, {1048576, "1 Mb"},      {1073741824, "1 Gb"}, {5.5 * 1073741824, "5.5 Gb"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(GetDataVolumeText(bytes), text) << bytes;
  platform::FormatSettings comma = saved;
  comma.DecimalSeparator = ',';
  platform::SetCurrentFormats(comma);
  EXPECT_EQ(GetDataVolumeText(1536), "1,5 Kb");
  platform::SetCurrentFormats(saved);
}

TEST(Formatters, PrepareForRegExpTurnsMasksIntoPatterns) {
  EXPECT_EQ(PrepareForRegExp("a*b.c?", false), "a.*b[.]c.?");
  EXPECT_EQ(PrepareForRegExp("*tel-fax*", true), "tel[-]fax");
  EXPECT_EQ(PrepareForRegExp("a\\b", false), "a[\\\\]b");
}

TEST(UrlHelpers, IncludeHeadingHTTP) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://host1/c", "http://host1/c"},
      {"HTTP://host1/c", "HTTP://host1/c"},
      {" host1/c ", "http://host1/c"},
      {"https://host1", "https://host1"},  // an https address is complete already
      {"ftp://host1", "http://ftp://host1"},
      {"", "http://"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(IncludeHeadingHTTP(in), out) << in;
}

TEST(UrlHelpers, NormalizeUrlCompletesRootLinksFromTheBase) {
  EXPECT_EQ(NormalizeUrl("/x?a=1&amp;b=2", "http://host1:8080/dir/page"),
            "http://host1:8080/x?a=1&b=2");
  EXPECT_EQ(NormalizeUrl("/x", "http://host1"), "http://host1/x");
  EXPECT_EQ(NormalizeUrl("y", "http://host1/"), "y");
  EXPECT_EQ(NormalizeUrl("y&AMP;z", "http://host1/"), "y&z");
  EXPECT_EQ(NormalizeUrl("/x", "host1/dir"), "host1/x");
  EXPECT_EQ(NormalizeUrl("/x", "host1"), "/x");
}

TEST(UrlHelpers, GetHostOnly) {
  EXPECT_EQ(GetHostOnly("http://host1:81/a/b"), "host1:81");
  EXPECT_EQ(GetHostOnly("host1\\a"), "host1");
  EXPECT_EQ(GetHostOnly("ab/c"), "ab/c");
  EXPECT_EQ(GetHostOnly("http://user@Host1"), "user@Host1");
}

TEST(UrlHelpers, MaskPasswordsHidesEveryPasswordWrittenInAnAddress) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://ann:secret@host/a", "http://ann:***@host/a"},
      {"Job finished (success) (https://ann:s:e@cret@host:8080?q=a:b@c)",
       "Job finished (success) (https://ann:***@host:8080?q=a:b@c)"},
      {"post|http://u:p@h/x|a=b:c@d ftp://v:w@f", "post|http://u:***@h/x|a=b:c@d ftp://v:***@f"},
      {"http://ann@host/ http://host/a:b@c http://:@h",
       "http://ann@host/ http://host/a:b@c http://:@h"},
      {"no address ://", "no address ://"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskPasswords(text), masked) << text;
}

TEST(FileHelpers, LoadFromFileReadsAllOrAPrefix) {
  testsupport::TempFolder folder;
  const auto file = folder.Write("f.bin", std::string("ab\0\xFF", 4));
  EXPECT_EQ(LoadFromFile(file, 0), std::string("ab\0\xFF", 4));
  EXPECT_EQ(LoadFromFile(file, 2), "ab");
  EXPECT_EQ(LoadFromFile(folder.Write("empty", ""), 0), "");
  EXPECT_THROW(LoadFromFile(folder.Path() / "missing", 0), platform::EFOpenError);
}

TEST(FileHelpers, FileTimesRoundTripAtTwoSeconds) {
  testsupport::TempFolder folder;
  const auto file = folder.Write("f.txt", "x");
  const platform::TDateTime when = platform::EncodeDateTime({2021, 6, 15, 10, 20, 31, 500});
  ASSERT_TRUE(SetFileTime(file, when));
  const platform::DateParts got = platform::DecodeDateTime(FileDateTime(file));
  EXPECT_EQ(got.Year, 2021);
  EXPECT_EQ(got.Day, 15);
  EXPECT_EQ(got.Minute, 20);
  EXPECT_EQ(got.Second, 30);
  EXPECT_FALSE(SetFileTime(folder.Path() / "missing", when));
  EXPECT_EQ(FileDateTime(folder.Path() / "missing"), 0);
}

TEST(FileHelpers, CreateFileStreamLeavesALockedFileAsItWas) {
  testsupport::TempFolder folder;
  const auto file = folder.Write("held.log", "kept");
  std::unique_ptr<platform::TFileStream> holder, second;
  ASSERT_NE(CreateFileStream(file, holder, false, true), nullptr);
  EXPECT_THROW(CreateFileStream(file, second, true, true), platform::EFOpenError);
  EXPECT_EQ(LoadFromFile(file, 0), "kept");
  holder.reset();
  ASSERT_NE(CreateFileStream(file, second, true, true), nullptr);
  EXPECT_EQ(LoadFromFile(file, 0), "");
}

TEST(Identity, TempPathGuidAndDigest) {
  testsupport::TempFolder folder;
  ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
  const std::string temp = GetTempPathOnly();
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(temp, (folder.Path() / "Quarnel").string() + "/");
  EXPECT_EQ(std::filesystem::status(temp).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  const std::string guid = GenerateGUID();
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid[9], '-');
  EXPECT_NE(guid, GenerateGUID());
  for (char c : guid.substr(1, 36)) EXPECT_TRUE(c == '-' || (std::isxdigit(c) && !std::islower(c)));

  EXPECT_EQ(UCryptUtils::CalcDataHash(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(UCryptUtils::CalcDataHash("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(PhysicalFileName("/a/b", true), "/a/b");
}

TEST(Identity, TempPathRefusesALinkPlantedInItsPlace) {
  testsupport::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "elsewhere");
  std::filesystem::create_directory_symlink(folder.Path() / "elsewhere", folder.Path() / "Quarnel");
  ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
  const std::string temp = GetTempPathOnly();
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(temp, "");
}

}  // namespace
