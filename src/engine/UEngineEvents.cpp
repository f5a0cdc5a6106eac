/*
 * Turns the engine's notifications into value copies for one IEngineListener. The constructor
 * hooks four handlers into the manager: a download job's state becomes a row or its end, a session
 * pass's state empties the session's parsed items into pages, and a manager state or run error
 * sends a fresh RunState. FJobs links the two directions: the job handler records the jobs it
 * reports, and StopDownload finds them there by id. The handlers catch and log std::exception, so
 * such an error does not reach the engine code that called.
 */
#include "engine/UEngineEvents.h"

#include "Generic/UDownloadJob.h"
#include "Generic/UDownloadManager.h"
#include "Generic/ULog.h"
#include "engine/UExtractorSession.h"

namespace UEngineEvents {

using UExtractorSession::TExtractorItem;
using UExtractorSession::TExtractorSession;

TParsedPage CopyPage(TExtractorItem& AItem) {
  TParsedPage page;
  page.Url = AItem.Url();
  page.Host = AItem.Host();
  page.Domain = AItem.Domain();
  page.DownloadError = AItem.State() == UDownloadSession::disDownloadError;
  if (page.DownloadError) page.FailReason = AItem.FailReason();
  page.Size = AItem.Size();
  page.LastModified = AItem.LastModified();
  page.DisplayName = AItem.DisplayName();
  page.DataExtracted = AItem.DataExtracted();
  page.SearchEngineRequest = AItem.SearchEngineRequest();
  page.Level = AItem.Level();
  // The cast limits the move to the findings part, so the fields filled above stay. A page with no
  // findings to take keeps the default ones.
  if (std::unique_ptr<UFindings::TFindings> found = AItem.TakeFindings())
    static_cast<UFindings::TFindings&>(page) = std::move(*found);
  return page;
}

TEngineEvents::TEngineEvents(UExtractorManager::TExtractorManager& AManager,
                             IEngineListener& AListener)
    : FManager(AManager), FListener(AListener) {
  FManager.SetOnDownloadJobStateChanged(
      [this](UJobManager::TCustomJob* ASender) { ProcessDownloadJobState(ASender); });
  FManager.SetOnSessionStateChanged(
      [this](UJobManager::TCustomJob* ASender) { ProcessSessionState(ASender); });
  FManager.SetOnStateChanged(
      [this](UJobManager::TCustomManager*) { ProcessSessionManagerState(); });
  FManager.SetOnRunError([this](UJobManager::TCustomManager*) { ProcessSessionManagerState(); });
}

// The handlers capture this; left registered, they would call into a freed object.
TEngineEvents::~TEngineEvents() {
  FManager.SetOnDownloadJobStateChanged(nullptr);
  FManager.SetOnSessionStateChanged(nullptr);
  FManager.SetOnStateChanged(nullptr);
  FManager.SetOnRunError(nullptr);
}

TTraffic TEngineEvents::TakeTraffic() {
  UDownloadManager::TDownloadManager& downloads = *FManager.DownloadManager();
  TTraffic traffic;
  // The meter has to be read before the reset, which starts the next count.
  traffic.Bytes = downloads.MeterBytes();
  downloads.ResetMeter();
  traffic.WorkingDownloads = downloads.WorkingJobsCount();
  return traffic;
}

TRunState TEngineEvents::RunState() const {
  TRunState state;
  state.NothingToDo = FManager.NothingToDo();
  state.Paused = FManager.Paused();
  state.InProgress = FManager.InProgress();
  state.TotalSessions = FManager.TotalSessionsCount();
  state.FinishedSessions = FManager.FinishedSessionsCount();
  state.PendingPasses = FManager.PendingJobsCount();
  state.WorkingPasses = FManager.WorkingJobsCount();
  state.PendingDownloads = FManager.DownloadManager()->PendingJobsCount();
  state.WorkingDownloads = FManager.DownloadManager()->WorkingJobsCount();
  state.ProgressUrl = FManager.GetProgressUrl();
  state.ProgressText = FManager.GetProgressText();
  state.ProgressSize = FManager.GetProgressSize();
  state.RunFailed = FManager.RunFailed();
  if (state.RunFailed) state.RunError = FManager.RunError();
  state.AnyPageFetched = FManager.AnyPageFetched();
  // Taken once, so that address and reason belong to the same failure.
  const UExtractorManager::TDownloadFailure failure = FManager.FirstFailure();
  state.FirstFailureUrl = failure.Url;
  state.FirstFailureReason = failure.Reason;
  return state;
}

bool TEngineEvents::StopDownload(int32_t AJobId, bool AStopSite) {
  const auto found = FJobs.find(AJobId);
  if (found == FJobs.end()) return false;
  // FJobs holds weak pointers, so a row does not keep its job alive; lock() gives null once the
  // job is freed, and a job whose end is already claimed is left alone too.
  const std::shared_ptr<UJobManager::TCustomJob> job = found->second.lock();
  if (!job || job->EndClaimed()) return false;
  if (AStopSite) {
    // Without an extractor session the site part is skipped, yet the download is still stopped and
    // the result is true.
    if (auto* item = dynamic_cast<TExtractorItem*>(job->Owner())) {
      if (auto* session = dynamic_cast<TExtractorSession*>(item->DownloadSession()))
        session->Stop();
    }
  }
  // The code is set first, so that it is in place before the shortened time-out can end the job.
  job->SetResultCode(UJobManager::kcUserStop);
  job->SetTimeOut(1);
  return true;
}

void TEngineEvents::ProcessDownloadJobState(UJobManager::TCustomJob* ASender) {
  try {
    auto* job = dynamic_cast<UDownloadJob::TDownloadJob*>(ASender);
    auto* item = job ? dynamic_cast<TExtractorItem*>(job->Owner()) : nullptr;
    if (item == nullptr) return;
    if (!job->InProgress()) {
      // The erase succeeds once per entry, so a repeated end notice sends nothing, nor does the
      // end of a job that never had a row.
      if (FJobs.erase(job->ID()) > 0) FListener.DownloadEnded(job->ID());
      return;
    }
    // The first notice of job 7 in progress adds it here; later ones leave the entry as it is and
    // just send a fresh row.
    FJobs.try_emplace(job->ID(), job->weak_from_this());
    TDownloadRow row;
    row.JobId = job->ID();
    row.DisplayName = item->DisplayName();
    row.Url = item->Url();
    row.Redirected = job->Redirected();
    row.RedirectUrl = job->RedirectUrl();
    row.TotalSize = job->TotalSize();
    row.DownloadedSize = job->DownloadedSize();
    row.StatusText = job->StatusText();
    auto* session = dynamic_cast<TExtractorSession*>(item->DownloadSession());
    row.IntelligentSearch =
        session != nullptr && session->Mode() == UExtractorManager::esmIntelligentSearch;
    FListener.DownloadChanged(row);
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Download state handler error: %s", e.what());
  }
}

void TEngineEvents::ProcessSessionState(UJobManager::TCustomJob* ASender) {
  try {
    auto* pass = dynamic_cast<UDownloadSession::TDownloadSessionThread*>(ASender);
    auto* session = pass ? dynamic_cast<TExtractorSession*>(pass->DownloadSession()) : nullptr;
    if (session == nullptr) return;
    std::vector<TParsedPage> pages;
    {
      // The crawl thread adds pages under this lock; the copies leave it before the listener runs.
      auto locked = session->ParsedItems().LockList();
      pages.reserve(locked->size());
      const bool intelligent = session->Mode() == UExtractorManager::esmIntelligentSearch;
      for (TExtractorItem* item : *locked) {
        pages.push_back(CopyPage(*item));
        pages.back().IntelligentRoot = intelligent && item == session->RootItem();
      }
      // Cleared under the same lock as the copying, so a page added meanwhile is not lost and a
      // copied one is not handed over again.
      locked->clear();
    }
    if (!pages.empty()) FListener.PagesParsed(std::move(pages));
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Session state handler error: %s", e.what());
  }
}

// Serves both state changes and run errors; RunFailed in the copy tells the listener of a failure.
void TEngineEvents::ProcessSessionManagerState() {
  try {
    FListener.RunStateChanged(RunState());
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Manager state handler error: %s", e.what());
  }
}

}  // namespace UEngineEvents
