/*
 * Runs SQL with bound values over one Firebird attachment and carries units of work through write
 * failures. Statements run inside a unit, or while deferred units wait, are also kept in a
 * journal; after a write failure WithRetries rolls the transaction back, replays the journal and
 * tries the step again. Statements outside both go straight through ExecuteOnce and CommitOnce
 * without retries. The work lock is taken before DbOperationCS, which is held just for the single
 * library steps. A lost connection drops all cursors and prepared statements, and CheckConnection
 * opens a new one at the next use.
 */
#include "store/UDtmDatabase.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <thread>

#include "Generic/ULog.h"

namespace UDtmDatabase {

namespace {

const char* const kNoConnection = "No connection to the database";
const char* const kWorkFailed = "The database could not be written earlier in this unit of work";
const char* const kDeferredLost =
    "The database could not be written: units of work waiting for their commit were undone";

// A connect string naming a file of this machine (not "host:path").
bool IsLocalPath(const std::string& AConnectString) {
  // A leading slash decides first, so "/data/a:b.fdb" is a local file although it holds a colon;
  // "host:/data/a.fdb" is not, and "a.fdb" is.
  return !AConnectString.empty() &&
         (AConnectString[0] == '/' || AConnectString.find(':') == std::string::npos);
}

}  // namespace

// One mutex serves all the database objects of the process. It is not recursive, so code that
// holds it must not call a method that takes it again, such as CheckConnection.
std::mutex& DbOperationCS() {
  static std::mutex lock;
  return lock;
}

// The prepared statements kept for reuse: one per template for ExecuteSql, and for queries the
// prepared statements of each template that no open query is using (a statement runs one cursor
// at a time, so two open queries of one template need two).
struct TDtmDatabase::TStatements {
  std::map<std::string, std::unique_ptr<FbClient::TStatement>> Exec;
  std::map<std::string, std::vector<std::unique_ptr<FbClient::TStatement>>> IdleQueries;
};

class TDbQuery {
 public:
  // Layout is read from the member Statement, because the parameter has been moved from by then.
  // This works since Statement is declared before Layout and so is initialised first.
  TDbQuery(std::string AText, std::unique_ptr<FbClient::TStatement> AStatement)
      : Text(std::move(AText)), Statement(std::move(AStatement)), Layout(Statement->Layout()) {}

  // Reads the next row; past the last one the cursor is closed.
  void Fetch() {
    // Without a cursor this does nothing, so reading on past the end does no harm. HasRow is true
    // only while a cursor exists, which lets the field readers use Cursor after testing HasRow
    // alone.
    if (Cursor != nullptr && !Cursor->Fetch()) Cursor.reset();
    HasRow = Cursor != nullptr;
  }
  // Drops the library's objects (the connection goes); the query then reads as past its end.
  void Abandon() {
    Cursor.reset();
    Statement.reset();
    HasRow = false;
  }
  int Column(std::string_view AName) const {
    const int index = Layout->IndexOf(AName);
    if (index < 0) throw EDatabaseError(std::string(AName) + ": Field not found");
    return index;
  }

