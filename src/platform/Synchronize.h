#pragma once
// The hand-over to the main thread. Worker threads reach the main thread only through
// Synchronize; the main thread serves the queued calls from its event loop (the front end installs
// a wake-up that posts an event which calls ProcessQueuedHandOvers) or from a pumping wait
// (PumpUntil). The main thread never blocks on a worker without serving hand-overs.
#include <chrono>
#include <cstddef>
#include <functional>

namespace platform {

// An object whose hand-overs are dropped once it is terminated (a job, a manager).
class TSyncOwner {
 public:
  virtual bool HandOversDropped() const = 0;

 protected:
  ~TSyncOwner() = default;
};

// The thread that starts the program is the main thread until SetMainThread is called elsewhere.
void SetMainThread();
bool IsMainThread();

// Runs call on the main thread and waits until it has run; on the main thread it runs at once.
// Returns false without running the call when owner (null: never) is terminated before the main
// thread takes it, also when that happens while the caller waits. An exception thrown by call is
// rethrown to the caller. The caller must hold no lock that the main thread may take.
bool Synchronize(const TSyncOwner* owner, const std::function<void()>& call);

// Drops owner's queued calls and wakes their waiters (they return false). Called right after owner
// has been marked terminated.
void CancelHandOvers(const TSyncOwner* owner);

// Main thread: runs every queued call, in arrival order, until the queue is empty (also of calls
// queued meanwhile); returns how many ran.
size_t ProcessHandOvers();
// Main thread: runs, in arrival order, as many calls as were queued when it began; calls queued
// while they run wait for the next call. An event loop serves its other events in between, however
// busy the workers keep the queue.
size_t ProcessQueuedHandOvers();

// Main thread: serves hand-overs until done() holds (true) or the deadline passes (false). This is
// the only way the main thread waits for a worker. done() is tested after each hand-over served and
// after each WakeMainThread; a change that neither announces is seen within 100 ms.
bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Called on the queuing thread after a call was queued, e.g. to post an event to the front end's
// loop. Set it before any worker runs.
void SetHandOverWakeUp(std::function<void()> wake);

// Makes a pumping wait test its condition again now (a worker changed what it waits for).
void WakeMainThread();

// Hand-overs run since the program started (calls made through the queue and at once).
unsigned long long HandOverCount();

}  // namespace platform
