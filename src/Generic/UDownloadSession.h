#pragma once
// Crawl sessions and their page trees. A crawl session (TDownloadSession) is one start address with
// a tree of pages to fetch (TDownloadItem, one item per page). The session manager runs a session
// in passes, each on a thread of its own; a pass posts download jobs for pages of the tree, and
// when a download ends the main thread stores its result into the page and marks it for processing.
//
// Threads: PostDownloadJob and the tree walks run on the session's pass thread;
// ProcessJobFinishEvent runs on the main thread while the pass may run. A page's result fields are
// written by its job end only while it reads disDownloading, and published by the state change that
// follows them.
//
// Creation is two-phase: construct, then initialise through the most derived override (the Create
// templates below), so that a derived page or session has its own fields set from the start.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Generic/UDownloadManager.h"
#include "Generic/UJobManager.h"
#include "platform/DateTime.h"
#include "platform/Lazy.h"
#include "platform/LockedList.h"
#include "platform/Thread.h"

namespace UDownloadSession {

class TDownloadSession;
class TDownloadSessionManager;
class TDownloadSessionThread;

// Stored as integers in the project database.
enum TDownloadItemState {
  disNotStartedYet = 0,              // not fetched yet (new, or to be fetched again)
  disDownloading = 1,                // a download job is posted for it
  disDownloadedNotProcessed = 2,     // fetched; the result is in the item; not yet processed
  disDownloaded = 3,                 // fetched and processed
  disPartiallyDownloaded = 4,        // only read: processed, with an unfinished page below it
  disDownloadErrorNotProcessed = 5,  // the fetch failed; not yet processed
  disDownloadError = 6,              // failed and processed
};

enum TDownloadSessionState {
  ssPending = 0,          // ready for a pass
  ssInProgress = 1,       // a pass is queued or running
  ssWaitForItem = 2,      // only read: downloads posted and none ended since the pass began
  ssWaitForItemPost = 3,  // the pass had pages to post but no room in the download manager
  ssFinished = 4,         // the session has ended
};

// The kill codes, a job's and a page's ResultCode.
using UJobManager::kcDataStop;
using UJobManager::kcDownloadPause;
using UJobManager::kcUserStop;

// ---- What a session takes from an ended download job

// The kind of a download's result: the path of a saved file, or the response text.
using UDownloadJob::rtData;
using UDownloadJob::rtFile;
using UDownloadJob::TResourceType;
using UDownloadManager::TDownloadManager;

// The result fields of an ended download, read on the main thread.
struct TDownloadJobResult {
  std::string ResourceData;
  TResourceType ResourceType = rtData;
  int64_t DownloadedSize = 0;
  platform::TDateTime LastModified = 0;
  bool Redirected = false;
  std::string RedirectUrl;
  std::string ContentDisposition;  // the response's "Content-Disposition" value; empty when none
};

// A job other than a download job (a stand-in in tests) that offers a download result.
class TDownloadResultSource {
 public:
  virtual TDownloadJobResult DownloadResult() const = 0;

 protected:
  ~TDownloadResultSource() = default;
};

// The message of an error; "unknown error" for one that carries none.
std::string ExceptionMessage(const std::exception_ptr& AError);

// The result of an ended download job, its text moved out of the job (it may be large), or of a
// job that offers one; empty for any other job.
TDownloadJobResult TakeDownloadResult(UJobManager::TCustomJob& AJob);
// Why a download that did not succeed failed: "Timed out" when its time ran out, else the status
// line of the server's answer or the error text of the transfer.
std::string FailureReason(const UJobManager::TCustomJob& AJob);
// Whether a download that did not succeed counts as a failure of its page: not when the run's
// pause, the user or the end of its session broke it off.
bool IsPageFailure(const UJobManager::TCustomJob& AJob);

// The file name that a "Content-Disposition" value proposes for an attachment; empty when the
// value holds no "attachment". Raises "Translating attachment failed: " with the value on error.
std::string AttachmentNameOf(const std::string& AContentDisposition);

// ---- Pages

class TDownloadItem : public UJobManager::TJobOwner {
 public:
  // Creates a page of type T and sets its address through the most derived SetUrl.
  template <class T = TDownloadItem, class... Args>
  static std::unique_ptr<T> Create(const std::string& AUrl, Args&&... AArgs) {
    static_assert(std::is_base_of_v<TDownloadItem, T>);
    auto item = std::make_unique<T>(std::forward<Args>(AArgs)...);
    item->SetUrl(AUrl);
    return item;
  }

