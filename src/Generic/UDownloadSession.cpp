#include "Generic/UDownloadSession.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "Generic/UDownloadSessionManager.h"
#include "Generic/ULog.h"
#include "platform/Errors.h"

namespace UDownloadSession {
namespace {

bool IsDone(TDownloadItemState AState) {
  return AState == disDownloaded || AState == disDownloadError;
}

// The stored states that the state queues serve: pages still to be fetched or processed.
bool IsQueued(TDownloadItemState AState) {
  return AState == disNotStartedYet || AState == disDownloading ||
         AState == disDownloadedNotProcessed || AState == disDownloadErrorNotProcessed;
}

// A look-up goes on below a page that reads partially downloaded. Below a processed page that
// reads processed there is nothing unfinished that it could reach, so both count as open.
bool OpensChildren(TDownloadItemState AState) {
  return AState == disDownloaded || AState == disPartiallyDownloaded;
}

// The one lock of the bookkeeping of every page tree; see TDownloadItem.
std::mutex& TreeLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDownloadItem::TStateQueues

// The pages of one tree in each unfinished state that a look-up from the root reaches, in the
// order in which the walk finds them: the root; then the children of a page before any page
// deeper below it, in list order; then what lies below each child, child after child. A page's
// place follows from its path of sibling places, so the first page of a queue is the walk's
// answer.
class TDownloadItem::TStateQueues {
 public:
  explicit TStateQueues(TDownloadItem* ARoot) {
    Add(ARoot);
    ForPagesBelow(ARoot, [this](TDownloadItem* AItem) { Add(AItem); });
  }

  TDownloadItem* First(TDownloadItemState AState, const TTake& ATake) const {
    for (TDownloadItem* item : FQueues[AState]) {
      if (!ATake || ATake(item)) return item;
    }
    return nullptr;
  }
  size_t Count(TDownloadItemState AState) const { return FQueues[AState].size(); }
  // A reachable page changed its state. On a page other than the root, a change between open
  // and closed shows or hides what lies below it.
  void Move(TDownloadItem* AItem, TDownloadItemState AOld, TDownloadItemState ANew) {
    if (IsQueued(AOld)) FQueues[AOld].erase(AItem);
    if (IsQueued(ANew)) FQueues[ANew].insert(AItem);
    if (AItem->FParent == nullptr || OpensChildren(AOld) == OpensChildren(ANew)) return;
    if (OpensChildren(ANew)) {
      ForPagesBelow(AItem, [this](TDownloadItem* AItem) { Add(AItem); });
    } else {
      ForPagesBelow(AItem, [this](TDownloadItem* AItem) { Remove(AItem); });
    }
  }
  // A page that became reachable, with what lies below it.
  void Show(TDownloadItem* AItem) {
    Add(AItem);
    if (OpensChildren(AItem->FState)) {
      ForPagesBelow(AItem, [this](TDownloadItem* AItem) { Add(AItem); });
    }
  }

 private:
  // The walk's order of two pages of the tree.
  struct TWalkOrder {
    bool operator()(const TDownloadItem* x, const TDownloadItem* y) const {
      if (x == y) return false;
      const TDownloadItem* ax = x;
      const TDownloadItem* ay = y;
      while (ax->FDepth > ay->FDepth) ax = ax->FParent;
      while (ay->FDepth > ax->FDepth) ay = ay->FParent;
      if (ax == ay) return x->FDepth < y->FDepth;  // the upper page first
      while (ax->FParent != ay->FParent) {
        ax = ax->FParent;
        ay = ay->FParent;
      }
      // ax and ay are children of the lowest page above both: such a child itself comes before
      // anything deeper, then the order of the children decides.
      const bool xIsChild = ax == x, yIsChild = ay == y;
      if (xIsChild != yIsChild) return xIsChild;
      return ax->FChildIndex < ay->FChildIndex;
    }
  };

  void Add(TDownloadItem* AItem) {
    if (IsQueued(AItem->FState)) FQueues[AItem->FState].insert(AItem);
  }
  void Remove(TDownloadItem* AItem) {
    if (IsQueued(AItem->FState)) FQueues[AItem->FState].erase(AItem);
  }
  // Calls AVisit for every page below AItem that a look-up passing AItem reaches.
  template <class F>
  static void ForPagesBelow(TDownloadItem* AItem, const F& AVisit) {
    std::vector<TDownloadItem*> parents{AItem};
    while (!parents.empty()) {
      TDownloadItem* parent = parents.back();
      parents.pop_back();
      for (TDownloadItem* child = parent->FFirstChild; child != nullptr;
           child = child->FNextSibling) {
        AVisit(child);
        if (OpensChildren(child->FState)) parents.push_back(child);
      }
    }
  }

