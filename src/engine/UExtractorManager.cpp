#include "engine/UExtractorManager.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "Generic/ULog.h"
#include "Generic/UStringFileStream.h"
#include "Generic/UURL.h"
#include "Generic/UUtils.h"
#include "emailfilter/UEmailFilterOptions.h"
#include "engine/UExtractorSession.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/Splash.h"
#include "platform/Synchronize.h"
#include "platform/UserDialogs.h"
#include "store/UDtmDatabase.h"
#include "store/USearchEngines.h"
#include "store/USessionSettings.h"

namespace UExtractorManager {
namespace {

using UDownloadSession::ExceptionMessage;
using UDownloadSession::ssFinished;
using UDownloadSession::ssPending;
using UDtmDatabase::TScopedQuery;
using UExtractorSession::TExtractorItem;
using UExtractorSession::TExtractorSession;
using USql::TSqlValue;

// The caption of the progress window while the URL list loads.
const char* const SApplicationTitle = "Quarnel";

void ShowError(const std::string& AText) {
  platform::MessageDlg(AText, platform::TMsgDlgType::mtError, platform::mbOK);
}

std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
  for (size_t pos = AText.find(AFrom); pos != std::string::npos;
       pos = AText.find(AFrom, pos + ATo.size())) {
    AText.replace(pos, AFrom.size(), ATo);
  }
  return AText;
}

// The visited set's key of an address: its http form.
std::string VisitedKey(const std::string& AUrl) {
  constexpr std::string_view kHttps = "https://";
  if (AUrl.size() >= kHttps.size() &&
      platform::SameTextAscii(AUrl.substr(0, kHttps.size()), kHttps))
    return "http://" + AUrl.substr(kHttps.size());
  return AUrl;
}

}  // namespace

bool TExtractorManager::Visited(const std::string& AUrl) const {
  return FProcessedUrl.IndexOf(VisitedKey(AUrl)) != -1;
}

void TExtractorManager::AddVisited(const std::string& AUrl) {
  FProcessedUrl.Add(VisitedKey(AUrl));
}

TExtractorManager::TExtractorManager(bool ARunScheduler) : TDownloadSessionManager(ARunScheduler) {}

TExtractorManager::~TExtractorManager() {
  // Downloads stopped and passes joined (hand-overs served) while the lists and the snapshot that
  // the passes read still exist.
  ShutdownSessions();
}

UDtmDatabase::TDtmDatabase& TExtractorManager::Db() const {
  if (FDatabase == nullptr) throw platform::Exception("The session has no database");
  return *FDatabase;
}

std::shared_ptr<USettings::TSettings> TExtractorManager::Settings() const {
  std::lock_guard guard(FSettingsLock);
  return FSettings;
}

// ---- Ids and counts

int32_t TExtractorManager::GetNextId(const std::string& ATableName, int32_t& ALastID) {
  std::lock_guard guard(FIdLock);
  if (ALastID == -1) {
    UDtmDatabase::TDtmDatabase& db = Db();
    TScopedQuery query(db);
    if (!db.OpenQuery("SELECT MAX(ID) M FROM " + ATableName, query.Ref())) {
      throw platform::Exception("Cannot read the last id of " + ATableName);
    }
    ALastID = db.FieldIntValue(query.Get(), "M");  // NULL reads as 0
  }
  return ++ALastID;
}

int32_t TExtractorManager::GetNextId(const std::string& ATableName) {
  // The table names are the engine's own; nothing else is ever pasted into the statement.
  static const std::pair<const char*, int32_t TExtractorManager::*> kCounters[] = {
      {"EXTRACTOR_MANAGER", &TExtractorManager::FLastManagerId},
      {"SESSION", &TExtractorManager::FLastSessionId},
      {"DOWNLOAD_ITEM", &TExtractorManager::FLastItemId},
      {"EXTRACTED_META", &TExtractorManager::FLastMetaId},
      {"EXTRACTED_EMAIL", &TExtractorManager::FLastEmailId},
      {"EXTRACTED_PHONE", &TExtractorManager::FLastPhoneId},
      {"EXTRACTED_FAX_", &TExtractorManager::FLastFaxId},
      {"EXTRACTED_URL", &TExtractorManager::FLastUrlId},
      {"EXTRACTED_OTHER_URL", &TExtractorManager::FLastUrlId},
  };
  for (const auto& [table, counter] : kCounters) {
    if (ATableName != table) continue;
    // The two URL tables share the sequence seeded from EXTRACTED_URL.
    const std::string seedTable =
        counter == &TExtractorManager::FLastUrlId ? "EXTRACTED_URL" : table;
    std::lock_guard guard(FIdLock);
    return GetNextId(seedTable, this->*counter);
  }
  throw platform::Exception("No id counter for table " + ATableName);
}

