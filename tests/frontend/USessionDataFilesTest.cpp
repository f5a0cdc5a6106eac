#include "frontend/USessionDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "frontend/ResultTableFields.h"

namespace {

namespace fs = std::filesystem;
using namespace USessionDataFiles;
using testsupport::MakeResultTable;
using testsupport::ReadFile;
using testsupport::TResultTable;

class SessionDataFilesTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::TMemTable> meta = MakeResultTable(TResultTable::MetaTags, true);
  std::unique_ptr<platform::TMemTable> emails = MakeResultTable(TResultTable::Emails, true);
  std::unique_ptr<platform::TMemTable> phones = MakeResultTable(TResultTable::Phones, true);
  std::unique_ptr<platform::TMemTable> faxes = MakeResultTable(TResultTable::Faxes, true);
  std::unique_ptr<platform::TMemTable> urls = MakeResultTable(TResultTable::URLList, true);
  std::unique_ptr<platform::TMemTable> others = MakeResultTable(TResultTable::OtherUrlList, true);
  TShadowTables tables{*meta, *emails, *phones, *faxes, *urls, *others};
  testsupport::TempFolder temp;
  fs::path folder = temp.Path() / "Data" / "session";
  TSessionDataFiles files;

  void Flush() { files.SaveCurrentData(folder, tables); }
  std::string File(const char* AName) const { return ReadFile(folder / AName); }
  void AddEmail(const std::string& AEmail) {
    emails->Append({AEmail, "Name", "http://x.com/", "Title", "x.com", 1, "kw"});
  }
};

const char* const kMetaHeader =
    "\"URL\",\"Host\",\"Domain\",\"Title\",\"Description\",\"Keywords\",\"Body\",\"PageSize\","
    "\"LastModified\",\"KeywordsCnt\",\"Keywords1\"\r\n";

TEST_F(SessionDataFilesTest, MetaFileStartsWithHeaderAndAppendsRows) {
  meta->Append({"http://x.com/a", "x.com", "x.com", "Say \"hi\"", "", "k1\tk2", "body", "2048", "",
                7, "k1,k2"});
  Flush();
  const std::string firstLine =
      "\"http://x.com/a\",\"x.com\",\"x.com\",\"Say \"\"hi\"\"\",\"\",\"k1,k2\",\"body\","
      "\"2048\",\"\",\"7\",\"k1,k2\"\r\n";
  EXPECT_EQ(File("metatag.csv"), kMetaHeader + firstLine);
  EXPECT_TRUE(meta->IsEmpty());

  meta->Append({"http://x.com/b", "x.com", "x.com", "B"});
  Flush();
  const std::string secondLine =
      "\"http://x.com/b\",\"x.com\",\"x.com\",\"B\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
  EXPECT_EQ(File("metatag.csv"), kMetaHeader + firstLine + secondLine);

  // The user deleted the file between two writes: it starts again with its header.
  fs::remove(folder / "metatag.csv");
  meta->Append({"http://x.com/b", "x.com", "x.com", "B"});
  Flush();
  EXPECT_EQ(File("metatag.csv"), kMetaHeader + secondLine);
}

TEST_F(SessionDataFilesTest, EmailRowsTouchOnlyTheTwoEmailFiles) {
  emails->Append({"ann@x.com", "Ann", "http://x.com/" + std::string(300, 'p'), "T\xE9l, \"A\"",
                  "x.com", 2, "a,b"});
  emails->Append({"bob@y.org", "", "http://y.org/", "Two\r\nlines", "y.org", "", ""});
  Flush();
  EXPECT_EQ(File("emails.csv"),
            "\"Email\",\"Name\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\",\"Keywords1\"\r\n"
            "\"ann@x.com\",\"Ann\",\"http://x.com/" +
                std::string(300, 'p') +
                "\",\"T\xE9l, \"\"A\"\"\",\"x.com\",\"2\",\"a,b\"\r\n"
                "\"bob@y.org\",\"\",\"http://y.org/\",\"Two\r\nlines\",\"y.org\",\"\",\"\"\r\n");
  EXPECT_EQ(File("emails.txt"), "ann@x.com\r\nbob@y.org\r\n");
  for (const char* name :
       {"metatag.csv", "phones.csv", "faxes.csv", "urls.txt", "nonhtml_urls.txt"})
    EXPECT_FALSE(fs::exists(folder / name)) << name;
}

TEST_F(SessionDataFilesTest, NumberAndUrlFilesHaveTheirLines) {
  phones->Append({"5551234", "(555) 1234", "Tel", "http://x.com/", "Home", "x.com", 0, ""});
  faxes->Append({"5559876", "555-9876", "", "http://x.com/", "Home", "x.com", 1, "k"});
  urls->Append({"http://x.com/a\tb"});
  urls->Append({"http://x.com/c"});
  others->Append({"http://x.com/f.pdf"});
  Flush();
  EXPECT_EQ(File("phones.csv"),
            "\"Phone\",\"Source\",\"Tag\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\","
            "\"Keywords1\"\r\n"
            "\"5551234\",\"(555) 1234\",\"Tel\",\"http://x.com/\",\"Home\",\"x.com\",\"0\","
            "\"\"\r\n");
  EXPECT_EQ(File("faxes.csv"),
            "\"Fax\",\"Source\",\"Tag\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\","
            "\"Keywords1\"\r\n"
            "\"5559876\",\"555-9876\",\"\",\"http://x.com/\",\"Home\",\"x.com\",\"1\",\"k\"\r\n");
  // A tab inside a list value becomes a line break.
  EXPECT_EQ(File("urls.txt"), "http://x.com/a\r\nb\r\nhttp://x.com/c\r\n");
  EXPECT_EQ(File("nonhtml_urls.txt"), "http://x.com/f.pdf\r\n");
  EXPECT_TRUE(phones->IsEmpty() && faxes->IsEmpty() && urls->IsEmpty() && others->IsEmpty());
}

