/*
 * Runs jobs through the job manager and checks which ones start, how each end is reported and what
 * the counters say afterwards. TGateJob gives the tests control over how long work lasts, and
 * TFinishLog copies down the ends the manager reports. The ManualManager tests run the cycles
 * themselves under a clock they set, so their steps are repeatable. The later tests use a manager
 * with its own scheduler thread and set kills, clean-ups and normal ends against each other. The
 * main thread has to pump for ends of jobs on other threads to reach the log.
 */
#include "Generic/UJobManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Synchronize.h"

namespace {

using namespace std::chrono_literals;
using UJobManager::TCustomJob;
using UJobManager::TCustomManager;
using UJobManager::TJobPtr;

// A job that works until the test opens its gate or the job is killed.
class TGateJob : public TCustomJob {
 public:
  // With AWait false the job ends at once; with AThrow it raises after the wait, if there is one.
  explicit TGateJob(bool AWait = true, bool AThrow = false) : FWait(AWait), FThrow(AThrow) {}
  // The flag is set under the lock that the waiting job holds while testing it. Opening the gate
  // before the job reaches its wait therefore still counts.
  void Open() {
    std::lock_guard guard(FLock);
    FOpen = true;
    FGate.notify_all();
  }
  // Atomic because the job's thread writes it while the test reads it without a lock.
  std::atomic<bool> ran{false};

 protected:
  void DoJob() override {
    ran = true;
    // Gives a test that pumps until ran is set a reason to look again.
    platform::WakeMainThread();
    std::unique_lock guard(FLock);
    // The predicate guards against spurious wake-ups and returns at once if the gate is already
    // open or the job terminated.
    if (FWait) FGate.wait(guard, [this] { return FOpen || Terminated(); });
    if (FThrow) throw std::runtime_error("work failed");
  }
  // A killed job may be asleep at its gate and has to be woken to notice Terminated.
  void ThreadKillQuery(bool& ForceKill) override {
    {
      // Without the lock the notification could fall between the job's check of the predicate and
      // its sleep, and be lost. The inner block releases the lock again before the base class
      // runs.
      std::lock_guard guard(FLock);
      FGate.notify_all();
    }
    TCustomJob::ThreadKillQuery(ForceKill);
  }

