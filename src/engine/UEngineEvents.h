#pragma once
// What the main window learns from the engine, as value copies: download rows keyed by job id,
// the pages a crawl pass has parsed, and the run's state after each session loop. The window
// never reads an engine page or locks an engine list itself; it holds a TEngineEvents, which
// registers the engine's three notification handlers and calls a listener with copies.
//
// Every callback runs on the main thread inside a hand-over while a worker waits for it to
// return: a listener copies what it needs and returns. It must not ask a modal question, start,
// clear or free the engine there; such work is deferred to the event loop.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/UExtractorManager.h"
#include "engine/UFindings.h"

namespace UJobManager {
class TCustomJob;
}

namespace UEngineEvents {

// One download in progress, as the jobs list shows it.
struct TDownloadRow {
  int32_t JobId = 0;
  std::string DisplayName;  // the page's display name
  std::string Url;          // the page's address
  bool Redirected = false;
  std::string RedirectUrl;
  int64_t TotalSize = 0;       // expected bytes, 0 when unknown
  int64_t DownloadedSize = 0;  // bytes received so far
  std::string StatusText;
  bool IntelligentSearch = false;  // the page's crawl session is a site query for one host
};

// One page handed over by a crawl pass: an extracted page (with what was found on it) or a
// failed download.
struct TParsedPage : UFindings::TFindings {
  std::string Url;
  std::string Host;
  std::string Domain;
  std::string DisplayName;
  bool DownloadError = false;    // the fetch failed (state disDownloadError)
  std::string FailReason;        // then why: "Timed out", a status line or an error text
  bool IntelligentRoot = false;  // the query page of a site search for one host
  int64_t Size = 0;
  double LastModified = 0;  // TDateTime, 0 when the server gave none
  bool DataExtracted = false;
  bool SearchEngineRequest = false;
  int32_t Level = 0;
};

// The run after a session loop.
struct TRunState {
  bool NothingToDo = false;  // every crawl session of the run has finished
  bool Paused = false;
  bool InProgress = false;
  int32_t TotalSessions = 0;
  int32_t FinishedSessions = 0;
  int32_t PendingPasses = 0;
  int32_t WorkingPasses = 0;
  int32_t PendingDownloads = 0;
  int32_t WorkingDownloads = 0;
  // The busy row: what a crawl pass works on while no download runs.
  std::string ProgressUrl, ProgressText;
  int32_t ProgressSize = 0;
  // The run stopped on a database failure; RunError is the database's message.
  bool RunFailed = false;
  std::string RunError;
  // What the downloads of the run came to since its Start: whether any page was fetched, and
  // the first page that could not be (its address, "" while none failed, and why).
  bool AnyPageFetched = false;
  std::string FirstFailureUrl, FirstFailureReason;
};

// The traffic of one display tick.
struct TTraffic {
  int64_t Bytes = 0;
  int32_t WorkingDownloads = 0;
};

class IEngineListener {
 public:
  virtual ~IEngineListener() = default;
  // Main thread, in a hand-over: a download started or changed its status or sizes.
  virtual void DownloadChanged(const TDownloadRow& ARow) = 0;
  // Main thread, in a hand-over: the download ended; its row goes.
  virtual void DownloadEnded(int32_t AJobId) = 0;
  // Main thread, in a hand-over: pages a crawl pass has parsed, in the order it parsed them.
  virtual void PagesParsed(std::vector<TParsedPage> APages) = 0;
  // Main thread, in a hand-over (or at Start): the state after a session loop, and once more
  // when the run has failed.
  virtual void RunStateChanged(const TRunState& AState) = 0;
};

class TEngineEvents {
 public:
  // Registers the three notification handlers and the run-error handler on AManager. Created after
  // the manager and freed before it; the destructor unregisters the handlers.
  TEngineEvents(UExtractorManager::TExtractorManager& AManager, IEngineListener& AListener);
  ~TEngineEvents();
  TEngineEvents(const TEngineEvents&) = delete;
  TEngineEvents& operator=(const TEngineEvents&) = delete;

  // The state now; main thread. Cheap enough for a display tick.
  TRunState RunState() const;
  // Stops one download of the jobs list: the job framework's next check kills it and its page
  // is given up silently. With AStopSite its crawl session also ends after its current pass.
  // False when the job has ended already. Main thread.
  bool StopDownload(int32_t AJobId, bool AStopSite);
  // The bytes received since the last call (the download meter starts again from 0) and the
  // downloads working now. Main thread, once a display tick.
  TTraffic TakeTraffic();

 private:
  void ProcessDownloadJobState(UJobManager::TCustomJob* ASender);
  void ProcessSessionState(UJobManager::TCustomJob* ASender);
  void ProcessSessionManagerState();

  UExtractorManager::TExtractorManager& FManager;
  IEngineListener& FListener;
  // The jobs that have a row; main thread only.
  std::map<int32_t, std::weak_ptr<UJobManager::TCustomJob>> FJobs;
};

// A page as a value copy, its findings moved out of it: a page is taken once (IntelligentRoot is
// left to the caller, who knows the page's crawl session). Reads the page's state under its own
// lock.
TParsedPage CopyPage(UExtractorSession::TExtractorItem& AItem);

}  // namespace UEngineEvents
