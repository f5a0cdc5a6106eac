/*
 * Checks the generator that builds a list of URLs from a base, a file name, a running number and a
 * trailer. Generate first corrects the input fields in place, then fills Result and reports its
 * progress through the splash window. SaveResult writes the list to a file, and ShowURLGenerator
 * wraps a whole session: it loads the settings, lets the callback act as the user, stores the
 * inputs and reports whether the current list was saved.
 */
#include "store/UURLGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using UStoredComponent::TStrings;
using UURLGenerator::TfrmURLGenerator;

namespace {

// One row of the table below: the inputs, the field values expected after Generate corrected them,
// and the number of lines. First and Last hold only the number part of the URL, padding included.
struct RangeCase {
  const char* Name;
  int Start, End, Length;
  bool Pad;
  std::string PadChar;
  int StartAfter, EndAfter, LengthAfter;
  size_t Lines;
  std::string First, Last;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.Name;
}

class URLRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(URLRanges, GenerateMakesOneLinePerCounter) {
  const RangeCase& c = GetParam();
  testsupport::RecordingSplash splash;
  TfrmURLGenerator form;
  form.BaseURL = "http://b.test/";
  form.FileBase = "p";
  form.Trailer = ".htm";
  form.Start = c.Start;
  form.End = c.End;
  form.RepeatChar = c.Length;
  form.HasLeadingChars = c.Pad;
  form.LeadingChar = c.PadChar;
  form.Generate();
  EXPECT_EQ(form.Start, c.StartAfter);
  EXPECT_EQ(form.End, c.EndAfter);
  EXPECT_EQ(form.RepeatChar, c.LengthAfter);
  // Must stop the test on a wrong count, because front() and back() below are undefined on an
  // empty list.
  ASSERT_EQ(form.Result.size(), c.Lines);
  if (c.Lines > 0) {
    EXPECT_EQ(form.Result.front(), "http://b.test/p" + c.First + ".htm");
    EXPECT_EQ(form.Result.back(), "http://b.test/p" + c.Last + ".htm");
  }
  EXPECT_EQ(form.SaveEnabled(), c.Lines > 0);
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
}

// The order of the corrections matters. For 20000 and 15000 the bounds are swapped first and the
// end is then cut to 10000; they are not swapped again, so the start of 15000 lies above the end
// and no line results. GoogleTest accepts only letters, digits and underscores in the generated
// names, so Name must keep to these.
INSTANTIATE_TEST_SUITE_P(
    Counters, URLRanges,
    ::testing::Values(
        RangeCase{"StartAboveEndIsSwapped", 5, 3, 5, false, "0", 3, 5, 5, 3, "3", "5"},
        RangeCase{"NegativeValuesCountFromZero", -4, -1, 5, false, "0", 0, 0, 5, 1, "0", "0"},
        RangeCase{"EndIsCutTo10000", 9998, 20000, 5, false, "0", 9998, 10000, 5, 3, "9998",
                  "10000"},
        RangeCase{"StartAbove10000GivesNothing", 20000, 15000, 5, false, "0", 15000, 10000, 5, 0,
                  "", ""},
        RangeCase{"LengthIsCutTo10", 7, 7, 12, true, "0", 7, 7, 10, 1, "0000000007", "0000000007"},
        RangeCase{"PaddingWithZeros", 7, 8, 5, true, "0", 7, 8, 5, 2, "00007", "00008"},
        RangeCase{"LongerCountersStayAsTheyAre", 999, 1000, 3, true, "x", 999, 1000, 3, 2, "999",
                  "1000"},
        RangeCase{"OnlyTheFirstPaddingCharCounts", 1, 1, 3, true, "ab", 1, 1, 3, 1, "aa1", "aa1"},
        RangeCase{"EmptyPaddingFieldPadsNothing", 7, 7, 5, true, "", 7, 7, 5, 1, "7", "7"},
        RangeCase{"PaddingOffPadsNothing", 7, 7, 5, false, "0", 7, 7, 5, 1, "7", "7"},
        RangeCase{"NegativeLengthIsZero", 7, 7, -3, true, "0", 7, 7, 0, 1, "7", "7"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(URLGenerator, GenerateShowsTheProgressWindow) {
  testsupport::RecordingSplash splash;
  TfrmURLGenerator form;
  form.Start = 1;
  form.End = 4;
  form.Generate();
  EXPECT_EQ(platform::GetSplashWindow().Caption(), "Generating");
  // The maximum is the distance 4 - 1 = 3, not the number of lines.
  EXPECT_EQ(platform::GetSplashWindow().Max(), 3);
  // One text per generated line, plus two that do not depend on the range.
  EXPECT_EQ(splash.Texts.size(), 1u + 4u + 1u);
  EXPECT_EQ(splash.Texts[1], "Please wait..");
  EXPECT_EQ(form.Result.front(),
            "http://www.example.com/catalog/list/default.asp?Number=1;details");
}

TEST(URLGenerator, LoadKeepsStartTextsForEmptySettingsAndSaveStoresEveryControl) {
  UAppSettings::TAppSettings settings;
  settings.FileStart = 3;
  settings.FileTrailer = ".html";
  TfrmURLGenerator form;
  // Empty texts in the settings leave the form's start texts in place, while the trailer and start
  // number that were set replace them.
  form.Load(settings);
  EXPECT_EQ(form.BaseURL, "http://www.example.com/catalog/list/");
  EXPECT_EQ(form.FileBase, "default.asp?Number=");
  EXPECT_EQ(form.Trailer, ".html");
  EXPECT_EQ(form.Start, 3);
  EXPECT_EQ(form.End, 200);
  EXPECT_EQ(form.LeadingChar, "0");
  EXPECT_EQ(form.RepeatChar, 5);
  EXPECT_FALSE(form.LeadingCharsEnabled());
  // The cleared field is saved as empty, but the next Load treats empty as not set and brings the
  // start text back.
  form.BaseURL.clear();
  form.HasLeadingChars = true;
  EXPECT_TRUE(form.LeadingCharsEnabled());
  form.Save(settings);
  EXPECT_EQ(settings.BaseURL, "");
  EXPECT_EQ(settings.FileBase, "default.asp?Number=");
  EXPECT_TRUE(settings.HasLeadingChars);
  TfrmURLGenerator again;
  again.Load(settings);
  EXPECT_EQ(again.BaseURL, "http://www.example.com/catalog/list/");
}

TEST(URLGenerator, ShowReturnsTheLastFileSavedSuccessfully) {
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  testsupport::LogCapture log;
  UAppSettings::TAppSettings settings;
  fs::path fileName = "unchanged";
  const fs::path first = home.Path() / "first.txt";
  EXPECT_TRUE(UURLGenerator::ShowURLGenerator(settings, fileName, [&](TfrmURLGenerator& f) {
    EXPECT_EQ(f.SaveDialogFolder(), home.Path());
    f.Start = 1;
    f.End = 2;
    f.Generate();
    // The callback runs while the form is open, so the outcome of each save can be checked before
    // the settings are stored.
    EXPECT_TRUE(f.SaveResult(first));
    // The folder does not exist, so the file cannot be created. The failure shows one message,
    // leaves WasSaved true for the earlier file, and must not replace the returned name.
    EXPECT_FALSE(f.SaveResult(home.Path() / "missing" / "second.txt"));
    EXPECT_TRUE(f.WasSaved());
  }));
  EXPECT_EQ(fileName, first);
  EXPECT_EQ(UUtils::LoadFromFile(first, 0),
            "http://www.example.com/catalog/list/default.asp?Number=1;details\r\n"
            "http://www.example.com/catalog/list/default.asp?Number=2;details\r\n");
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_TRUE(dialogs.Asked[0].starts_with("Cannot save generated URL.\r\nCannot create file"));
  // Log lines are buffered, so they have to be flushed before the capture can be searched.
  ULog::AppLog().FlushBuffer(true);
  EXPECT_TRUE(log.Contains("Save generated URL failed: Cannot create file"));
  EXPECT_EQ(settings.FileStart, 1);
  EXPECT_EQ(settings.FileEnd, 2);
}

TEST(URLGenerator, ClosingWithoutSavingReturnsFalseAndStoresTheInputs) {
  testsupport::ProgramHome home;
  UAppSettings::TAppSettings settings;
  fs::path fileName = "unchanged";
  EXPECT_FALSE(UURLGenerator::ShowURLGenerator(settings, fileName, [](TfrmURLGenerator& f) {
    // Generates a list but never saves it: the file name stays untouched, while the changed end
    // number is stored all the same.
    f.End = 50;
    f.Generate();
  }));
  EXPECT_EQ(fileName, "unchanged");
  EXPECT_EQ(settings.FileEnd, 50);
  // A list generated after a save is not the saved one.
  EXPECT_FALSE(UURLGenerator::ShowURLGenerator(settings, fileName, [&](TfrmURLGenerator& f) {
    f.Generate();
    f.SaveResult(home.Path() / "list.txt");
    // This second Generate is what turns the result to false, although the save before it went to
    // a valid folder.
    f.Generate();
  }));
  EXPECT_EQ(fileName, "unchanged");
}

}  // namespace
