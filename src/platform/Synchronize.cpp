#include "platform/Synchronize.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// One waiting caller's call; it lives on the caller's stack until the caller wakes.
struct TQueuedCall {
  TQueuedCall(const TSyncOwner* o, const std::function<void()>* c) : owner(o), call(c) {}
  const TSyncOwner* owner;
  const std::function<void()>* call;
  enum { Queued, Done, Cancelled } state = Queued;
  std::exception_ptr error;
  std::condition_variable finished;
};

struct THandOverQueue {
  std::mutex lock;
  std::condition_variable wake;  // a pumping wait sleeps on it
  std::deque<TQueuedCall*> calls;
  unsigned long long wakeGeneration = 0;
  std::function<void()> wakeUp;
};

THandOverQueue& Queue() {
  static THandOverQueue queue;
  return queue;
}

std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
std::atomic<unsigned long long> handOvers{0};

// A pumping wait re-tests its condition at least this often, for changes nobody announced.
constexpr std::chrono::milliseconds kPumpSlice{5};

}  // namespace

void SetMainThread() {
  mainThread = std::this_thread::get_id();
}
bool IsMainThread() {
  return mainThread.load() == std::this_thread::get_id();
}

bool Synchronize(const TSyncOwner* owner, const std::function<void()>& call) {
  if (IsMainThread()) {
    if (owner != nullptr && owner->Terminated()) return false;
    ++handOvers;
    call();
    return true;
  }
  THandOverQueue& queue = Queue();
  TQueuedCall queued(owner, &call);
  std::function<void()> wakeUp;
  {
    std::lock_guard guard(queue.lock);
    if (owner != nullptr && owner->Terminated()) return false;
    queue.calls.push_back(&queued);
    wakeUp = queue.wakeUp;
  }
  queue.wake.notify_all();
  if (wakeUp) wakeUp();
  std::unique_lock guard(queue.lock);
  queued.finished.wait(guard, [&] { return queued.state != TQueuedCall::Queued; });
  if (queued.state == TQueuedCall::Cancelled) return false;
  if (queued.error) std::rethrow_exception(queued.error);
  return true;
}

void CancelHandOvers(const TSyncOwner* owner) {
  THandOverQueue& queue = Queue();
  std::lock_guard guard(queue.lock);
  for (auto it = queue.calls.begin(); it != queue.calls.end();) {
    if ((*it)->owner != owner) {
      ++it;
      continue;
    }
    (*it)->state = TQueuedCall::Cancelled;
    (*it)->finished.notify_one();
    it = queue.calls.erase(it);
  }
}

size_t ProcessHandOvers() {
  THandOverQueue& queue = Queue();
  size_t ran = 0;
  std::unique_lock guard(queue.lock);
  while (!queue.calls.empty()) {
    TQueuedCall* queued = queue.calls.front();
    queue.calls.pop_front();
    if (queued->owner == nullptr || !queued->owner->Terminated()) {
      guard.unlock();
      std::exception_ptr error;
      try {
        (*queued->call)();
      } catch (...) {
        error = std::current_exception();
      }
      ++handOvers;
      ++ran;
      guard.lock();
      queued->error = error;
      queued->state = TQueuedCall::Done;
    } else {
      queued->state = TQueuedCall::Cancelled;
    }
    queued->finished.notify_one();
  }
  return ran;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  THandOverQueue& queue = Queue();
  for (;;) {
    ProcessHandOvers();
    if (done()) return true;
    std::unique_lock guard(queue.lock);
    if (!queue.calls.empty()) continue;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const unsigned long long generation = queue.wakeGeneration;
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