int32_t TExtractorManager::TotalSessionsCount() {
  std::lock_guard guard(FIdLock);
  return FTotalSessionCnt;
}

int32_t TExtractorManager::FinishedSessionsCount() {
  std::lock_guard guard(FIdLock);
  return FFinishedSessionCnt;
}

void TExtractorManager::UpdateSessionsCounters() {
  UDtmDatabase::TDtmDatabase& db = Db();
  TScopedQuery query(db);
  if (!db.OpenQuery({"SELECT sum(case when state = ? then 1 else 0 end) finished_cnt, count(1) "
                     "total_cnt FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ?",
                     {TSqlValue::Int(ssFinished), TSqlValue::Int(FId)}},
                    query.Ref())) {
    throw platform::Exception("Cannot count the crawl sessions");
  }
  const int total = db.FieldIntValue(query.Get(), "TOTAL_CNT");
  const int finished = db.FieldIntValue(query.Get(), "FINISHED_CNT");  // NULL reads as 0
  std::lock_guard guard(FIdLock);
  FTotalSessionCnt = total;
  FFinishedSessionCnt = finished;
}

bool TExtractorManager::InDatabase() const {
  return FId != -1 && FSettingsForm != nullptr && !FSettingsForm->SessionName.empty();
}

void TExtractorManager::Delete(int32_t AId) {
  Db().ExecuteSql({"DELETE FROM EXTRACTOR_MANAGER WHERE ID = ?", {TSqlValue::Int(AId)}}, true);
}

void TExtractorManager::SetTempFolder(const std::filesystem::path& Value) {
  DownloadManager()->SetWorkDirectory(Value);
}

// ---- Progress

std::string TExtractorManager::GetProgressText() {
  EnterCritical();
  std::string value = FProgressText;
  LeaveCritical();
  return value;
}

void TExtractorManager::SetProgressText(const std::string& Value) {
  EnterCritical();
  FProgressText = Value;
  LeaveCritical();
}

std::string TExtractorManager::GetProgressUrl() {
  EnterCritical();
  std::string value = FProgressUrl;
  LeaveCritical();
  return value;
}

void TExtractorManager::SetProgressUrl(const std::string& Value) {
  std::string shown = UUtils::MaskPasswords(Value);  // the main window shows it
  EnterCritical();
  FProgressUrl = std::move(shown);
  LeaveCritical();
}

int32_t TExtractorManager::GetProgressSize() {
  EnterCritical();
  const int32_t value = FProgressSize;
  LeaveCritical();
  return value;
}

void TExtractorManager::SetProgressSize(int32_t Value) {
  EnterCritical();
  FProgressSize = Value;
  LeaveCritical();
}

// ---- Download rule

bool TExtractorManager::CanRunHost(TExtractorItem* AItem) {
  if (!AItem->SearchEngineRequest()) return true;
  for (auto* list : {&DownloadManager()->WorkingJobs(), &DownloadManager()->PendingJobs()}) {
    auto jobs = list->LockList();
    for (const UJobManager::TJobPtr& job : *jobs) {
      const auto* owner = dynamic_cast<const TExtractorItem*>(job->Owner());
      if (owner != nullptr && platform::SameTextLocale(owner->Host(), AItem->Host())) return false;
    }
  }
  return true;
}

// ---- Starting a run

