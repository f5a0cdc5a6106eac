#pragma once
// The session manager: a job manager whose jobs are crawl passes (TDownloadSessionThread, one pass
// of one crawl session on a thread of its own). It owns the download manager the passes post into,
// keeps the crawl sessions in two lists (loaded: in memory and allowed to run; stored: parked) and
// runs the session loop on the main thread after every pass, after every download and at Start:
// it stores finished sessions, queues passes for the sessions that are ready and reports its state.
//
// Lock order: the stored list before the loaded list, and that before the manager's pending jobs.
// The download manager's lists are never held together with the session lists.
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Generic/UDownloadSession.h"
#include "Generic/UJobManager.h"
#include "platform/LockedList.h"

namespace UDownloadSession {

using TDownloadSessionList = platform::TThreadList<TDownloadSessionPtr>;

// One pass of one crawl session; it holds its session while it may use it.
class TDownloadSessionThread : public UJobManager::TCustomJob {
 public:
  UJobManager::TJobNotifyEvent OnStateChanged() const { return FOnStateChanged; }
  void SetOnStateChanged(UJobManager::TJobNotifyEvent Value) { FOnStateChanged = std::move(Value); }
  TDownloadSession* DownloadSession() const { return FDownloadSession.get(); }
  // The session loop lets go of the session once the pass has ended by itself.
  const TDownloadSessionPtr& SharedSession() const { return FDownloadSession; }
  void SetDownloadSession(TDownloadSessionPtr Value) { FDownloadSession = std::move(Value); }
  // Calls OnStateChanged with this pass on the main thread, unless the pass is terminated: at the
  // pass's start and end, and by a long pass to hand over what it has done so far. Pass thread;
  // no lock may be held.
  void ReportState();

 protected:
  // On the pass thread: reports the pass start, runs the session's Execute and applies the
  // post-pass rules; an error of the pass finishes the session and fails the job.
  void DoJob() override;
  // A killed pass may be waiting inside Execute: its session's wait is ended.
  void ThreadKillQuery(bool& ForceKill) override;

 private:
  void EndPass(TDownloadSession& S, const std::exception_ptr& AError);

  UJobManager::TJobNotifyEvent FOnStateChanged;
  TDownloadSessionPtr FDownloadSession;
};

class TDownloadSessionManager : public UJobManager::TCustomManager {
 public:
  // Created paused, with its download manager paused. ARunScheduler False leaves both schedulers
  // off (tests call RunCycle).
  explicit TDownloadSessionManager(bool ARunScheduler = true);
  // Stops the downloads, then the passes (joined while hand-overs are served), then frees every
  // session.
  ~TDownloadSessionManager() override;

  void Start() override;
  // Pauses both managers and kills every queued and running download with kcDownloadPause, so
  // its page is fetched again. Running passes go on.
  void Pause() override;

  virtual int32_t LoadedSessionsCount();
  virtual int32_t TotalSessionsCount();
  virtual int32_t FinishedSessionsCount();
  virtual void ClearStoredSessions();
  // Queues a pass for every session that is ready (main thread, every session loop).
  virtual void RunActiveSessions();
  // The next ready session, loading a stored one while fewer than LoadedSessionsLimit are loaded.
  virtual TDownloadSessionPtr GetActiveSession();
  // Takes a finished session out of the loaded list (main thread). The base parks it on the
  // stored list; the flags are for descendants that write it away.
  virtual void StoreSession(const TDownloadSessionPtr& ASession, bool AStoreThenFree, bool ACommit);

  void ClearLoadedSessions();
  // Drops every session with its passes and downloads, neither stored nor reported: the sessions
  // are terminated, the passes and downloads killed, the killed passes joined (hand-overs are
  // served meanwhile), then the sessions freed. The manager stays usable. Main thread.
  void DropAllSessions();
  // The run has ended: every session of the run is finished.
  bool NothingToDo();
  TDownloadSessionPtr GetSessionById(int32_t AId);
  // Queues one pass of a session (main thread).
  void RunSession(const TDownloadSessionPtr& ASession);
  // The session loop; ASender is the pass that has just ended, or null. Main thread.
  void DoSessionLoop(UJobManager::TCustomJob* ASender);
  void DoStateChanged();
  // Handlers of the download manager's job start and job end; main thread.
  void ProcessDownloadJobStartEvent(UJobManager::TCustomJob* ASender);
  void ProcessDownloadJobFinishEvent(UJobManager::TCustomJob* ASender);

  int32_t SessionsLimit() const { return JobsLimit(); }
  void SetSessionsLimit(int32_t Value) { SetJobsLimit(Value); }
  int32_t DownloadJobsLimit() const { return FDownloadManager->JobsLimit(); }
  // Values of 0 and below give a limit of 1.
  void SetDownloadJobsLimit(int32_t Value);
  int32_t LoadedSessionsLimit() const { return FLoadedSessionsLimit.load(); }
  void SetLoadedSessionsLimit(int32_t Value) { FLoadedSessionsLimit = Value; }

  // Handlers are set on the main thread before Start.
  UJobManager::TManagerNotifyEvent OnStateChanged() const { return FOnStateChanged; }
  void SetOnStateChanged(UJobManager::TManagerNotifyEvent Value) {
    FOnStateChanged = std::move(Value);
  }
  UJobManager::TJobNotifyEvent OnSessionStateChanged() const { return FOnSessionStateChanged; }
  void SetOnSessionStateChanged(UJobManager::TJobNotifyEvent Value) {
    FOnSessionStateChanged = std::move(Value);
  }
  UJobManager::TJobNotifyEvent OnDownloadJobStateChanged() const {
    return FOnDownloadJobStateChanged;
  }
  void SetOnDownloadJobStateChanged(UJobManager::TJobNotifyEvent Value);

  TDownloadManager* DownloadManager() const { return FDownloadManager.get(); }
  // Sessions in memory that are not loaded; a descendant that keeps sessions elsewhere may leave
  // it empty.
  TDownloadSessionList& StoredSessions() { return FStoredSessions; }
  // The sessions that the session loop considers, in the order they were loaded.
  TDownloadSessionList& LoadedSessions() { return FLoadedSessions; }

 protected:
  // The destruction, for a derived destructor to call first, before its own members go. Main
  // thread; idempotent.
  void ShutdownSessions();

 private:
  static void ClearDownloadSessionList(TDownloadSessionList& AList);
  // Stores a session whose pass is over and that reads ssFinished, once it is still loaded and
  // none of its downloads is waiting for its end (a page it holds may be their owner).
  void StoreIfFinished(const TDownloadSessionPtr& ASession);
  TDownloadSessionPtr LoadedSessionOf(const TDownloadSession* ASession);
  // Kills every download with kcDownloadPause while paused; the job ends run the session loop,
  // which must not start a nested clean-up.
  void KillDownloadsWhilePaused();

  UJobManager::TManagerNotifyEvent FOnStateChanged;
  UJobManager::TJobNotifyEvent FOnSessionStateChanged;
  UJobManager::TJobNotifyEvent FOnDownloadJobStateChanged;
  std::atomic<int32_t> FLoadedSessionsLimit{5};
  TDownloadSessionList FStoredSessions;
  TDownloadSessionList FLoadedSessions;
  bool FCleaningUp = false;  // main thread only
  bool FShutDownSessions = false;
  // Created after the session lists and stopped before them; its job ends reach the sessions.
  std::unique_ptr<TDownloadManager> FDownloadManager;
};

}  // namespace UDownloadSession
