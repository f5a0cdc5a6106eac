#pragma once
// A worker thread object. It is created without a thread (suspended); Resume runs Execute on a
// thread of the process's worker pool.
// Stopping is cooperative: Terminate sets a flag that Execute polls and drops the object's queued
// hand-overs. Nothing stops a thread by force; the object must be waited for (WaitFor) before it
// is freed, and never frees itself.
//
// The pool keeps the threads of ended bodies for the next ones, one pool per priority: a body
// never waits for another to end (a new thread is made when no idle one is there), so the pool
// holds as many threads as bodies ran at once and lets a thread go after it has idled a while.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Synchronize.h"

namespace platform {

// Thread priorities; those above normal need privileges and are run at normal priority.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The system's millisecond tick count, 32 bits wide: it wraps around after about 49.7 days.
uint32_t GetTickCount();

// Keeps the C library's heap to one arena. The engine's threads hand memory to one another (a
// page is downloaded on one thread, extracted on the pass's and taken by the main thread); each
// further arena keeps free space of its own that the others cannot use, and a long crawl's heap
// grows by it. Called at the start of a program, before it makes threads.
void BoundHeapArenas();

class TThread : public TSyncOwner {
 public:
  TThread() = default;
  // Waits for a body that is still running; a derived class waits in its own destructor or
  // earlier.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the body (the first call only). Execute runs even when the thread was terminated
  // before it started, so that it can report its end; it tests Terminated() itself.
  void Resume();
  // Asks the thread to end; it does not stop it. Safe from any thread, more than once.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  bool HandOversDropped() const override { return Terminated(); }
  bool Started() const { return FStarted.load(); }
  // Execute has returned (or was skipped) and the thread touches the object no more.
  bool Finished() const { return FFinished.load(); }
  // Waits until the body has ended; on the main thread it serves hand-overs while it waits.
  // Returns at once for a thread that never started. Never call it from the body itself.
  void WaitFor();

  TThreadPriority Priority() const { return FPriority.load(); }
  // The priority the body runs at, set before Resume. A thread takes it once, when it starts,
  // as a nice value: an unprivileged thread may lower its priority but never raise it again.
  void SetPriority(TThreadPriority value) { FPriority = value; }

 protected:
  // The thread body.
  virtual void Execute() = 0;

 private:
  struct TRun;

  std::mutex FLock;  // guards FRun
  std::shared_ptr<TRun> FRun;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
};

}  // namespace platform
