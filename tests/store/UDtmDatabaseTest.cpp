/*
 * Runs the database module against real database files, from single statements and queries to
 * reconnection and units of work. The fixture opens the module on a fresh file and sends the
 * application log into the same folder, so a test can count log lines as well as rows. Where it
 * matters what has been committed, a second module on the same file, the watcher, does the
 * counting. A derived fixture adds a write hook that makes chosen statements or commits fail,
 * which drives the tests of retry, undo, deferred units and the committer thread.
 */
#include "store/UDtmDatabase.h"
#include "store/UGroupCommitter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Generic/ULog.h"
#include "platform/Errors.h"
#include "support/FreshDatabase.h"

namespace {

namespace fs = std::filesystem;
using UDtmDatabase::EDatabaseError;
using UDtmDatabase::TDbQuery;
using UDtmDatabase::TDbWork;
using UDtmDatabase::TDtmDatabase;
using UDtmDatabase::TErrorKind;
using UDtmDatabase::TScopedQuery;
using UDtmDatabase::TSql;
using UDtmDatabase::TSqlValue;

// A fresh database with project 1, and the application log written to a file of the test.
class DtmDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ULog::AppLog().SetFileName(fresh_.Path() / "test.log");
    ULog::AppLog().Enabled = true;
    db_ = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
    // InsertEmail and EmailCount work with this project's ID.
    db_->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER(ID, NAME) VALUES(1, 'first')", true);
  }
  // Runs before the members are destroyed, so the log releases its file while the folder still
  // exists.
  void TearDown() override {
    ULog::AppLog().Enabled = false;
    ULog::AppLog().SetFileName({});
  }

  std::vector<std::string> LogLines() const {
    std::ifstream in(fresh_.Path() / "test.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  int CountLogLines(const std::string& AText) const {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.find(AText) != std::string::npos;
    return count;
  }

  // IsEmailInsert finds the address as the third value, so the order of the values matters beyond
  // this statement. Passing an AId that is already stored is the way the tests provoke a key
  // violation.
  void InsertEmail(TDtmDatabase& ADb, int AId, const std::string& AEmail, bool ACommit) {
    ADb.ExecuteSql(
        TSql("INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, "
             "TITLE, HOST, KEYWORDS_CNT) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
             {TSqlValue::Int(AId), TSqlValue::Int(1), TSqlValue::Text(AEmail, 100),
              TSqlValue::Text("Name", 100), TSqlValue::Text("http://h/", 200),
              TSqlValue::Text("Title", 4000), TSqlValue::Text("h", 200), TSqlValue::Int(0)}),
        ACommit);
  }
  int EmailCount(TDtmDatabase& ADb) {
    return ADb.RecordCount(
        TSql("FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(1)}));
  }

  // Declared before db_ and therefore destroyed after it: the connection is gone before the folder
  // with its file is removed.
  testsupport::FreshDatabase fresh_;
  std::unique_ptr<TDtmDatabase> db_;
};

TEST(DtmDatabaseCreate, RaisesWhenTheFileIsMissing) {
  testsupport::ProgramHome home;
  EXPECT_THROW(TDtmDatabase::CreateDataModule((home.Path() / "Quarnel.dat").string()),
               EDatabaseError);
}

TEST_F(DtmDatabaseTest, TextWithQuotesColonsAndHighBytesReadsBackUnchanged) {
  std::string bytes;
  // Covers each byte value except zero, so any character conversion or escaping on the way to the
  // column and back would show.
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  const std::string title = "O'Brien: http://x.example/a?b=1&c='2' \"" + bytes;
  db_->ExecuteSql(TSql("UPDATE EXTRACTOR_MANAGER SET SEARCH_KEYWORDS = ?, MODE = ? WHERE ID = ?",
                       {TSqlValue::Text(title, 2000), TSqlValue::Int(2), TSqlValue::Int(1)}),
                  true);
  TScopedQuery query(*db_);
  ASSERT_TRUE(db_->OpenQuery("SELECT * FROM EXTRACTOR_MANAGER WHERE ID = 1", query.Ref()));
  // The field is asked for in lower case although the statement wrote it in upper case: names
  // match without regard to case.
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "search_keywords"), title);
  EXPECT_EQ(db_->FieldIntValue(query.Get(), "MODE"), 2);
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "MODE"), "2");
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "NAME"), "first");
  // A null field reads as empty text, so FieldIsNull is needed to tell it from a stored empty
  // string. The unset port reads as 0 in the same way.
  EXPECT_TRUE(db_->FieldIsNull(query.Get(), "AGENT"));
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "AGENT"), "");
  EXPECT_EQ(db_->FieldIntValue(query.Get(), "PROXY_PORT"), 0);
  EXPECT_THROW(db_->FieldIntValue(query.Get(), "NAME"), platform::EConvertError);
  EXPECT_THROW(db_->FieldStrValue(query.Get(), "NO_SUCH_FIELD"), EDatabaseError);
}

