#pragma once
// The extractor manager: one project (a row of EXTRACTOR_MANAGER) held in memory while it is open.
// It is the session manager of the download engine specialised for the crawl: its passes are
// passes of TExtractorSession objects, and a crawl session that is not loaded for running lives
// only in the database (SESSION with its pages in DOWNLOAD_ITEM), never on the stored list.
//
// On top of the base it keeps the settings snapshot of the run, makes the starting crawl sessions,
// reloads unfinished ones from the database, stores crawl sessions with their page trees, hands
// out the ids of every row the engine inserts, and keeps the visited set and the e-mail rule's
// bookkeeping lists.
//
// Threads: the main thread runs Start, Load, Save, ClearAll, Delete, the session loop (with
// RunActiveSessions and the StoreSession of finished crawl sessions) and reads the progress
// fields. The crawl thread calls StoreSession for crawl sessions it makes, GetNextId, the lists,
// CanRunHost and the progress setters.
// Locks: the id counters and the crawl-session counts share FIdLock, under which only the
// database module's lock is taken; the progress fields sit under the framework's EnterCritical.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Generic/UDownloadSessionManager.h"
#include "emailfilter/UThreadHashList.h"
#include "store/USettings.h"

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace USessionSettings {
class TSessionSettings;
}
namespace UExtractorSession {
class TExtractorItem;
class TExtractorSession;
}  // namespace UExtractorSession

namespace UExtractorManager {

using UDownloadSession::TDownloadSessionPtr;
using UThreadHashList::TThreadHashList;

// The kind of a crawl session; stored as its ordinal in SESSION.MODE.
enum TExtractorSessionMode {
  esmBase = 0,               // the starting site, or one line of the URL list
  esmOffsite = 1,            // a site reached through a link to another site
  esmSearchRequest = 2,      // one search-engine result page for one keyword
  esmIntelligentSearch = 3,  // a search-engine site query for one host
};

// A download of a page that failed: the page's address and why (a status line or error text).
struct TDownloadFailure {
  std::string Url;
  std::string Reason;
};

class TExtractorManager : public UDownloadSession::TDownloadSessionManager {
 public:
  explicit TExtractorManager(bool ARunScheduler = true);
  // Stops the downloads and joins the passes before the lists and the snapshot go.
  ~TExtractorManager() override;

  // Starts or resumes a run (main thread).
  void Start() override;
  int32_t TotalSessionsCount() override;
  int32_t FinishedSessionsCount() override;
  // Loads unfinished crawl sessions from the database, then queues the ready ones.
  void RunActiveSessions() override;
  // Writes one crawl session and its page tree in one unit of work; with AStoreThenFree it leaves
  // memory. Inside a unit of the caller (ACommit False) the caller's unit commits. After a
  // failure of the database nothing is written. Any thread.
  void StoreSession(const TDownloadSessionPtr& ASession, bool AStoreThenFree,
                    bool ACommit) override;
  // Inserts or updates the crawl session's SESSION row; inside the caller's unit of work.
  void StoreSessionRow(UExtractorSession::TExtractorSession& ASession);

  // The run stopped because the database could not be written (after the retries of the
  // database module): the crawl is paused, nothing more is written, and the rows stay as the
  // last committed unit left them. The next Start reopens the project from the database and
  // clears it. Any thread; the first failure of a run is the one kept.
  void FailRun(const std::string& AMessage);
  bool RunFailed() const { return FRunFailed.load(); }
  // Why the run stopped: the database's message; "" while the run has not failed.
  std::string RunError() const;
  // Called on the main thread when the run has failed (after it was paused); set before Start.
  UJobManager::TManagerNotifyEvent OnRunError() const { return FOnRunError; }
  void SetOnRunError(UJobManager::TManagerNotifyEvent Value) { FOnRunError = std::move(Value); }

  // What the downloads of the run came to since its Start: whether any page was fetched, and the
  // first download of a page that failed (Url "" while none did). A download broken off by a
  // pause, by the user or by the end of its crawl session counts as neither. Main thread, where
  // downloads end; read from any thread.
  void NoteDownloadEnd(const std::string& AUrl, const UJobManager::TCustomJob& AJob);
  bool AnyPageFetched() const;
  TDownloadFailure FirstFailure() const;

  // Opens a stored project; True when everything loaded. Errors are shown and logged.
  bool Load(int32_t AManagerId);
  // Stores the project and every loaded crawl session. Errors are shown and logged.
  void Save(bool ASilent);
  // Forgets everything the project crawled; with AClearStored also its stored rows.
  void ClearAll(bool AClearStored);
  void StopQueue() { FStopQueue = true; }
  // The next primary key of a table: the highest stored id is read once, then ids are counted
  // in memory. Under the id lock, so two threads never get the same id.
  int32_t GetNextId(const std::string& ATableName, int32_t& ALastID);
  // The same with the manager's counter of the table; EXTRACTED_OTHER_URL shares the counter of
  // EXTRACTED_URL. Raises for a table the engine does not insert into.
  int32_t GetNextId(const std::string& ATableName);
  bool InDatabase() const;
  // Deletes one project row (its crawl sessions, pages and rows go with it), with commit.
  void Delete(int32_t AId);
  void Delete() { Delete(FId); }
  // The project leaves its stored row, which stays as it is: the next Save stores a new row.
  void Detach() {
    FId = -1;
    FSaved = false;
  }
  void SetTempFolder(const std::filesystem::path& Value);

