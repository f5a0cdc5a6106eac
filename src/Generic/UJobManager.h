#pragma once
// The job framework: a manager runs jobs (units of work, each on a thread of its own) under a
// scheduler thread that every 100 ms kills the working jobs past their time-out and starts pending
// jobs in arrival order while fewer than the jobs limit work. A job's end is reported on the main
// thread, where the manager takes it out of its lists and calls the after-job-finish handlers.
//
// Threads never stop by force: a kill marks the job, breaks its work off (ThreadKillQuery) and
// reports its end at once; the job's thread then leaves without touching shared state. A job's end
// is claimed exactly once (ClaimEnd) by its own thread, a kill or a clean-up, and only the claimer
// reports it. The manager holds every job it started until its thread is joined.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/LockedList.h"
#include "platform/Thread.h"

namespace UJobManager {

class TCustomJob;
class TCustomManager;
using TJobPtr = std::shared_ptr<TCustomJob>;

// Handlers of job and manager events; each runs on the main thread.
using TJobNotifyEvent = std::function<void(TCustomJob* ASender)>;
using TManagerNotifyEvent = std::function<void(TCustomManager* ASender)>;

// Kill codes: a job's ResultCode when it was killed for one of these reasons (0: not killed, or
// killed by its time-out).
constexpr int kcDownloadPause = -1;  // the run was paused; the page is fetched again
constexpr int kcDataStop = -2;       // the session has ended; its downloads are dropped
constexpr int kcUserStop = -3;       // the user stopped this one download

// The object a job works for (a download item); the job does not own it.
class TJobOwner {
 public:
  virtual ~TJobOwner() = default;
};

class TCustomJob : public platform::TThread, public std::enable_shared_from_this<TCustomJob> {
 public:
  TCustomJob();
  ~TCustomJob() override;

  int32_t ID() const { return FID; }
  // Killed jobs never read as successful.
  bool Success() const { return FSuccess.load() && !FKilled.load(); }
  TJobOwner* Owner() const { return FOwner.load(); }
  void SetOwner(TJobOwner* Value) { FOwner = Value; }
  TCustomManager* Manager() const { return FManager.load(); }
  int32_t TimeOut() const { return FTimeOut.load(); }
  void SetTimeOut(int32_t Value) { FTimeOut = Value; }
  uint32_t StartTime() const { return FStartTime.load(); }
  void SetStartTime(uint32_t Value) { FStartTime = Value; }
  bool Killed() const { return FKilled.load(); }
  bool DontKill() const { return FDontKill.load(); }
  void SetDontKill(bool Value) { FDontKill = Value; }
  int32_t MaxRetries() const { return FMaxRetries.load(); }
  void SetMaxRetries(int32_t Value) { FMaxRetries = Value; }
  int32_t RetryCount() const { return FRetryCount.load(); }
  void SetRetryCount(int32_t Value) { FRetryCount = Value; }
  int32_t ResultCode() const { return FResultCode.load(); }
  void SetResultCode(int32_t Value) { FResultCode = Value; }
  // Milliseconds since StartTime on the 32-bit tick counter, across its wrap-around.
  uint32_t ElapsedTime() const { return TickCount() - FStartTime.load(); }
  // The manager's tick clock (the system's when the job has no manager).
  uint32_t TickCount() const;

  // Why the job's work failed (the message of its error, passwords masked); "" while it has not.
  std::string FailureText() const;

  // True for exactly one caller among the job's own end, a kill and a clean-up.
  bool ClaimEnd() { return !FEndClaimed.exchange(true); }
  bool EndClaimed() const { return FEndClaimed.load(); }

 protected:
  // The thread body: DoJob (unless terminated), then the job's end unless a kill claimed it.
  void Execute() final;
  // Asked by a kill, once the job is marked killed and terminated, to break its work off so that
  // its thread leaves soon. ForceKill tells whether the work was broken off; the kill ends the job
  // at once either way, as no thread is ever stopped by force.
  virtual void ThreadKillQuery(bool& ForceKill);
  // The job's work, on its thread; an exception marks the job failed.
  virtual void DoJob() = 0;
  // The first part of a job's own end (not of a kill's): on the main thread, in the same hand-over
  // that then takes the job out of the manager's lists. A job that a silent clean-up dropped is
  // terminated by then and must report nothing: its owner may be gone.
  virtual void BeforeJobEnd() {}

  void SetSuccess(bool Value) { FSuccess = Value; }
  void SetFailureText(const std::string& Value);

 private:
  friend class TCustomManager;

  const int32_t FID;
  std::atomic<bool> FSuccess{false};
  std::atomic<TJobOwner*> FOwner{nullptr};
  std::atomic<TCustomManager*> FManager{nullptr};
  std::atomic<int32_t> FTimeOut{0};
  std::atomic<uint32_t> FStartTime{0};
  std::atomic<bool> FKilled{false};
  std::atomic<bool> FDontKill{false};
  std::atomic<int32_t> FMaxRetries{0};
  std::atomic<int32_t> FRetryCount{0};
  std::atomic<int32_t> FResultCode{0};
  std::atomic<bool> FEndClaimed{false};
  // The failure is written by the job's thread and read by whoever reports its end (a kill
  // reports while the work may still run).
  mutable std::mutex FFailureLock;
  std::string FFailureText;
};

class TCustomManager : public platform::TSyncOwner {
 public:
  // Starts the scheduler thread unless ARunScheduler is False (tests then call RunCycle).
  explicit TCustomManager(bool ARunScheduler = true);
  // Runs Shutdown if a derived destructor did not.
  virtual ~TCustomManager();
  TCustomManager(const TCustomManager&) = delete;
  TCustomManager& operator=(const TCustomManager&) = delete;

