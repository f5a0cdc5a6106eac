#pragma once
// A worker thread object. It is created without a thread (suspended); Resume runs Execute on a new
// thread.
// Stopping is cooperative: Terminate sets a flag that Execute polls and drops the object's queued
// hand-overs. Nothing stops a thread by force; the object must be joined (WaitFor) before it is
// freed, and never frees itself.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/Synchronize.h"

namespace platform {

// Thread priorities; those above normal need privileges and are run at normal priority.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The system's millisecond tick count, 32 bits wide: it wraps around after about 49.7 days.
uint32_t GetTickCount();

class TThread : public TSyncOwner {
 public:
  TThread() = default;
  // Joins a thread that is still running; a derived class joins in its own destructor or earlier.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the thread (the first call only). Execute runs even when the thread was terminated
  // before it started, so that it can report its end; it tests Terminated() itself.
  void Resume();
  // Asks the thread to end; it does not stop it. Safe from any thread, more than once.
  void Terminate();
  bool Terminated() const override { return FTerminated.load(); }
  bool Started() const { return FStarted.load(); }
  // Execute has returned (or was skipped) and the thread touches the object no more.
  bool Finished() const { return FFinished.load(); }
  // Waits until the thread has ended and joins it; on the main thread it serves hand-overs while it
  // waits. Returns at once for a thread that never started. Never call it from the thread itself.
  void WaitFor();

  TThreadPriority Priority() const { return FPriority.load(); }
  // Applies to the running thread at once (setpriority on the thread), else when it starts.
  void SetPriority(TThreadPriority value);

 protected:
  // The thread body.
  virtual void Execute() = 0;

 private:
  void Run();
  void ApplyPriority();

  std::mutex FLock;  // guards FThread
  std::thread FThread;
  std::atomic<int> FTid{0};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FFinished{false};
  std::atomic<TThreadPriority> FPriority{tpNormal};
};

}  // namespace platform