// Neither the colon nor the question mark inside the literal may count as a parameter. No values
// are passed here, so a marker found there would raise for the wrong count.
TEST_F(DtmDatabaseTest, AStringLiteralWithAColonRunsUnchanged) {
  db_->ExecuteSql(
      "INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES(1, 1, 'http://a:8080/?x')",
      true);
  TScopedQuery query(*db_);
  ASSERT_TRUE(db_->OpenQuery("SELECT URL FROM EXTRACTED_URL", query.Ref()));
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "URL"), "http://a:8080/?x");
}

TEST_F(DtmDatabaseTest, ReadersOnAnEmptyResult) {
  TDbQuery* query = nullptr;
  // True means that the statement ran, not that it found rows; Eof and IsEmpty answer that.
  ASSERT_TRUE(db_->OpenQuery("SELECT ID, NAME FROM EXTRACTOR_MANAGER WHERE ID = 99", query));
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(db_->Eof(query));
  EXPECT_TRUE(db_->IsEmpty(query));
  EXPECT_EQ(db_->FieldStrValue(query, "NAME"), "");
  EXPECT_EQ(db_->FieldIntValue(query, "ID"), 0);
  EXPECT_TRUE(db_->FieldIsNull(query, "ID"));
  EXPECT_THROW(db_->FieldIsNull(query, "MODE"), EDatabaseError);  // not in the result
  // Moving on from the end is allowed and changes nothing.
  db_->Next(query);
  EXPECT_TRUE(db_->Eof(query));
  db_->CloseQuery(query);
  EXPECT_EQ(query, nullptr);
  db_->CloseQuery(query);  // nothing for nil
  EXPECT_EQ(db_->RecordCount("FROM EXTRACTOR_MANAGER WHERE ID = 99"), 0);
}

TEST_F(DtmDatabaseTest, WalksRowsWithEofAndNext) {
  for (int id = 1; id <= 3; ++id) InsertEmail(*db_, id, "a" + std::to_string(id) + "@x.com", false);
  db_->Commit();
  TScopedQuery query(*db_);
  ASSERT_TRUE(db_->OpenQuery(TSql("SELECT * FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ? "
                                  "ORDER BY ID",
                                  {TSqlValue::Int(1)}),
                             query.Ref()));
  EXPECT_FALSE(db_->IsEmpty(query.Get()));
  std::vector<std::string> emails;
  for (; !db_->Eof(query.Get()); db_->Next(query.Get()))
    emails.push_back(db_->FieldStrValue(query.Get(), "EMAIL"));
  EXPECT_EQ(emails, (std::vector<std::string>{"a1@x.com", "a2@x.com", "a3@x.com"}));
  // IsEmpty describes the whole result and not the position, so it stays false after the last row,
  // where Eof is true.
  EXPECT_FALSE(db_->IsEmpty(query.Get()));
  EXPECT_TRUE(db_->FieldIsNull(query.Get(), "EMAIL"));  // past the last row
  EXPECT_EQ(EmailCount(*db_), 3);
}

TEST_F(DtmDatabaseTest, TwoOpenQueriesOfOneStatementReadIndependently) {
  for (int id = 1; id <= 2; ++id) InsertEmail(*db_, id, std::to_string(id), true);
  const TSql sql("SELECT EMAIL FROM EXTRACTED_EMAIL ORDER BY ID");
  TScopedQuery first(*db_), second(*db_);
  ASSERT_TRUE(db_->OpenQuery(sql, first.Ref()));
  db_->Next(first.Get());
  // The second query opens while the first stands on row 2. If both shared one cursor because
  // their text is the same, this would rewind the first, and it would read "1" again.
  ASSERT_TRUE(db_->OpenQuery(sql, second.Ref()));
  EXPECT_EQ(db_->FieldStrValue(first.Get(), "EMAIL"), "2");
  EXPECT_EQ(db_->FieldStrValue(second.Get(), "EMAIL"), "1");
}