  // Queues a job; the scheduler starts it. Raises for a null job.
  virtual void AddJob(const TJobPtr& AJob);
  virtual void Start();
  virtual void Pause();
  // Pauses, marks every job and the manager terminated; Shutdown completes the end.
  virtual void SafeTerminate();
  // Kills every pending, then every working job at once (pending ones in queue order). With
  // ACallOnTerminate each goes through the full job end; without, the jobs leave the lists
  // silently, and a job whose own end is already on its way is terminated, so that end reports
  // nothing. Main thread.
  virtual void CleanUp(bool ACallOnTerminate, int32_t AResultCode);

  // Kills a job that has not ended yet, with a result code; any thread.
  void KillJob(const TJobPtr& AJob, int32_t AResultCode);
  // Kills a job that has not ended yet and reports its end at once; with Restart the job is only
  // flagged and broken off, and its own thread reports its end.
  void KillJob(const TJobPtr& AJob, bool Restart);
  // Joins and drops the killed jobs. Main thread.
  void FreeLostJobs();

  void RegisterBeforeJobStartEvent(TJobNotifyEvent AEvent);
  void RegisterAfterJobFinishEvent(TJobNotifyEvent AEvent);
  void RegisterAfterFinishEvent(TManagerNotifyEvent AEvent);

  // A lock offered to descendants and jobs; the framework never takes it.
  void EnterCritical() { FCS.lock(); }
  void LeaveCritical() { FCS.unlock(); }

  int32_t JobsLimit() const;  // 0 reads as 1000
  void SetJobsLimit(int32_t Value) { FJobsLimit = Value; }
  bool Enabled() const { return FEnabled.load(); }
  bool Paused() const { return !FEnabled.load(); }
  int32_t ErrorsCount() const { return FErrorsCount.load(); }
  int32_t DefaultMaxRetries() const { return FDefaultMaxRetries.load(); }
  void SetDefaultMaxRetries(int32_t Value) { FDefaultMaxRetries = Value; }
  int32_t PendingJobsCount() { return static_cast<int32_t>(FPendingJobs.Count()); }
  int32_t WorkingJobsCount() { return static_cast<int32_t>(FWorkingJobs.Count()); }
  // Pending count plus working count, each read under its own lock.
  int32_t TotalJobsCount() { return PendingJobsCount() + WorkingJobsCount(); }
  // Not virtual: the scheduler thread reads it while a derived manager is still being built.
  bool Terminated() const { return FTerminated.load(); }
  bool HandOversDropped() const override { return Terminated(); }
  // Lock order: PendingJobs before WorkingJobs wherever both are held.
  platform::TThreadList<TJobPtr>& PendingJobs() { return FPendingJobs; }
  platform::TThreadList<TJobPtr>& WorkingJobs() { return FWorkingJobs; }
  int32_t LostJobsCount() { return static_cast<int32_t>(FFreeList.Count()); }

  // One scheduler cycle: the time-out sweep and the starts. The scheduler thread calls it every
  // 100 ms, and early when a job has been queued or has ended; tests call it directly.
  void RunCycle();
  // The 32-bit millisecond tick clock that jobs are timed with; tests inject their own before any
  // job is queued.
  void SetTickClock(std::function<uint32_t()> AClock);
  uint32_t TickCount() const;

 protected:
  // The destruction: stops the scheduler, kills every job, joins every thread and frees the lost
  // jobs. A derived destructor calls it first, before its own members go. Main thread; idempotent.
  void Shutdown();

 private:
  friend class TCustomJob;
  class TSchedulerThread;

  void SchedulerLoop();
  void WakeScheduler();
  bool IsExpired(TCustomJob& AJob);
  void StartJob(const TJobPtr& AJob);
  void FailJob(const TJobPtr& AJob);
  void Kill(const TJobPtr& AJob, bool Restart, bool ASetCode, int32_t AResultCode);
  // The job's end, reported on the main thread by its claimer.
  void ReportJobEnd(const TJobPtr& AJob, bool AOwnEnd);
  void OnTerminateJobThread(const TJobPtr& AJob);
  bool DoBeforeJobStart(const TJobPtr& AJob);
  void DoAfterJobFinish(TCustomJob* AJob);
  void DoAfterFinish();
  void ReapEndedThreads();
  void JoinAll();

  platform::TThreadList<TJobPtr> FFreeList;
  platform::TThreadList<TJobPtr> FPendingJobs;
  platform::TThreadList<TJobPtr> FWorkingJobs;
  std::atomic<int32_t> FJobsLimit{0};
  std::atomic<bool> FEnabled{false};
  std::atomic<int32_t> FErrorsCount{0};
  std::atomic<int32_t> FDefaultMaxRetries{0};
  // Handlers are registered before the manager runs jobs and never removed.
  std::vector<TManagerNotifyEvent> FOnAfterFinish;
  std::vector<TJobNotifyEvent> FOnBeforeJobStart, FOnAfterJobFinish;
  std::recursive_mutex FCS;

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FShutDown{false};
  // Every job whose thread was started, until the thread is joined.
  platform::TThreadList<TJobPtr> FStartedJobs;
  std::function<uint32_t()> FTickClock;
  std::mutex FWakeLock;
  std::condition_variable FWake;
  bool FWakeRequested = false;
  // Created last and stopped first: the scheduler uses every member above.
  std::unique_ptr<TSchedulerThread> FScheduler;
};

}  // namespace UJobManager
