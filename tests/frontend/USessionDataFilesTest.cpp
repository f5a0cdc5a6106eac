/*
 * Tests how one session's rows, stored in a fresh database, are written to CSV and text files in
 * its data folder. The fixture inserts rows by SQL, runs a flush and compares whole files byte for
 * byte, so a lost, doubled or reordered record fails the test. Repeated flushes of one folder
 * build on each other through a state file kept beside the data. The tests therefore damage,
 * block, cut short or rename files between flushes and check what the next one makes of them. The
 * last two tests need no database and cover the file name rules alone.
 */
#include "frontend/USessionDataFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FileSizeLimit.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace USessionDataFiles;
using testsupport::ReadFile;
using USql::TSqlValue;

const char* const kMetaHeader =
    "\"URL\",\"Host\",\"Domain\",\"Title\",\"Description\",\"Keywords\",\"Body\",\"PageSize\","
    "\"LastModified\",\"KeywordsCnt\",\"Keywords1\"\r\n";
const char* const kEmailHeader =
    "\"Email\",\"Name\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\",\"Keywords1\"\r\n";

// Two stored sessions (7 and 8) and the data folder of one of them.
class SessionDataFilesTest : public ::testing::Test {
 protected:
  // Both rows are committed before a test starts, so tests can store emails under session 8 and
  // check that they stay apart from those of 7.
  void SetUp() override {
    db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (7, 'Stored')", true);
    db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (8, 'Other')", true);
  }

  // Passes no deadline, unlike the sliced flush test, which calls SaveCurrentData itself.
  void Flush(int32_t ASession = 7) { SaveCurrentData(folder, {*db, ASession, settings}); }
  std::string File(const char* AName) const { return ReadFile(folder / AName); }
  // The URL, title, host and keyword count are fixed here and repeated in EmailLine, so a change
  // to one must be made in the other. With ACommit false the caller has to commit.
  void AddEmail(int AId, const std::string& AEmail, const std::string& AName = "Ann",
                int32_t ASession = 7, bool ACommit = true) {
    db->ExecuteSql({"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, "
                    "TITLE, HOST, KEYWORDS_CNT) VALUES (?, ?, ?, ?, 'http://x.com/', 'T', "
                    "'http://x.com', 1)",
                    {TSqlValue::Int(AId), TSqlValue::Int(ASession), TSqlValue::Text(AEmail, 100),
                     TSqlValue::Text(AName, 100)}},
                   ACommit);
  }
  static std::string EmailLine(const std::string& AEmail, const std::string& AName = "Ann") {
    return "\"" + AEmail + "\",\"" + AName +
           "\",\"http://x.com/\",\"T\",\"http://x.com\",\"1\",\"\"\r\n";
  }
  // Stores ids AFrom up to but not including ATo: AddEmails(1, 4) makes user1, user2 and user3.
  // One commit at the end covers the whole run, which matters for the tests that add thousands of
  // rows.
  void AddEmails(int AFrom, int ATo) {
    for (int i = AFrom; i < ATo; ++i)
      AddEmail(i, "user" + std::to_string(i) + "@x.com", "Ann", 7, false);
    db->Commit();
  }
  // Takes the same half-open range as AddEmails, so equal arguments give the expected text. Lines
  // come in numeric order, with user2 before user10, which a sort by address would not give.
  static std::string EmailLines(int AFrom, int ATo) {
    std::string lines;
    for (int i = AFrom; i < ATo; ++i) lines += EmailLine("user" + std::to_string(i) + "@x.com");
    return lines;
  }
  static std::string ListLines(int AFrom, int ATo) {
    std::string lines;
    for (int i = AFrom; i < ATo; ++i) lines += "user" + std::to_string(i) + "@x.com\r\n";
    return lines;
  }

  // Declared first because db connects to it and folder is derived from its path. Members are
  // destroyed in reverse order, so db is gone before the database it uses.
  testsupport::FreshDatabase fresh;
  std::unique_ptr<UDtmDatabase::TDtmDatabase> db;
  USessionSettings::TSessionSettings settings;
  // Only the path is set. Neither "Data" nor "session" is created by the fixture, so a flush with
  // rows to write has to make both levels.
  fs::path folder = fresh.File().parent_path() / "Data" / "session";
};