void TExtractorManager::Start() {
  if (FSettingsForm == nullptr) throw platform::Exception("The session has no settings");
  {
    std::lock_guard guard(FOutcomeLock);
    FAnyPageFetched = false;
    FFirstFailure = {};
  }
  if (RunFailed()) {
    // What the failed run holds in memory (pages taken as processed, the e-mail rule's lists)
    // may be ahead of the file: the project is read again from the database.
    const int32_t id = FId;
    ClearAll(false);
    {
      std::lock_guard guard(FRunErrorLock);
      FRunError.clear();
      FRunFailed = false;
    }
    if (!Load(id)) return;
  }
  if (!(FInProgress && Settings())) {
    auto snapshot = std::make_shared<USettings::TSettings>(*FSettingsForm);
    std::lock_guard guard(FSettingsLock);
    FSettings = std::move(snapshot);
  }
  const std::shared_ptr<USettings::TSettings> settings = Settings();
  // Crawl sessions refer to their project's row: a project never saved is stored first.
  if (FId == -1) Save(true);
  if (settings->ExtractorMode == USessionSettings::emURLList) {
    if (!FSettingsForm->URLListLoaded) FSettingsForm->URLListLoaded = LoadURLList();
    if (!FSettingsForm->URLListLoaded) return;
    if (!FInProgress) UpdateSessionsCounters();
  } else if (settings->ExtractorMode == USessionSettings::emSite) {
    if (!FInProgress) {
      StoreNewSession(UUtils::Trim(settings->SingleURL), esmBase, true);
      UpdateSessionsCounters();
    }
  } else if (!FInProgress) {
    std::vector<std::string> templates;
    USearchEngines::GetSearchEngines(templates, settings->SearchEngineCountry);
    for (const std::string& urlTemplate : templates) {
      for (const std::string& keyword : settings->SearchKeywords) {
        if (UUtils::Trim(keyword).empty()) continue;
        StoreNewSession(UUtils::Trim(ReplaceAll(urlTemplate, "{SEARCH_KEYWORD}", keyword)),
                        esmSearchRequest, true);
      }
    }
    UpdateSessionsCounters();
  }
  TDownloadSessionManager::Start();
  FInProgress = true;
  Save(true);
}

void TExtractorManager::StoreNewSession(const std::string& AUrl, TExtractorSessionMode AMode,
                                        bool ACommit) {
  auto session =
      UDownloadSession::TDownloadSession::Create<TExtractorSession>(AUrl, Settings(), this);
  session->SetMode(AMode);
  StoreSession(session, true, ACommit);
}

bool TExtractorManager::LoadURLList() {
  bool result = true;
  // The whole list is one unit of work, committed once at the end, also after an error.
  UDtmDatabase::TDbWork work(Db());
  try {
    const std::shared_ptr<USettings::TSettings> settings = Settings();
    UStringFileStream::TStringFileStream file(settings->URLListFileName,
                                              platform::fmOpenRead | platform::fmShareDenyNone);
    platform::TSplashGuard splash;
    platform::InvokeSplash(SApplicationTitle, "Loading URLs", 100, true);
    int lastPercent = 0;
    while (!file.Eof()) {
      try {
        StoreNewSession(UUtils::Trim(file.ReadString()), esmBase, false);
        const int percent = file.ReadPercent();
        platform::StepSplash("Loading URLs", percent - lastPercent);
        lastPercent = percent;
      } catch (const UDtmDatabase::EDatabaseError& e) {
        if (e.WriteFailure()) throw;  // the unit is lost: no line can be stored any more
      } catch (...) {
      }
      if (platform::SplashCancelled()) break;
    }
  } catch (const std::exception& e) {
    ShowError(std::string("Cannot load URL list.\r\n") + e.what());
    ULog::AppLog().LogMessageFmt("LoadURLList failed: %s", e.what());
    result = false;
  }
  work.Commit();
  return result;
}

// ---- Storing and loading crawl sessions

