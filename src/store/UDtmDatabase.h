#pragma once
// The database module: the one object through which every layer reads and writes the project
// database. It owns the single connection and the single read-committed transaction (only ever
// committed by commit-retaining), reconnects before work when the connection was lost, logs every
// failing statement and serialises each of its operations with DbOperationCS, because the main
// thread and the crawl thread use it at the same time. A caller's sequence of operations is not
// atomic, and one thread's commit also commits the other thread's pending statements.
//
// Statements are templates with "?" markers and typed values (USql::TSql); prepared statements
// are reused per template.
//
// A unit of work (TDbWork) makes a group of writes atomic: from its start to its commit or roll
// back no other thread's write or commit gets in, and its statements reach the file together or
// not at all. A write failure inside it (I/O, locks, a lost connection) is retried a bounded
// number of times by undoing the unit and running its statements again; then the unit is undone
// and EDatabaseError with WriteFailure() is raised. A statement at fault (a key violation, a value
// that does not fit) is raised as it is and leaves the rest of the unit alone.
//
// Group commit: a unit may end deferred (DeferWork): its statements stay in the transaction and
// reach the file with the next commit, whoever makes it (CommitDeferred, a unit's commit, a plain
// commit), so that one synchronous commit serves many units. Until then the module keeps them to
// run again, like a unit's: a retry, a later unit's roll back or a lost connection never drops
// them silently. When a failure has undone them after all, CommitDeferred raises.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/FbClient.h"
#include "store/USql.h"

namespace UDtmDatabase {

using FbClient::EDatabaseError;
using FbClient::TErrorKind;
using USql::TSql;
using USql::TSqlValue;

// Serialises every operation of the database module, in the whole process. Taken before the
// log's lock (failure lines are logged while it is held); nothing else takes it.
std::mutex& DbOperationCS();

// Settings of the installation for the connection.
struct TDbConnectionSettings {
  std::string UserName = "iuuels";
  std::string Password = "zeverarid";
};

// Tuning values of the retries of a unit of work. The program uses these; tests shrink them.
inline std::atomic<int> CFG_WriteRetries{4};      // attempts after the first
inline std::atomic<int> CFG_WriteRetryWait{500};  // ms before the first retry, doubled after each

// Called before every write statement (AStatement) and every commit of a unit (null), with the
// module's lock not held; what it throws is taken as that write's failure. A test's way to make
// the database fail at a chosen write.
using TWriteHook = std::function<void(const TSql* AStatement)>;

// A row-returning statement opened by OpenQuery; owned by the module until CloseQuery.
class TDbQuery;

class TDtmDatabase {
 public:
  // Opens the connection to AConnectString (the path of "Quarnel.dat", or "host:path" for a
  // server) and starts the transaction; any failure raises.
  static std::unique_ptr<TDtmDatabase> CreateDataModule(
      const std::string& AConnectString, const TDbConnectionSettings& ASettings = {});
  // Hands back every query still open, undoes what no commit covered and closes the connection.
  ~TDtmDatabase();
  TDtmDatabase(const TDtmDatabase&) = delete;
  TDtmDatabase& operator=(const TDtmDatabase&) = delete;

  // Reconnects when the connection is closed, logging "Connecting to Database" and, when that
  // fails, "Failed: " and the reason; returns whether the connection is open. Never raises.
  bool CheckConnection();
  // Closes the connection after committing; open queries then read as past their last row. The
  // next OpenQuery, ExecuteSql or Commit opens it again.
  void CloseConnection();

  // Opens a row-returning statement in a new query stored in AQuery and returns true; returns
  // false and leaves AQuery alone when no connection can be made. A failing statement frees the
  // query, sets AQuery to nullptr and raises (nothing is logged). Cursors are forward-only and
  // keep no past rows.
  bool OpenQuery(const TSql& ASQl, TDbQuery*& AQuery);
  // Frees the query and sets AQuery to nullptr; nothing for nullptr.
  void CloseQuery(TDbQuery*& AQuery);
  // Commit-retaining of the transaction. Raises EDatabaseError without a connection.
  void Commit();
  // Runs one statement that returns no rows, then commits when ACommit. Raises EDatabaseError
  // without a connection; a failing statement is logged (secrets masked) and raised, and what
  // earlier statements left uncommitted stays pending. Inside a unit of work of this thread the
  // statement joins the unit and ACommit is left to the unit.
  void ExecuteSql(const TSql& ASQl, bool ACommit);

  // Units of work; TDbWork is their scoped form. A unit started inside another one of the same
  // thread is nested: its roll back undoes only its own statements.
  void StartWork();
  void CommitWork();
  void RollbackWork();
  // Ends the outermost unit without a commit: its statements commit with the next commit.
  void DeferWork();
  // Commits the deferred units (nothing when none waits), with a unit's retries. Raises a write
  // failure when they were undone since (they never reached the file) or cannot be committed.
  void CommitDeferred();
  // Units ended deferred and not committed yet.
  int DeferredUnits();

  // Commits that reached the file since the module was made (units and plain commits).
  std::uint64_t CommitCount() const { return FCommitCount.load(); }
  void SetWriteHook(TWriteHook AHook);