TEST_F(SessionDataFilesTest, FilesHoldTheSessionsStoredRowsInIdOrder) {
  db->ExecuteSql(
      {"INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
       "DESCRIPTION, KEYWORDS, BODY, PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT) VALUES (3, 7, "
       "'http://x.com/a', 'http://x.com', 'x.com', 'Say \"hi\"', '=1+2', 'k1\tk2', '@body', 2048, "
       "?, 4)",
       {TSqlValue::Text(UDbValues::ConvertDateToStr(45000.25), 100)}},
      true);
  // Id 9 is stored before id 4, yet ann comes first in the expected files, which shows that the
  // order is by id and not by insertion.
  AddEmail(9, "bob@y.org", "-Bob");
  AddEmail(4, "ann@x.com");
  AddEmail(5, "eve@x.com", "Eve", 8);  // another session's row stays out
  db->ExecuteSql(
      "INSERT INTO EXTRACTED_PHONE (ID, EXTRACTOR_MANAGER_ID, PHONE, SOURCE, TAG, URL, TITLE, "
      "HOST, KEYWORDS_CNT) VALUES (1, 7, '15551234', '+1 555 1234', 'Tel', 'http://x.com/', "
      "'+Home', 'http://x.com', 0)",
      true);
  // The columns left out here are NULL and come out as empty quoted fields; the keyword count too
  // is "" and not "0".
  db->ExecuteSql(
      "INSERT INTO EXTRACTED_FAX_ (ID, EXTRACTOR_MANAGER_ID, FAX_, SOURCE, TAG) "
      "VALUES (1, 7, '5559', '555-9', '')",
      true);
  db->ExecuteSql(
      "INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (2, 7, "
      "'http://x.com/=c')",
      true);
  db->ExecuteSql(
      "INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (1, 7, "
      "'http://x.com/f.pdf')",
      true);
  // With these two settings the stored size 2048 is written as "2" and the date value 45000.25 as
  // "2023-03-15", its time of day dropped.
  settings.PageSizeFormat = 1;
  settings.DateFormat = "yyyy-mm-dd";
  Flush();
  // Free text that a spreadsheet would run gets a "'"; numbers and addresses stay as they are.
  EXPECT_EQ(File("metatag.csv"),
            std::string(kMetaHeader) +
                "\"http://x.com/a\",\"http://x.com\",\"x.com\",\"Say \"\"hi\"\"\",\"'=1+2\","
                "\"k1,k2\",\"'@body\",\"2\",\"2023-03-15\",\"4\",\"\"\r\n");
  EXPECT_EQ(File("emails.csv"),
            kEmailHeader + EmailLine("ann@x.com") + EmailLine("bob@y.org", "'-Bob"));
  EXPECT_EQ(File("emails.txt"), "ann@x.com\r\nbob@y.org\r\n");
  // The two leading plus signs are treated differently: the source "+1 555 1234" is kept, while
  // the title "+Home" gets the quote mark.
  EXPECT_EQ(File("phones.csv"),
            "\"Phone\",\"Source\",\"Tag\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\","
            "\"Keywords1\"\r\n\"15551234\",\"+1 555 1234\",\"Tel\",\"http://x.com/\",\"'+Home\","
            "\"http://x.com\",\"0\",\"\"\r\n");
  EXPECT_EQ(
      File("faxes.csv"),
      "\"Fax\",\"Source\",\"Tag\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\",\"Keywords1\"\r\n"
      "\"5559\",\"555-9\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  EXPECT_EQ(File("urls.txt"), "http://x.com/=c\r\n");
  EXPECT_EQ(File("nonhtml_urls.txt"), "http://x.com/f.pdf\r\n");

  // Only rows stored since reach the files; with none, nothing changes.
  AddEmail(10, "carl@x.com");
  Flush();
  Flush();
  EXPECT_EQ(File("emails.txt"), "ann@x.com\r\nbob@y.org\r\ncarl@x.com\r\n");
  EXPECT_EQ(File("urls.txt"), "http://x.com/=c\r\n");
}

// A flush from the event loop goes in slices: each call that finds its deadline passed writes a
// row and stops, and the next goes on from there, also over rows stored in between.
TEST_F(SessionDataFilesTest, FlushCutShortByItsDeadlineGoesOnAtTheNextCall) {
  AddEmails(1, 4);
  db->ExecuteSql("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (1, 7, 'u')",
                 true);
  // Taken before the calls, so every later reading of this steady clock is at or past it and each
  // call finds its time used up.
  const TDeadline passed = std::chrono::steady_clock::now();
  EXPECT_FALSE(SaveCurrentData(folder, {*db, 7, settings}, passed));
  // One row went out although three were waiting, and emails.txt has not been started.
  EXPECT_EQ(File("emails.csv"), kEmailHeader + EmailLines(1, 2));
  EXPECT_FALSE(fs::exists(folder / "emails.txt"));
  // Row 4 arrives while emails.csv is half done, and must still reach both email files once.
  AddEmails(4, 5);
  // Starts at 1 for the unfinished call above and grows with each further call that returns false.
  // The cap of 100 ends the loop if a flush never completes.
  int calls = 1;
  while (!SaveCurrentData(folder, {*db, 7, settings}, passed) && calls < 100) ++calls;
  EXPECT_GT(calls, 2);
  EXPECT_EQ(File("emails.csv"), kEmailHeader + EmailLines(1, 5));
  EXPECT_EQ(File("emails.txt"), ListLines(1, 5));
  EXPECT_EQ(File("urls.txt"), "u\r\n");
  // With nothing left to write, even a passed deadline counts as finished, and no row is repeated.
  EXPECT_TRUE(SaveCurrentData(folder, {*db, 7, settings}, passed));
  EXPECT_EQ(File("emails.txt"), ListLines(1, 5));
}

TEST_F(SessionDataFilesTest, NothingStoredMakesNoFolder) {
  Flush();
  Flush(-1);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SessionDataFilesTest, FilesAndFoldersArePrivate) {
  // Under this mask a plain create would leave files and folders readable by others, so the modes
  // checked below must come from the flush itself. The mask belongs to the whole process and is
  // put back before the checks.
  const mode_t old = ::umask(022);
  AddEmail(1, "a@x.com");
  Flush();
  ::umask(old);
  for (const fs::path& path : {folder / "emails.csv", folder / "emails.txt", folder / SStateFile})
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << path;
  for (const fs::path& path : {folder, folder.parent_path()})
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all) << path;
}

