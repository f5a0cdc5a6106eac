#include "Generic/ULog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Generic/UUtils.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using ULog::TItFileLogAdapter;

namespace {

struct Owner {
  virtual ~Owner() = default;
};
struct TDtmSample : Owner {};

class LogFile : public ::testing::Test {
 protected:
  LogFile() {
    platform::FormatSettings f;
    f.ShortDateFormat = "yyyy/mm/dd";
    f.LongTimeFormat = "hh:nn:ss";
    f.DateSeparator = '-';
    platform::SetCurrentFormats(f);
    log_.Clock = [] { return platform::EncodeDateTime({2024, 3, 5, 14, 7, 9, 0}); };
    log_.SetFolderName(home_.Path());
  }
  std::string Written() {
    log_.FlushBuffer(true);
    return UUtils::LoadFromFile(log_.FileName(), 0);
  }

  testsupport::TempFolder home_;
  TItFileLogAdapter log_;
};

TEST_F(LogFile, WritesNothingWhileOff) {
  log_.LogMessage("a");
  EXPECT_FALSE(fs::exists(home_.Path() / "Logs"));
}

TEST_F(LogFile, WritesEachLineOfAMessageThroughTheTemplate) {
  log_.Enabled = true;
  log_.LogMessage("a\r\nb");
  log_.LogMessage("c\nd\re\r\n\r\n");
  log_.LogMessage("");
  log_.LogMessage("x\r\n\r\ny");
  EXPECT_EQ(Written(),
            "[2024-03-05 14:07:09] --- --- a\r\n[2024-03-05 14:07:09] --- --- b\r\n"
            "[2024-03-05 14:07:09] --- --- c\r\n[2024-03-05 14:07:09] --- --- d\r\n"
            "[2024-03-05 14:07:09] --- --- e\r\n[2024-03-05 14:07:09] --- --- x\r\n"
            "[2024-03-05 14:07:09] --- --- \r\n[2024-03-05 14:07:09] --- --- y\r\n");
  EXPECT_EQ(log_.FileName().parent_path(), home_.Path() / "Logs");
}

TEST_F(LogFile, NamesTheOwnerAndKeepsPercentSignsAsText) {
  log_.Enabled = true;
  TDtmSample owner;
  log_.LogMessage("100%s done %d", ULog::LogOwner(&owner));
  char ptr[32];
  std::snprintf(ptr, sizeof ptr, "%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&owner)));
  EXPECT_EQ(Written(),
            std::string("[2024-03-05 14:07:09] ") + ptr + " TDtmSample 100%s done %d\r\n");
}

TEST_F(LogFile, FormatsArgumentsBeforeLogging) {
  log_.Enabled = true;
  log_.LogFormat = "%s|%OWNER%|%date%";
  log_.LogMessageFmt("%d rows in %s", 3, "EMAIL");
  EXPECT_EQ(Written(), "3 rows in EMAIL|---|2024-03-05\r\n");
}

TEST_F(LogFile, MasksPasswordsWrittenInAddresses) {
  log_.Enabled = true;
  log_.LogFormat = "%s";
  log_.LogMessageFmt("Session: %s", "http://ann:secret@host/a");
  EXPECT_EQ(Written(), "Session: http://ann:***@host/a\r\n");
}

TEST_F(LogFile, BuffersUntilTheLineCountIsReached) {
  log_.Enabled = true;
  log_.BufferLineCount = 3;
  log_.LogMessage("1\r\n2");
  EXPECT_EQ(UUtils::LoadFromFile(log_.FileName(), 0), "");
  log_.LogMessage("3");
  EXPECT_EQ(UUtils::LoadFromFile(log_.FileName(), 0).size(), 3 * 33u);
}

TEST_F(LogFile, CreatesTheFileForTheOwnerOnlyAndNeverThroughALink) {
  log_.Enabled = true;
  log_.LogMessage("first");
  struct stat st {};
  ASSERT_EQ(::stat(log_.FileName().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const fs::path target = home_.Write("target.txt", "keep");
  const fs::path link = home_.Path() / "Logs" / "linked.log";
  fs::create_symlink(target, link);
  log_.SetFileName(link);
  log_.LogMessage("must not reach the target");
  EXPECT_EQ(UUtils::LoadFromFile(target, 0), "keep");
}

TEST_F(LogFile, ProductAndLogsNamesShapeTheFolder) {
  log_.Enabled = true;
  log_.SetProductName("Prod");
  log_.SetLogsName("Diag");
  log_.LogMessage("x");
  EXPECT_EQ(log_.FileName().parent_path(), home_.Path() / "Prod" / "Diag");
  EXPECT_TRUE(fs::exists(log_.FileName()));
}

TEST_F(LogFile, DeletesLogsOlderThanTheAgeLimitAndNothingElse) {
  const fs::path logs = home_.Path() / "Logs";
  const fs::path old_log = home_.Write("Logs/old.log", "o");
  const fs::path nested_old = home_.Write("Logs/sub/older.log", "o");
  const fs::path recent = home_.Write("Logs/recent.log", "r");
  const fs::path old_text = home_.Write("Logs/old.txt", "t");
  const fs::path outside = home_.Write("keep.log", "k");
  fs::create_symlink(outside, logs / "link.log");
  const auto now = platform::EncodeDateTime({2024, 3, 5, 14, 7, 9, 0});
  for (const fs::path& f : {old_log, nested_old, old_text, outside})
    ASSERT_TRUE(UUtils::SetFileTime(f, now - 3.0 / 24));
  ASSERT_TRUE(UUtils::SetFileTime(recent, now - 1.0 / 24));

  log_.MaxLogsAge = 2;
  log_.Enabled = true;
  log_.LogMessage("x");
  EXPECT_FALSE(fs::exists(old_log));
  EXPECT_FALSE(fs::exists(nested_old));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(old_text));
  EXPECT_TRUE(fs::is_symlink(logs / "link.log"));
  EXPECT_TRUE(fs::exists(outside));
}

TEST(LogFileName, JoinsUserDomainProgramTimeAndProcess) {
  const auto when = platform::EncodeDateTime({2024, 3, 5, 14, 7, 0, 0});
  EXPECT_EQ(ULog::LogFileName("Site Admin", "WORKGROUP1", "prog", when, 3140),
            "Site_Admin_WORKGROUP1_prog_2024-03-05-14-07_C44.log");
  EXPECT_EQ(ULog::LogFileName("Site Admin", "", "prog", when, 3140).substr(0, 16),
            "Site_Admin_prog_");
  // One pass over "__": a run of three underscores keeps two.
  EXPECT_EQ(ULog::LogFileName("a__", "", "p", when, 1), "a__p_2024-03-05-14-07_1.log");
}

TEST(AppLog, StartsSwitchedOffUnlessAsked) {
  EXPECT_EQ(ULog::AppLog().Enabled.load(), std::getenv("QUARNEL_LOG") != nullptr &&
                                               std::string(std::getenv("QUARNEL_LOG")) == "1");
  EXPECT_TRUE(ULog::AppLog().RewriteFile);
}

}  // namespace
