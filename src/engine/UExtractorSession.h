#pragma once
// A crawl session of the extraction engine and the pages of its tree. A crawl session crawls from
// one start address; the extractor manager runs it in passes, each on a session thread. A pass
// posts downloads for pages not fetched yet, takes every downloaded page through link harvesting
// (ParseUrl) and data extraction (ParseData), settles failed pages and decides whether the crawl
// session has ended. Pages are stored in DOWNLOAD_ITEM and rebuilt from there when a crawl session
// is loaded again.
//
// Threads: Execute, LoadItems, the posting and the page processing run on the session thread;
// the main thread stores download results in pages, takes pages out of ParsedItems under its lock
// and saves the tree (StoreSession) while a pass may run. The tree lock serialises a save of the
// tree with the swap of the root in LoadItems and with a page's change of address.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Generic/UDownloadSession.h"
#include "engine/UExtractorManager.h"
#include "engine/UFindings.h"
#include "platform/DateTime.h"
#include "platform/LockedList.h"

namespace UDownloadJob {
class TDownloadJob;
}
namespace UDtmDatabase {
class TGroupCommitter;
}
namespace UURLUtil {
class THREF;
}

namespace UExtractorSession {

using UExtractorManager::TExtractorManager;
using UExtractorManager::TExtractorSessionMode;
using UThreadHashList::TThreadHashList;
using TStrings = std::vector<std::string>;
using UFindings::TFindings;

// Tuning values of the pass. The program uses these; tests may shrink them.
inline std::atomic<int> CFG_PostAttemptWait{10};          // ms before each attempt to post a page
inline std::atomic<int> CFG_PageStepWait{1};              // ms at the yield points per page
inline std::atomic<uint32_t> CFG_MinExecutionTime{1000};  // ms a download lasts at least
// Group commit: a processed page's unit of work waits at most this long (ms) for its commit, and
// one commit takes at most this many pages' units.
inline std::atomic<int> CFG_GroupCommitWait{100};
inline std::atomic<int> CFG_GroupCommitPages{64};
inline std::atomic<int> CFG_HandOverInterval{250};  // ms between a pass's hand-overs of its pages

class TExtractorSession;
class TExtractorItem;

// What the data extraction of a page found, as the writes of its rows, made when the page is
// stored. Extracting needs no database, so a pass extracts the next pages while a commit runs.
class TPageRows {
 public:
  // One row: runs its statements and, once the row is stored, adds it to the page's findings.
  // Returns whether the row makes the page name the keywords found (Keywords1).
  using TWrite = std::function<bool(TExtractorItem& AItem)>;

  void Add(TWrite AWrite) { FWrites.push_back(std::move(AWrite)); }
  // Runs the writes in order, inside the caller's unit of work. A row that cannot be stored is
  // skipped; a write failure of the database is raised.
  void Write(TExtractorItem& AItem);

  bool Extracted = false;  // the page's data was taken (ParseData's answer)
  std::string Keywords1;   // the search keywords and filter texts found on the page, comma text

 private:
  std::vector<TWrite> FWrites;
};

class TExtractorItem : public UDownloadSession::TDownloadItem {
 public:
  // A page for the trimmed address with "http://" put in front when it has no scheme. It is a
  // search-engine page when one of ASearchEngineHosts is on its site.
  static std::unique_ptr<TExtractorItem> Create(const std::string& AUrl,
                                                TThreadHashList* ASearchEngineHosts);

  UDownloadSession::TDownloadItem* AddItem(
      std::unique_ptr<UDownloadSession::TDownloadItem> AItem) override;
  void SetState(UDownloadSession::TDownloadItemState Value) override;
  // A page's address carries no log-in: the user part of Value is left out (the site log-in of
  // the crawl goes with its requests, ApplyConnectionSettings).
  void SetUrl(const std::string& Value) override;

  // Writes the page and its subtree to DOWNLOAD_ITEM: new pages are inserted, changed ones
  // updated. Called under the session's tree lock, inside the caller's unit of work.
  void Save();
  // Writes what processing this page changed: the rows of its ancestors and itself (inserted or
  // updated when they read otherwise) and its subtree. Same lock and unit as Save.
  void SaveProcessed();
  // The page's row holds the page as it is now (a page read back from its row).
  void MarkSaved() {
    FUrlMoved = false;
    FSavedState = State();
  }
  // Whether the host of ANewSite lies on another site than this page.
  bool IsOffsite(const std::string& ANewSite) const;