 private:
  // Constant after construction, so the job's thread can read them without the lock.
  const bool FWait, FThrow;
  std::mutex FLock;
  std::condition_variable FGate;
  bool FOpen = false;
};

std::shared_ptr<TGateJob> Gate(bool wait = true) {
  return std::make_shared<TGateJob>(wait);
}

// The finished jobs as the after-job-finish handler saw them.
struct TFinishLog {
  // The values are copied when the end is reported, because the job may change or be gone by the
  // time a test looks.
  struct TEntry {
    int32_t id, resultCode, maxRetries;
    bool success, killed;
  };
  std::vector<TEntry> entries;
  int afterFinish = 0;
  // How many ends were logged when the after-finish event came, which shows whether it really
  // followed the last of them.
  size_t entriesAtAfterFinish = 0;
  // The handlers append without a lock and so rely on being run on the thread that later reads the
  // entries.
  void Attach(TCustomManager& manager) {
    manager.RegisterAfterJobFinishEvent([this](TCustomJob* job) {
      entries.push_back(
          {job->ID(), job->ResultCode(), job->MaxRetries(), job->Success(), job->Killed()});
    });
    manager.RegisterAfterFinishEvent([this](TCustomManager*) {
      ++afterFinish;
      entriesAtAfterFinish = entries.size();
    });
  }
};

// A manager whose cycles the test runs itself, with a clock the test sets.
struct ManualManager : ::testing::Test {
  // Declared before the manager, so it is built earlier and destroyed later than the manager whose
  // clock reads it.
  std::atomic<uint32_t> now{1000};
  // With false the manager has no scheduler of its own; jobs start when a test calls RunCycle.
  TCustomManager manager{false};
  TFinishLog log;
  ManualManager() {
    manager.SetTickClock([this] { return now.load(); });
    log.Attach(manager);
  }
  // Tests for at least count entries, because several ends may arrive in one round of pumping.
  bool PumpUntilEnded(size_t count) {
    return platform::PumpUntil([&] { return log.entries.size() >= count; }, 30s);
  }
};

TEST_F(ManualManager, StartsNothingUntilStartAndThenInArrivalOrderWithinTheLimit) {
  std::vector<int32_t> started;
  manager.RegisterBeforeJobStartEvent([&](TCustomJob* job) { started.push_back(job->ID()); });
  std::vector<std::shared_ptr<TGateJob>> jobs{Gate(), Gate(), Gate()};
  for (auto& job : jobs) manager.AddJob(job);
  // A cycle before Start leaves the queue alone.
  manager.RunCycle();
  EXPECT_EQ(manager.WorkingJobsCount(), 0);
  EXPECT_TRUE(manager.Paused());

  manager.SetJobsLimit(2);
  manager.Start();
  manager.RunCycle();
  EXPECT_EQ(started, (std::vector<int32_t>{jobs[0]->ID(), jobs[1]->ID()}));
  EXPECT_EQ(manager.PendingJobsCount(), 1);
  manager.RunCycle();
  EXPECT_EQ(started.size(), 2u);  // the limit is reached

  jobs[0]->Open();
  ASSERT_TRUE(PumpUntilEnded(1));
  // The end of jobs[0] freed one of the two places, and this cycle gives it to the job that was
  // left waiting.
  manager.RunCycle();
  EXPECT_EQ(started.back(), jobs[2]->ID());
  jobs[1]->Open();
  jobs[2]->Open();
  ASSERT_TRUE(PumpUntilEnded(3));
  // The event came once, and only after all three ends were in the log.
  EXPECT_EQ(log.afterFinish, 1);
  EXPECT_EQ(log.entriesAtAfterFinish, 3u);
  EXPECT_EQ(manager.ErrorsCount(), 0);
}

TEST_F(ManualManager, LimitZeroReadsAsAThousand) {
  // No limit has been set on this manager, yet it reads as 1000.
  EXPECT_EQ(manager.JobsLimit(), 1000);
  manager.Start();
  std::vector<std::shared_ptr<TGateJob>> jobs;
  for (int i = 0; i < 40; ++i) {
    jobs.push_back(Gate());
    manager.AddJob(jobs.back());
  }
  // One cycle starts all 40 jobs; starting is not spread over several cycles.
  manager.RunCycle();
  EXPECT_EQ(manager.WorkingJobsCount(), 40);
  for (auto& job : jobs) job->Open();
  ASSERT_TRUE(PumpUntilEnded(40));
}

TEST_F(ManualManager, FailedWorkCountsAsAnError) {
  manager.Start();
  manager.AddJob(std::make_shared<TGateJob>(false, true));
  manager.RunCycle();
  ASSERT_TRUE(PumpUntilEnded(1));
  // A job that raises is neither successful nor killed, which tells it apart from a stopped one.
  EXPECT_FALSE(log.entries[0].success);
  EXPECT_FALSE(log.entries[0].killed);
  EXPECT_EQ(manager.ErrorsCount(), 1);
}

TEST_F(ManualManager, AddJobWithoutAJobRaises) {
  try {
    manager.AddJob(nullptr);
    // FAIL records the failure and returns, so normally the handler below is not what ends this
    // path.
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TCustomManager.AddJob. AJob is unassigned");
  }
}

TEST_F(ManualManager, ElapsedTimeSurvivesTheTickCounterWrappingAround) {
  auto job = Gate();
  // The test clock is set on the manager, so the job is added before its elapsed time is read.
  manager.AddJob(job);
  // This start lies 16 ticks before the 32-bit counter wraps. With the clock at 5 the unsigned
  // difference is 16 + 5 = 21.
  job->SetStartTime(0xFFFFFFF0u);
  now = 5;
  EXPECT_EQ(job->ElapsedTime(), 21u);
}

TEST_F(ManualManager, TimeOutSweepKillsOnlyTimedJobsPastTheirTimeOut) {
  // The clock stands at 1000. A start at 500 gives 500 elapsed ticks, past a time-out of 100,
  // while 950 gives 50 and stays within it. A start time of 0 means not timed and a time-out of 0
  // means none. kcUserStop gets a job killed even when it is not timed.
  struct Case {
    const char* name;
    uint32_t startTime;
    int32_t timeOut, resultCode;
    bool dontKill, killed;
  };
  const Case cases[] = {
      {"untimed", 0, 1, 0, false, false},
      {"no time-out", 500, 0, 0, false, false},
      {"past its time-out", 500, 100, 7, false, true},
      {"within its time-out", 950, 100, 0, false, false},
      {"exempt", 500, 100, 0, true, false},
      {"user stop before connecting", 0, 1, UJobManager::kcUserStop, false, true},
  };
  manager.Start();
  std::vector<std::shared_ptr<TGateJob>> jobs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    jobs.push_back(Gate());
    manager.AddJob(jobs.back());
  }
  // Gets all jobs working first; the times set below are then judged by the sweep in the second
  // cycle.
  manager.RunCycle();
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i]->SetStartTime(cases[i].startTime);
    jobs[i]->SetTimeOut(cases[i].timeOut);
    jobs[i]->SetResultCode(cases[i].resultCode);
    jobs[i]->SetDontKill(cases[i].dontKill);
  }
  manager.RunCycle();
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(jobs[i]->Killed(), cases[i].killed);
    if (cases[i].killed) {
      // The sweep keeps the result code the job already had, such as the 7 above.
      EXPECT_EQ(jobs[i]->ResultCode(), cases[i].resultCode);
    }
  }
  EXPECT_EQ(manager.ErrorsCount(), 2);
  EXPECT_EQ(manager.LostJobsCount(), 2);
  // The kills are already logged when RunCycle returns, without any pumping.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_TRUE(log.entries[0].killed);
  EXPECT_FALSE(log.entries[0].success);
  for (auto& job : jobs) job->Open();
  // Two ends are in the log already, so this waits for the four jobs that were spared.
  ASSERT_TRUE(PumpUntilEnded(jobs.size()));
  manager.FreeLostJobs();
  EXPECT_EQ(manager.LostJobsCount(), 0);
}

