#include "Generic/UJobManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "platform/Errors.h"

namespace UJobManager {
namespace {

constexpr int32_t kUnlimitedJobs = 1000;
constexpr std::chrono::milliseconds kSchedulerPeriod{100};

std::atomic<int32_t> nextJobId{1};

// Calls every handler with the sender; the count is taken once, as handlers may register more.
template <class Handlers, class Sender>
void CallHandlers(const Handlers& handlers, Sender* sender) {
  const size_t count = handlers.size();
  for (size_t i = 0; i < count; ++i) handlers[i](sender);
}

bool RemoveJob(platform::TThreadList<TJobPtr>& list, const TJobPtr& job) {
  auto locked = list.LockList();
  auto it = std::find(locked->begin(), locked->end(), job);
  if (it == locked->end()) return false;
  locked->erase(it);
  return true;
}

std::vector<TJobPtr> Snapshot(platform::TThreadList<TJobPtr>& list) {
  auto locked = list.LockList();
  return *locked;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomJob

TCustomJob::TCustomJob() : FID(nextJobId++) {}

// A job's thread is joined before the job goes (the manager holds started jobs until then); this
// only covers a job that was run without a manager.
TCustomJob::~TCustomJob() {
  WaitFor();
}

uint32_t TCustomJob::TickCount() const {
  const TCustomManager* manager = Manager();
  return manager != nullptr ? manager->TickCount() : platform::GetTickCount();
}

void TCustomJob::ThreadKillQuery(bool& ForceKill) {
  ForceKill = true;
}

std::string TCustomJob::FailureText() const {
  std::lock_guard guard(FFailureLock);
  return FFailureText;
}

void TCustomJob::SetFailureText(const std::string& Value) {
  std::string text = UUtils::MaskPasswords(Value);
  std::lock_guard guard(FFailureLock);
  FFailureText = std::move(text);
}

void TCustomJob::Execute() {
  if (!Terminated()) {
    FSuccess = true;
    try {
      DoJob();
    } catch (const std::exception& e) {
      FSuccess = false;
      SetFailureText(e.what());
    } catch (...) {
      FSuccess = false;
      SetFailureText("unknown error");
    }
  }
  // A kill that claimed the end has reported it already: leave without touching shared state.
  if (!ClaimEnd()) return;
  try {
    if (TCustomManager* manager = Manager()) {
      manager->ReportJobEnd(shared_from_this(), true);
    } else {
      BeforeJobEnd();
    }
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Job end error: %s", e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// TCustomManager

class TCustomManager::TSchedulerThread : public platform::TThread {
 public:
  explicit TSchedulerThread(TCustomManager& AManager) : FManager(AManager) {}
  ~TSchedulerThread() override { WaitFor(); }

 protected:
  void Execute() override { FManager.SchedulerLoop(); }

 private:
  TCustomManager& FManager;
};

TCustomManager::TCustomManager(bool ARunScheduler) {
  if (!ARunScheduler) return;
  FScheduler = std::make_unique<TSchedulerThread>(*this);
  FScheduler->Resume();
}

TCustomManager::~TCustomManager() {
  Shutdown();
}

void TCustomManager::SchedulerLoop() {
  while (!Terminated()) {
    // One failed cycle must not end the scheduler.
    try {
      RunCycle();
    } catch (const std::exception& e) {
      if (!Terminated()) ULog::AppLog().LogMessageFmt("Job scheduler error: %s", e.what());
    }
    std::unique_lock guard(FWakeLock);
    FWake.wait_for(guard, kSchedulerPeriod, [this] { return FWakeRequested || Terminated(); });
    FWakeRequested = false;
  }
}

void TCustomManager::WakeScheduler() {
  {
    std::lock_guard guard(FWakeLock);
    FWakeRequested = true;
  }
  FWake.notify_one();
}

void TCustomManager::SetTickClock(std::function<uint32_t()> AClock) {
  FTickClock = std::move(AClock);
}

uint32_t TCustomManager::TickCount() const {
  return FTickClock ? FTickClock() : platform::GetTickCount();
}

int32_t TCustomManager::JobsLimit() const {
  const int32_t limit = FJobsLimit.load();
  return limit == 0 ? kUnlimitedJobs : limit;
}

void TCustomManager::AddJob(const TJobPtr& AJob) {
  if (!AJob) throw platform::Exception("TCustomManager.AddJob. AJob is unassigned");
  AJob->FManager = this;
  FPendingJobs.Add(AJob);
  WakeScheduler();
}

void TCustomManager::Start() {
  FEnabled = true;
  WakeScheduler();
}

void TCustomManager::Pause() {
  FEnabled = false;
}

void TCustomManager::RegisterBeforeJobStartEvent(TJobNotifyEvent AEvent) {
  FOnBeforeJobStart.push_back(std::move(AEvent));
}
void TCustomManager::RegisterAfterJobFinishEvent(TJobNotifyEvent AEvent) {
  FOnAfterJobFinish.push_back(std::move(AEvent));
}
void TCustomManager::RegisterAfterFinishEvent(TManagerNotifyEvent AEvent) {
  FOnAfterFinish.push_back(std::move(AEvent));
}

// ---- The scheduler cycle

void TCustomManager::RunCycle() {
  ReapEndedThreads();
  if (!FEnabled || Terminated()) return;
  // The time-out sweep collects under the locks and kills after unlocking: a kill reports the
  // job's end on the main thread, which takes the job out of the lists.
  std::vector<TJobPtr> expired;
  {
    auto pending = FPendingJobs.LockList();
    auto working = FWorkingJobs.LockList();
    for (auto it = working->rbegin(); it != working->rend(); ++it) {
      if (IsExpired(**it)) expired.push_back(*it);
    }
  }
  for (const TJobPtr& job : expired) {
    if (!job->DontKill()) KillJob(job, false);
  }

  while (!Terminated()) {
    TJobPtr job;
    {
      auto pending = FPendingJobs.LockList();
      auto working = FWorkingJobs.LockList();
      if (static_cast<int32_t>(working->size()) >= JobsLimit() || pending->empty()) break;
      job = pending->front();
      pending->erase(pending->begin());
      working->push_back(job);
    }
    StartJob(job);
  }
}

bool TCustomManager::IsExpired(TCustomJob& AJob) {
  if (AJob.DontKill() || AJob.EndClaimed()) return false;
  const int32_t timeOut = AJob.TimeOut();
  if (timeOut == 0) return false;
  const uint32_t startTime = AJob.StartTime();
  // A user's stop (ResultCode kcUserStop, TimeOut 1) is honoured before the job is timed too.
  if (startTime == 0) return AJob.ResultCode() == kcUserStop;
  return TickCount() - startTime > static_cast<uint32_t>(timeOut);
}

void TCustomManager::StartJob(const TJobPtr& AJob) {
  try {
    DoBeforeJobStart(AJob);
    // A job killed during its before-start hand-over is not started: its killer reported its end.
    if (AJob->EndClaimed()) return;
    FStartedJobs.Add(AJob);
    AJob->Resume();
  } catch (...) {
    // A job on the working list either starts or ends as failed.
    try {
      FailJob(AJob);
    } catch (const std::exception& e) {
      ULog::AppLog().LogMessageFmt("Job end error: %s", e.what());
    }
    throw;
  }
}

void TCustomManager::FailJob(const TJobPtr& AJob) {
  if (!AJob->ClaimEnd()) return;
  AJob->SetSuccess(false);
  AJob->Terminate();
  ReportJobEnd(AJob, false);
}

void TCustomManager::ReapEndedThreads() {
  std::vector<TJobPtr> ended;
  {
    auto started = FStartedJobs.LockList();
    auto it = std::stable_partition(started->begin(), started->end(),
                                    [](const TJobPtr& job) { return !job->Finished(); });
    ended.assign(std::make_move_iterator(it), std::make_move_iterator(started->end()));
    started->erase(it, started->end());
  }
  for (const TJobPtr& job : ended) job->WaitFor();
}

// ---- Kills and job ends

void TCustomManager::KillJob(const TJobPtr& AJob, int32_t AResultCode) {
  Kill(AJob, false, true, AResultCode);
}

void TCustomManager::KillJob(const TJobPtr& AJob, bool Restart) {
  Kill(AJob, Restart, false, 0);
}

void TCustomManager::Kill(const TJobPtr& AJob, bool Restart, bool ASetCode, int32_t AResultCode) {
  // With Restart the job is only flagged and broken off; its own thread reports its end.
  if (!AJob || (Restart ? AJob->EndClaimed() : !AJob->ClaimEnd())) return;
  if (ASetCode) AJob->SetResultCode(AResultCode);
  AJob->FKilled = true;
  AJob->Terminate();
  // No thread is stopped by force: the work is broken off and the thread leaves on its own.
  bool forceKill = false;
  AJob->ThreadKillQuery(forceKill);
  if (Restart) return;
  FFreeList.Add(AJob);
  ReportJobEnd(AJob, false);
}

void TCustomManager::ReportJobEnd(const TJobPtr& AJob, bool AOwnEnd) {
  // Never cancelled: whatever happened to the job, the lists must lose it.
  platform::Synchronize(nullptr, [&] {
    if (AOwnEnd) {
      try {
        AJob->BeforeJobEnd();
      } catch (const std::exception& e) {
        ULog::AppLog().LogMessageFmt("Job end error: %s", e.what());
      }
    }
    OnTerminateJobThread(AJob);
  });
  // A job waiting for the place this one left starts at once; with none waiting the ended
  // thread is reaped by the scheduler's next round.
  if (PendingJobsCount() > 0) WakeScheduler();
}

void TCustomManager::OnTerminateJobThread(const TJobPtr& AJob) {
  const bool pending = RemoveJob(FPendingJobs, AJob);
  const bool listed = RemoveJob(FWorkingJobs, AJob) || pending;
  if (Terminated()) return;
  try {
    AJob->SetStartTime(0);
    // A job that a silent clean-up took out of the lists has vanished; its end is not reported.
    if (!listed) return;
    if (!AJob->Success()) ++FErrorsCount;
    if (Terminated()) return;
    DoAfterJobFinish(AJob.get());
    if (TotalJobsCount() == 0) DoAfterFinish();
  } catch (...) {
    if (!Terminated()) throw;
  }
}

void TCustomManager::CleanUp(bool ACallOnTerminate, int32_t AResultCode) {
  for (platform::TThreadList<TJobPtr>* list : {&FPendingJobs, &FWorkingJobs}) {
    // Handlers may queue new jobs while the list is walked; walk again until nothing is left to
    // kill. A job whose own end is already on its way stays for that end, or leaves silently:
    // then it is terminated too, so that its end reports nothing about an owner that may be
    // freed before the main thread takes that end.
    for (bool killedAny = true; killedAny;) {
      killedAny = false;
      for (const TJobPtr& job : Snapshot(*list)) {
        if (!job->ClaimEnd()) {
          if (!ACallOnTerminate) {
            job->Terminate();
            RemoveJob(*list, job);
          }
          continue;
        }
        killedAny = true;
        job->FKilled = true;
        job->SetMaxRetries(0);
        job->SetResultCode(AResultCode);
        job->Terminate();
        bool forceKill = true;  // the work is broken off whatever the job answers
        job->ThreadKillQuery(forceKill);
        FFreeList.Add(job);
        if (ACallOnTerminate) {
          OnTerminateJobThread(job);
        } else {
          RemoveJob(*list, job);
        }
      }
    }
  }
}

void TCustomManager::SafeTerminate() {
  Pause();
  {
    auto pending = FPendingJobs.LockList();
    auto working = FWorkingJobs.LockList();
    for (auto it = pending->rbegin(); it != pending->rend(); ++it) (*it)->Terminate();
    for (auto it = working->rbegin(); it != working->rend(); ++it) (*it)->Terminate();
  }
  FTerminated = true;
  WakeScheduler();
}

void TCustomManager::FreeLostJobs() {
  std::vector<TJobPtr> lost;
  {
    auto locked = FFreeList.LockList();
    lost.swap(*locked);
  }
  // Joined outside the list's lock: joining on the main thread serves hand-overs.
  for (const TJobPtr& job : lost) {
    try {
      job->WaitFor();
    } catch (...) {
    }
  }
}

void TCustomManager::JoinAll() {
  std::vector<TJobPtr> started;
  {
    auto locked = FStartedJobs.LockList();
    started.swap(*locked);
  }
  for (const TJobPtr& job : started) job->WaitFor();
}

void TCustomManager::Shutdown() {
  if (FShutDown.exchange(true)) return;
  SafeTerminate();
  FTerminated = true;
  WakeScheduler();
  if (FScheduler) FScheduler->WaitFor();
  // The manager is terminated, so each kill's end only takes the job out of the lists.
  for (platform::TThreadList<TJobPtr>* list : {&FPendingJobs, &FWorkingJobs}) {
    std::vector<TJobPtr> jobs;
    {
      auto locked = list->LockList();
      jobs.swap(*locked);
    }
    for (const TJobPtr& job : jobs) {
      try {
        KillJob(job, false);
      } catch (...) {
      }
    }
  }
  JoinAll();
  FreeLostJobs();
}

// ---- Event dispatch

bool TCustomManager::DoBeforeJobStart(const TJobPtr& AJob) {
  if (FOnBeforeJobStart.empty()) return true;
  return platform::Synchronize(AJob.get(), [&] {
    if (!Terminated()) CallHandlers(FOnBeforeJobStart, AJob.get());
  });
}

void TCustomManager::DoAfterJobFinish(TCustomJob* AJob) {
  if (FOnAfterJobFinish.empty()) return;
  platform::Synchronize(nullptr, [&] {
    try {
      CallHandlers(FOnAfterJobFinish, AJob);
    } catch (...) {
      if (!Terminated()) throw;
    }
  });
}

void TCustomManager::DoAfterFinish() {
  if (FOnAfterFinish.empty()) return;
  platform::Synchronize(this, [&] { CallHandlers(FOnAfterFinish, this); });
}

}  // namespace UJobManager