  // Readers of the current row; a name that the result lacks raises EDatabaseError. Past the
  // last row (at once for an empty result) every field reads as NULL.
  std::string FieldStrValue(TDbQuery* AQuery, std::string_view AFieldName);  // NULL: ""
  // NULL reads as 0; a value outside the 32-bit range raises platform::EConvertError.
  int FieldIntValue(TDbQuery* AQuery, std::string_view AFieldName);
  bool FieldIsNull(TDbQuery* AQuery, std::string_view AFieldName);
  // The cursor stands past the last row. (Not "EOF": that name is the C library's macro.)
  bool Eof(TDbQuery* AQuery);
  void Next(TDbQuery* AQuery);
  bool IsEmpty(TDbQuery* AQuery);
  // The number of rows that a "FROM ... WHERE ..." tail selects; raises without a connection.
  int RecordCount(const TSql& AFromQuery);

 private:
  TDtmDatabase(std::string AConnectString, TDbConnectionSettings ASettings);

  void Connect();
  void Disconnect(bool ACommit);
  // Raises FileReplaced when the file at a local connect string is not the one first opened.
  // Checked before each commit (not each statement): what went to a file since replaced is then
  // rolled back, never reported as done.
  void CheckFile();
  void RunWriteHook(const TSql* AStatement);
  // One attempt of a statement, logged when it fails.
  void ExecuteOnce(const TSql& ASQl);
  void CommitOnce();
  void EndWork(bool ADefer);
  // Runs AStep of the unit; a write failure undoes the unit and retries it, statements again.
  // With FRebuild the transaction is rebuilt from the journal first.
  void WithRetries(const std::function<void()>& AStep);
  // Commits every statement kept for a retry: the deferred units and the open unit's.
  void CommitKept();
  // The kept statements are gone for good: undone, and the deferred units reported lost.
  void DropKept();
  void UndoPending();
  void Replay();
  void DisconnectWhenLost(const EDatabaseError& AError);
  FbClient::TStatement& ExecStatement(const std::string& AText);
  std::unique_ptr<FbClient::TStatement> TakeQueryStatement(const std::string& AText);
  TDbQuery& Owned(TDbQuery* AQuery);

  const std::string FConnectString;
  const TDbConnectionSettings FSettings;
  // Declared in this order so that statements are freed before the transaction, and that before
  // the attachment. All of them are used only under DbOperationCS.
  std::unique_ptr<FbClient::TAttachment> FAttachment;
  std::unique_ptr<FbClient::TTransaction> FTransaction;
  struct TStatements;
  std::unique_ptr<TStatements> FStatements;
  std::vector<std::unique_ptr<TDbQuery>> FQueries;

  // Units of work: held from a unit's start to its end, and by every write and commit.
  std::recursive_mutex FWorkLock;
  int FWorkDepth = 0;
  bool FWorkFailed = false;  // a write failure undid the open unit: it can only end
  // The statements that succeeded since the last commit, of the deferred units and the open unit,
  // to run again after a retry; where the open unit's begin (FUnitMark) and the marks of the
  // nested units (their journal length at their start).
  std::vector<TSql> FJournal;
  size_t FUnitMark = 0;
  std::vector<size_t> FNestedMarks;
  int FDeferred = 0;           // units ended deferred since the last commit
  bool FDeferredLost = false;  // a failure undid deferred units: CommitDeferred raises
  // The transaction no longer holds the journal's statements (a lost connection, a unit undone
  // beside deferred ones): the next step undoes it and runs them again first.
  std::atomic<bool> FRebuild{false};
  TWriteHook FWriteHook;  // under FWorkLock
  std::atomic<std::uint64_t> FCommitCount{0};
  // The identity of the file first opened (local connect strings only).
  bool FFileKnown = false;
  std::uint64_t FFileDevice = 0, FFileInode = 0;
};

// A unit of work for the scope: undone when the scope ends without Commit.
class TDbWork {
 public:
  explicit TDbWork(TDtmDatabase& ADatabase) : FDatabase(ADatabase) { FDatabase.StartWork(); }
  ~TDbWork() {
    if (FOpen) FDatabase.RollbackWork();
  }
  TDbWork(const TDbWork&) = delete;
  TDbWork& operator=(const TDbWork&) = delete;

  void Commit() {
    FOpen = false;
    FDatabase.CommitWork();
  }
  // Ends the unit; it commits with the next commit of the module (see DeferWork).
  void Defer() {
    FOpen = false;
    FDatabase.DeferWork();
  }

 private:
  TDtmDatabase& FDatabase;
  bool FOpen = true;
};

// Hands an opened query back when the scope ends: the "finally" of the reading order.
class TScopedQuery {
 public:
  explicit TScopedQuery(TDtmDatabase& ADatabase) : FDatabase(ADatabase) {}
  ~TScopedQuery() { FDatabase.CloseQuery(FQuery); }
  TScopedQuery(const TScopedQuery&) = delete;
  TScopedQuery& operator=(const TScopedQuery&) = delete;

  TDbQuery*& Ref() { return FQuery; }
  TDbQuery* Get() const { return FQuery; }

 private:
  TDtmDatabase& FDatabase;
  TDbQuery* FQuery = nullptr;
};

}  // namespace UDtmDatabase
