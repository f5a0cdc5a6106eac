#include "Generic/UDownloadSession.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "Generic/UDownloadSessionManager.h"
#include "Generic/ULog.h"
#include "platform/Errors.h"

namespace UDownloadSession {
namespace {

bool IsDone(TDownloadItemState AState) {
  return AState == disDownloaded || AState == disDownloadError;
}

}  // namespace

std::string ExceptionMessage(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

TDownloadJobResult TakeDownloadResult(UJobManager::TCustomJob& AJob) {
  if (auto* job = dynamic_cast<UDownloadJob::TDownloadJob*>(&AJob)) {
    TDownloadJobResult result;
    result.ResourceData = job->TakeResourceData();
    result.ResourceType = job->ResourceType();
    result.DownloadedSize = job->DownloadedSize();
    result.LastModified = job->LastModified();
    result.Redirected = job->Redirected();
    result.RedirectUrl = job->RedirectUrl();
    result.ContentDisposition = job->GetHeader("Content-Disposition");
    return result;
  }
  if (const auto* source = dynamic_cast<const TDownloadResultSource*>(&AJob)) {
    return source->DownloadResult();
  }
  return {};
}

std::string AttachmentNameOf(const std::string& AContentDisposition) {
  if (AContentDisposition.find("attachment") == std::string::npos) return {};
  try {
    static const std::string kFileName = "filename=\"";
    // Without the key the name is read from the tenth character on, where it would start after
    // a leading key.
    const size_t key = AContentDisposition.find(kFileName);
    const size_t start = key == std::string::npos ? kFileName.size() - 1 : key + kFileName.size();
    const size_t end = AContentDisposition.find('"', start);
    if (end == std::string::npos) return {};
    return AContentDisposition.substr(start, end - start);
  } catch (const std::exception&) {
    throw platform::Exception("Translating attachment failed: " + AContentDisposition);
  }
}

// ---------------------------------------------------------------------------------------------
// TDownloadItem

TDownloadItem::~TDownloadItem() {
  auto items = FItems.LockList();
  while (!items->empty()) items->pop_back();
}

TDownloadItem* TDownloadItem::AddItem(std::unique_ptr<TDownloadItem> AItem) {
  TDownloadItem* item = AItem.get();
  item->SetDownloadSession(DownloadSession());
  item->FParent = this;
  FItems.LockList()->push_back(std::move(AItem));
  return item;
}

void TDownloadItem::SetState(TDownloadItemState Value) {
  FState = Value;
}

void TDownloadItem::SetUrl(const std::string& Value) {
  FURL = Value;
}

TDownloadItemState TDownloadItem::GetState() {
  const TDownloadItemState state = FState.load();
  if (state != disDownloaded) return state;
  auto items = FItems.LockList();
  for (const auto& child : *items) {
    if (!IsDone(child->GetState())) return disPartiallyDownloaded;
  }
  return state;
}

TDownloadItem* TDownloadItem::FindItemById(int32_t AId) {
  if (AId == 0) return nullptr;
  if (Id() == AId) return this;
  auto items = FItems.LockList();
  for (const auto& child : *items) {
    if (TDownloadItem* found = child->FindItemById(AId)) return found;
  }
  return nullptr;
}

TDownloadItem* TDownloadItem::GetNextStateItem(TDownloadItemState AState) {
  if (GetState() == AState) return this;
  auto items = FItems.LockList();
  for (const auto& child : *items) {
    if (child->GetState() == AState) return child.get();
  }
  for (const auto& child : *items) {
    if (child->GetState() != disPartiallyDownloaded) continue;
    if (TDownloadItem* found = child->GetNextStateItem(AState)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TDownloadItemIndex

void TDownloadItemIndex::Add(TDownloadItem* AItem) {
  if (AItem->Id() != 0) FItems.emplace(AItem->Id(), AItem);
}

void TDownloadItemIndex::AddTree(TDownloadItem* ARoot) {
  Add(ARoot);
  auto items = ARoot->Items().LockList();
  for (const auto& child : *items) AddTree(child.get());
}

TDownloadItem* TDownloadItemIndex::Find(int32_t AId) const {
  const auto found = FItems.find(AId);
  return AId == 0 || found == FItems.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------------
// TDownloadSession

TDownloadSession::TDownloadSession(const std::string& AUrl,
                                   TDownloadSessionManager* ASessionManager)
    : FURL(AUrl), FSessionManager(ASessionManager) {}

TDownloadSession::~TDownloadSession() = default;

void TDownloadSession::InitSession() {
  FState = ssPending;
  FTerminated = false;
  {
    std::lock_guard guard(FCallbackCS);
    FDownloadJobsPosted = 0;
  }
  FDownloadItemAvailable = false;
}

void TDownloadSession::SetState(TDownloadSessionState Value) {
  FState = Value;
}

TDownloadSessionState TDownloadSession::GetState() {
  const TDownloadSessionState state = FState.load();
  if (state == ssPending && !FDownloadItemAvailable.load() && DownloadJobsPosted() > 0) {
    return ssWaitForItem;
  }
  return state;
}

int32_t TDownloadSession::DownloadJobsPosted() {
  std::lock_guard guard(FCallbackCS);
  return FDownloadJobsPosted;
}

void TDownloadSession::IncPostedJobs() {
  std::lock_guard guard(FCallbackCS);
  ++FDownloadJobsPosted;
}

void TDownloadSession::DecPostedJobs() {
  std::lock_guard guard(FCallbackCS);
  --FDownloadJobsPosted;
}

void TDownloadSession::SetRootItem(std::unique_ptr<TDownloadItem> Value) {
  if (Value) Value->SetDownloadSession(this);
  FRootItem = std::move(Value);
}

void TDownloadSession::Execute(TDownloadSessionThread* AThread) {
  const bool threadTerminated = AThread != nullptr && AThread->Terminated();
  if (threadTerminated || Terminated()) return;
  try {
    SetState(ssFinished);
  } catch (...) {
    ULog::AppLog().LogMessageFmt("Session EXECUTE error: %s",
                                 ExceptionMessage(std::current_exception()).c_str());
    if (AThread == nullptr || !AThread->Terminated()) Terminate();
  }
}

void TDownloadSession::Terminate() {
  // Taken so that a post that has seen the session running has queued its job before this
  // returns: whoever stops the session then finds every download of it in the download manager.
  std::lock_guard guard(FCallbackCS);
  FTerminated = true;
}

bool TDownloadSession::PostDownloadJob(const UJobManager::TJobPtr& ADownloadJob,
                                       TDownloadItem* ADownloadItem) {
  if (!ADownloadJob) throw platform::Exception("TCustomManager.AddJob. AJob is unassigned");
  std::lock_guard guard(FCallbackCS);
  if (Terminated()) return false;
  if (ADownloadItem->GetState() == disDownloading) {
    throw platform::Exception("Download Item already posted for download");
  }
  TDownloadManager* manager = DownloadManager();
  if (manager == nullptr) throw platform::Exception("The session has no download manager");
  // The page is marked before the job is queued: a fast job's end must find it downloading.
  const TDownloadItemState oldState = ADownloadItem->StoredState();
  TDownloadSession* const oldSession = ADownloadItem->DownloadSession();
  IncPostedJobs();
  ADownloadItem->SetDownloadSession(this);
  ADownloadJob->SetOwner(ADownloadItem);
  ADownloadJob->SetRetryCount(ADownloadItem->RetryCount());
  ADownloadItem->SetState(disDownloading);
  try {
    manager->AddJob(ADownloadJob);
  } catch (...) {
    ADownloadJob->SetOwner(nullptr);
    ADownloadItem->SetState(oldState);
    ADownloadItem->SetDownloadSession(oldSession);
    DecPostedJobs();
    throw;
  }
  return true;
}

void TDownloadSession::ProcessJobFinishEvent(UJobManager::TCustomJob* ADownloadJob) {
  DecPostedJobs();
  auto* item = dynamic_cast<TDownloadItem*>(ADownloadJob->Owner());
  if (item != nullptr) {
    // Whatever fails here, the page leaves disDownloading.
    try {
      item->SetResultCode(ADownloadJob->ResultCode());
      if (ADownloadJob->Success()) {
        TDownloadJobResult result = TakeDownloadResult(*ADownloadJob);
        item->SetResourceData(std::move(result.ResourceData));
        item->SetResourceType(result.ResourceType);
        item->SetAttachmentName(AttachmentNameOf(result.ContentDisposition));
        item->SetSize(static_cast<int32_t>(
            std::clamp<int64_t>(result.DownloadedSize, 0, std::numeric_limits<int32_t>::max())));
        item->SetLastModified(result.LastModified);
        item->SetRedirected(result.Redirected);
        item->SetRedirectUrl(result.RedirectUrl);
        item->SetState(disDownloadedNotProcessed);
      } else {
        item->SetNeedRestart(ADownloadJob->Killed() &&
                             (ADownloadJob->RetryCount() < ADownloadJob->MaxRetries() ||
                              ADownloadJob->ResultCode() == kcDownloadPause));
        item->SetState(disDownloadErrorNotProcessed);
      }
    } catch (...) {
      ULog::AppLog().LogMessageFmt("%s", ExceptionMessage(std::current_exception()).c_str());
      item->SetState(disDownloadErrorNotProcessed);
    }
  }
  FDownloadItemAvailable = true;
}

bool TDownloadSession::KillDownloadJobs() {
  try {
    TDownloadManager* manager = DownloadManager();
    if (manager == nullptr) return false;
    std::vector<UJobManager::TJobPtr> jobs;
    {
      // Both lists at once (in the framework's lock order): the scheduler moves a job from one
      // to the other, and a job read in neither would be missed.
      auto pending = manager->PendingJobs().LockList();
      auto working = manager->WorkingJobs().LockList();
      for (const auto* list : {&*working, &*pending}) {
        for (const UJobManager::TJobPtr& job : *list) {
          const auto* item = dynamic_cast<const TDownloadItem*>(job->Owner());
          if (item != nullptr && item->DownloadSession() == this && !job->EndClaimed()) {
            jobs.push_back(job);
          }
        }
      }
    }
    for (const UJobManager::TJobPtr& job : jobs) {
      try {
        manager->KillJob(job, kcDataStop);
      } catch (...) {
      }
    }
    return !jobs.empty();
  } catch (...) {
    return false;
  }
}

}  // namespace UDownloadSession