  const std::string Text;
  std::unique_ptr<FbClient::TStatement> Statement;  // outlives Cursor
  std::unique_ptr<FbClient::TResultSet> Cursor;
  // Shared with the statement, so column names still resolve after Abandon has dropped the
  // statement.
  const std::shared_ptr<const FbClient::TRowLayout> Layout;
  bool HasRow = false;
  // Set once when the query is opened; later fetches leave it alone.
  bool Empty = true;
};

// ---- life

std::unique_ptr<TDtmDatabase> TDtmDatabase::CreateDataModule(
    const std::string& AConnectString, const TDbConnectionSettings& ASettings) {
  return std::unique_ptr<TDtmDatabase>(new TDtmDatabase(AConnectString, ASettings));
}

// The environment is prepared before Connect makes the first library call. A failure to connect
// leaves the constructor as an exception, whereas CheckConnection logs it and returns false.
TDtmDatabase::TDtmDatabase(std::string AConnectString, TDbConnectionSettings ASettings)
    : FConnectString(std::move(AConnectString)),
      FSettings(std::move(ASettings)),
      FStatements(std::make_unique<TStatements>()) {
  FbClient::PrepareEmbeddedEnvironment();
  std::lock_guard lock(DbOperationCS());
  Connect();
}

TDtmDatabase::~TDtmDatabase() {
  std::lock_guard lock(DbOperationCS());
  // What no commit covered is dropped: a half-written unit never reaches the file.
  Disconnect(false);
  FQueries.clear();
}

// The caller holds DbOperationCS.
void TDtmDatabase::Connect() {
  auto attachment = std::make_unique<FbClient::TAttachment>(
      FConnectString, FbClient::TConnectParams{FSettings.UserName, FSettings.Password, "WIN1252"});
  if (IsLocalPath(FConnectString)) {
    struct stat file {};
    if (::stat(FConnectString.c_str(), &file) == 0) {
      // Device and inode are remembered from the first successful connection to a local file and
      // are never updated, so later connections are compared with that first file.
      if (!FFileKnown) {
        FFileKnown = true;
        FFileDevice = file.st_dev;
        FFileInode = file.st_ino;
      }
      // A reconnect must not open another file put in the place of the first one.
      CheckFile();
    }
  }
  // The members are set only after the attachment and its transaction both exist. A failure before
  // that leaves FAttachment null, and a non-null FAttachment means that FTransaction is usable
  // too.
  FTransaction = std::make_unique<FbClient::TTransaction>(*attachment);
  FAttachment = std::move(attachment);
}

void TDtmDatabase::CheckFile() {
  if (!FFileKnown) return;
  struct stat file {};
  // The path is looked up afresh: a missing file, or another device or inode under the same name,
  // means the open connection no longer writes to the file the user sees. For a server connection
  // FFileKnown stays false and nothing is checked.
  if (::stat(FConnectString.c_str(), &file) == 0 && file.st_dev == FFileDevice &&
      file.st_ino == FFileInode) {
    return;
  }
  throw EDatabaseError("The database file " + FConnectString + " was deleted or replaced",
                       TErrorKind::FileReplaced);
}

void TDtmDatabase::Disconnect(bool ACommit) {
  if (FAttachment == nullptr) return;
  // Cursors and statements belong to the attachment, so they are released first, then the
  // transaction, then the attachment. The query objects stay in FQueries, because callers still
  // hold pointers to them.
  for (auto& query : FQueries) query->Abandon();
  FStatements = std::make_unique<TStatements>();
  bool committed = false;
  if (ACommit) {
    try {
      FTransaction->Commit();
      committed = true;
    } catch (const EDatabaseError& e) {
      ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Failed: %s", e.what());
    }
  }
  // What the transaction held is gone unless it committed: the next step of a unit, or beside
  // deferred units, runs the kept statements again. (Set without the work lock: a reader of
  // another thread may lose the connection.)
  FRebuild = !committed;
  FTransaction.reset();
  FAttachment.reset();
}

void TDtmDatabase::DisconnectWhenLost(const EDatabaseError& AError) {
  if (AError.ConnectionLost()) Disconnect(false);
}

bool TDtmDatabase::CheckConnection() {
  std::lock_guard lock(DbOperationCS());
  if (FAttachment == nullptr) {
    ULog::AppLog().LogMessage("Connecting to Database", ULog::LogOwner(this));
    try {
      Connect();
    } catch (const std::exception& e) {
      // The cause goes to the log only; callers see false and raise their own "no connection"
      // error.
      ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Failed: %s", e.what());
    }
  }
  return FAttachment != nullptr;
}

void TDtmDatabase::CloseConnection() {
  std::lock_guard work(FWorkLock);
  std::lock_guard lock(DbOperationCS());
  Disconnect(true);
  // Only after a successful commit with no unit open are the kept statements permanent. Otherwise
  // the journal stays and FRebuild makes the next step replay it.
  if (!FRebuild && FWorkDepth == 0) {
    FJournal.clear();
    FDeferred = 0;
  }
}

// ---- statements

FbClient::TStatement& TDtmDatabase::ExecStatement(const std::string& AText) {
  // Called with DbOperationCS held and the attachment open. The lookup inserts an empty slot for a
  // new text, which is removed again when preparing fails.
  std::unique_ptr<FbClient::TStatement>& statement = FStatements->Exec[AText];
  if (statement == nullptr) {
    try {
      statement = std::make_unique<FbClient::TStatement>(*FAttachment, *FTransaction, AText);
    } catch (...) {
      FStatements->Exec.erase(AText);
      throw;
    }
  }
  return *statement;
}

std::unique_ptr<FbClient::TStatement> TDtmDatabase::TakeQueryStatement(const std::string& AText) {
  auto idle = FStatements->IdleQueries.find(AText);
  if (idle != FStatements->IdleQueries.end() && !idle->second.empty()) {
    // The statement leaves the idle list while a query uses it, so a second query with the same
    // text prepares its own; CloseQuery puts it back.
    std::unique_ptr<FbClient::TStatement> statement = std::move(idle->second.back());
    idle->second.pop_back();
    return statement;
  }
  return std::make_unique<FbClient::TStatement>(*FAttachment, *FTransaction, AText);
}

void TDtmDatabase::SetWriteHook(TWriteHook AHook) {
  std::lock_guard work(FWorkLock);
  FWriteHook = std::move(AHook);
}

void TDtmDatabase::RunWriteHook(const TSql* AStatement) {
  // A null statement announces a commit. The hook runs with DbOperationCS held, so it must not
  // call back into this class, and a database error it throws is handled like one from the
  // library.
  if (FWriteHook) FWriteHook(AStatement);
}

void TDtmDatabase::ExecuteOnce(const TSql& ASQl) {
  // CheckConnection takes DbOperationCS itself and so has to come before the lock. Another thread
  // may lose the connection between the two, hence the second test below.
  if (!CheckConnection()) throw EDatabaseError(kNoConnection, TErrorKind::ConnectionLost);
  std::lock_guard lock(DbOperationCS());
  try {
    if (FAttachment == nullptr) throw EDatabaseError(kNoConnection, TErrorKind::ConnectionLost);
    RunWriteHook(&ASQl);
    ExecStatement(ASQl.Text).Execute(*FTransaction, ASQl.Values);
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt(ULog::LogOwner(this),
                                 "Exception \"%s\" during execution of \"%s\"", e.what(),
                                 USql::RenderSql(ASQl).c_str());
    if (const auto* error = dynamic_cast<const EDatabaseError*>(&e)) DisconnectWhenLost(*error);
    throw;
  }
}

void TDtmDatabase::CommitOnce() {
  if (!CheckConnection()) throw EDatabaseError(kNoConnection, TErrorKind::ConnectionLost);
  std::lock_guard lock(DbOperationCS());
  try {
    if (FAttachment == nullptr) throw EDatabaseError(kNoConnection, TErrorKind::ConnectionLost);
    // On POSIX systems a process can go on writing to a file that was deleted, so a commit could
    // succeed and still be lost. The check turns that case into a FileReplaced error before the
    // commit.
    CheckFile();
    RunWriteHook(nullptr);
    // The transaction stays open, so cached statements and later calls go on using the same
    // handle.
    FTransaction->CommitRetaining();
    ++FCommitCount;
  } catch (const EDatabaseError& e) {
    ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Commit failed: %s", e.what());
    DisconnectWhenLost(e);
    throw;
  }
}

void TDtmDatabase::ExecuteSql(const TSql& ASQl, bool ACommit) {
  std::lock_guard work(FWorkLock);
  if (FWorkDepth > 0 && FWorkFailed) throw EDatabaseError(kWorkFailed, TErrorKind::Write);
  // With no unit open and none deferred there is nothing to replay, so errors go to the caller at
  // once and the journal stays untouched.
  if (FWorkDepth == 0 && FDeferred == 0) {
    ExecuteOnce(ASQl);
    if (ACommit) CommitOnce();
    return;
  }
  // Inside a unit, or beside deferred units: the statement is kept with theirs, and a commit
  // outside a unit commits them too.
  WithRetries([&] {
    ExecuteOnce(ASQl);
    // Recorded only after the statement succeeded: a failed attempt leaves no entry, and a retry
    // that works adds exactly one.
    FJournal.push_back(ASQl);
  });
  if (FWorkDepth == 0 && ACommit) CommitKept();
}

void TDtmDatabase::Commit() {
  std::lock_guard work(FWorkLock);
  // Inside a unit the unit's own commit decides.
  if (FWorkDepth > 0) return;
  if (FDeferred > 0) {
    CommitKept();
  } else {
    CommitOnce();
  }
}

void TDtmDatabase::CommitDeferred() {
  std::lock_guard work(FWorkLock);
  if (FWorkDepth > 0) return;  // the open unit's commit takes them along
  // Deferred units can be lost during some later call that reports its own error. The flag keeps
  // that loss for the next CommitDeferred, which reports it once.
  if (FDeferredLost) {
    FDeferredLost = false;
    throw EDatabaseError(kDeferredLost, TErrorKind::Write);
  }
  if (FDeferred == 0) return;
  try {
    CommitKept();
  } catch (...) {
    FDeferredLost = false;  // the caller learns it from this error
    throw;
  }
}

int TDtmDatabase::DeferredUnits() {
  std::lock_guard work(FWorkLock);
  return FDeferred;
}

void TDtmDatabase::CommitKept() {
  try {
    WithRetries([&] { CommitOnce(); });
  } catch (...) {
    // When the retries are exhausted WithRetries has dropped everything already. This covers a
    // commit error that is not a write failure, which WithRetries passes on without undoing
    // anything.
    if (!FJournal.empty() || FDeferred > 0) DropKept();
    throw;
  }
  FJournal.clear();
  FDeferred = 0;
}

// Gives up the open transaction together with the journal and the deferred units, and notes the
// loss when there were any.
void TDtmDatabase::DropKept() {
  UndoPending();
  if (FDeferred > 0) FDeferredLost = true;
  FDeferred = 0;
  FJournal.clear();
  // Cleared last: UndoPending may disconnect, which sets the flag, and with an empty journal there
  // is nothing to run again.
  FRebuild = false;
}

// ---- units of work

void TDtmDatabase::StartWork() {
  // One level of the lock is taken per open unit and kept after the return. ExecuteSql and nested
  // calls on the same thread lock it again, so it has to be recursive, and the unit must be ended
  // on the thread that started it. When this method throws, the level is released and no unit was
  // opened.
  std::unique_lock work(FWorkLock);
  if (FWorkDepth == 0) {
    // Deferred units keep their statements in the journal, before this unit's.
    if (FDeferred == 0) {
      FJournal.clear();
      FRebuild = false;  // nothing kept to run again
    }
    // Marks where this unit begins: with four statements of deferred units in the journal the mark
    // is 4, and a rollback removes entries from index 4 on.
    FUnitMark = FJournal.size();
    FNestedMarks.clear();
    FWorkFailed = false;
  } else {
    if (FWorkFailed) throw EDatabaseError(kWorkFailed, TErrorKind::Write);
    // Named after the depth before it grows: the first nested unit gets W1, the second W2. The
    // savepoint is journaled like a statement, so a replay creates it again and a nested rollback
    // still finds it.
    const TSql savepoint("SAVEPOINT W" + std::to_string(FWorkDepth));
    WithRetries([&] {
      ExecuteOnce(savepoint);
      FJournal.push_back(savepoint);
    });
    // Points at the savepoint entry itself, so rolling back the nested unit removes that entry
    // too.
    FNestedMarks.push_back(FJournal.size() - 1);
  }
  ++FWorkDepth;
  work.release();  // held until the unit ends
}

void TDtmDatabase::CommitWork() {
  EndWork(false);
}

void TDtmDatabase::DeferWork() {
  EndWork(true);
}

void TDtmDatabase::EndWork(bool ADefer) {
  // Adopts the level that StartWork left locked and releases it on every way out, exceptions
  // included.
  std::unique_lock work(FWorkLock, std::adopt_lock);
  // The unit counts as ended from here on, even when an error follows, so RollbackWork must not be
  // called for it afterwards.
  const int depth = FWorkDepth--;
  if (depth > 1) {
    FNestedMarks.pop_back();  // its statements stay part of the enclosing unit
    if (FWorkFailed) throw EDatabaseError(kWorkFailed, TErrorKind::Write);
    return;
  }
  const bool failed = FWorkFailed;
  FWorkFailed = false;
  // A failure undid the unit and dropped what was kept.
  if (failed) throw EDatabaseError(kWorkFailed, TErrorKind::Write);
  if (ADefer) {
    // Nothing is sent to the database: the statements stay in the open transaction and in the
    // journal until a later commit takes them along.
    ++FDeferred;
  } else {
    CommitKept();
  }
}

void TDtmDatabase::RollbackWork() {
  std::unique_lock work(FWorkLock, std::adopt_lock);
  const int depth = FWorkDepth--;
  try {
    if (depth > 1) {
      const size_t mark = FNestedMarks.back();
      FNestedMarks.pop_back();
      if (FWorkFailed) return;  // the whole unit is undone already
      // The number matches StartWork: at depth 2 the savepoint is W1. The journal is cut only
      // after the database has undone the work, so the two stay in step.
      ExecuteOnce("ROLLBACK TO SAVEPOINT W" + std::to_string(depth - 1));
      FJournal.erase(FJournal.begin() + static_cast<std::ptrdiff_t>(mark), FJournal.end());
      return;
    }
    if (!FWorkFailed && FDeferred > 0) {
      // Only this unit goes: the transaction is undone and the deferred units run again.
      FJournal.erase(FJournal.begin() + static_cast<std::ptrdiff_t>(FUnitMark), FJournal.end());
      // Rolling back the transaction undoes the deferred units as well. Setting the flag makes
      // WithRetries undo and replay before its first attempt, so an empty step is enough to
      // restore them from the shortened journal.
      FRebuild = true;
      WithRetries([] {});
    } else if (!FWorkFailed) {
      UndoPending();
    }
  } catch (const std::exception& e) {
    // An undo that fails leaves the enclosing unit nothing sound to commit.
    ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Failed: %s", e.what());
    FWorkFailed = depth > 1;
    if (depth > 1) {
      UndoPending();
    } else {
      DropKept();
    }
  }
  if (depth == 1) {
    FWorkFailed = false;
    // With deferred units waiting, the journal still holds their statements and must stay.
    if (FDeferred == 0) FJournal.clear();
  }
}

void TDtmDatabase::UndoPending() {
  std::lock_guard lock(DbOperationCS());
  // Without an attachment there is no transaction left to undo.
  if (FAttachment == nullptr) return;
  try {
    FTransaction->RollbackRetaining();
  } catch (const EDatabaseError&) {
    Disconnect(false);  // the server drops the transaction with the attachment
  }
}

void TDtmDatabase::Replay() {
  // Uses ExecuteOnce, not ExecuteSql, which would append to the journal while it is being walked.
  // Savepoints run again in their old order along with the other statements.
  for (const TSql& statement : FJournal) ExecuteOnce(statement);
  FRebuild = false;
}

// Runs a step and, after a write failure, rebuilds the transaction from the journal and runs it
// again. The caller holds the work lock, also during the waits, while DbOperationCS is free then,
// so other threads can still read. When it gives up, the kept work is undone and the unit is
// marked as failed.
void TDtmDatabase::WithRetries(const std::function<void()>& AStep) {
  EDatabaseError failure("");
  for (int attempt = 0;; ++attempt) {
    // FRebuild forces the rebuild on the first attempt too, without a wait, when the connection
    // was dropped since the last step.
    if (attempt > 0 || FRebuild) {
      if (attempt > 0) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(CFG_WriteRetryWait.load() << (attempt - 1)));
      }
      try {
        UndoPending();
        Replay();
      } catch (const EDatabaseError& e) {
        // Replayed statements worked before, so an error of the statement kind here is treated as
        // a write failure and leads to another attempt.
        failure = e.WriteFailure() ? e : EDatabaseError(e.what(), TErrorKind::Write);
        // Waiting does not bring back a replaced file, so this kind ends the loop at once.
        if (failure.Kind() == TErrorKind::FileReplaced || attempt >= CFG_WriteRetries) break;
        continue;
      }
    }
    try {
      AStep();
      return;
    } catch (const EDatabaseError& e) {
      if (!e.WriteFailure()) throw;  // the statement's own fault: the unit goes on
      failure = e;
    }
    if (failure.Kind() == TErrorKind::FileReplaced || attempt >= CFG_WriteRetries) break;
  }
  DropKept();
  FWorkFailed = true;
  ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "The database cannot be written: %s",
                               failure.what());
  throw failure;
}

