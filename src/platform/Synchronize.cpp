#include "platform/Synchronize.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// One waiting caller's call. Shared by the caller and the queue, so the main thread can wake the
// caller after it has let go of the queue's lock without the record vanishing under it.
struct TQueuedCall {
  enum TState { Queued, Done, Cancelled };
  TQueuedCall(const TSyncOwner* o, const std::function<void()>* c) : owner(o), call(c) {}
  void Finish(TState finalState) {
    {
      std::lock_guard guard(lock);
      state = finalState;
    }
    done.notify_one();
  }
  // Blocks until the call has been finished. (A condition variable, not an atomic wait: that
  // spins and yields the processor before it sleeps.)
  TState Wait() {
    std::unique_lock guard(lock);
    done.wait(guard, [this] { return state != Queued; });
    return state;
  }
  const TSyncOwner* owner;
  const std::function<void()>* call;
  std::exception_ptr error;  // written before Finish, read after it
  std::mutex lock;
  std::condition_variable done;
  TState state = Queued;  // under lock
};
using TQueuedCallPtr = std::shared_ptr<TQueuedCall>;

struct THandOverQueue {
  std::mutex lock;
  std::condition_variable wake;  // a pumping wait sleeps on it
  std::deque<TQueuedCallPtr> calls;
  // Raised under the lock (so a waiter cannot miss it), read without it.
  std::atomic<unsigned long long> wakeGeneration{0};
  std::function<void()> wakeUp;
};

THandOverQueue& Queue() {
  static THandOverQueue queue;
  return queue;
}

std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
std::atomic<unsigned long long> handOvers{0};

// A pumping wait re-tests its condition after every hand-over it serves and at every
// WakeMainThread; besides, at least this often, for changes nobody announced. An idle waiting main
// thread wakes only for that: at a few milliseconds it woke hundreds of times a second, each
// wake-up a switch of threads, which costs a paced crawl more than its own work on the main thread.
constexpr std::chrono::milliseconds kPumpSlice{100};

}  // namespace

void SetMainThread() {
  mainThread = std::this_thread::get_id();
}
bool IsMainThread() {
  return mainThread.load() == std::this_thread::get_id();
}

bool Synchronize(const TSyncOwner* owner, const std::function<void()>& call) {
  if (IsMainThread()) {
    if (owner != nullptr && owner->HandOversDropped()) return false;
    ++handOvers;
    call();
    return true;
  }
  THandOverQueue& queue = Queue();
  auto queued = std::make_shared<TQueuedCall>(owner, &call);
  std::function<void()> wakeUp;
  {
    std::lock_guard guard(queue.lock);
    if (owner != nullptr && owner->HandOversDropped()) return false;
    queue.calls.push_back(queued);
    wakeUp = queue.wakeUp;
  }
  queue.wake.notify_all();
  if (wakeUp) wakeUp();
  if (queued->Wait() == TQueuedCall::Cancelled) return false;
  if (queued->error) std::rethrow_exception(queued->error);
  return true;
}

void CancelHandOvers(const TSyncOwner* owner) {
  THandOverQueue& queue = Queue();
  std::vector<TQueuedCallPtr> cancelled;
  {
    std::lock_guard guard(queue.lock);
    for (auto it = queue.calls.begin(); it != queue.calls.end();) {
      if ((*it)->owner != owner) {
        ++it;
        continue;
      }
      cancelled.push_back(std::move(*it));
      it = queue.calls.erase(it);
    }
  }
  for (const TQueuedCallPtr& queued : cancelled) queued->Finish(TQueuedCall::Cancelled);
}

namespace {

// Runs queued calls in arrival order, at most AMaxCalls of them; returns how many ran.
size_t RunHandOvers(size_t AMaxCalls) {
  THandOverQueue& queue = Queue();
  size_t ran = 0;
  for (size_t taken = 0; taken < AMaxCalls; ++taken) {
    TQueuedCallPtr queued;
    {
      std::lock_guard guard(queue.lock);
      if (queue.calls.empty()) return ran;
      queued = std::move(queue.calls.front());
      queue.calls.pop_front();
    }
    // Taken off the queue, the call can no longer be cancelled: it runs unless its owner was
    // terminated before.
    if (queued->owner != nullptr && queued->owner->HandOversDropped()) {
      queued->Finish(TQueuedCall::Cancelled);
      continue;
    }
    try {
      (*queued->call)();
    } catch (...) {
      queued->error = std::current_exception();
    }
    ++handOvers;
    ++ran;
    queued->Finish(TQueuedCall::Done);
  }
  return ran;
}

}  // namespace

size_t ProcessHandOvers() {
  return RunHandOvers(std::numeric_limits<size_t>::max());
}

size_t ProcessQueuedHandOvers() {
  THandOverQueue& queue = Queue();
  size_t queued = 0;
  {
    std::lock_guard guard(queue.lock);
    queued = queue.calls.size();
  }
  return RunHandOvers(queued);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  THandOverQueue& queue = Queue();
  for (;;) {
    ProcessHandOvers();
    // Read before done() is tested, so that a wake-up announced right after the test still ends
    // the wait below.
    const unsigned long long generation = queue.wakeGeneration.load();
    if (done()) return true;
    std::unique_lock guard(queue.lock);
    if (!queue.calls.empty()) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    queue.wake.wait_until(guard, std::min(deadline, now + kPumpSlice), [&] {
      return !queue.calls.empty() || queue.wakeGeneration != generation;
    });
  }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return PumpUntil(done, std::chrono::steady_clock::now() + timeout);
}

void SetHandOverWakeUp(std::function<void()> wake) {
  THandOverQueue& queue = Queue();
  std::lock_guard guard(queue.lock);
  queue.wakeUp = std::move(wake);
}

void WakeMainThread() {
  THandOverQueue& queue = Queue();
  {
    std::lock_guard guard(queue.lock);
    ++queue.wakeGeneration;
  }
  queue.wake.notify_all();
}

unsigned long long HandOverCount() {
  return handOvers;
}

}  // namespace platform