// ACommit False comes only from inside a unit of the caller, whose commit decides.
void TExtractorManager::StoreSession(const TDownloadSessionPtr& ASession, bool AStoreThenFree,
                                     bool /*ACommit*/) {
  auto* session = dynamic_cast<TExtractorSession*>(ASession.get());
  if (session == nullptr) throw platform::Exception("Not a crawl session of the extractor");
  UDtmDatabase::TDtmDatabase& db = Db();
  if (AStoreThenFree) HandOverParsedItems(ASession);
  // After a failure of the database the stored rows stay as the last committed unit left them:
  // a page held in memory as processed may never have reached the file.
  const bool write = !RunFailed();
  if (write) {
    try {
      // The unit comes before the id lock: a page's unit on the crawl thread takes them in
      // this order too.
      UDtmDatabase::TDbWork work(db);
      StoreSessionRow(*session);
      {
        // A crawl session whose pages are not loaded yet holds only a placeholder root: its
        // stored tree stays as it is.
        std::lock_guard tree(session->TreeLock());
        if (!session->LoadItemsPending()) session->Root()->Save();
      }
      work.Commit();
    } catch (const UDtmDatabase::EDatabaseError& e) {
      if (e.WriteFailure()) FailRun(e.what());
      throw;
    }
  }
  if (!AStoreThenFree) return;
  if (write && session->State() == ssFinished) {
    std::lock_guard guard(FIdLock);
    ++FFinishedSessionCnt;
  }
  auto loaded = LoadedSessions().LockList();
  loaded->erase(std::remove(loaded->begin(), loaded->end(), ASession), loaded->end());
}

void TExtractorManager::StoreSessionRow(TExtractorSession& ASession) {
  UDtmDatabase::TDtmDatabase& db = Db();
  if (ASession.ID() == -1) {
    std::lock_guard guard(FIdLock);
    ASession.SetID(GetNextId("SESSION"));
    db.ExecuteSql({"INSERT INTO SESSION(ID, EXTRACTOR_MANAGER_ID, URL, STATE, PAGES_QUEUED, MODE) "
                   "VALUES(?, ?, ?, ?, ?, ?)",
                   {TSqlValue::Int(ASession.ID()), TSqlValue::Int(FId),
                    TSqlValue::Text(ASession.URL(), 2000), TSqlValue::Int(ASession.State()),
                    TSqlValue::Int(ASession.PagesQueued()), TSqlValue::Int(ASession.Mode())}},
                  true);
    ++FTotalSessionCnt;
  } else {
    // A session's URL is fixed from its creation, so only its state and count can change. A row
    // that already holds them is left alone: most pages change neither, and an update would
    // cost the page unit a synchronous write of the row's page for nothing.
    const TSqlValue state = TSqlValue::Int(ASession.State());
    const TSqlValue queued = TSqlValue::Int(ASession.PagesQueued());
    db.ExecuteSql({"UPDATE SESSION SET STATE = ?, PAGES_QUEUED = ? WHERE ID = ? AND "
                   "(STATE IS DISTINCT FROM ? OR PAGES_QUEUED IS DISTINCT FROM ?)",
                   {state, queued, TSqlValue::Int(ASession.ID()), state, queued}},
                  true);
  }
}

void TExtractorManager::FailRun(const std::string& AMessage) {
  {
    std::lock_guard guard(FRunErrorLock);
    if (FRunFailed) return;
    FRunError = AMessage.empty() ? std::string("The database cannot be written") : AMessage;
    FRunFailed = true;
  }
  ULog::AppLog().LogMessageFmt("The run stopped on a database failure: %s", AMessage.c_str());
  const auto stop = [this] {
    Pause();
    if (FOnRunError) FOnRunError(this);
  };
  if (platform::IsMainThread()) {
    stop();
  } else {
    platform::Synchronize(this, stop);
  }
}

void TExtractorManager::NoteDownloadEnd(const std::string& AUrl,
                                        const UJobManager::TCustomJob& AJob) {
  std::lock_guard guard(FOutcomeLock);
  if (AJob.Success()) {
    FAnyPageFetched = true;
  } else if (FFirstFailure.Url.empty() && UDownloadSession::IsPageFailure(AJob)) {
    FFirstFailure = {AUrl, UDownloadSession::FailureReason(AJob)};
  }
}

bool TExtractorManager::AnyPageFetched() const {
  std::lock_guard guard(FOutcomeLock);
  return FAnyPageFetched;
}

TDownloadFailure TExtractorManager::FirstFailure() const {
  std::lock_guard guard(FOutcomeLock);
  return FFirstFailure;
}

std::string TExtractorManager::RunError() const {
  std::lock_guard guard(FRunErrorLock);
  return FRunError;
}

