#include "Generic/UDownloadSessionManager.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "Generic/ULog.h"
#include "platform/Errors.h"
#include "platform/Synchronize.h"

namespace UDownloadSession {
namespace {

void LogError(const char* APrefix, const std::exception_ptr& AError) {
  ULog::AppLog().LogMessageFmt("%s%s", APrefix, ExceptionMessage(AError).c_str());
}

std::vector<TDownloadSessionPtr> Snapshot(TDownloadSessionList& AList) {
  auto locked = AList.LockList();
  return *locked;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDownloadSessionThread

void TDownloadSessionThread::DoJob() {
  if (Terminated() || !FDownloadSession) return;
  TDownloadSession& S = *FDownloadSession;
  // One pass at a time inside a session's Execute.
  if (S.FExecuteIsRunning.exchange(true)) {
    ULog::AppLog().LogMessageFmt("Session pass refused, another pass is running. Session: %s",
                                 S.URL().c_str());
    return;
  }
  std::exception_ptr error;
  try {
    ReportState();
    S.FDownloadItemAvailable = false;
    S.Execute(this);
  } catch (...) {
    error = std::current_exception();
  }
  EndPass(S, error);
}

void TDownloadSessionThread::EndPass(TDownloadSession& S, const std::exception_ptr& AError) {
  // An error of a pass that is not being stopped ends its session.
  const bool failed = AError && !Terminated();
  {
    // The state is final before ExecuteIsRunning is cleared: the main thread tests the two to
    // decide whether the session gets another pass.
    std::lock_guard guard(S.FCallbackCS);
    if (failed) {
      S.SetState(ssFinished);
      S.Terminate();
    } else {
      const TDownloadSessionState state = S.State();
      if (state != ssWaitForItemPost && state != ssFinished) S.SetState(ssPending);
      if (S.Terminated()) S.SetState(ssFinished);
    }
    S.FExecuteIsRunning = false;
  }
  if (failed) {
    S.KillDownloadJobs();
    LogError("Session job exception: ", AError);
    std::rethrow_exception(AError);
  }
  if (S.State() == ssFinished) {
    try {
      if (S.KillDownloadJobs()) {
        ULog::AppLog().LogMessageFmt("Lost download jobs were killed. Session: %s",
                                     S.URL().c_str());
      }
    } catch (...) {
      LogError("Kill lost session jobs exception: ", std::current_exception());
    }
  }
  if (!AError) ReportState();
}

void TDownloadSessionThread::ThreadKillQuery(bool& ForceKill) {
  if (const TDownloadSessionPtr session = FDownloadSession) session->Wake();
  TCustomJob::ThreadKillQuery(ForceKill);
}

void TDownloadSessionThread::ReportState() {
  if (!FOnStateChanged) return;
  platform::Synchronize(this, [this] {
    if (!Terminated()) FOnStateChanged(this);
  });
}

// ---------------------------------------------------------------------------------------------
// TDownloadSessionManager

TDownloadSessionManager::TDownloadSessionManager(bool ARunScheduler)
    : TCustomManager(ARunScheduler),
      FDownloadManager(std::make_unique<TDownloadManager>(ARunScheduler)) {
  RegisterAfterJobFinishEvent([this](UJobManager::TCustomJob* AJob) { DoSessionLoop(AJob); });
  FDownloadManager->RegisterBeforeJobStartEvent(
      [this](UJobManager::TCustomJob* AJob) { ProcessDownloadJobStartEvent(AJob); });
  FDownloadManager->RegisterAfterJobFinishEvent(
      [this](UJobManager::TCustomJob* AJob) { ProcessDownloadJobFinishEvent(AJob); });
  SetSessionsLimit(2);
  SetDownloadJobsLimit(10);
}

TDownloadSessionManager::~TDownloadSessionManager() {
  ShutdownSessions();
}

void TDownloadSessionManager::ShutdownSessions() {
  if (FShutDownSessions) return;
  FShutDownSessions = true;
  FDownloadManager->SafeTerminate();
  // Stops and kills every pass and joins the pass threads while serving hand-overs.
  Shutdown();
  // The downloads' threads are joined before the pages that own them go.
  FDownloadManager.reset();
  ClearStoredSessions();
  ClearLoadedSessions();
}

void TDownloadSessionManager::DropAllSessions() {
  // Stopped first: once a session is terminated none of its passes queues another download.
  for (TDownloadSessionList* list : {&FLoadedSessions, &FStoredSessions}) {
    for (const TDownloadSessionPtr& session : Snapshot(*list)) session->Terminate();
  }
  CleanUp(false, 0);
  // Killed before the passes are joined: no download end may run the session loop meanwhile.
  FDownloadManager->CleanUp(false, kcDataStop);
  // Joins the killed passes while serving hand-overs; none of them reaches a handler now.
  FreeLostJobs();
  ClearLoadedSessions();
  ClearStoredSessions();
}

void TDownloadSessionManager::Start() {
  TCustomManager::Start();
  DoSessionLoop(nullptr);
  FDownloadManager->Start();
}

void TDownloadSessionManager::Pause() {
  TCustomManager::Pause();
  if (!FDownloadManager) return;
  FDownloadManager->Pause();
  KillDownloadsWhilePaused();
}

void TDownloadSessionManager::KillDownloadsWhilePaused() {
  if (FCleaningUp || FDownloadManager->Terminated()) return;
  FCleaningUp = true;
  try {
    FDownloadManager->CleanUp(true, kcDownloadPause);
  } catch (...) {
    FCleaningUp = false;
    throw;
  }
  FCleaningUp = false;
}

void TDownloadSessionManager::SetDownloadJobsLimit(int32_t Value) {
  FDownloadManager->SetJobsLimit(Value <= 0 ? 1 : Value);
}

void TDownloadSessionManager::SetOnDownloadJobStateChanged(UJobManager::TJobNotifyEvent Value) {
  FOnDownloadJobStateChanged = Value;
  FDownloadManager->OnJobStatusChange = std::move(Value);
}

// ---- Counts and lists

int32_t TDownloadSessionManager::LoadedSessionsCount() {
  return static_cast<int32_t>(FLoadedSessions.Count());
}

int32_t TDownloadSessionManager::TotalSessionsCount() {
  auto stored = FStoredSessions.LockList();
  return LoadedSessionsCount() + static_cast<int32_t>(stored->size());
}

int32_t TDownloadSessionManager::FinishedSessionsCount() {
  auto stored = FStoredSessions.LockList();
  return static_cast<int32_t>(std::count_if(
      stored->begin(), stored->end(), [](const auto& s) { return s->State() == ssFinished; }));
}

bool TDownloadSessionManager::NothingToDo() {
  return TotalSessionsCount() == FinishedSessionsCount();
}

void TDownloadSessionManager::ClearStoredSessions() {
  ClearDownloadSessionList(FStoredSessions);
}

void TDownloadSessionManager::ClearLoadedSessions() {
  ClearDownloadSessionList(FLoadedSessions);
}

void TDownloadSessionManager::ClearDownloadSessionList(TDownloadSessionList& AList) {
  // The head is taken each time and freed outside the lock: a session's destruction may run code
  // of a descendant.
  for (;;) {
    TDownloadSessionPtr session;
    {
      auto locked = AList.LockList();
      if (locked->empty()) return;
      session = std::move(locked->front());
      locked->erase(locked->begin());
    }
  }
}

TDownloadSessionPtr TDownloadSessionManager::GetSessionById(int32_t AId) {
  auto stored = FStoredSessions.LockList();
  auto loaded = FLoadedSessions.LockList();
  for (const auto* list : {&*loaded, &*stored}) {
    for (const TDownloadSessionPtr& session : *list) {
      if (session->ID() == AId) return session;
    }
  }
  return nullptr;
}

TDownloadSessionPtr TDownloadSessionManager::LoadedSessionOf(const TDownloadSession* ASession) {
  auto loaded = FLoadedSessions.LockList();
  for (const TDownloadSessionPtr& session : *loaded) {
    if (session.get() == ASession) return session;
  }
  return nullptr;
}

// ---- Choosing, running and storing sessions

TDownloadSessionPtr TDownloadSessionManager::GetActiveSession() {
  auto stored = FStoredSessions.LockList();
  auto loaded = FLoadedSessions.LockList();
  for (const TDownloadSessionPtr& session : *loaded) {
    if (!session->Paused() && !session->ExecuteIsRunning() && session->State() == ssPending) {
      return session;
    }
  }
  for (auto it = stored->begin(); it != stored->end(); ++it) {
    if (static_cast<int32_t>(loaded->size()) >= LoadedSessionsLimit()) return nullptr;
    if ((*it)->Paused() || (*it)->State() != ssPending) continue;
    TDownloadSessionPtr session = *it;
    stored->erase(it);
    loaded->push_back(session);
    return session;
  }
  return nullptr;
}

void TDownloadSessionManager::RunActiveSessions() {
  while (TDownloadSessionPtr session = GetActiveSession()) {
    if (session->ExecuteIsRunning()) {
      throw platform::Exception("GetActiveSession returns Session which is executed now!!");
    }
    RunSession(session);
  }
}

void TDownloadSessionManager::RunSession(const TDownloadSessionPtr& ASession) {
  ASession->SetState(ssInProgress);
  ASession->SetDownloadManager(FDownloadManager.get());
  ASession->SetSessionManager(this);
  auto thread = std::make_shared<TDownloadSessionThread>();
  thread->SetPriority(ASession->Priority());
  thread->SetDownloadSession(ASession);
  thread->SetOnStateChanged(FOnSessionStateChanged);
  AddJob(thread);
  // A pass that waits for its downloads gives up its place to the passes that wait to run.
  for (const TDownloadSessionPtr& session : Snapshot(FLoadedSessions)) {
    if (session != ASession && session->ExecuteIsRunning()) session->Wake();
  }
}

void TDownloadSessionManager::StoreSession(const TDownloadSessionPtr& ASession, bool, bool) {
  auto stored = FStoredSessions.LockList();
  auto loaded = FLoadedSessions.LockList();
  loaded->erase(std::remove(loaded->begin(), loaded->end(), ASession), loaded->end());
  if (std::find(stored->begin(), stored->end(), ASession) == stored->end()) {
    stored->push_back(ASession);
  }
}

void TDownloadSessionManager::StoreIfFinished(const TDownloadSessionPtr& ASession) {
  if (!ASession || ASession->ExecuteIsRunning() || ASession->State() != ssFinished) return;
  if (ASession->DownloadJobsPosted() > 0) return;
  StoreSession(ASession, true, true);
}

// ---- The session loop

void TDownloadSessionManager::DoSessionLoop(UJobManager::TCustomJob* ASender) {
  if (!FDownloadManager || FDownloadManager->Terminated()) return;
  if (!Terminated()) {
    try {
      if (auto* pass = dynamic_cast<TDownloadSessionThread*>(ASender)) {
        // A pass that ended by itself is done with its session and lets go of it here, so that a
        // session is freed on the main thread and not wherever the pass object goes. A killed
        // pass may still be running and keeps it.
        const TDownloadSessionPtr session = pass->SharedSession();
        if (!pass->Killed()) pass->SetDownloadSession(nullptr);
        if (session) {
          if (session->Paused()) return;
          if (session->State() == ssFinished) StoreIfFinished(LoadedSessionOf(session.get()));
        }
      }
      if (FDownloadManager->Terminated()) return;
      if (FDownloadManager->TotalJobsCount() < FDownloadManager->JobsLimit()) {
        for (const TDownloadSessionPtr& session : Snapshot(FLoadedSessions)) {
          if (session->Paused()) continue;
          if (!session->ExecuteIsRunning() && session->State() == ssWaitForItemPost) {
            RunSession(session);
          }
          if (FDownloadManager->TotalJobsCount() > FDownloadManager->JobsLimit()) break;
        }
      }
      RunActiveSessions();
      DoStateChanged();
    } catch (...) {
      LogError("Session loop exception: ", std::current_exception());
      if (!Terminated()) throw;
    }
  }
  if (Paused()) KillDownloadsWhilePaused();
}

void TDownloadSessionManager::DoStateChanged() {
  if (!FOnStateChanged || Terminated()) return;
  try {
    platform::Synchronize(this, [this] {
      if (!Terminated()) FOnStateChanged(this);
    });
  } catch (...) {
    LogError("TDownloadSessionManager.DoStateChanged exception: ", std::current_exception());
    if (!Terminated()) throw;
  }
}

void TDownloadSessionManager::ProcessDownloadJobStartEvent(UJobManager::TCustomJob* ASender) {
  if (Terminated() || ASender->Owner() == nullptr || !FOnDownloadJobStateChanged) return;
  try {
    FOnDownloadJobStateChanged(ASender);
  } catch (...) {
  }
}

void TDownloadSessionManager::ProcessDownloadJobFinishEvent(UJobManager::TCustomJob* ASender) {
  if (Terminated()) return;
  auto* item = dynamic_cast<TDownloadItem*>(ASender->Owner());
  if (item == nullptr) return;
  // Held to the end of the handler: storing the session may free it, and the download handler
  // below still reads the page.
  TDownloadSessionPtr keep;
  if (TDownloadSession* session = item->DownloadSession()) {
    keep = LoadedSessionOf(session);
    session->ProcessJobFinishEvent(ASender);
    // A finished session whose pass ended before this download is stored now.
    if (session->State() == ssFinished) StoreIfFinished(keep);
  }
  if (FOnDownloadJobStateChanged) FOnDownloadJobStateChanged(ASender);
  DoSessionLoop(nullptr);
}

}  // namespace UDownloadSession