  TDownloadItem();
  // Frees the children from the last to the first.
  ~TDownloadItem() override;
  TDownloadItem(const TDownloadItem&) = delete;
  TDownloadItem& operator=(const TDownloadItem&) = delete;

  // Appends a child: it gets this page's session and this page as parent. Returns the child.
  virtual TDownloadItem* AddItem(std::unique_ptr<TDownloadItem> AItem);
  // Frees a child whose subtree is finished (every page processed or failed), once nothing
  // needs it in memory any more; false, with nothing freed, for a page that is not a finished
  // child of this one.
  bool RemoveItem(TDownloadItem* AItem);
  virtual void SetState(TDownloadItemState Value);
  virtual void SetUrl(const std::string& Value);

  // The stored state, but a processed page with an unfinished page below it reads
  // disPartiallyDownloaded. Kept up to date by the state changes, so reading costs no walk.
  TDownloadItemState State();
  // Depth-first, parent before children; an id of 0 finds nothing.
  TDownloadItem* FindItemById(int32_t AId);
  // This page, else the first child in the state, else the first match below a partially
  // downloaded child: a whole level is searched before the search descends. On the root of a
  // tree, a page in an unfinished state is taken from the tree's state queues (built at the first
  // look-up, then kept by the state changes), which give the page the walk would find.
  // With ATake, the first such page that ATake accepts (it is called under the trees' lock, so it
  // only reads the page).
  using TTake = std::function<bool(const TDownloadItem*)>;
  TDownloadItem* GetNextStateItem(TDownloadItemState AState, const TTake& ATake = {});
  // The walk itself, which defines the order.
  TDownloadItem* WalkNextStateItem(TDownloadItemState AState, const TTake& ATake = {});
  // On the root of a tree: how many pages in an unfinished state a look-up reaches (the pages
  // GetNextStateItem would give one after another); 0 on any other page.
  size_t CountNextStateItems(TDownloadItemState AState);

  int32_t Id() const { return FId.load(); }
  void SetId(int32_t Value) { FId = Value; }
  platform::TDateTime LastModified() const { return FLastModified; }
  void SetLastModified(platform::TDateTime Value) { FLastModified = Value; }
  int32_t Size() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }
  const std::string& ResourceData() const { return FOutcome ? FOutcome->ResourceData : NoText(); }
  void SetResourceData(std::string Value) { Outcome().ResourceData = std::move(Value); }
  // Empties the result text and gives its storage back, once the page is processed.
  void ReleaseResourceData();
  TResourceType ResourceType() const { return FResourceType; }
  void SetResourceType(TResourceType Value) { FResourceType = Value; }
  const std::string& AttachmentName() const {
    return FOutcome ? FOutcome->AttachmentName : NoText();
  }
  void SetAttachmentName(const std::string& Value) { Outcome().AttachmentName = Value; }
  int32_t ResultCode() const { return FResultCode.load(); }
  void SetResultCode(int32_t Value) { FResultCode = Value; }
  bool NeedRestart() const { return FNeedRestart.load(); }
  void SetNeedRestart(bool Value) { FNeedRestart = Value; }
  int32_t RetryCount() const { return FRetryCount.load(); }
  void SetRetryCount(int32_t Value) { FRetryCount = Value; }
  bool Redirected() const { return FRedirected; }
  void SetRedirected(bool Value) { FRedirected = Value; }
  const std::string& RedirectUrl() const { return FOutcome ? FOutcome->RedirectUrl : NoText(); }
  void SetRedirectUrl(const std::string& Value) { Outcome().RedirectUrl = Value; }
  // Why its last download failed (FailureReason); "" when it has not.
  const std::string& FailReason() const { return FOutcome ? FOutcome->FailReason : NoText(); }
  void SetFailReason(const std::string& Value) { Outcome().FailReason = Value; }
  TDownloadSession* DownloadSession() const { return FDownloadSession.load(); }
  void SetDownloadSession(TDownloadSession* Value) { FDownloadSession = Value; }
  const std::string& Url() const { return FURL; }
  TDownloadItem* Parent() const { return FParent; }
  // The children, in the order they were added; walks hold the lock while they visit them. The
  // list is made by the first call: a leaf, most pages of a large tree, holds none.
  using TItemList = platform::TThreadList<std::unique_ptr<TDownloadItem>>;
  TItemList& Items() { return FItems.Get(); }
  // Calls AVisit for each child in order, under the list's lock; makes no list.
  void ForEachItem(const std::function<void(TDownloadItem*)>& AVisit);
  bool HasItems();
  // The stored state, without the reading rule of State.
  TDownloadItemState StoredState() const { return FState.load(); }

