#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

class TProbeThread : public platform::TThread {
 public:
  ~TProbeThread() override { WaitFor(); }
  std::atomic<int> nice{-100};
  std::atomic<bool> sawTerminated{false};

 protected:
  void Execute() override {
    errno = 0;
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    sawTerminated = Terminated();
  }
};

TEST(ThreadTest, LowersTheThreadPriorityWithoutPrivileges) {
  TProbeThread thread;
  thread.SetPriority(platform::tpLower);
  thread.Resume();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_GT(thread.nice.load(), getpriority(PRIO_PROCESS, 0));
}

TEST(ThreadTest, ThreadTerminatedBeforeItStartsStillRunsItsBodyToReportItsEnd) {
  TProbeThread thread;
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
  EXPECT_GE(platform::GetTickCount() - before, 19u);
}

}  // namespace
