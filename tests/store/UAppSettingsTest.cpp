/*
 * Checks how the settings object reads and writes its text file, inside a ProgramHome that each
 * test creates before it uses FileName(). Load overwrites what the file names and leaves the
 * constructor's defaults elsewhere, so the tests compare touched and untouched properties side by
 * side. Saved content is judged by loading it into a second object, because the first would show
 * its own memory and not the disk.
 */
#include "store/UAppSettings.h"

#include <gtest/gtest.h>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

using UAppSettings::TAppSettings;

namespace {

TEST(AppSettings, FirstStartKeepsTheDefaults) {
  testsupport::ProgramHome home;
  TAppSettings settings;
  settings.Load();
  EXPECT_EQ(settings.MaxJobs, 5);
  EXPECT_EQ(settings.LastHeight, 500);
  EXPECT_EQ(settings.LastWidth, 565);
  EXPECT_EQ(settings.LastLeft, 318);
  EXPECT_EQ(settings.LastTop, 155);
  EXPECT_EQ(settings.FileStart, 0);
  EXPECT_EQ(settings.FileEnd, 200);
  EXPECT_EQ(settings.LeadingChar, "0");
  EXPECT_EQ(settings.RepeatLeadingChar, 5);
  EXPECT_FALSE(settings.HasLeadingChars);
  EXPECT_EQ(settings.GUID(), "");
  EXPECT_EQ(TAppSettings::FileName().parent_path(), home.Path());
  EXPECT_EQ(TAppSettings::FileName().extension(), ".set");
}

TEST(AppSettings, AFileNamingSomePropertiesChangesOnlyThose) {
  testsupport::ProgramHome home;
  home.Write(TAppSettings::FileName().filename().string(),
             "object TAppSettings\r\n  MaxJobs = 12\r\n  Keywords2.Strings = (\r\n"
             "    'red'\r\n    'blue')\r\nend\r\n");
  TAppSettings settings;
  settings.Load();
  EXPECT_EQ(settings.MaxJobs, 12);
  EXPECT_EQ(settings.Keywords2, (UAppSettings::TStrings{"red", "blue"}));
  EXPECT_EQ(settings.LastWidth, 565);
}

TEST(AppSettings, SaveWritesTheTextFormAndTrimsTheOldestHistoryEntryOnce) {
  testsupport::ProgramHome home;
  // 11 entries come back as 10 and 13 as 12, so a save drops a single entry and does not cut the
  // list down to a limit; 3 stay 3.
  for (const auto& [entries, kept] : {std::pair{11, 10}, std::pair{13, 12}, std::pair{3, 3}}) {
    TAppSettings settings;
    for (int i = 0; i < entries; ++i) settings.URLFileHistory.push_back("f" + std::to_string(i));
    settings.StartingURLHistory.assign(20, "http://x");
    settings.MaxJobs = 9;
    settings.Save();
    TAppSettings back;
    back.Load();
    EXPECT_EQ(back.URLFileHistory.size(), static_cast<size_t>(kept));
    EXPECT_EQ(back.URLFileHistory.back(), "f" + std::to_string(entries - 1));
    EXPECT_EQ(back.StartingURLHistory.size(), 20u);
    EXPECT_EQ(back.MaxJobs, 9);
  }
  const std::string text = UUtils::LoadFromFile(TAppSettings::FileName(), 0);
  // 34 characters: 19 for the object line, 2 for CR LF and 13 for the indented MaxJobs line.
  EXPECT_EQ(text.substr(0, 34), "object TAppSettings\r\n  MaxJobs = 9");
}

TEST(AppSettings, ADamagedFileIsLoggedAndKeepsWhatWasReadBeforeIt) {
  testsupport::ProgramHome home;
  home.Write(TAppSettings::FileName().filename().string(),
             "object TAppSettings\r\n  MaxJobs = 7\r\n  LastTop = oops\r\nend\r\n");
  ULog::AppLog().SetFileName(home.Path() / "test.log");
  ULog::AppLog().Enabled = true;
  TAppSettings settings;
  settings.Load();
  ULog::AppLog().FlushBuffer(true);
  ULog::AppLog().Enabled = false;
  const std::string log = UUtils::LoadFromFile(home.Path() / "test.log", 0);
  // AppLog() outlives this test, so it must let go of a file in the temporary folder.
  ULog::AppLog().SetFileName({});
  EXPECT_EQ(settings.MaxJobs, 7);
  EXPECT_EQ(settings.LastTop, 155);
  EXPECT_NE(log.find("Settings load failed: "), std::string::npos);
}

TEST(AppSettings, AFailedSaveKeepsTheOldFile) {
  testsupport::ProgramHome home;
  TAppSettings settings;
  settings.MaxJobs = 3;
  settings.Save();
  settings.MaxJobs = 4;
  {
    // The limit covers the second save alone. That save must neither throw nor truncate the file
    // that already holds 3.
    testsupport::FileSizeLimit full(64);
    settings.Save();
  }
  TAppSettings back;
  back.Load();
  EXPECT_EQ(back.MaxJobs, 3);
}

}  // namespace