 private:
  class TStateQueues;
  // The texts a download leaves, apart: most pages of a tree are not fetched yet, and a page
  // keeps them only from its download's end until it is processed (a failure's reason until it
  // is handed over).
  struct TOutcome {
    std::string ResourceData;
    std::string AttachmentName;
    std::string RedirectUrl;
    std::string FailReason;
  };
  static const std::string& NoText();
  TOutcome& Outcome();

  // An unfinished page makes a processed page above it read partially downloaded.
  bool Unfinished() const;
  // Passes a change of Unfinished() up the tree.
  void PropagateUnfinished(bool AWasUnfinished);
  // The root of the tree; AReachable tells whether a look-up from the root reaches this page
  // (every page between them is processed).
  TDownloadItem* TreeRoot(bool& AReachable);

  // A tree holds many pages: the fields go from the widest to the narrowest, leaving no gaps.
  std::atomic<TDownloadSession*> FDownloadSession{nullptr};
  // Set before the page joins its parent's list, never changed after.
  TDownloadItem* FParent = nullptr;
  std::unique_ptr<TOutcome> FOutcome;  // made by the first write
  platform::TDateTime FLastModified = 0;
  std::string FURL;
  platform::TLazy<TItemList> FItems;
  std::atomic<int32_t> FId{-1};
  int32_t FSize = 0;
  TResourceType FResourceType = rtData;
  std::atomic<int32_t> FResultCode{0};
  std::atomic<int32_t> FRetryCount{0};
  std::atomic<TDownloadItemState> FState{disNotStartedYet};
  std::atomic<bool> FNeedRestart{false};
  bool FRedirected = false;

  // The tree's bookkeeping, changed only under the one lock of the page trees. That lock is taken
  // for a few steps per state change or added page, and no other lock is taken while it is held:
  // the children again as links (so the bookkeeping never takes a child list's lock), the page's
  // depth below the root and place among its siblings, the count of unfinished children, and on
  // a root the queues of the pages in each unfinished state that a look-up from the root reaches.
  uint32_t FDepth = 0;
  uint32_t FChildIndex = 0;
  std::atomic<int32_t> FUnfinishedChildren{0};
  TDownloadItem* FFirstChild = nullptr;
  TDownloadItem* FLastChild = nullptr;
  TDownloadItem* FNextSibling = nullptr;
  std::unique_ptr<TStateQueues> FQueues;
};

// Pages by id, for rebuilding a tree from stored rows without a walk of the tree per row. Finds
// what FindItemById on the root finds: the first page in depth-first order with the id, never one
// for id 0.
class TDownloadItemIndex {
 public:
  // Adds a page that was appended to the tree; an id already known keeps its first page.
  void Add(TDownloadItem* AItem);
  // Adds a page and every page below it, depth-first.
  void AddTree(TDownloadItem* ARoot);
  TDownloadItem* Find(int32_t AId) const;

 private:
  std::unordered_map<int32_t, TDownloadItem*> FItems;
};

// ---- Crawl sessions

using TDownloadSessionPtr = std::shared_ptr<TDownloadSession>;

class TDownloadSession {
 public:
  // Creates a session of type T (constructor arguments AArgs) and initialises it through the most
  // derived InitSession.
  template <class T = TDownloadSession, class... Args>
  static std::shared_ptr<T> Create(Args&&... AArgs) {
    static_assert(std::is_base_of_v<TDownloadSession, T>);
    auto session = std::make_shared<T>(std::forward<Args>(AArgs)...);
    session->InitSession();
    return session;
  }