// ---- queries

bool TDtmDatabase::OpenQuery(const TSql& ASQl, TDbQuery*& AQuery) {
  if (!CheckConnection()) return false;
  std::lock_guard lock(DbOperationCS());
  AQuery = nullptr;
  try {
    if (FAttachment == nullptr) throw EDatabaseError(kNoConnection);
    auto query = std::make_unique<TDbQuery>(ASQl.Text, TakeQueryStatement(ASQl.Text));
    // The cursor runs in the same transaction as the writes, so a query also sees changes not yet
    // committed.
    query->Cursor = query->Statement->OpenCursor(*FTransaction, ASQl.Values);
    // The first row is read at once, so Eof, IsEmpty and the field readers work without a call to
    // Next.
    query->Fetch();
    query->Empty = !query->HasRow;
    FQueries.push_back(std::move(query));
  } catch (const EDatabaseError& e) {
    DisconnectWhenLost(e);
    throw;
  }
  AQuery = FQueries.back().get();
  return true;
}

void TDtmDatabase::CloseQuery(TDbQuery*& AQuery) {
  if (AQuery == nullptr) return;
  std::lock_guard lock(DbOperationCS());
  // The pointer is only compared, not followed, until it is found in the list; one that is not in
  // the list is set to null and otherwise ignored.
  auto owned = std::find_if(FQueries.begin(), FQueries.end(),
                            [&](const auto& query) { return query.get() == AQuery; });
  AQuery = nullptr;
  if (owned == FQueries.end()) return;
  std::unique_ptr<TDbQuery> query = std::move(*owned);
  FQueries.erase(owned);
  // The cursor is closed before the statement goes back to the idle list, since a statement runs
  // one cursor at a time. After a disconnect Statement is null and there is nothing to keep.
  query->Cursor.reset();
  if (query->Statement != nullptr && FAttachment != nullptr)
    FStatements->IdleQueries[query->Text].push_back(std::move(query->Statement));
}