TEST_F(ManualManager, CleanUpWithEndsReportsEveryJobPendingFirst) {
  manager.SetJobsLimit(2);
  manager.Start();
  std::vector<std::shared_ptr<TGateJob>> jobs;
  for (int i = 0; i < 5; ++i) {
    jobs.push_back(Gate());
    // A value other than 0, so that the clean-up's reset to 0 can be seen.
    jobs.back()->SetMaxRetries(3);
    manager.AddJob(jobs.back());
  }
  manager.RunCycle();  // jobs 0 and 1 work, 2 to 4 wait
  manager.CleanUp(true, -7);
  ASSERT_EQ(log.entries.size(), 5u);
  // Pending jobs are ended before working ones, each group in the order it was added.
  const size_t order[] = {2, 3, 4, 0, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(log.entries[i].id, jobs[order[i]]->ID());
    EXPECT_EQ(log.entries[i].resultCode, -7);
    EXPECT_EQ(log.entries[i].maxRetries, 0);
    EXPECT_TRUE(log.entries[i].killed);
  }
  EXPECT_EQ(manager.ErrorsCount(), 5);
  EXPECT_EQ(manager.TotalJobsCount(), 0);
  EXPECT_FALSE(jobs[2]->ran);  // a killed pending job never starts
  // Another cycle must not pick up a job that was killed while pending.
  manager.RunCycle();
  EXPECT_FALSE(jobs[2]->Started());
}

TEST_F(ManualManager, CleanUpWithoutEndsEmptiesTheListsSilently) {
  manager.SetJobsLimit(2);
  manager.Start();
  for (int i = 0; i < 5; ++i) manager.AddJob(Gate());
  manager.RunCycle();
  manager.CleanUp(false, 0);
  EXPECT_EQ(manager.TotalJobsCount(), 0);
  // All five count as lost: the three that never started as well as the two that were working.
  EXPECT_EQ(manager.LostJobsCount(), 5);
  // The killed working jobs leave without reporting anything.
  manager.FreeLostJobs();
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(manager.ErrorsCount(), 0);
}

