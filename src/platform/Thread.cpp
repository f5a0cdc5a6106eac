#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <thread>

namespace platform {
namespace {

// A pooled thread that has had nothing to do for this long ends.
constexpr std::chrono::seconds kIdleTime{30};

// Nice values for the priorities; raising a priority needs privileges, so those stay at 0.
int NiceOf(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return 19;
    case tpLowest:
      return 10;
    case tpLower:
      return 5;
    default:
      return 0;
  }
}

// The threads of one nice value. A thread takes its nice value once, when it starts: nice 5
// (setpriority on the thread) is allowed to anyone and leaves the main thread the processor
// whenever it wants it, yet still gives the workers their share on a busy machine, unlike an
// idle scheduling policy, which runs them only when nothing else wants to.
class TWorkerPool {
 public:
  explicit TWorkerPool(int ANice) : FNice(ANice) {}

  // Runs ATask on an idle thread of the pool, or on a new one when none is idle.
  void Run(std::function<void()> ATask) {
    std::lock_guard guard(FLock);
    FTasks.push_back(std::move(ATask));
    if (FIdle >= FTasks.size()) {
      FWake.notify_one();
    } else {
      std::thread([this] { Work(); }).detach();
    }
  }

 private:
  void Work() {
    // Errors are ignored: a priority is a wish, not a requirement.
    if (FNice != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), FNice);
    std::unique_lock guard(FLock);
    for (;;) {
      ++FIdle;
      const bool woken = FWake.wait_for(guard, kIdleTime, [this] { return !FTasks.empty(); });
      --FIdle;
      if (!woken) return;
      std::function<void()> task = std::move(FTasks.front());
      FTasks.pop_front();
      guard.unlock();
      task();
      task = nullptr;
      guard.lock();
    }
  }

  const int FNice;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FTasks;
  size_t FIdle = 0;  // threads waiting for a task
};

// The pools are never freed: an idle thread may still wait in one while the process ends.
TWorkerPool& PoolOf(TThreadPriority priority) {
  static const std::array<TWorkerPool*, 4> pools = {new TWorkerPool(0), new TWorkerPool(5),
                                                    new TWorkerPool(10), new TWorkerPool(19)};
  switch (NiceOf(priority)) {
    case 5:
      return *pools[1];
    case 10:
      return *pools[2];
    case 19:
      return *pools[3];
    default:
      return *pools[0];
  }
}

}  // namespace

// One run of a body, shared by the object and the pooled thread, so the thread can report that
// it is done after it has let go of the object.
struct TThread::TRun {
  void Finish() {
    {
      std::lock_guard guard(lock);
      done = true;
    }
    doneChanged.notify_all();
  }
  void Wait() {
    std::unique_lock guard(lock);
    assert(worker != std::this_thread::get_id() || done);
    doneChanged.wait(guard, [this] { return done; });
  }

  std::mutex lock;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread::id worker;
};

uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

TThread::~TThread() {
  WaitFor();
}

void TThread::Resume() {
  std::lock_guard guard(FLock);
  if (FStarted.load()) return;
  auto run = std::make_shared<TRun>();
  FRun = run;
  FStarted = true;
  PoolOf(FPriority.load()).Run([this, run] {
    {
      std::lock_guard runGuard(run->lock);
      run->worker = std::this_thread::get_id();
    }
    Execute();
    FFinished = true;  // the last touch of the object
    WakeMainThread();
    run->Finish();
  });
}

void TThread::Terminate() {
  FTerminated = true;
  CancelHandOvers(this);
}

void TThread::WaitFor() {
  std::shared_ptr<TRun> run;
  {
    std::lock_guard guard(FLock);
    run = FRun;
  }
  if (!run) return;
  if (IsMainThread()) {
    PumpUntil([this] { return Finished(); }, std::chrono::steady_clock::time_point::max());
  }
  run->Wait();
}

}  // namespace platform
