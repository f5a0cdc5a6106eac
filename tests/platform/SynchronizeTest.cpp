/*
 * Checks how calls handed over by worker threads run on the main thread, a role the test's own
 * thread plays. A worker blocks in Synchronize until the main thread takes its call from the
 * queue, through PumpUntil or one of the Process functions, or until its owner is cancelled. The
 * workers report through atomics and then wake the main thread, so that a pump looks at its
 * condition again.
 */
#include "platform/Synchronize.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TOwner : platform::TSyncOwner {
  std::atomic<bool> terminated{false};
  // Atomic because a cancelling thread sets the flag while a worker may be asking for it.
  bool HandOversDropped() const override { return terminated; }
};

TEST(SynchronizeTest, RunsAtOnceOnTheMainThread) {
  bool ran = false;
  EXPECT_TRUE(platform::Synchronize(nullptr, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  TOwner owner;
  owner.terminated = true;
  // A dropped owner refuses the call even on the main thread, where it would otherwise run at
  // once.
  EXPECT_FALSE(platform::Synchronize(&owner, [&] { FAIL(); }));
}

TEST(SynchronizeTest, WorkerWaitsUntilTheMainThreadRanTheCall) {
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    EXPECT_TRUE(platform::Synchronize(nullptr, [&] { ranOn = std::this_thread::get_id(); }));
    returned = true;
    // The flag is set before the wake-up, so a pump woken by it finds the condition true.
    platform::WakeMainThread();
  });
  EXPECT_TRUE(platform::PumpUntil([&] { return returned.load(); }, 10s));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(SynchronizeTest, CarriesTheExceptionBackToTheWorker) {
  std::string message;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      platform::Synchronize(nullptr, [] { throw std::runtime_error("handler failed"); });
    } catch (const std::exception& e) {
      message = e.what();
    }
    done = true;
    platform::WakeMainThread();
  });
  EXPECT_TRUE(platform::PumpUntil([&] { return done.load(); }, 10s));
  worker.join();
  EXPECT_EQ(message, "handler failed");
}

TEST(SynchronizeTest, TerminatingTheOwnerWakesTheWaiterWithoutRunningTheCall) {
  TOwner owner;
  std::atomic<bool> queued{false}, result{true}, done{false};
  bool ran = false;
  // The hook tells the test that the call is in the queue; cancelling earlier would not test a
  // waiter.
  platform::SetHandOverWakeUp([&] { queued = true; });
  std::thread worker([&] {
    result = platform::Synchronize(&owner, [&] { ran = true; });
    done = true;
  });
  // The main thread does not pump: the waiter must be woken by the cancellation alone.
  while (!queued) std::this_thread::yield();
  // The flag comes before the cancellation, so that a waiter woken by it finds its owner already
  // dropped.
  owner.terminated = true;
  platform::CancelHandOvers(&owner);
  worker.join();
  // The hook refers to a local variable and must be removed before the test returns.
  platform::SetHandOverWakeUp(nullptr);
  EXPECT_TRUE(done);
  EXPECT_FALSE(result);
  EXPECT_EQ(platform::ProcessHandOvers(), 0u);
  EXPECT_FALSE(ran);
}

// A worker that queues its next call while the first runs (a busy download) must not keep an
// event loop's turn going: the second call waits for the next turn.
TEST(SynchronizeTest, ATurnRunsOnlyTheCallsQueuedWhenItBegan) {
  std::atomic<int> queuedCalls{0};
  platform::SetHandOverWakeUp([&] { ++queuedCalls; });
  std::atomic<bool> secondRan{false};
  std::thread second;
  std::thread first([&] {
    platform::Synchronize(nullptr, [&] {
      second = std::thread([&] { platform::Synchronize(nullptr, [&] { secondRan = true; }); });
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      // The first call holds its turn open until the second is queued as well. The deadline turns
      // a lost wake-up into a failed test instead of a hang.
      while (queuedCalls < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    });
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (queuedCalls < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(platform::ProcessQueuedHandOvers(), 1u);
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(platform::ProcessQueuedHandOvers(), 1u);
  EXPECT_TRUE(secondRan);
  first.join();
  second.join();
  platform::SetHandOverWakeUp(nullptr);
}

TEST(SynchronizeTest, PumpUntilGivesUpAtTheDeadline) {
  EXPECT_FALSE(platform::PumpUntil([] { return false; }, 20ms));
}

TEST(SynchronizeRaceTest, ManyWorkersAndCancellationsKeepEveryCallAccountedFor) {
  constexpr int kWorkers = 8, kCalls = 200;
  // Built at full size because an atomic member can be neither copied nor moved; the references
  // held by the workers stay valid.
  std::vector<TOwner> owners(kWorkers);
  std::atomic<int> ran{0}, refused{0}, finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kCalls; ++i) {
        if (platform::Synchronize(&owners[w], [&] { ++ran; })) continue;
        ++refused;
      }
      ++finished;
      platform::WakeMainThread();
    });
  }
  std::thread canceller([&] {
    // Owners 0, 2, 4 and 6 are cancelled in mid-run, while the odd ones keep handing over.
    for (int w = 0; w < kWorkers; w += 2) {
      owners[w].terminated = true;
      platform::CancelHandOvers(&owners[w]);
    }
  });
  EXPECT_TRUE(platform::PumpUntil([&] { return finished == kWorkers; }, 60s));
  canceller.join();
  for (auto& worker : workers) worker.join();
  // 8 workers with 200 calls make 1600, each counted once as run or refused.
  EXPECT_EQ(ran + refused, kWorkers * kCalls);
}

}  // namespace