// A kill inside a flush leaves a cut last record, or files longer than their state says; a user
// deletes or shortens a file. The next flush cuts back or rewrites, and every row is there once,
// across several write batches.
TEST_F(SessionDataFilesTest, DamagedFilesAreRepairedBeforeAnythingIsAppended) {
  // Each entry receives the state text saved after the pass's first flush and leaves the folder as
  // an interruption or a user might.
  const std::function<void(const std::string&)> damages[] = {
      // Killed after the rows reached the files but before the state did; then half a record.
      [this](const std::string& AOldState) {
        std::ofstream(folder / SStateFile, std::ios::binary | std::ios::trunc) << AOldState;
        std::ofstream(folder / "emails.csv", std::ios::binary | std::ios::app) << "\"user9999@x.c";
      },
      [this](const std::string&) {
        fs::remove(folder / "emails.csv");
        std::ofstream(folder / "emails.txt", std::ios::binary | std::ios::trunc)
            << "user1@x.com\r\n";
      },
  };
  int next = 1;
  for (const auto& damage : damages) {
    // Removing the folder also removes its state, so the next flush writes the session again from
    // row 1. That is why the expected range starts at 1 in the second pass too.
    fs::remove_all(folder);
    AddEmails(next, next + 2);
    Flush();
    const std::string state = ReadFile(folder / SStateFile);
    // In the first pass rows 1 and 2 are flushed, then 3 to 2600, then the damage is done and 2601
    // to 2700 follow. The second pass starts at 2701 and ends with 5400 rows.
    AddEmails(next + 2, next + 2600);
    Flush();
    damage(state);
    AddEmails(next + 2600, next + 2700);
    Flush();
    next += 2700;
    EXPECT_EQ(File("emails.csv"), kEmailHeader + EmailLines(1, next));
    EXPECT_EQ(File("emails.txt"), ListLines(1, next));
  }
}

TEST_F(SessionDataFilesTest, FailedFileIsToldAndCatchesUpAtTheNextFlush) {
  AddEmails(1, 2);
  Flush();
  fs::remove(folder / "emails.csv");
  fs::create_directories(folder / "emails.csv");  // cannot be opened as a file
  AddEmails(2, 3);
  EXPECT_THROW(Flush(), platform::Exception);
  // The failure of emails.csv is thrown, but it does not keep emails.txt from getting row 2.
  EXPECT_EQ(File("emails.txt"), ListLines(1, 3));
  AddEmails(3, 4);
  EXPECT_THROW(Flush(), platform::Exception);
  // Works because the folder standing in the file's place is empty. The next flush then has to
  // rebuild emails.csv from row 1, while emails.txt must not repeat rows it already holds.
  fs::remove(folder / "emails.csv");
  Flush();
  EXPECT_EQ(File("emails.csv"), kEmailHeader + EmailLines(1, 4));
  EXPECT_EQ(File("emails.txt"), ListLines(1, 4));
}