TEST_F(SessionDataFilesTest, NothingToWriteLeavesTheFolderAlone) {
  Flush();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SessionDataFilesTest, FailedFileKeepsItsRowsForTheNextWrite) {
  testsupport::LogCapture log;
  fs::create_directories(folder / "phones.csv");  // cannot be opened as a file
  phones->Append({"1", "1", "", "u", "t", "h", 0, ""});
  AddEmail("a@x.com");
  Flush();
  EXPECT_EQ(File("emails.txt"), "a@x.com\r\n");
  EXPECT_EQ(phones->RecordCount(), 1u);
  EXPECT_TRUE(emails->IsEmpty());
  EXPECT_TRUE(log.Contains("GenerateTextFile failed: "));

  fs::remove(folder / "phones.csv");
  phones->Append({"2", "2", "", "u", "t", "h", 0, ""});
  Flush();
  EXPECT_EQ(File("phones.csv"),
            "\"Phone\",\"Source\",\"Tag\",\"URL\",\"Title\",\"Host\",\"KeywordsCnt\","
            "\"Keywords1\"\r\n"
            "\"1\",\"1\",\"\",\"u\",\"t\",\"h\",\"0\",\"\"\r\n"
            "\"2\",\"2\",\"\",\"u\",\"t\",\"h\",\"0\",\"\"\r\n");
  EXPECT_TRUE(phones->IsEmpty());
}

TEST_F(SessionDataFilesTest, FileThatFailsHalfWayIsCutBackAndWrittenOnceLater) {
  testsupport::LogCapture log;
  AddEmail("first@x.com");
  Flush();
  const std::string before = File("emails.csv");
  const std::string listBefore = File("emails.txt");
  for (int i = 0; i < 2000; ++i) AddEmail("user" + std::to_string(i) + "@x.com");
  {
    // The list file fits, the delimited file does not.
    testsupport::FileSizeLimit limit(before.size() + 60000);
    Flush();
  }
  EXPECT_EQ(File("emails.csv"), before);
  EXPECT_EQ(emails->RecordCount(), 2000u);
  EXPECT_TRUE(log.Contains("GenerateTextFile failed: "));

  AddEmail("late@x.com");
  Flush();
  EXPECT_TRUE(emails->IsEmpty());
  std::string rows, list;
  for (int i = 0; i < 2000; ++i) {
    const std::string email = "user" + std::to_string(i) + "@x.com";
    rows += "\"" + email + "\",\"Name\",\"http://x.com/\",\"Title\",\"x.com\",\"1\",\"kw\"\r\n";
    list += email + "\r\n";
  }
  EXPECT_EQ(File("emails.csv"),
            before + rows +
                "\"late@x.com\",\"Name\",\"http://x.com/\",\"Title\",\"x.com\",\"1\",\"kw\"\r\n");
  EXPECT_EQ(File("emails.txt"), listBefore + list + "late@x.com\r\n");
}

TEST_F(SessionDataFilesTest, FolderThatCannotBeMadeKeepsTheRows) {
  testsupport::LogCapture log;
  temp.Write("Data", "a file where the folder should be");
  AddEmail("a@x.com");
  Flush();
  EXPECT_EQ(emails->RecordCount(), 1u);
  EXPECT_TRUE(log.Contains("SaveCurrentData failed: "));
}

TEST(ChangeDataFiles, MovesEachFileToItsFirstFreeNumber) {
  testsupport::TempFolder folder;
  for (const char* name : {"metatag.csv", "metatag0.csv", "metatag1.csv", "emails.csv",
                           "emails.txt", "emails0.txt", "urls.txt", "other.csv"})
    folder.Write(name, name);
  ChangeDataFiles(folder.Path());
  auto content = [&](const char* AName) { return ReadFile(folder.Path() / AName); };
  EXPECT_FALSE(fs::exists(folder.Path() / "metatag.csv"));
  EXPECT_EQ(content("metatag0.csv"), "metatag0.csv");
  EXPECT_EQ(content("metatag1.csv"), "metatag1.csv");
  EXPECT_EQ(content("metatag2.csv"), "metatag.csv");
  EXPECT_EQ(content("emails0.csv"), "emails.csv");
  EXPECT_EQ(content("emails1.txt"), "emails.txt");
  EXPECT_EQ(content("urls0.txt"), "urls.txt");
  EXPECT_EQ(content("other.csv"), "other.csv");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 8);
}

TEST(ChangeDataFiles, LeavesAFolderWithoutDataFilesAndAMissingFolderAlone) {
  testsupport::TempFolder folder;
  folder.Write("notes.txt", "x");
  ChangeDataFiles(folder.Path());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
  ChangeDataFiles(folder.Path() / "missing");
  EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
}

TEST(GetSavePath, TakesTheTabCaptionWithoutItsCount) {
  const fs::path data = "/data/session";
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