TDbQuery& TDtmDatabase::Owned(TDbQuery* AQuery) {
  if (AQuery == nullptr) throw EDatabaseError("No query is open");
  return *AQuery;
}

std::string TDtmDatabase::FieldStrValue(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  // The column is looked up before HasRow is tested, so a wrong name raises an error even on an
  // empty result. Past the end the value is the empty text.
  const int column = query.Column(AFieldName);
  return query.HasRow ? query.Cursor->AsString(column) : std::string();
}

int TDtmDatabase::FieldIntValue(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  const int column = query.Column(AFieldName);
  if (!query.HasRow) return 0;
  const std::int64_t value = query.Cursor->AsInt64(column);
  // Columns are read as 64-bit integers; a value such as 3000000000 does not fit a 32-bit int and
  // raises an error instead of being cut. NULL and a read past the end both give 0.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw platform::EConvertError(std::to_string(value) + " is out of the range of field " +
                                  std::string(AFieldName));
  return static_cast<int>(value);
}

bool TDtmDatabase::FieldIsNull(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  const int column = query.Column(AFieldName);
  // Past the last row every existing column reads as NULL.
  return !query.HasRow || query.Cursor->IsNull(column);
}

bool TDtmDatabase::Eof(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  return !Owned(AQuery).HasRow;
}

void TDtmDatabase::Next(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  try {
    Owned(AQuery).Fetch();
  } catch (const EDatabaseError& e) {
    // Losing the connection here ends all open queries, not just this one; they then read as past
    // their end.
    DisconnectWhenLost(e);
    throw;
  }
}

bool TDtmDatabase::IsEmpty(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  // Tells whether the query had a row when it was opened, so it stays false after the rows have
  // been read to the end, unlike Eof.
  return Owned(AQuery).Empty;
}

int TDtmDatabase::RecordCount(const TSql& AFromQuery) {
  TScopedQuery query(*this);
  // The given text has to begin with its FROM clause, as the select list is put in front of it:
  // "FROM T WHERE A = ?" becomes "SELECT COUNT(1) cnt FROM T WHERE A = ?", with the values bound
  // unchanged.
  if (!OpenQuery(TSql("SELECT COUNT(1) cnt " + AFromQuery.Text, AFromQuery.Values), query.Ref()))
    throw EDatabaseError(kNoConnection);
  return FieldIntValue(query.Get(), "CNT");
}

}  // namespace UDtmDatabase
