/*
 * Checks the life of a platform thread from Resume to WaitFor: its priority, the sharing of ended
 * threads between bodies, a termination before the start, and the tick counter. The probe class
 * records what its body sees in atomics, which the tests read after WaitFor has returned.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

class TProbeThread : public platform::TThread {
 public:
  // Waits here, while the fields that Execute writes still exist; a base class destructor would
  // run after they are gone.
  ~TProbeThread() override { WaitFor(); }
  // Lies below the nice range of -20 to 19, so a body that never ran fails the comparisons.
  std::atomic<int> nice{-100};
  std::atomic<int> tid{0};
  std::atomic<bool> sawTerminated{false};

 protected:
  void Execute() override {
    errno = 0;
    tid = static_cast<int>(syscall(SYS_gettid));
    // Linux keeps the nice value per thread, so passing the thread id reads this thread's own
    // value.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load()));
    sawTerminated = Terminated();
  }
};

TEST(ThreadTest, LowersTheThreadPriorityWithoutPrivileges) {
  TProbeThread thread;
  thread.SetPriority(platform::tpLower);
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  // A higher nice value means a lower priority.
  EXPECT_GT(thread.nice.load(), getpriority(PRIO_PROCESS, 0));
}

// Bodies run one after another share threads; a body of normal priority never gets a thread
// that a lowered body left behind (its priority cannot be raised again).
TEST(ThreadTest, EndedThreadsAreReusedForBodiesOfTheSamePriority) {
  std::set<int> tids;
  for (int i = 0; i < 50; ++i) {
    TProbeThread thread;
    thread.SetPriority(i % 2 == 0 ? platform::tpLower : platform::tpNormal);
    thread.Resume();
    thread.WaitFor();
    if (i % 2 == 0) {
      EXPECT_GT(thread.nice.load(), getpriority(PRIO_PROCESS, 0));
    } else {
      EXPECT_EQ(thread.nice.load(), getpriority(PRIO_PROCESS, 0));
    }
    tids.insert(thread.tid.load());
  }
  // The 50 bodies alternate between two priorities, 25 of each. Perfect reuse needs 2 threads,
  // while a new one per body would give about 50 ids.
  EXPECT_LT(tids.size(), 25u);
}

// A body never waits for another to end: with every pooled thread busy, a new one is made.
TEST(ThreadTest, ABodyStartsWhileOthersStillRun) {
  std::mutex lock;
  std::condition_variable changed;
  int running = 0;
  bool release = false;
  class TBlockingThread : public platform::TThread {
   public:
    explicit TBlockingThread(std::function<void()> ABody) : FBody(std::move(ABody)) {}
    // The body must end before FBody is destroyed.
    ~TBlockingThread() override { WaitFor(); }

   protected:
    void Execute() override { FBody(); }

   private:
    std::function<void()> FBody;
  };
  std::vector<std::unique_ptr<TBlockingThread>> threads;
  for (int i = 0; i < 8; ++i) {
    threads.push_back(std::make_unique<TBlockingThread>([&] {
      std::unique_lock guard(lock);
      ++running;
      changed.notify_all();
      // The wait gives up the mutex, so the other bodies can count themselves in.
      changed.wait(guard, [&] { return release; });
    }));
    threads.back()->Resume();
  }
  {
    std::unique_lock guard(lock);
    // No body ends before the release, so the count reaches 8 only with eight running at once. A
    // failed expectation still goes on to the release, without which the destructors would wait
    // forever.
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return running == 8; }));
    release = true;
  }
  changed.notify_all();
  threads.clear();
}

TEST(ThreadTest, ThreadTerminatedBeforeItStartsStillRunsItsBodyToReportItsEnd) {
  TProbeThread thread;
  // The termination request does not cancel the start: Execute still runs and sees the flag.
  thread.Terminate();
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(thread.sawTerminated);
}

TEST(ThreadTest, WaitForReturnsAtOnceForAThreadThatNeverStarted) {
  TProbeThread thread;
  thread.WaitFor();
  EXPECT_FALSE(thread.Started());
}

TEST(ThreadTest, TickCountAdvancesInMilliseconds) {
  const uint32_t before = platform::GetTickCount();
  timespec pause{0, 20'000'000};
  nanosleep(&pause, nullptr);
  // The pause is 20 ms; the bound leaves one for rounding.
  EXPECT_GE(platform::GetTickCount() - before, 19u);
}

}  // namespace
