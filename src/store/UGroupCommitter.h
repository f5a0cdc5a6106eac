#pragma once
// Commits the deferred units of the database module (group commit) on a thread of its own, so
// that the thread that made them goes on with work that needs no database while the disk writes
// them. One commit at a time: the owner starts one and takes its outcome with Finish before it
// starts the next. A unit that another thread makes meanwhile simply waits for the commit, as it
// would for any other operation of the module.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace UDtmDatabase {

class TDtmDatabase;

class TGroupCommitter {
 public:
  // AOnEnd runs on the committer's thread each time a commit has ended (the owner's wake-up).
  TGroupCommitter(TDtmDatabase& ADatabase, std::function<void()> AOnEnd);
  // Waits for a commit that runs (its failure is dropped: the owner did not finish it), then ends
  // the thread.
  ~TGroupCommitter();
  TGroupCommitter(const TGroupCommitter&) = delete;
  TGroupCommitter& operator=(const TGroupCommitter&) = delete;

  // Starts committing the deferred units; the thread is made at the first call. Only when no
  // commit is running (Running() false).
  void Start();
  // A commit was started and not finished yet.
  bool Running() const { return FRunning; }
  // The running commit has ended: Finish returns at once.
  bool Ended();
  // Waits for the running commit to end and rethrows its failure; nothing when none runs.
  void Finish();

 private:
  void Run();

  TDtmDatabase& FDatabase;
  const std::function<void()> FOnEnd;
  bool FRunning = false;  // owner's thread only
  std::mutex FLock;
  std::condition_variable FWake;
  bool FRequested = false;  // under FLock, as the three below
  bool FEnded = false;
  bool FQuit = false;
  std::exception_ptr FError;
  std::thread FThread;
};

}  // namespace UDtmDatabase