TEST_F(ManualManager, JobKilledDuringItsBeforeStartHandOverIsNotStarted) {
  std::shared_ptr<TGateJob> job = Gate();
  manager.RegisterBeforeJobStartEvent(
      [&](TCustomJob*) { manager.KillJob(job, UJobManager::kcDataStop); });
  manager.Start();
  manager.AddJob(job);
  manager.RunCycle();
  // The kill reports the end, and the cycle neither starts the job afterwards nor adds a second
  // entry.
  EXPECT_FALSE(job->Started());
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].resultCode, UJobManager::kcDataStop);
}

TEST_F(ManualManager, FailingBeforeStartHandlerEndsTheJobAsFailed) {
  manager.RegisterBeforeJobStartEvent([](TCustomJob*) { throw std::runtime_error("handler"); });
  manager.Start();
  manager.AddJob(Gate());
  // The exception still reaches the caller, but by then the job has been ended as failed and taken
  // off the lists.
  EXPECT_THROW(manager.RunCycle(), std::runtime_error);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_FALSE(log.entries[0].success);
  EXPECT_EQ(manager.TotalJobsCount(), 0);
}

TEST(JobManagerTest, SchedulerThreadRunsQueuedJobsAndSurvivesAFailingCycle) {
  TCustomManager manager;
  TFinishLog log;
  log.Attach(manager);
  int calls = 0;
  manager.RegisterBeforeJobStartEvent([&](TCustomJob*) {
    // Raised inside the scheduler's cycle. The thread has to carry on, or the other two jobs would
    // never end; the first job makes up the single error.
    if (++calls == 1) throw std::runtime_error("first start fails");
  });
  manager.Start();
  for (int i = 0; i < 3; ++i) manager.AddJob(Gate(false));
  ASSERT_TRUE(platform::PumpUntil([&] { return log.entries.size() == 3; }, 30s));
  EXPECT_EQ(manager.ErrorsCount(), 1);
}

TEST(JobManagerTest, DestroyingTheManagerEndsWorkingAndPendingJobs) {
  // These references keep the jobs alive, so their state can be read after the manager is gone.
  std::vector<std::shared_ptr<TGateJob>> jobs;
  {
    TCustomManager manager;
    manager.SetJobsLimit(2);
    manager.Start();
    for (int i = 0; i < 4; ++i) {
      jobs.push_back(Gate());
      manager.AddJob(jobs.back());
    }
    // Leaves the block only when two jobs are really at work. Their gates stay shut, so just the
    // manager's destruction can release them.
    ASSERT_TRUE(platform::PumpUntil([&] { return jobs[0]->ran && jobs[1]->ran; }, 30s));
  }
  for (auto& job : jobs) {
    EXPECT_TRUE(job->Terminated());
    // A job that never started need not finish, but one that did must be over when the destructor
    // returns.
    EXPECT_TRUE(!job->Started() || job->Finished());
  }
}