TEST_F(DtmDatabaseTest, AFailingOpenQueryRaisesAndHandsOutNoQuery) {
  TDbQuery* query = nullptr;
  EXPECT_THROW(db_->OpenQuery("SELECT * FROM NO_SUCH_TABLE", query), EDatabaseError);
  EXPECT_EQ(query, nullptr);
  // The table exists this time, but the marker has no value. Either failure leaves the pointer
  // null, so the caller has nothing to close.
  EXPECT_THROW(db_->OpenQuery(TSql("SELECT * FROM SESSION WHERE ID = ?"), query), EDatabaseError);
  EXPECT_EQ(query, nullptr);
  EXPECT_EQ(CountLogLines("Exception"), 0);  // nothing is logged
}

TEST_F(DtmDatabaseTest, AFailingInsertLogsOnceRaisesAndLeavesEarlierWorkPending) {
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  InsertEmail(*db_, 1, "pending@x.com", false);
  // This insert asks for a commit, yet its failure must not commit the row pending before it, nor
  // undo it. The watcher therefore counts 0 here and 1 after the explicit Commit.
  EXPECT_THROW(InsertEmail(*db_, 1, "duplicate@x.com", true), EDatabaseError);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(CountLogLines("during execution of"), 1);
  EXPECT_EQ(CountLogLines("Exception \"violation of PRIMARY or UNIQUE KEY constraint"), 1);
  // The logged statement shows its values in place of the markers, so the line can be read without
  // the code that built it.
  EXPECT_EQ(
      CountLogLines("VALUES(1, 1, 'duplicate@x.com', 'Name', 'http://h/', 'Title', 'h', 0)\""), 1);
  EXPECT_EQ(EmailCount(*watcher), 0);  // the first insert is still uncommitted
  db_->Commit();
  EXPECT_EQ(EmailCount(*watcher), 1);
}

TEST_F(DtmDatabaseTest, TheFailureLineMasksPasswords) {
  // The NAME of 150 characters is there to make the update fail and so produce the log line.
  EXPECT_THROW(db_->ExecuteSql(TSql("UPDATE EXTRACTOR_MANAGER SET NAME = ?, USER_PASSWORD = ?, "
                                    "PROXY_PASSWORD = ? WHERE ID = ?",
                                    {TSqlValue::Text(std::string(150, 'n'), 2000),
                                     TSqlValue::Secret("user-secret", 2000),
                                     TSqlValue::Secret("proxy-secret", 2000), TSqlValue::Int(1)}),
                               true),
               EDatabaseError);
  ASSERT_EQ(CountLogLines("during execution of"), 1);
  // The mask has eight stars for secrets of 11 and of 12 characters, so it does not give away
  // their length.
  EXPECT_EQ(CountLogLines("USER_PASSWORD = '********', PROXY_PASSWORD = '********' WHERE ID = 1"),
            1);
  EXPECT_EQ(CountLogLines("secret"), 0);
}

TEST_F(DtmDatabaseTest, AValueCountThatMissesTheMarkersRaises) {
  // Both directions of a mismatch raise: a marker without a value, and a value without a marker.
  EXPECT_THROW(db_->ExecuteSql(TSql("DELETE FROM SESSION WHERE ID = ?"), true), EDatabaseError);
  EXPECT_THROW(db_->ExecuteSql(TSql("DELETE FROM SESSION", {TSqlValue::Int(1)}), true),
               EDatabaseError);
}