  TDownloadSession(const std::string& AUrl, TDownloadSessionManager* ASessionManager);
  virtual ~TDownloadSession();
  TDownloadSession(const TDownloadSession&) = delete;
  TDownloadSession& operator=(const TDownloadSession&) = delete;

  virtual void SetState(TDownloadSessionState Value);
  // The stored state, but a pending session with posted downloads of which none has ended since
  // its pass began reads ssWaitForItem.
  virtual TDownloadSessionState State();
  // Pending, not terminated, nothing posted. A descendant's override calls it first.
  virtual void InitSession();
  // One pass, on the pass thread. The base finishes the session.
  virtual void Execute(TDownloadSessionThread* AThread);
  // Stores an ended download's result into its page; main thread.
  virtual void ProcessJobFinishEvent(UJobManager::TCustomJob* ADownloadJob);

  // The session must end. Once it returns, no download of the session is queued any more.
  void Terminate();
  // A pass's wait: until ADeadline, or until the session is terminated or woken (Wake); with
  // AForDownload also until a download of the session has ended since the last such wait, which
  // it then reports with True.
  bool WaitForWork(std::chrono::steady_clock::time_point ADeadline, bool AForDownload);
  // Ends a pass's wait so that it tests its conditions again (its pass was killed, another
  // session waits for a pass).
  void Wake();
  // Queues a download for a page (pass thread); False, with nothing queued, once the session is
  // terminated. Raises "Download Item already posted for download" for a page that reads
  // disDownloading. A job that cannot be queued leaves the page and the posted count as they were.
  bool PostDownloadJob(const UJobManager::TJobPtr& ADownloadJob, TDownloadItem* ADownloadItem);
  // Kills the session's queued and running downloads with kcDataStop; True when it found any.
  bool KillDownloadJobs();
  void IncPostedJobs();
  void DecPostedJobs();

  int32_t ID() const { return FId.load(); }
  void SetID(int32_t Value) { FId = Value; }
  const std::string& URL() const { return FURL; }
  int32_t DownloadJobsPosted();
  bool DownloadItemAvailable() const { return FDownloadItemAvailable.load(); }
  void SetDownloadItemAvailable(bool Value) { FDownloadItemAvailable = Value; }
  TDownloadItem* RootItem() const { return FRootItem.get(); }
  void SetRootItem(std::unique_ptr<TDownloadItem> Value);
  TDownloadManager* DownloadManager() const { return FDownloadManager.load(); }
  void SetDownloadManager(TDownloadManager* Value) { FDownloadManager = Value; }
  TDownloadSessionManager* SessionManager() const { return FSessionManager.load(); }
  void SetSessionManager(TDownloadSessionManager* Value) { FSessionManager = Value; }
  bool Terminated() const { return FTerminated.load(); }
  bool Paused() const { return FPaused.load(); }
  void SetPaused(bool Value) { FPaused = Value; }
  platform::TThreadPriority Priority() const { return FPriority.load(); }
  void SetPriority(platform::TThreadPriority Value) { FPriority = Value; }
  bool ExecuteIsRunning() const { return FExecuteIsRunning.load(); }

 private:
  friend class TDownloadSessionThread;

  std::atomic<int32_t> FId{-1};
  const std::string FURL;
  std::atomic<TDownloadSessionState> FState{ssPending};
  int32_t FDownloadJobsPosted = 0;  // under FCallbackCS
  std::atomic<bool> FDownloadItemAvailable{false};
  std::unique_ptr<TDownloadItem> FRootItem;
  // Guards the posted count; a pass also holds it while it sets the post-pass state, and a post
  // holds it from its test of FTerminated until its job is queued.
  std::recursive_mutex FCallbackCS;
  std::atomic<TDownloadManager*> FDownloadManager{nullptr};
  std::atomic<TDownloadSessionManager*> FSessionManager{nullptr};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FPaused{false};
  std::atomic<platform::TThreadPriority> FPriority{platform::tpNormal};
  std::atomic<bool> FExecuteIsRunning{false};
  // A pass's wait (WaitForWork) and what ends it.
  std::mutex FWaitLock;
  std::condition_variable FWaitWake;
  bool FDownloadEnded = false;       // under FWaitLock
  bool FWoken = false;               // under FWaitLock
  bool FWaitingForDownload = false;  // under FWaitLock: a wait that a download's end ends
};

}  // namespace UDownloadSession