// Kills from another thread race the jobs' own ends: every job ends exactly once, and a killed
// job never reads as successful.
TEST(JobManagerRaceTest, KillsRacingNormalEndsReportEachJobOnce) {
  constexpr int kJobs = 300;
  TCustomManager manager;
  TFinishLog log;
  log.Attach(manager);
  std::vector<std::shared_ptr<TGateJob>> jobs;
  // Every third job waits at its gate, 100 of the 300; the rest end as soon as they run and
  // compete with the kills.
  for (int i = 0; i < kJobs; ++i) jobs.push_back(Gate(i % 3 == 0));
  manager.SetJobsLimit(16);
  manager.Start();
  for (auto& job : jobs) manager.AddJob(job);
  std::thread killer([&] {
    // The fixed seed repeats the same picks on each run, while the timing still varies.
    std::mt19937 random(7);
    for (int i = 0; i < kJobs; ++i) {
      // The same job can be picked again, or after it has ended, and must still be reported once.
      auto& job = jobs[random() % kJobs];
      manager.KillJob(job, UJobManager::kcDataStop);
      if (i % 3 == 0) jobs[i]->Open();
    }
    // Opens any gate still shut, so that no job keeps one of the 16 places for good.
    for (auto& job : jobs) job->Open();
  });
  ASSERT_TRUE(platform::PumpUntil([&] { return log.entries.size() >= kJobs; }, 120s));
  // After the join no more kills can come, so the counts compared below are final.
  killer.join();
  int killed = 0;
  for (auto& entry : log.entries) {
    if (entry.killed) {
      ++killed;
      EXPECT_FALSE(entry.success);
      EXPECT_EQ(entry.resultCode, UJobManager::kcDataStop);
    }
  }
  std::set<int32_t> ids;
  // insert returns false in second for an id already present, which exposes a job reported twice.
  for (auto& entry : log.entries) EXPECT_TRUE(ids.insert(entry.id).second);
  EXPECT_EQ(static_cast<int>(log.entries.size()), kJobs);
  // Each killed job is held as lost exactly once, and jobs that ended normally are not.
  EXPECT_EQ(manager.LostJobsCount(), killed);
  manager.FreeLostJobs();
}

// The before-start hand-over comes from the scheduler thread; a handler that kills the job keeps
// it from starting, and the kill alone reports its end.
TEST(JobManagerRaceTest, JobKilledInItsBeforeStartHandOverNeverRuns) {
  constexpr int kJobs = 100;
  TCustomManager manager;
  TFinishLog log;
  log.Attach(manager);
  std::vector<std::shared_ptr<TGateJob>> jobs;
  for (int i = 0; i < kJobs; ++i) jobs.push_back(Gate(false));
  manager.RegisterBeforeJobStartEvent([&](TCustomJob* job) {
    // The handler gets a raw pointer, while KillJob takes a shared one; shared_from_this joins the
    // existing ownership instead of starting a second.
    if (job->ID() % 2 == 0) manager.KillJob(job->shared_from_this(), UJobManager::kcDataStop);
  });
  manager.SetJobsLimit(8);
  manager.Start();
  for (auto& job : jobs) manager.AddJob(job);
  ASSERT_TRUE(platform::PumpUntil([&] { return log.entries.size() >= kJobs; }, 120s));
  for (auto& job : jobs) {
    EXPECT_EQ(job->Killed(), job->ID() % 2 == 0);
    // Jobs with an odd id must have run and those with an even id must not.
    EXPECT_EQ(job->ran.load(), !job->Killed());
  }
  std::set<int32_t> ids;
  for (auto& entry : log.entries) EXPECT_TRUE(ids.insert(entry.id).second);
}

// Clean-ups on the main thread race jobs ending on their own threads.
TEST(JobManagerRaceTest, CleanUpRacingJobEndsLeavesNoJobBehind) {
  TCustomManager manager;
  TFinishLog log;
  log.Attach(manager);
  manager.SetJobsLimit(8);
  manager.Start();
  int added = 0;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 10; ++i, ++added) manager.AddJob(Gate(false));
    // The result is ignored on purpose: these jobs are so short that they may all be over before
    // the pump looks, and the clean-up then simply finds fewer of them.
    platform::PumpUntil([&] { return manager.WorkingJobsCount() > 0; }, 5s);
    manager.CleanUp(true, UJobManager::kcDownloadPause);
  }
  ASSERT_TRUE(platform::PumpUntil([&] { return manager.TotalJobsCount() == 0; }, 30s));
  // An emptied list does not yet mean that every end has been logged, so this waits for all 20 *
  // 10 = 200 entries.
  ASSERT_TRUE(platform::PumpUntil([&] { return log.entries.size() == size_t(added); }, 30s));
  std::set<int32_t> ids;
  for (auto& entry : log.entries) EXPECT_TRUE(ids.insert(entry.id).second);
}

}  // namespace