TEST_F(DtmDatabaseTest, WithoutAConnectionWritesRaiseReadsReportAndEachAttemptIsLogged) {
  // The connection is closed before the file moves away, so that each following call has to
  // connect anew and finds nothing at the path.
  db_->CloseConnection();
  const fs::path aside = fresh_.Path() / "aside.dat";
  fs::rename(fresh_.File(), aside);

  TDbQuery* query = nullptr;
  EXPECT_FALSE(db_->CheckConnection());
  // OpenQuery reports the lost connection by returning false, while the writes, Commit and
  // RecordCount raise, having no such result to return.
  EXPECT_FALSE(db_->OpenQuery("SELECT * FROM EXTRACTOR_MANAGER", query));
  EXPECT_EQ(query, nullptr);
  try {
    InsertEmail(*db_, 1, "lost@x.com", true);
    ADD_FAILURE() << "ExecuteSql reported a write without a connection";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "No connection to the database");
  }
  EXPECT_THROW(db_->Commit(), EDatabaseError);
  EXPECT_THROW(db_->RecordCount("FROM EXTRACTOR_MANAGER"), EDatabaseError);
  // One attempt each for CheckConnection, OpenQuery, the insert, Commit and RecordCount. The
  // connection made in SetUp adds no such line.
  EXPECT_EQ(CountLogLines("Connecting to Database"), 5);
  EXPECT_EQ(CountLogLines("Failed: "), 5);
  // No statement got as far as running, so none is logged as failed.
  EXPECT_EQ(CountLogLines("during execution of"), 0);

  // The same file returns to its path, so the next call connects again without help. A newly
  // created file there would be refused, as a later test shows.
  fs::rename(aside, fresh_.File());
  EXPECT_EQ(db_->RecordCount("FROM EXTRACTOR_MANAGER"), 1);
  EXPECT_EQ(CountLogLines("Connecting to Database"), 6);
  EXPECT_EQ(CountLogLines("Failed: "), 5);
}

TEST_F(DtmDatabaseTest, AConnectionKilledByTheServerIsOpenedAgain) {
  TScopedQuery open_query(*db_);
  ASSERT_TRUE(db_->OpenQuery("SELECT ID FROM EXTRACTOR_MANAGER", open_query.Ref()));
  {
    auto killer = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
    // Deleting rows of this monitoring table makes Firebird end those connections. The condition
    // spares the one that runs the statement.
    killer->ExecuteSql("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
                       true);
  }
  // The first write after the loss raises and is not repeated behind the caller's back; the next
  // one reconnects. That is why one row is counted at the end, not two.
  EXPECT_THROW(InsertEmail(*db_, 1, "first@x.com", true), EDatabaseError);
  EXPECT_TRUE(db_->Eof(open_query.Get()));  // the query of the lost connection has no rows left
  InsertEmail(*db_, 2, "second@x.com", true);
  EXPECT_EQ(EmailCount(*db_), 1);
  EXPECT_EQ(CountLogLines("Connecting to Database"), 1);
}

TEST_F(DtmDatabaseTest, RowsWrittenByTheModuleShowInIsql) {
  InsertEmail(*db_, 7, "shown-in-isql@x.com", true);
  db_.reset();
  // Standard error is joined to the output, so a failing isql shows its message in the test
  // report.
  const std::string command = "echo 'SELECT EMAIL FROM EXTRACTED_EMAIL;' | isql-fb -q -u iuuels '" +
                              fresh_.File().string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << output;
  EXPECT_NE(output.find("shown-in-isql@x.com"), std::string::npos) << output;
}

TEST_F(DtmDatabaseTest, WorkLeftUncommittedIsDroppedAtShutDown) {
  InsertEmail(*db_, 1, "last@x.com", false);
  // Destroying the module drops pending work, whereas CloseConnection commits it.
  db_.reset();
  db_ = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  EXPECT_EQ(EmailCount(*db_), 0);
}

TEST_F(DtmDatabaseTest, AnotherConfiguredUserWorksWithTheTables) {
  db_.reset();
  auto other = TDtmDatabase::CreateDataModule(fresh_.ConnectString(), {"CRAWLER", "secret"});
  InsertEmail(*other, 1, "other@x.com", true);
  EXPECT_EQ(EmailCount(*other), 1);
}