  // The address, unless another name was given.
  const std::string& DisplayName() const { return FDisplayName ? *FDisplayName : Url(); }
  void SetDisplayName(const std::string& Value);
  const std::string& Host() const { return FSiteNames->Host; }
  const std::string& SiteHost() const { return FSiteNames->SiteHost; }
  const std::string& Domain() const { return FSiteNames->Domain; }
  int32_t Level() const { return FLevel.load(); }
  void SetLevel(int32_t Value) { FLevel = Value; }
  bool SearchEngineRequest() const { return FSearchEngineRequest; }
  bool DataExtracted() const { return FDataExtracted; }
  void SetDataExtracted(bool Value) { FDataExtracted = Value; }
  // Extracted and waiting for its unit of work (pass threads only).
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value) { FPrepared = Value; }
  // Its row is in the file and the main window has what it shows of it: the page needs to stay
  // in memory only while pages below it are unfinished (pass threads only).
  bool Settled() const { return FSettled; }
  void SetSettled(bool Value) { FSettled = Value; }
  bool Changed() const { return FChanged.load(); }

  // What data extraction found on the page, made by the first use: a page holds findings only
  // from its extraction until the main window has taken them.
  TFindings& Findings();
  // The findings moved out of the page (null when it has none).
  std::unique_ptr<TFindings> TakeFindings() { return std::move(FFindings); }
  // Gives the findings' storage back, once the main window has taken them.
  void ReleaseExtractedData() { FFindings.reset(); }

 private:
  // This page's own row only.
  void SaveRow();
  // The subtrees of its children.
  void SaveItems();

  // The names of a page's site, derived from its address. Pages on their parent's host share
  // their parent's: a large tree holds them about once a site.
  struct TSiteNames {
    std::string Host;      // "http://", the host and its port when the URL names one
    std::string SiteHost;  // "http://" and the host: what the site rules compare
    std::string Domain;    // the last dot-separated label of the host
  };
  // Takes AOther's site names when they read the same as this page's.
  void ShareSiteNames(const TExtractorItem& AOther);

  // Widest first, as in the base.
  std::unique_ptr<std::string> FDisplayName;  // null while it is the address
  std::shared_ptr<const TSiteNames> FSiteNames;
  std::unique_ptr<TFindings> FFindings;
  std::atomic<int32_t> FLevel{1};
  bool FSearchEngineRequest = false;
  bool FDataExtracted = false;
  bool FPrepared = false;
  bool FSettled = false;
  std::atomic<bool> FChanged{false};
  // What the page's row holds, as far as Save wrote it; under the session's tree lock: whether
  // the address changed since, and the state.
  bool FUrlMoved = false;
  UDownloadSession::TDownloadItemState FSavedState = UDownloadSession::disNotStartedYet;
};

class TExtractorSession : public UDownloadSession::TDownloadSession {
 public:
  // Made through TDownloadSession::Create<TExtractorSession>(url, settings, manager).
  TExtractorSession(const std::string& AUrl, std::shared_ptr<USettings::TSettings> ASettings,
                    TExtractorManager* ASessionManager);
  ~TExtractorSession() override;

  // The root page for the session URL.
  void InitSession() override;
  // One pass, on the session thread.
  void Execute(UDownloadSession::TDownloadSessionThread* AThread) override;
  // A download of one of its pages ended (main thread): the manager notes what it came to.
  void ProcessJobFinishEvent(UJobManager::TCustomJob* ADownloadJob) override;

  // The user's stop of this site; it takes effect at the end of the next pass.
  void Stop() { FForceStop = true; }
  // Copies the request settings into a download job.
  void ApplyConnectionSettings(UDownloadJob::TDownloadJob& AJob);
  // Rebuilds the page tree of a reloaded crawl session from DOWNLOAD_ITEM.
  void LoadItems();

