/*
 * Checks how a list of e-mail items is written to disk: the exact bytes of each format, the
 * suggested file name, what a failed save leaves behind, and the call that saves only after
 * confirmation. The parameterized cases give a dialog a path and then a format, save, and read the
 * file back under the name the dialog now reports. The remaining tests mostly run with a temporary
 * program home, because the suggested name lies in its Data folder, which has to exist before a
 * save can succeed.
 */
#include "emailfilter/UEmailFilterSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Generic/UUtils.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using UEmailFilterSave::TfrmEmailFilterSave;
using UEmailFilterTool::TEmailItem;

namespace {

std::string Contents(const fs::path& file) {
  return UUtils::LoadFromFile(file, 0);
}

// The titles are chosen to strain the writer: a comma, quotes, and a lone byte E9 beside the pair
// C3 BC, which any conversion between encodings would alter.
const std::vector<TEmailItem> kSkipped = {
    {"a@x.com", "http://x.com/a", "Shop, main", "Duplicate e-mail"},
    {"b@y.com", "", "Caf\xE9 M\xC3\xBCller", "Domain not match"},
    {"c@z.com", "www.z.com", "\"Quoted\"", "Found preferenced (d@z.com)"}};

struct FormatCase {
  const char* Name;
  int Format;
  std::vector<TEmailItem> Items;
  // With 4 the reason is written as the last field, with 3 it is left out. The formats that list
  // addresses alone show no trace of it.
  int Columns;
  std::string Bytes;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.Name;
}

class SaveFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SaveFormats, WritesTheExactBytes) {
  const FormatCase& c = GetParam();
  testsupport::TempFolder folder;
  TfrmEmailFilterSave dialog("Skipped");
  dialog.SetFileName(folder.Path() / "list.txt");
  dialog.SetFormat(c.Format);
  ASSERT_TRUE(dialog.SaveToFile(c.Items, c.Columns));
  // Ask the dialog for the name again, since SetFormat can change the extension given above.
  EXPECT_EQ(Contents(dialog.FileName()), c.Bytes);
}

// In the all-fields format a field is quoted when it holds a comma, a blank or a quote, and inner
// quotes are doubled, while plain Shop stays bare. An empty list gives an empty file in the
// formats with one line per item, but a lone line end in the two that join everything on one line.
INSTANTIATE_TEST_SUITE_P(
    Lists, SaveFormats,
    ::testing::Values(
        FormatCase{"LineByLine", 0, kSkipped, 4, "a@x.com\r\nb@y.com\r\nc@z.com\r\n"},
        FormatCase{"Semicolons", 1, kSkipped, 4, "a@x.com;b@y.com;c@z.com\r\n"},
        FormatCase{"Commas", 2, kSkipped, 4, "a@x.com,b@y.com,c@z.com\r\n"},
        FormatCase{"AllFieldsOfTheSkippedList", 3, kSkipped, 4,
                   "a@x.com,http://x.com/a,\"Shop, main\",\"Duplicate e-mail\"\r\n"
                   "b@y.com,,\"Caf\xE9 M\xC3\xBCller\",\"Domain not match\"\r\n"
                   "c@z.com,www.z.com,\"\"\"Quoted\"\"\",\"Found preferenced (d@z.com)\"\r\n"},
        FormatCase{
            "AllFieldsOfTheFilteredList", 3, {{"a@x.com", "", "Shop", ""}}, 3, "a@x.com,,Shop\r\n"},
        FormatCase{"EmptyLineByLine", 0, {}, 3, ""},
        FormatCase{"EmptySemicolons", 1, {}, 3, "\r\n"},
        FormatCase{"EmptyCommas", 2, {}, 3, "\r\n"}, FormatCase{"EmptyAllFields", 3, {}, 4, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EmailFilterSave, SuggestsANameInTheDataFolderWithTheFormatsExtension) {
  testsupport::ProgramHome home;
  TfrmEmailFilterSave dialog("Filtered");
  EXPECT_EQ(dialog.FileName(), home.Path() / "Data" / "filtered_emails.txt");
  EXPECT_EQ(dialog.Format(), 0);
  EXPECT_EQ(dialog.SaveDialogFilter(), "Text file|*.txt");
  dialog.SetFormat(UEmailFilterSave::sfAllFields);
  EXPECT_EQ(dialog.FileName(), home.Path() / "Data" / "filtered_emails.csv");
  EXPECT_EQ(dialog.SaveDialogFilter(), "Csv file|*.csv");
  EXPECT_EQ(dialog.SaveDialogFileName(), "filtered_emails.csv");
  EXPECT_EQ(dialog.SaveDialogFolder(), home.Path() / "Data");
  dialog.SetFormat(UEmailFilterSave::sfEmailsComma);
  EXPECT_EQ(dialog.FileName().filename(), "filtered_emails.txt");
  // A name typed without an extension gets one at the next change of format.
  dialog.SetFileName("/tmp/mylist");
  dialog.SetFormat(UEmailFilterSave::sfAllFields);
  EXPECT_EQ(dialog.FileName(), "/tmp/mylist.csv");
  EXPECT_TRUE(dialog.SaveEnabled());
  dialog.SetFileName("");
  EXPECT_FALSE(dialog.SaveEnabled());
}

TEST(EmailFilterSave, AFailedSaveIsShownAndLoggedAndKeepsTheOldFile) {
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  testsupport::LogCapture log;
  TfrmEmailFilterSave missingFolder("Input");  // no "Data" folder yet
  EXPECT_FALSE(missingFolder.SaveToFile(kSkipped, 3));
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_TRUE(dialogs.Asked[0].starts_with("Cannot save data.\r\nCannot create file \""));
  // Log entries are buffered, so they must be flushed before the capture can find them.
  ULog::AppLog().FlushBuffer(true);
  EXPECT_TRUE(log.Contains("GenerateTextFile failed: Cannot create file"));

  fs::create_directory(home.Path() / "Data");
  const fs::path file = home.Write("Data/input_emails.txt", "old\r\n");
  TfrmEmailFilterSave full("Input");
  // At 9 bytes a line, 1000 addresses need 9000 bytes, so the limit of 1024 stops the write
  // partway and not at its start.
  std::vector<TEmailItem> many(1000, kSkipped[0]);
  {
    testsupport::FileSizeLimit limit(1024);
    EXPECT_FALSE(full.SaveToFile(many, 3));
  }
  EXPECT_EQ(Contents(file), "old\r\n");
  EXPECT_EQ(dialogs.Asked.size(), 2u);
}

TEST(EmailFilterSave, SaveFilteredEmailsWritesOnlyWhenTheUserSaves) {
  testsupport::ProgramHome home;
  fs::create_directory(home.Path() / "Data");
  const fs::path file = home.Path() / "Data" / "filtered_emails.txt";
  UEmailFilterSave::SaveFilteredEmails(kSkipped, 3, "Filtered",
                                       [](TfrmEmailFilterSave&) { return false; });
  EXPECT_FALSE(fs::exists(file));
  // The callback takes the place of the window: its changes to the dialog count, and its result
  // decides whether anything is written.
  UEmailFilterSave::SaveFilteredEmails(kSkipped, 3, "Filtered", [](TfrmEmailFilterSave& d) {
    d.SetFormat(UEmailFilterSave::sfEmailsSemicolon);
    return true;
  });
  EXPECT_EQ(Contents(file), "a@x.com;b@y.com;c@z.com\r\n");
}

}  // namespace