TEST_F(DtmDatabaseTest, WideCountsReadAsTextOrRaiseAsInteger) {
  TScopedQuery query(*db_);
  ASSERT_TRUE(db_->OpenQuery(
      "SELECT CAST(3000000000 AS BIGINT) WIDE, CAST(-2147483648 AS BIGINT) LOWEST FROM "
      "RDB$DATABASE",
      query.Ref()));
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "WIDE"), "3000000000");
  // 3000000000 is above the largest int, 2147483647, and must raise instead of wrapping to a wrong
  // number.
  EXPECT_THROW(db_->FieldIntValue(query.Get(), "WIDE"), platform::EConvertError);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(db_->FieldIntValue(query.Get(), "LOWEST"), -2147483647 - 1);
}

TEST_F(DtmDatabaseTest, RaceInsertAndScanFromTwoThreads) {
  constexpr int kRows = 200;
  std::atomic<bool> writer_done{false};
  std::thread writer([&] {
    for (int id = 1; id <= kRows; ++id) InsertEmail(*db_, id, std::to_string(id), true);
    writer_done = true;
  });
  int scans = 0;
  int last_count = 0;
  bool ordered = true;
  // At least one scan takes place even if the writer is done before the loop begins.
  while (!writer_done || scans == 0) {
    TScopedQuery query(*db_);
    ASSERT_TRUE(db_->OpenQuery("SELECT ID, EMAIL FROM EXTRACTED_EMAIL ORDER BY ID", query.Ref()));
    int rows = 0;
    for (; !db_->Eof(query.Get()); db_->Next(query.Get())) {
      ++rows;
      // IDs are inserted from 1 upwards, each with its number as the address, so the nth row read
      // must carry n in both fields. A gap, or a row mixed from two reads, breaks this.
      ordered = ordered && db_->FieldIntValue(query.Get(), "ID") == rows &&
                db_->FieldStrValue(query.Get(), "EMAIL") == std::to_string(rows);
    }
    // Rows are added and none deleted, so a later scan cannot see fewer than an earlier one.
    ordered = ordered && rows >= last_count;
    last_count = rows;
    ++scans;
  }
  writer.join();
  EXPECT_TRUE(ordered);
  EXPECT_EQ(EmailCount(*db_), kRows);
}

}  // namespace

// ---- units of work

class DtmDatabaseWorkTest : public DtmDatabaseTest {
 protected:
  // A short wait keeps the retries quick. The setting is shared by the whole process, so the
  // destructor puts 500 back for the tests that follow.
  DtmDatabaseWorkTest() { UDtmDatabase::CFG_WriteRetryWait = 1; }
  ~DtmDatabaseWorkTest() override { UDtmDatabase::CFG_WriteRetryWait = 500; }

  // Makes the writes that APick chooses fail as a database that cannot write would.
  void FailWrites(std::function<bool(const TSql*)> APick) {
    // The hook receives the statement about to run, or null for a commit, so APick can choose
    // either. The kind Write matters: it is what the module retries, while a statement's own error
    // is raised without that.
    db_->SetWriteHook([APick = std::move(APick)](const TSql* AStatement) {
      if (APick(AStatement)) throw EDatabaseError("I/O error (injected)", TErrorKind::Write);
    });
  }
  // A unit of one e-mail row, ended deferred.
  void Defer(int AId, const std::string& AEmail) {
    TDbWork work(*db_);
    InsertEmail(*db_, AId, AEmail, true);
    work.Defer();
  }
  static bool IsEmailInsert(const TSql* AStatement, const std::string& AEmail) {
    // Statements of other shapes may carry fewer values, so the size is checked before the third
    // is read.
    return AStatement != nullptr && AStatement->Values.size() > 2 &&
           AStatement->Values[2].TextValue() == AEmail;
  }
};

TEST_F(DtmDatabaseWorkTest, AUnitReachesTheFileWholeAtItsCommitAndNotBefore) {
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  {
    TDbWork work(*db_);
    InsertEmail(*db_, 1, "a@x.com", true);  // the unit decides when
    InsertEmail(*db_, 2, "b@x.com", false);
    // Inside a unit a commit request waits for the unit, whether it comes as the argument of a
    // statement or as this call.
    db_->Commit();
    EXPECT_EQ(EmailCount(*watcher), 0);
    work.Commit();
  }
  EXPECT_EQ(EmailCount(*watcher), 2);
  {
    TDbWork work(*db_);
    InsertEmail(*db_, 3, "dropped@x.com", false);
  }  // no commit: undone
  // Had the dropped row merely been left pending, this commit would write it and the count would
  // be 3.
  db_->Commit();
  EXPECT_EQ(EmailCount(*watcher), 2);
}