  // Link harvesting of one downloaded page.
  void ParseUrl(TExtractorItem* AItem);
  // Data extraction of one downloaded page, its rows written at once; True when its data was
  // taken.
  bool ParseData(TExtractorItem* AItem);
  // The extraction alone: the page's findings as rows still to be written.
  TPageRows ExtractData(TExtractorItem* AItem);
  // The pass's pacing: before it goes on with its work it rests AMilliseconds plus the pauses
  // its page steps owe. The time it has spent waiting for downloads since it last worked counts,
  // so a pass that was idle that long goes on at once: the same pace without a wake-up of its
  // own. A stop of the session or its pass ends the rest early. True when it waited. Pass thread.
  bool Rest(int AMilliseconds = 0);
  // The pause at one of a page's yield points. The pauses of a page are owed and taken in one
  // rest before the pass's next work (Rest): the same pace, at most one wake-up for them.
  void PaceStep() { FOwedPace += CFG_PageStepWait.load(); }

  // The link rules of the harvest (UExtractorHarvest.cpp). Filter lines and masks are prepared
  // once per settings snapshot.
  // The absolute address of a link found on the page at aParent; '' for nothing usable.
  static std::string GetAbsURL(const UURLUtil::THREF& aHREF, const UURLUtil::THREF& aParent);
  // The URL include, exclude and domain filters of the settings; the host of the crawl
  // session's root page passes the domain filter.
  bool ConformedToUrlFilter(const std::string& AUrl) const;
  // Whether a same-site link of AParentItem may become its child page.
  bool ConformedToSpiderRules(TExtractorItem* AParentItem, const std::string& AUrl) const;
  // Whether the address matches a mask of the extension filter.
  bool RestrictedExt(const std::string& AUrl) const;
  // Whether FileName matches one of the file-name masks.
  static bool IsMaskMatching(const std::string& FileName, const TStrings& FileNames);

  TExtractorItem* Root() const;
  TExtractorManager* Manager() const { return FManager; }
  const std::shared_ptr<USettings::TSettings>& Settings() const { return FSettings; }
  // Pages handed to the main window (extracted or failed); the list does not own them.
  platform::TThreadList<TExtractorItem*>& ParsedItems() { return FParsedItems; }
  TExtractorSessionMode Mode() const { return FMode.load(); }
  void SetMode(TExtractorSessionMode Value) { FMode = Value; }
  int32_t PagesQueued() const { return FPagesQueued.load(); }
  void SetPagesQueued(int32_t Value) { FPagesQueued = Value; }
  bool EmailFound() const { return FEmailFound.load(); }
  void SetEmailFound(bool Value) { FEmailFound = Value; }
  bool ForceStop() const { return FForceStop.load(); }
  platform::TDateTime StartTime() const { return FStartTime.load(); }
  void SetStartTime(platform::TDateTime Value) { FStartTime = Value; }
  bool LoadItemsPending() const { return FLoadItems.load(); }
  void SetLoadItems(bool Value) { FLoadItems = Value; }
  // Held by a save of the tree, by the root swap of LoadItems and by a page's change of address.
  std::recursive_mutex& TreeLock() { return FTreeLock; }

 private:
  using TClock = std::chrono::steady_clock;

