#include "platform/Thread.h"

#include <malloc.h>
#include <openssl/crypto.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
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
    std::list<TWorker> ended;
    {
      std::lock_guard guard(FLock);
      ended.splice(ended.end(), FEnded);
      FTasks.push_back(std::move(ATask));
      if (FIdle >= FTasks.size()) {
        FWake.notify_one();
      } else {
        TWorker& worker = FWorkers.emplace_back();
        worker.Self = std::prev(FWorkers.end());
        worker.Thread = std::thread([this, &worker] { Work(worker); });
      }
    }
    for (TWorker& worker : ended) worker.Thread.join();
  }

  // At the end of the process the idle threads end and are waited for, so that what they keep
  // per thread (a library's thread state, the regular-expression stack) is released as when a
  // thread ends. A thread still running a body is left to it.
  void Stop() {
    std::list<TWorker> leaving;
    {
      std::lock_guard guard(FLock);
      FStopping = true;
      leaving.splice(leaving.end(), FEnded);
      for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        const auto next = std::next(it);
        if (it->Busy) {
          it->Thread.detach();
        } else {
          leaving.splice(leaving.end(), FWorkers, it);
        }
        it = next;
      }
    }
    FWake.notify_all();
    for (TWorker& worker : leaving) worker.Thread.join();
  }

 private:
  struct TWorker {
    std::thread Thread;
    std::list<TWorker>::iterator Self;
    bool Busy = false;
  };

  void Work(TWorker& AWorker) {
    // Errors are ignored: a priority is a wish, not a requirement.
    if (FNice != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), FNice);
    std::unique_lock guard(FLock);
    for (;;) {
      ++FIdle;
      FWake.wait_for(guard, kIdleTime, [this] { return FStopping || !FTasks.empty(); });
      --FIdle;
      if (FTasks.empty()) {
        // Idle too long: the next start or the end of the process waits for this thread.
        if (!FStopping) FEnded.splice(FEnded.end(), FWorkers, AWorker.Self);
        return;
      }
      std::function<void()> task = std::move(FTasks.front());
      FTasks.pop_front();
      AWorker.Busy = true;
      guard.unlock();
      task();
      task = nullptr;
      guard.lock();
      AWorker.Busy = false;
    }
  }

  const int FNice;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FTasks;
  size_t FIdle = 0;             // threads waiting for a task
  std::list<TWorker> FWorkers;  // running threads
  std::list<TWorker> FEnded;    // threads that idled out, to be waited for
  bool FStopping = false;
};

// The pools are never freed: a thread left running a body at the end of the process may still
// come back to one.
std::array<TWorkerPool*, 4>& Pools() {
  static std::array<TWorkerPool*, 4> pools = [] {
    // Exit handlers run last registered first: the library that keeps per-thread state is set up
    // before the pools register theirs, so its own clean-up comes after the threads have ended.
    OPENSSL_init_crypto(0, nullptr);
    std::atexit([] {
      for (TWorkerPool* pool : Pools()) pool->Stop();
    });
    return std::array<TWorkerPool*, 4>{new TWorkerPool(0), new TWorkerPool(5), new TWorkerPool(10),
                                       new TWorkerPool(19)};
  }();
  return pools;
}

TWorkerPool& PoolOf(TThreadPriority priority) {
  switch (NiceOf(priority)) {
    case 5:
      return *Pools()[1];
    case 10:
      return *Pools()[2];
    case 19:
      return *Pools()[3];
    default:
      return *Pools()[0];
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

void BoundHeapArenas() {
  ::mallopt(M_ARENA_MAX, 1);
}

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