void TExtractorManager::HandOverParsedItems(const TDownloadSessionPtr& ASession) {
  auto* session = static_cast<TExtractorSession*>(ASession.get());
  const UJobManager::TJobNotifyEvent handler = OnSessionStateChanged();
  if (!handler || !platform::IsMainThread() || session->ParsedItems().Count() == 0) return;
  // A pass that failed reported no end: its pages reach the main window here, through a pass
  // object that only carries the session.
  auto carrier = std::make_shared<UDownloadSession::TDownloadSessionThread>();
  carrier->SetDownloadSession(ASession);
  try {
    handler(carrier.get());
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Session state handler error: %s", e.what());
  }
}

void TExtractorManager::RunActiveSessions() {
  const std::shared_ptr<USettings::TSettings> settings = Settings();
  const int32_t limit = LoadedSessionsLimit();
  if (RunFailed()) return;  // nothing runs until the project is reopened
  // The counts tell when every unfinished crawl session is loaded already: then the table has
  // none to give, and the main thread does not wait for the database (a group may be on its way
  // to the disk) at every download's end to learn it.
  const bool unloaded = TotalSessionsCount() - FinishedSessionsCount() > LoadedSessionsCount();
  if (settings && FDatabase != nullptr && LoadedSessionsCount() < limit && unloaded) {
    UDtmDatabase::TDtmDatabase& db = *FDatabase;
    TScopedQuery query(db);
    if (db.OpenQuery({"SELECT * FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ? AND STATE <> ?",
                      {TSqlValue::Int(FId), TSqlValue::Int(ssFinished)}},
                     query.Ref())) {
      for (; !db.Eof(query.Get()); db.Next(query.Get())) {
        if (LoadedSessionsCount() >= 2 * limit) break;
        const int32_t id = db.FieldIntValue(query.Get(), "ID");
        if (GetSessionById(id)) continue;
        auto session = UDownloadSession::TDownloadSession::Create<TExtractorSession>(
            db.FieldStrValue(query.Get(), "URL"), settings, this);
        session->SetID(id);
        session->SetState(static_cast<UDownloadSession::TDownloadSessionState>(
            db.FieldIntValue(query.Get(), "STATE")));
        if (session->State() != ssFinished) session->SetState(ssPending);
        session->SetLoadItems(true);
        session->SetPagesQueued(db.FieldIntValue(query.Get(), "PAGES_QUEUED"));
        session->SetMode(static_cast<TExtractorSessionMode>(db.FieldIntValue(query.Get(), "MODE")));
        LoadedSessions().Add(session);
      }
    }
  }
  TDownloadSessionManager::RunActiveSessions();
}

// ---- The project

bool TExtractorManager::Load(int32_t AManagerId) {
  FId = AManagerId;
  if (AManagerId == -1) return false;
  bool result = false;
  platform::TSplashGuard splash;
  platform::InvokeSplash("Load session", "Loading session settings...", 0, true);
  try {
    FSettingsForm->Load(FId);
    if (FSettingsForm->SessionName.find("Autosave") != std::string::npos) {
      FSettingsForm->SessionName.clear();
    }
    UpdateSessionsCounters();
    {
      UDtmDatabase::TDtmDatabase& db = Db();
      TScopedQuery query(db);
      if (!db.OpenQuery({"SELECT * FROM EXTRACTOR_MANAGER WHERE ID = ?", {TSqlValue::Int(FId)}},
                        query.Ref())) {
        throw platform::Exception("Cannot read the session");
      }
      FInProgress = db.FieldIntValue(query.Get(), "IN_PROGRESS") == 1;
      FStopQueue = db.FieldIntValue(query.Get(), "STOP_QUEUE") == 1;
      FSearchURLOnly = db.FieldIntValue(query.Get(), "SEARCH_URL_ONLY") == 1;
    }
    LoadVisitedAndEmails();
    result = true;
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Open session error. %s", e.what());
    ShowError(std::string("Cannot open session.\r\n") + e.what());
  }
  return result;
}