  // The crawl session is terminated, or the thread of the pass in work is (the pass was killed).
  bool Stopped() const;
  // Releases the data of the pages that the main window took from the parsed list at the
  // reports since their pass put them there (hand-overs of this pass, the last pass's end).
  void ReleaseTakenPages();
  // A download for AItem may start now: below the download limit and the limit of pages held,
  // the run not paused, and the host's rule allows it.
  bool CanPost(TExtractorItem* AItem);
  void PostDownloadJobs(bool AChangeState);
  // The pass's rounds: posts, downloaded pages, failed pages, then (on a thread) a wait for the
  // session's next download while its downloads run; then the end rules.
  void RunRounds();
  bool ProcessDownloadedPages();
  // Takes a downloaded page through the link and data steps; its rows wait with it in the
  // prepared queue for its unit of work.
  void PreparePage(TExtractorItem* AItem);
  // Stores the prepared pages in the order they were prepared, each in its unit, until the group
  // holds CFG_GroupCommitPages units: the rest wait for the next group.
  void StorePrepared();
  // Stores every prepared page, committing each full group on the way (the pass's end).
  void StoreAllPrepared();
  bool ProcessFailedPages();
  // Waits for a download of the session to end, or for its running commit to end, while the pass
  // may go on: downloads of it run or its commit does, the run is not paused and no other pass
  // waits for a place. Commits and hands over what falls due meanwhile. False when the pass is to
  // end.
  bool WaitForDownloads();
  // Runs AChange of a page (its processing) and stores what it changed in one unit of work,
  // which commits with the page's group: its rows, its row and its ancestors', the rows of the
  // pages found on it and the crawl session's row. AReport: the page goes to the main window once
  // committed. A write failure fails the run and is raised.
  void StorePage(TExtractorItem* AItem, bool AReport, const std::function<void()>& AChange);
  // Takes the end of a commit on the committer's thread, stores the prepared pages when no commit
  // runs, starts the group's commit when it is due and hands the committed pages over when the
  // hand-over is due.
  void Settle();
  // The group holds CFG_GroupCommitPages units (at least one): no more join it.
  bool GroupFull() const;
  // Commits the group now, on the pass's thread, after the commit that runs.
  void CommitGroup();
  // The group's commit on the committer's thread (or at once for a pass without a thread).
  void StartCommit();
  // Waits for the commit that runs; its pages go to the parsed list.
  void FinishCommit();
  // A page stored in the group, and whether it goes to the main window once committed.
  struct TStoredPage {
    TExtractorItem* Page;
    bool Report;
  };
  // Runs ACommit; once it succeeded, the pages to report go to the parsed list and the others
  // are settled. A write failure fails the run.
  void HandOverWhenCommitted(std::vector<TStoredPage>& APages,
                             const std::function<void()>& ACommit);
  // The page is settled: it leaves the tree when nothing is left below it, and so do the settled
  // pages above it that this leaves without children. The root stays.
  void SettlePage(TExtractorItem* AItem);
  bool CommitRunning() const;
  void HandOver();
  // The end rules of the session (stop on e-mail, the user's stop) hold.
  bool EndRuleHolds();
  void DecideEnd();
  void FixRedirect(TExtractorItem* AItem);
  // The id of the stored root row, 0 without one.
  int32_t StoredRootId();
  bool ShouldExtract(TExtractorItem* AItem);

  TExtractorManager* const FManager;
  platform::TThreadList<TExtractorItem*> FParsedItems;
  // The pages put on the parsed list since the last release; pass threads only.
  std::vector<TExtractorItem*> FHandedOver;
  // The group: units of processed pages waiting for their commit, since when, and the pages of
  // them that go to the main window once committed; pass threads only.
  int FGroupUnits = 0;
  TClock::time_point FGroupStart;
  std::vector<TStoredPage> FGroupPages;
  // The commit on the committer's thread (null for a pass without a thread) and its pages.
  UDtmDatabase::TGroupCommitter* FCommitter = nullptr;
  std::vector<TStoredPage> FCommitPages;
  // Pages extracted and not stored yet, with their rows, in the order they were prepared; pass
  // threads only. A pass that is stopped leaves them to the next one.
  struct TPrepared {
    TExtractorItem* Item;
    TPageRows Rows;
  };
  std::deque<TPrepared> FPrepared;
  TClock::time_point FLastHandOver;
  int FOwedPace = 0;  // ms of step pauses not taken yet; pass threads only
  // Since when the pass has been idle (waiting since its last work); empty while it works.
  std::optional<TClock::time_point> FIdleSince;
  // The pass stops working: its wait from now on counts as rest.
  void BeginIdle() {
    if (!FIdleSince) FIdleSince = TClock::now();
  }
  const std::shared_ptr<USettings::TSettings> FSettings;
  std::atomic<int32_t> FPagesQueued{1};
  std::atomic<TExtractorSessionMode> FMode{UExtractorManager::esmBase};
  std::atomic<bool> FEmailFound{false};
  std::atomic<bool> FForceStop{false};
  std::atomic<platform::TDateTime> FStartTime{0};
  std::atomic<bool> FLoadItems{false};
  std::recursive_mutex FTreeLock;
  // The pass inside Execute (null outside it, or for a pass run without a thread); only that
  // pass's thread reads it.
  std::atomic<UDownloadSession::TDownloadSessionThread*> FPass{nullptr};
};

// The search-engine hosts of a manager as a pointer a page can take (null without a manager).
TThreadHashList* SearchEngineHostsOf(TExtractorManager* AManager);

}  // namespace UExtractorSession