  std::array<std::set<TDownloadItem*, TWalkOrder>, disDownloadError + 1> FQueues;
};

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

std::string FailureReason(const UJobManager::TCustomJob& AJob) {
  // A kill without a code of its own is the job framework's time-out.
  if (AJob.Killed() && AJob.ResultCode() == 0) return "Timed out";
  const std::string text = AJob.FailureText();
  return text.empty() ? "Download failed" : text;
}

bool IsPageFailure(const UJobManager::TCustomJob& AJob) {
  const int32_t code = AJob.ResultCode();
  return !AJob.Success() && code != kcDownloadPause && code != kcUserStop && code != kcDataStop;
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

TDownloadItem::TDownloadItem() = default;

const std::string& TDownloadItem::NoText() {
  static const std::string empty;
  return empty;
}

TDownloadItem::TOutcome& TDownloadItem::Outcome() {
  if (!FOutcome) FOutcome = std::make_unique<TOutcome>();
  return *FOutcome;
}

void TDownloadItem::ReleaseResourceData() {
  if (!FOutcome) return;
  std::string().swap(FOutcome->ResourceData);
  if (FOutcome->AttachmentName.empty() && FOutcome->RedirectUrl.empty() &&
      FOutcome->FailReason.empty()) {
    FOutcome.reset();
  }
}

TDownloadItem::~TDownloadItem() {
  if (TItemList* list = FItems.Peek()) {
    auto items = list->LockList();
    while (!items->empty()) items->pop_back();
  }
}

void TDownloadItem::ForEachItem(const std::function<void(TDownloadItem*)>& AVisit) {
  TItemList* list = FItems.Peek();
  if (list == nullptr) return;
  auto items = list->LockList();
  for (const auto& child : *items) AVisit(child.get());
}

bool TDownloadItem::HasItems() {
  TItemList* list = FItems.Peek();
  return list != nullptr && list->Count() > 0;
}

TDownloadItem* TDownloadItem::AddItem(std::unique_ptr<TDownloadItem> AItem) {
  TDownloadItem* item = AItem.get();
  item->SetDownloadSession(DownloadSession());
  item->FParent = this;
  Items().LockList()->push_back(std::move(AItem));

  std::lock_guard tree(TreeLock());
  item->FQueues.reset();  // no longer a root
  item->FChildIndex = FLastChild != nullptr ? FLastChild->FChildIndex + 1 : 0;
  (FLastChild != nullptr ? FLastChild->FNextSibling : FFirstChild) = item;
  FLastChild = item;
  // The depths of the page and of the pages below it.
  std::vector<TDownloadItem*> pages{item};
  while (!pages.empty()) {
    TDownloadItem* page = pages.back();
    pages.pop_back();
    page->FDepth = page->FParent->FDepth + 1;
    for (TDownloadItem* child = page->FFirstChild; child; child = child->FNextSibling) {
      pages.push_back(child);
    }
  }
  item->PropagateUnfinished(false);  // it counted for nothing before
  // A look-up from the root goes on to the children of the root and of reachable open pages.
  bool reachable = false;
  TDownloadItem* root = TreeRoot(reachable);
  if (root->FQueues && (root == this || (reachable && OpensChildren(FState)))) {
    root->FQueues->Show(item);
  }
  return item;
}

bool TDownloadItem::RemoveItem(TDownloadItem* AItem) {
  std::unique_ptr<TDownloadItem> removed;  // freed once the locks are let go
  {
    auto items = Items().LockList();
    std::lock_guard tree(TreeLock());
    // A finished page is in no state queue, nor is anything below it, and it counts as no
    // unfinished child: only the sibling links change.
    if (AItem->FParent != this || AItem->Unfinished()) return false;
    TDownloadItem* previous = nullptr;
    for (TDownloadItem* child = FFirstChild; child != AItem; child = child->FNextSibling)
      previous = child;
    (previous != nullptr ? previous->FNextSibling : FFirstChild) = AItem->FNextSibling;
    if (FLastChild == AItem) FLastChild = previous;
    const auto at = std::find_if(items->begin(), items->end(),
                                 [&](const auto& AChild) { return AChild.get() == AItem; });
    removed = std::move(*at);
    items->erase(at);
  }
  return true;
}

void TDownloadItem::SetState(TDownloadItemState Value) {
  std::lock_guard tree(TreeLock());
  const TDownloadItemState old = FState.load();
  if (old == Value) return;
  const bool wasUnfinished = Unfinished();
  FState = Value;
  PropagateUnfinished(wasUnfinished);
  bool reachable = false;
  TDownloadItem* root = TreeRoot(reachable);
  if (root->FQueues && reachable) root->FQueues->Move(this, old, Value);
}

void TDownloadItem::SetUrl(const std::string& Value) {
  FURL = Value;
}

bool TDownloadItem::Unfinished() const {
  const TDownloadItemState state = FState.load();
  return !IsDone(state) || (state == disDownloaded && FUnfinishedChildren.load() > 0);
}

void TDownloadItem::PropagateUnfinished(bool AWasUnfinished) {
  for (TDownloadItem* item = this; item->FParent != nullptr; item = item->FParent) {
    const bool unfinished = item->Unfinished();
    if (unfinished == AWasUnfinished) return;
    AWasUnfinished = item->FParent->Unfinished();
    item->FParent->FUnfinishedChildren += unfinished ? 1 : -1;
  }
}

TDownloadItem* TDownloadItem::TreeRoot(bool& AReachable) {
  AReachable = true;
  TDownloadItem* root = this;
  while (root->FParent != nullptr) {
    root = root->FParent;
    if (root->FParent != nullptr && !OpensChildren(root->FState)) AReachable = false;
  }
  return root;
}

TDownloadItemState TDownloadItem::State() {
  const TDownloadItemState state = FState.load();
  return state == disDownloaded && FUnfinishedChildren.load() > 0 ? disPartiallyDownloaded : state;
}

TDownloadItem* TDownloadItem::FindItemById(int32_t AId) {
  if (AId == 0) return nullptr;
  if (Id() == AId) return this;
  TDownloadItem* found = nullptr;
  ForEachItem([&](TDownloadItem* AChild) {
    if (found == nullptr) found = AChild->FindItemById(AId);
  });
  return found;
}

TDownloadItem* TDownloadItem::GetNextStateItem(TDownloadItemState AState, const TTake& ATake) {
  if (IsQueued(AState)) {
    std::lock_guard tree(TreeLock());
    if (FParent == nullptr) {
      if (!FQueues) FQueues = std::make_unique<TStateQueues>(this);
      return FQueues->First(AState, ATake);
    }
  }
  // The walk takes the child lists' locks, so never under the tree lock.
  return WalkNextStateItem(AState, ATake);
}

size_t TDownloadItem::CountNextStateItems(TDownloadItemState AState) {
  if (!IsQueued(AState)) return 0;
  std::lock_guard tree(TreeLock());
  if (FParent != nullptr) return 0;
  if (!FQueues) FQueues = std::make_unique<TStateQueues>(this);
  return FQueues->Count(AState);
}

TDownloadItem* TDownloadItem::WalkNextStateItem(TDownloadItemState AState, const TTake& ATake) {
  const auto taken = [&](TDownloadItem* AItem) {
    return AItem->State() == AState && (!ATake || ATake(AItem));
  };
  if (taken(this)) return this;
  TItemList* list = FItems.Peek();
  if (list == nullptr) return nullptr;
  auto items = list->LockList();
  for (const auto& child : *items) {
    if (taken(child.get())) return child.get();
  }
  for (const auto& child : *items) {
    if (child->State() != disPartiallyDownloaded) continue;
    if (TDownloadItem* found = child->WalkNextStateItem(AState, ATake)) return found;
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
  ARoot->ForEachItem([this](TDownloadItem* AChild) { AddTree(AChild); });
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

TDownloadSessionState TDownloadSession::State() {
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
  {
    // Taken so that a post that has seen the session running has queued its job before this
    // returns: whoever stops the session then finds every download of it in the download manager.
    std::lock_guard guard(FCallbackCS);
    FTerminated = true;
  }
  Wake();
}

bool TDownloadSession::WaitForWork(std::chrono::steady_clock::time_point ADeadline,
                                   bool AForDownload) {
  std::unique_lock guard(FWaitLock);
  FWaitingForDownload = AForDownload;
  FWaitWake.wait_until(guard, ADeadline,
                       [&] { return FWoken || Terminated() || (AForDownload && FDownloadEnded); });
  FWaitingForDownload = false;
  FWoken = false;
  const bool ended = AForDownload && FDownloadEnded;
  if (AForDownload) FDownloadEnded = false;
  return ended;
}

void TDownloadSession::Wake() {
  {
    std::lock_guard guard(FWaitLock);
    FWoken = true;
  }
  FWaitWake.notify_all();
}

bool TDownloadSession::PostDownloadJob(const UJobManager::TJobPtr& ADownloadJob,
                                       TDownloadItem* ADownloadItem) {
  if (!ADownloadJob) throw platform::Exception("TCustomManager.AddJob. AJob is unassigned");
  std::lock_guard guard(FCallbackCS);
  if (Terminated()) return false;
  if (ADownloadItem->State() == disDownloading) {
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
        item->SetFailReason(FailureReason(*ADownloadJob));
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
  bool waiting;
  {
    std::lock_guard guard(FWaitLock);
    FDownloadEnded = true;
    waiting = FWaitingForDownload;
  }
  // A pass in one of its pacing rests takes the end when the rest is over: no wake-up for it.
  if (waiting) FWaitWake.notify_all();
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