void TExtractorManager::LoadVisitedAndEmails() {
  UDtmDatabase::TDtmDatabase& db = Db();
  const int total =
      db.RecordCount({"FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(FId)}}) +
      db.RecordCount(
          {"FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(FId)}});
  {
    TScopedQuery query(db);
    if (db.OpenQuery(
            {"SELECT * FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(FId)}},
            query.Ref()) &&
        !db.IsEmpty(query.Get())) {
      platform::RemoveSplash();
      platform::InvokeSplash("Load session", "Loading sites list...", total, true);
      for (; !db.Eof(query.Get()); db.Next(query.Get())) {
        AddVisited(db.FieldStrValue(query.Get(), "URL"));
        // A root's display name is the host an intelligent search was queued for.
        if (db.FieldIntValue(query.Get(), "IS_ROOT") == 1) {
          AddVisited(db.FieldStrValue(query.Get(), "DISPLAY_NAME"));
        }
        platform::StepSplash("Loading sites list...", 1);
      }
    }
  }
  TScopedQuery query(db);
  if (!db.OpenQuery(
          {"SELECT * FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(FId)}},
          query.Ref())) {
    return;
  }
  const UEmailFilterOptions::TEmailFilterOptions& options = FSettingsForm->FilterEmailOptions();
  for (; !db.Eof(query.Get()); db.Next(query.Get())) {
    try {
      const std::string url = db.FieldStrValue(query.Get(), "URL");
      const std::string host = url.empty() ? std::string() : UURL::TURL(url).Host;
      int referenceIdx = -1;
      bool replaceEmail = false;
      std::string replaceName;
      UEmailFilterOptions::CheckEmail(options, db.FieldStrValue(query.Get(), "EMAIL"), host,
                                      db.FieldStrValue(query.Get(), "TITLE"), FUniqueEmails,
                                      FUniqueURLDomains, FUniqueDomains, FDomainEmails,
                                      referenceIdx, replaceEmail, replaceName);
    } catch (...) {
    }
    platform::StepSplash("Loading emails...", 1);
  }
}

void TExtractorManager::Save(bool ASilent) {
  if (!ASilent) platform::InvokeSplash("Save session", "Saving session. Please wait.", 0, true);
  try {
    SaveProjectRow();
    std::vector<TDownloadSessionPtr> loaded;
    {
      auto locked = LoadedSessions().LockList();
      loaded = *locked;
    }
    for (const TDownloadSessionPtr& session : loaded) StoreSession(session, false, true);
    FSaved = true;
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Save session error. %s", e.what());
    ShowError(std::string("Cannot save session.\r\n") + e.what());
  }
  if (!ASilent) platform::RemoveSplash();
}

void TExtractorManager::SaveProjectRow() {
  if (FSettingsForm == nullptr) throw platform::Exception("The session has no settings");
  if (FId == -1) FId = GetNextId("EXTRACTOR_MANAGER");
  FSettingsForm->Save(FId);
  std::string name = FSettingsForm->SessionName;
  if (name.empty()) {
    const platform::FormatSettings formats = platform::CurrentFormats();
    name = "Autosave (" +
           platform::FormatDateTime(formats.ShortDateFormat + " " + formats.LongTimeFormat,
                                    platform::Now()) +
           ")";
  }
  Db().ExecuteSql({"UPDATE EXTRACTOR_MANAGER SET NAME = ?, IN_PROGRESS = ?, STOP_QUEUE = ?, "
                   "SEARCH_URL_ONLY = ? WHERE ID = ?",
                   {TSqlValue::Text(name, 100), TSqlValue::Int(FInProgress ? 1 : 0),
                    TSqlValue::Int(FStopQueue ? 1 : 0), TSqlValue::Int(FSearchURLOnly ? 1 : 0),
                    TSqlValue::Int(FId)}},
                  true);
}

void TExtractorManager::ClearAll(bool AClearStored) {
  // The passes are joined before the project's rows go: none of them writes afterwards.
  DropAllSessions();
  for (TThreadHashList* list :
       {&FProcessedUrl, &FUniqueEmails, &FUniqueURLDomains, &FUniqueDomains, &FDomainEmails}) {
    list->Clear();
  }
  {
    std::lock_guard guard(FIdLock);
    FTotalSessionCnt = 0;
    FFinishedSessionCnt = 0;
  }
  // Reset before the project is stored again: a row stored in progress would start no crawl
  // session when it is reopened.
  FInProgress = false;
  if (FSettingsForm != nullptr) FSettingsForm->URLListLoaded = false;
  FStopQueue = false;
  if (AClearStored) {
    Delete();
    FId = -1;
    Save(true);
  }
  FSaved = false;
}

}  // namespace UExtractorManager