TEST_F(SessionDataFilesTest, FullDiskLeavesNoPartialRecord) {
  AddEmails(1, 2);
  Flush();
  const std::string before = File("emails.csv");
  AddEmails(2, 3000);
  {
    // A four-digit row takes 66 bytes in emails.csv, so the 2998 new rows far exceed the 60000
    // bytes allowed, while the list in emails.txt stays below the limit. The block ends the limit
    // before the last flush, which needs the room.
    testsupport::FileSizeLimit limit(before.size() + 60000);
    EXPECT_THROW(Flush(), platform::Exception);
  }
  const std::string cut = File("emails.csv");
  EXPECT_EQ(cut.substr(cut.size() - 2), "\r\n");
  Flush();
  EXPECT_EQ(File("emails.csv"), kEmailHeader + EmailLines(1, 3000));
}

TEST_F(SessionDataFilesTest, FilesOfAnotherSessionAreMovedAsideFirst) {
  AddEmail(1, "mine@x.com");
  AddEmail(2, "theirs@x.com", "Ann", 8);
  // Both flushes use the same folder. The second finds the files of session 8 there and renames
  // them with the number 0 before writing its own.
  Flush(8);
  Flush(7);
  EXPECT_EQ(File("emails0.txt"), "theirs@x.com\r\n");
  EXPECT_EQ(File("emails.txt"), "mine@x.com\r\n");
  // Files without a state of their own are kept the same way.
  fs::remove(folder / SStateFile);
  // Number 0 is taken by now, so the unclaimed files get 1. With the state gone, the rows of
  // session 7 are written again from the start and appear in both sets.
  Flush(7);
  EXPECT_EQ(File("emails1.txt"), "mine@x.com\r\n");
  EXPECT_EQ(File("emails.txt"), "mine@x.com\r\n");
}

TEST_F(SessionDataFilesTest, ChangeDataFilesMovesTheSetAsideUnderOneNumber) {
  AddEmail(1, "old@x.com");
  Flush();
  // One file holds number 0 and another number 1. No emails file uses either, but the set shares
  // one number, so 2 is the first that is free for all of it.
  std::ofstream(folder / "phones0.csv") << "older";
  std::ofstream(folder / "metatag1.csv") << "older";
  AddEmail(2, "late@x.com");  // stored, not yet written: it belongs to the set moved aside
  ChangeDataFiles(folder, {*db, 7, settings});
  EXPECT_EQ(File("emails2.csv"), kEmailHeader + EmailLine("old@x.com") + EmailLine("late@x.com"));
  EXPECT_EQ(File("emails2.txt"), "old@x.com\r\nlate@x.com\r\n");
  EXPECT_EQ(File("phones0.csv"), "older");
  EXPECT_FALSE(fs::exists(folder / "emails.csv"));
  // The new set holds the rows stored from now on.
  AddEmail(3, "new@x.com");
  // The old rows are still in the database but are not written again, unlike after the loss of the
  // state file.
  Flush();
  EXPECT_EQ(File("emails.txt"), "new@x.com\r\n");
  // A missing folder is not made.
  ChangeDataFiles(folder / "missing", {*db, 7, settings});
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(IsSessionFile, KnowsTheDataFilesTheirCopiesTheStateAndTheExports) {
  // Between base name and extension only digits are accepted, and the extension has to fit the
  // base: metatag.csv passes, metatag.txt does not. An export needs some text before "_data.txt".
  const std::pair<const char*, bool> cases[] = {
      {"metatag.csv", true},         {"metatag12.csv", true},     {"emails.txt", true},
      {"emails3.txt", true},         {"nonhtml_urls0.txt", true}, {".datafiles.state", true},
      {"mergedlist_data.txt", true}, {"metatag.txt", false},      {"metatagx.csv", false},
      {"notes.txt", false},          {"_data.txt", false},        {"phones.csv.bak", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(IsSessionFile(name), expected) << name;
}

TEST(GetSavePath, TakesTheTabCaptionWithoutItsCount) {
  const fs::path data = "/data/session";
  // The caption is put in lower case and loses its spaces and bracketed count, so "Merged list
  // (42)" gives mergedlist_data.txt, a name IsSessionFile accepts.
  const std::pair<const char*, const char*> cases[] = {
      {"Emails (120)", "emails_data.txt"},
      {"Merged list (42)", "mergedlist_data.txt"},
      {"Inactive sites", "inactivesites_data.txt"},
      {"Meta tags (0)", "metatags_data.txt"},
      {"Urls", "urls_data.txt"},
  };
  for (const auto& [caption, name] : cases)
    EXPECT_EQ(GetSavePath(data, caption), data / name) << caption;
}

}  // namespace