TEST_F(DtmDatabaseWorkTest, AWriteFailureIsRetriedWithTheUnitsStatementsRunAgainOnce) {
  int failedCommits = 0;
  // Commits alone are counted, as the null test comes first. The first two fail and the third
  // succeeds. Every failure loses the transaction, so both inserts must run again; a count of 2
  // shows that they were neither lost nor doubled.
  FailWrites([&](const TSql* AStatement) { return AStatement == nullptr && ++failedCommits <= 2; });
  TDbWork work(*db_);
  InsertEmail(*db_, 1, "a@x.com", false);
  InsertEmail(*db_, 2, "b@x.com", false);
  work.Commit();
  EXPECT_EQ(EmailCount(*db_), 2);
  EXPECT_EQ(CountLogLines("Commit failed: I/O error (injected)"), 2);
}

TEST_F(DtmDatabaseWorkTest, AUnitThatKeepsFailingIsUndoneAndNoLaterCommitWritesIt) {
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  int attempts = 0;
  FailWrites([&](const TSql* AStatement) {
    // The second condition is true on every call and is there to count the attempts.
    return IsEmailInsert(AStatement, "b@x.com") && ++attempts > 0;
  });
  try {
    // The unit lives inside the try block, so its destructor has finished with it before the
    // handler runs.
    TDbWork work(*db_);
    InsertEmail(*db_, 1, "a@x.com", false);
    InsertEmail(*db_, 2, "b@x.com", false);
    ADD_FAILURE() << "the failing write was reported as done";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.WriteFailure());
  }
  EXPECT_EQ(attempts, 1 + UDtmDatabase::CFG_WriteRetries);
  EXPECT_EQ(CountLogLines("The database cannot be written: I/O error (injected)"), 1);
  db_->SetWriteHook(nullptr);
  InsertEmail(*db_, 3, "c@x.com", true);
  db_.reset();
  TScopedQuery query(*watcher);
  ASSERT_TRUE(watcher->OpenQuery("SELECT EMAIL FROM EXTRACTED_EMAIL", query.Ref()));
  // The row of the unit's first insert must be gone too, although that insert succeeded.
  EXPECT_EQ(watcher->FieldStrValue(query.Get(), "EMAIL"), "c@x.com");
  watcher->Next(query.Get());
  EXPECT_TRUE(watcher->Eof(query.Get()));
}

// Deferred units reach the file with the next commit, whoever makes it; until then a unit undone
// beside them and a retry keep them, and a failure that undid them after all is raised by
// CommitDeferred instead of being taken as stored.
TEST_F(DtmDatabaseWorkTest, DeferredUnitsCommitTogetherAndAreKeptUntilThenOrReportedLost) {
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  Defer(1, "a@x.com");
  {
    // This unit is undone while row 1 is still uncommitted beside it; the undo must stop at the
    // unit's own statement.
    TDbWork undone(*db_);
    InsertEmail(*db_, 2, "undone@x.com", false);
  }
  int failedCommits = 0;
  FailWrites([&](const TSql* AStatement) { return AStatement == nullptr && ++failedCommits <= 1; });
  Defer(3, "b@x.com");
  EXPECT_EQ(db_->DeferredUnits(), 2);
  EXPECT_EQ(EmailCount(*watcher), 0);
  db_->CommitDeferred();  // its first commit fails: both units run again and commit once
  EXPECT_EQ(db_->DeferredUnits(), 0);
  EXPECT_EQ(EmailCount(*watcher), 2);

  // A plain commit of another writer takes deferred units along.
  Defer(4, "c@x.com");
  db_->ExecuteSql("UPDATE EXTRACTOR_MANAGER SET NAME = 'second' WHERE ID = 1", true);
  EXPECT_EQ(EmailCount(*watcher), 3);
  EXPECT_NO_THROW(db_->CommitDeferred());

  // Closing the connection commits them, as it commits everything; later ones wait again.
  Defer(5, "d@x.com");
  db_->CloseConnection();
  Defer(6, "e@x.com");
  // Row 5 was written by closing the connection, which makes 3 + 1 = 4. Row 6 is still waiting.
  EXPECT_EQ(EmailCount(*watcher), 4);
  db_->CommitDeferred();
  EXPECT_EQ(EmailCount(*watcher), 5);

  // A later unit that cannot be written undoes the deferred ones with it.
  Defer(7, "lost@x.com");
  FailWrites([&](const TSql* AStatement) { return IsEmailInsert(AStatement, "never@x.com"); });
  // Once the retries are used up the transaction is given up, and row 7, deferred in it, goes as
  // well.
  EXPECT_THROW(Defer(8, "never@x.com"), EDatabaseError);
  // With the hook removed, writing works again, so the error raised below can come only from the
  // units lost earlier.
  db_->SetWriteHook(nullptr);
  try {
    db_->CommitDeferred();
    ADD_FAILURE() << "undone units were taken as stored";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.WriteFailure());
  }
  EXPECT_NO_THROW(db_->CommitDeferred());  // reported once
  db_->Commit();
  EXPECT_EQ(EmailCount(*watcher), 5);
}