  // Whether a download for the page may start now: at most one download at a time runs or
  // waits per search-engine host. Crawl thread.
  bool CanRunHost(UExtractorSession::TExtractorItem* AItem);

  std::string GetProgressText();
  void SetProgressText(const std::string& Value);
  std::string GetProgressUrl();
  void SetProgressUrl(const std::string& Value);
  int32_t GetProgressSize();
  void SetProgressSize(int32_t Value);

  UDtmDatabase::TDtmDatabase* Database() const { return FDatabase; }
  void SetDatabase(UDtmDatabase::TDtmDatabase* Value) { FDatabase = Value; }
  USessionSettings::TSessionSettings* SettingsForm() const { return FSettingsForm; }
  void SetSettingsForm(USessionSettings::TSessionSettings* Value) { FSettingsForm = Value; }
  // The snapshot of the current run; null until the first Start. Crawl sessions share it.
  std::shared_ptr<USettings::TSettings> Settings() const;

  int32_t Id() const { return FId.load(); }
  bool Saved() const { return FSaved.load(); }
  void SetSaved(bool Value) { FSaved = Value; }
  bool InProgress() const { return FInProgress.load(); }
  void SetInProgress(bool Value) { FInProgress = Value; }
  bool SearchURLOnly() const { return FSearchURLOnly.load(); }
  void SetSearchURLOnly(bool Value) { FSearchURLOnly = Value; }
  bool IsStopQueue() const { return FStopQueue.load(); }
  // Index 1 to 3 of the site-query template used last.
  std::atomic<int32_t>& SearchEngineUsed() { return FSearchEngineUsed; }
  // The index of the next site-query template: 2, 3, 1, 2, ... from a new manager. Crawl thread.
  int32_t GetNextSearchEngineIndex();

  TThreadHashList& ProcessedUrl() { return FProcessedUrl; }
  // The visited set knows an address by its site and path, not by its scheme: an https address
  // and its http form are one entry (stored in the http form).
  bool Visited(const std::string& AUrl) const;
  void AddVisited(const std::string& AUrl);
  TThreadHashList& SearchEngineHosts() { return FSearchEngineHosts; }
  TThreadHashList& UniqueEmails() { return FUniqueEmails; }
  TThreadHashList& UniqueURLDomains() { return FUniqueURLDomains; }
  TThreadHashList& UniqueDomains() { return FUniqueDomains; }
  TThreadHashList& DomainEmails() { return FDomainEmails; }

 private:
  UDtmDatabase::TDtmDatabase& Db() const;
  // One crawl session per line of the URL-list file; False when the file cannot be read.
  bool LoadURLList();
  // A new crawl session written to SESSION (with its root) and dropped from memory.
  void StoreNewSession(const std::string& AUrl, TExtractorSessionMode AMode, bool ACommit);
  void UpdateSessionsCounters();
  // Rebuilds the visited set and replays the stored e-mails through the e-mail rule.
  void LoadVisitedAndEmails();
  // The project row's name, run flags and settings (the row is made when missing).
  void SaveProjectRow();
  // Hands a crawl session's parsed pages that no pass end reported to the main window's handler.
  void HandOverParsedItems(const TDownloadSessionPtr& ASession);

  std::atomic<int32_t> FId{-1};
  // The id counters and the crawl-session counts, under FIdLock.
  std::recursive_mutex FIdLock;
  int32_t FLastManagerId = -1;
  int32_t FLastItemId = -1;
  int32_t FLastEmailId = -1;
  int32_t FLastMetaId = -1;
  int32_t FLastPhoneId = -1;
  int32_t FLastFaxId = -1;
  int32_t FLastUrlId = -1;
  int32_t FLastSessionId = -1;
  int32_t FTotalSessionCnt = 0;
  int32_t FFinishedSessionCnt = 0;

  std::atomic<bool> FRunFailed{false};
  mutable std::mutex FRunErrorLock;  // guards FRunError
  std::string FRunError;
  UJobManager::TManagerNotifyEvent FOnRunError;

  mutable std::mutex FOutcomeLock;  // guards the two below
  bool FAnyPageFetched = false;
  TDownloadFailure FFirstFailure;

  std::atomic<bool> FSaved{false};
  UDtmDatabase::TDtmDatabase* FDatabase = nullptr;              // not owned
  USessionSettings::TSessionSettings* FSettingsForm = nullptr;  // not owned
  mutable std::mutex FSettingsLock;                             // guards FSettings
  std::shared_ptr<USettings::TSettings> FSettings;
  std::string FProgressText;  // the three progress fields under EnterCritical
  std::string FProgressUrl;
  int32_t FProgressSize = 0;
  std::atomic<bool> FStopQueue{false};
  std::atomic<bool> FInProgress{false};
  std::atomic<bool> FSearchURLOnly{false};
  std::atomic<int32_t> FSearchEngineUsed{1};
  TThreadHashList FProcessedUrl;
  TThreadHashList FSearchEngineHosts;
  TThreadHashList FUniqueEmails{true};
  TThreadHashList FUniqueURLDomains{true};
  TThreadHashList FUniqueDomains{true};
  TThreadHashList FDomainEmails;
};

}  // namespace UExtractorManager