// The committer commits the deferred units on its own thread while the owner goes on; the owner
// learns the end (the call back, Ended, Finish) and a failure through Finish. One that is dropped
// still commits what it was asked to.
TEST_F(DtmDatabaseWorkTest, TheCommitterCommitsOnItsThreadAndReportsTheOutcomeRace) {
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  std::mutex lock;
  std::condition_variable wake;
  bool release = false;
  int ends = 0;
  std::thread::id committedOn;
  // Statements pass, while a commit stops here until released, which lets the test look at a
  // committer that is certainly still running. The wait gives up the mutex, so the test can set
  // release, and it ends after 20 seconds so that a failure does not hang the run.
  db_->SetWriteHook([&](const TSql* AStatement) {
    if (AStatement != nullptr) return;
    std::unique_lock guard(lock);
    committedOn = std::this_thread::get_id();
    wake.wait_for(guard, std::chrono::seconds(20), [&] { return release; });
  });
  {
    UDtmDatabase::TGroupCommitter committer(*db_, [&] {
      std::lock_guard guard(lock);
      ++ends;
      wake.notify_all();
    });
    EXPECT_NO_THROW(committer.Finish());  // none runs
    Defer(1, "a@x.com");
    committer.Start();
    EXPECT_TRUE(committer.Running());
    EXPECT_FALSE(committer.Ended());  // held in the hook
    {
      std::lock_guard guard(lock);
      release = true;
    }
    wake.notify_all();
    {
      std::unique_lock guard(lock);
      ASSERT_TRUE(wake.wait_for(guard, std::chrono::seconds(20), [&] { return ends == 1; }));
    }
    EXPECT_TRUE(committer.Ended());
    committer.Finish();
    EXPECT_FALSE(committer.Running());
    EXPECT_NE(committedOn, std::this_thread::get_id());
    EXPECT_EQ(EmailCount(*watcher), 1);

    // Without retries the first failed commit is final. The setting is changed while no committer
    // runs, and returns to 4 for later tests.
    UDtmDatabase::CFG_WriteRetries = 0;
    FailWrites([](const TSql* AStatement) { return AStatement == nullptr; });
    Defer(2, "lost@x.com");
    // Start does not raise; the failure on the other thread is kept until Finish delivers it to
    // the owner.
    committer.Start();
    try {
      committer.Finish();
      ADD_FAILURE() << "a failed commit was taken as done";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.WriteFailure());
    }
    UDtmDatabase::CFG_WriteRetries = 4;
    db_->SetWriteHook(nullptr);
    EXPECT_EQ(EmailCount(*watcher), 1);

    Defer(3, "b@x.com");
    // No Finish follows: leaving the block destroys the committer, which must complete the commit
    // first.
    committer.Start();
  }
  EXPECT_EQ(EmailCount(*watcher), 2);
  // One call each for the successful, the failed and the dropped run, so the call back alone does
  // not mean success.
  EXPECT_EQ(ends, 3);
}

TEST_F(DtmDatabaseWorkTest, AStatementAtFaultLeavesTheRestOfItsUnit) {
  TDbWork work(*db_);
  InsertEmail(*db_, 1, "a@x.com", false);
  try {
    InsertEmail(*db_, 1, "same-id@x.com", false);
    ADD_FAILURE() << "a duplicate key was stored";
  } catch (const EDatabaseError& e) {
    // A duplicate key is the statement's own fault, so repeating it would not help. It is undone
    // by itself, and the unit can go on and commit rows 1 and 2.
    EXPECT_FALSE(e.WriteFailure());
  }
  InsertEmail(*db_, 2, "b@x.com", false);
  work.Commit();
  EXPECT_EQ(EmailCount(*db_), 2);
}

TEST_F(DtmDatabaseWorkTest, ANestedUnitUndoesOnlyItsOwnStatementsAlsoAfterARetry) {
  int failedCommits = 0;
  FailWrites([&](const TSql* AStatement) { return AStatement == nullptr && ++failedCommits == 1; });
  TDbWork outer(*db_);
  InsertEmail(*db_, 1, "kept@x.com", false);
  {
    TDbWork inner(*db_);
    // The failed commit below makes the outer unit run its statements again. This one must have
    // left the list by then, or the retry would bring the row back.
    InsertEmail(*db_, 2, "undone@x.com", false);
  }
  {
    TDbWork inner(*db_);
    InsertEmail(*db_, 3, "kept-too@x.com", false);
    inner.Commit();
  }
  outer.Commit();
  TScopedQuery query(*db_);
  ASSERT_TRUE(
      db_->OpenQuery("SELECT LIST(EMAIL) L FROM (SELECT EMAIL FROM EXTRACTED_EMAIL "
                     "ORDER BY ID)",
                     query.Ref()));
  EXPECT_EQ(db_->FieldStrValue(query.Get(), "L"), "kept@x.com,kept-too@x.com");
  // The outer commit and its one retry. The inner Commit hands its row to the outer unit and makes
  // no commit of its own, which would have been counted here.
  EXPECT_EQ(failedCommits, 2);
}

TEST_F(DtmDatabaseWorkTest, TheFileDeletedOrReplacedUnderTheConnectionFailsTheNextWrite) {
  // On a POSIX system an open file stays writable after its name is deleted, so the write would
  // seem to succeed unless the module looks at the path.
  fs::remove(fresh_.File());
  try {
    InsertEmail(*db_, 1, "into-the-void@x.com", true);
    ADD_FAILURE() << "a write went to a deleted file";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Kind(), TErrorKind::FileReplaced);
  }
  // A new file in its place is another database: the module neither writes to it nor opens it.
  testsupport::CreateDatabaseFile(fresh_.File());
  EXPECT_THROW(InsertEmail(*db_, 1, "elsewhere@x.com", true), EDatabaseError);
  // Closing does not make the module forget which file it worked with, so the new one is still
  // refused.
  db_->CloseConnection();
  EXPECT_FALSE(db_->CheckConnection());
}

TEST_F(DtmDatabaseWorkTest, AnotherThreadsCommitsNeverWriteHalfAUnitRace) {
  // One thread writes units of two rows and undoes every second one; the other commits rows of
  // its own meanwhile. Only whole kept units may reach the file.
  std::thread other([&] {
    // IDs from 1000 upwards stay clear of the units' 1 to 80, so no insert fails for a duplicate
    // key.
    for (int i = 0; i < 40; ++i) InsertEmail(*db_, 1000 + i, "other@x.com", true);
  });
  for (int unit = 0; unit < 40; ++unit) {
    TDbWork work(*db_);
    InsertEmail(*db_, 2 * unit + 1, "first@x.com", false);
    InsertEmail(*db_, 2 * unit + 2, "second@x.com", false);
    // Units 0, 2, up to 38 are kept, which makes 20. Both threads share one module, so a commit
    // slipping in between the two inserts of an undone unit would leave more first than second
    // rows.
    if (unit % 2 == 0) work.Commit();
  }
  other.join();
  auto watcher = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
  EXPECT_EQ(watcher->RecordCount("FROM EXTRACTED_EMAIL WHERE EMAIL = 'first@x.com'"), 20);
  EXPECT_EQ(watcher->RecordCount("FROM EXTRACTED_EMAIL WHERE EMAIL = 'second@x.com'"), 20);
  EXPECT_EQ(watcher->RecordCount("FROM EXTRACTED_EMAIL WHERE EMAIL = 'other@x.com'"), 40);
}
