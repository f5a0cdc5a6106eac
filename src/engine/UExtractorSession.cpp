#include "engine/UExtractorSession.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "Generic/UDownloadJob.h"
#include "Generic/UDownloadManager.h"
#include "Generic/UDownloadSessionManager.h"
#include "Generic/UUtils.h"
#include "parser/UURLUtil.h"
#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "store/UDtmDatabase.h"
#include "store/UGroupCommitter.h"

namespace UExtractorSession {
namespace {

using namespace UDownloadSession;
using UDtmDatabase::TScopedQuery;
using USql::TSqlValue;

// A pass that waits for its downloads tests its conditions again at least this often.
constexpr std::chrono::seconds kLongestWait{1};

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

// URLEncode that leaves a "%" starting a valid two-hex-digit escape as it is, so an address that
// is encoded already is not encoded twice.
std::string EncodeRequestUrl(const std::string& AUrl) {
  std::string result;
  size_t start = 0;
  for (size_t i = 0; i < AUrl.size(); ++i) {
    if (AUrl[i] != '%' || i + 2 >= AUrl.size() || !IsHexDigit(AUrl[i + 1]) ||
        !IsHexDigit(AUrl[i + 2])) {
      continue;
    }
    result += UURLUtil::URLEncode(std::string_view(AUrl).substr(start, i - start));
    result.append(AUrl, i, 3);
    start = i + 3;
    i += 2;
  }
  result += UURLUtil::URLEncode(std::string_view(AUrl).substr(start));
  return result;
}

// The host of an address without its scheme or port.
std::string HostOf(const std::string& AUrl) {
  return UURLUtil::THREF(AUrl).Host();
}

}  // namespace

TThreadHashList* SearchEngineHostsOf(TExtractorManager* AManager) {
  return AManager != nullptr ? &AManager->SearchEngineHosts() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TExtractorItem

std::unique_ptr<TExtractorItem> TExtractorItem::Create(const std::string& AUrl,
                                                       TThreadHashList* ASearchEngineHosts) {
  auto item = TDownloadItem::Create<TExtractorItem>(UUtils::IncludeHeadingHTTP(UUtils::Trim(AUrl)));
  item->FChanged = false;
  if (ASearchEngineHosts != nullptr) {
    auto lock = ASearchEngineHosts->EnterCritical();
    for (int i = 0; i < ASearchEngineHosts->Count(); ++i) {
      if (!item->IsOffsite(ASearchEngineHosts->Strings(i))) {
        item->FSearchEngineRequest = true;
        break;
      }
    }
  }
  return item;
}

TDownloadItem* TExtractorItem::AddItem(std::unique_ptr<TDownloadItem> AItem) {
  TDownloadItem* child = TDownloadItem::AddItem(std::move(AItem));
  if (auto* page = dynamic_cast<TExtractorItem*>(child)) {
    page->FLevel = FLevel + 1;
    page->ShareSiteNames(*this);
  }
  return child;
}

void TExtractorItem::SetState(TDownloadItemState Value) {
  // The partial state is only ever read; it is stored as processed.
  TDownloadItem::SetState(Value == disPartiallyDownloaded ? disDownloaded : Value);
  FChanged = true;
}

void TExtractorItem::SetUrl(const std::string& Value) {
  const std::string url = UURLUtil::WithoutUserInfo(Value);
  if (url != Url()) FUrlMoved = true;
  TDownloadItem::SetUrl(url);
  auto names = std::make_shared<TSiteNames>();
  names->Host = UURLUtil::HostAddress(url);
  names->SiteHost = UWebParser::GetHREFHost(url);
  names->Domain = UUtils::Csv(names->SiteHost, UUtils::CsvCount(names->SiteHost, ".") - 1, ".");
  FSiteNames = std::move(names);
  if (const auto* parent = dynamic_cast<const TExtractorItem*>(Parent())) ShareSiteNames(*parent);
  FDisplayName.reset();
  FChanged = true;
}

void TExtractorItem::ShareSiteNames(const TExtractorItem& AOther) {
  const TSiteNames& mine = *FSiteNames;
  const TSiteNames& other = *AOther.FSiteNames;
  if (mine.Host == other.Host && mine.SiteHost == other.SiteHost && mine.Domain == other.Domain)
    FSiteNames = AOther.FSiteNames;
}

void TExtractorItem::SetDisplayName(const std::string& Value) {
  if (Value == Url()) {
    FDisplayName.reset();
  } else {
    FDisplayName = std::make_unique<std::string>(Value);
  }
}

TFindings& TExtractorItem::Findings() {
  if (!FFindings) FFindings = std::make_unique<TFindings>();
  return *FFindings;
}

bool TExtractorItem::IsOffsite(const std::string& ANewSite) const {
  // The labels are compared from the right, all but the first of the longer host; a host without
  // a label there compares as an empty one. Each host is split once: this runs for every link.
  const std::vector<std::string> other = UUtils::CsvItems(UURLUtil::THREF(ANewSite).Host(), ".");
  const std::vector<std::string> site = UUtils::CsvItems(SiteHost(), ".");
  const auto label = [](const std::vector<std::string>& ALabels, size_t AFromRight) {
    return AFromRight <= ALabels.size() ? std::string_view(ALabels[ALabels.size() - AFromRight])
                                        : std::string_view();
  };
  const size_t n = std::max(other.size(), site.size());
  for (size_t i = 1; i < n; ++i) {
    if (!platform::SameTextLocale(label(other, i), label(site, i))) return true;
  }
  return false;
}

void TExtractorItem::SaveRow() {
  auto* session = dynamic_cast<TExtractorSession*>(DownloadSession());
  if (session == nullptr || session->Manager() == nullptr) return;
  TExtractorManager& manager = *session->Manager();
  // A download killed by a pause is stored as not started.
  if (StoredState() == disDownloadErrorNotProcessed && NeedRestart() &&
      ResultCode() == kcDownloadPause) {
    SetState(disNotStartedYet);
  }
  if (Id() == -1) {
    const int32_t parentId = Parent() != nullptr ? Parent()->Id() : 0;
    SetId(manager.GetNextId("DOWNLOAD_ITEM"));
    manager.Database()->ExecuteSql(
        {"INSERT INTO DOWNLOAD_ITEM(ID, EXTRACTOR_MANAGER_ID, SESSION_ID, PARENT_ID, IS_ROOT, "
         "URL, STATE, LEVEL_, DISPLAY_NAME) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {TSqlValue::Int(Id()), TSqlValue::Int(manager.Id()), TSqlValue::Int(session->ID()),
          TSqlValue::Int(parentId), TSqlValue::Int(session->RootItem() == this ? 1 : 0),
          TSqlValue::Text(Url(), 2000), TSqlValue::Int(State()), TSqlValue::Int(FLevel),
          TSqlValue::Text(DisplayName(), 200)}},
        false);
    FUrlMoved = false;
  } else if (FUrlMoved) {
    // A redirect gave the page another address after its row was written.
    manager.Database()->ExecuteSql(
        {"UPDATE DOWNLOAD_ITEM SET STATE = ?, URL = ?, DISPLAY_NAME = ? WHERE id = ?",
         {TSqlValue::Int(State()), TSqlValue::Text(Url(), 2000),
          TSqlValue::Text(DisplayName(), 200), TSqlValue::Int(Id())}},
        false);
    FUrlMoved = false;
    FChanged = false;
  } else if (FChanged.exchange(false) || State() != FSavedState) {
    // A page is also written again when its state reads otherwise because its children moved on.
    manager.Database()->ExecuteSql({"UPDATE DOWNLOAD_ITEM SET STATE = ? WHERE id = ?",
                                    {TSqlValue::Int(State()), TSqlValue::Int(Id())}},
                                   false);
  }
  FSavedState = State();
}

void TExtractorItem::Save() {
  SaveRow();
  SaveItems();
}

void TExtractorItem::SaveItems() {
  ForEachItem([](TDownloadItem* AChild) {
    if (auto* page = dynamic_cast<TExtractorItem*>(AChild)) page->Save();
  });
}

void TExtractorItem::SaveProcessed() {
  // Processing a page changes only its own row, its new children and the states its ancestors
  // report: saving these keeps the cost per page independent of the tree's size.
  std::vector<TExtractorItem*> branch;
  for (TDownloadItem* item = this; item != nullptr; item = item->Parent()) {
    if (auto* page = dynamic_cast<TExtractorItem*>(item)) branch.push_back(page);
  }
  // From the root down, so that every parent has its id before its children are written.
  for (auto page = branch.rbegin(); page != branch.rend(); ++page) (*page)->SaveRow();
  SaveItems();
}

// ---------------------------------------------------------------------------------------------
// TExtractorSession

TExtractorSession::TExtractorSession(const std::string& AUrl,
                                     std::shared_ptr<USettings::TSettings> ASettings,
                                     TExtractorManager* ASessionManager)
    : TDownloadSession(AUrl, ASessionManager),
      FManager(ASessionManager),
      FSettings(std::move(ASettings)) {
  SetPriority(platform::tpLower);
}

TExtractorSession::~TExtractorSession() = default;

void TExtractorSession::InitSession() {
  TDownloadSession::InitSession();
  SetRootItem(TExtractorItem::Create(URL(), SearchEngineHostsOf(FManager)));
}

TExtractorItem* TExtractorSession::Root() const {
  return static_cast<TExtractorItem*>(RootItem());
}

bool TExtractorSession::Stopped() const {
  const TDownloadSessionThread* pass = FPass.load();
  return Terminated() || (pass != nullptr && pass->Terminated());
}

bool TExtractorSession::Rest(int AMilliseconds) {
  const int rest = AMilliseconds + std::exchange(FOwedPace, 0);
  const TClock::time_point from = FIdleSince.value_or(TClock::now());
  FIdleSince.reset();
  if (rest <= 0) return false;
  const TClock::time_point until = from + std::chrono::milliseconds(rest);
  bool waited = false;
  while (!Stopped() && TClock::now() < until) {
    WaitForWork(until, false);
    waited = true;
  }
  return waited;
}

void TExtractorSession::ApplyConnectionSettings(UDownloadJob::TDownloadJob& AJob) {
  const USettings::TSettings& S = *FSettings;
  AJob.SetURLString(EncodeRequestUrl(AJob.URL()));
  AJob.SetRedirectMaximum(3);
  AJob.SetUserAgent(S.AgentStr);
  if (S.UseProxy) {
    AJob.SetHTTPProxy({S.ProxyAddress, S.ProxyPort, S.ProxyUserName, S.ProxyPassword});
  }
  AJob.SetConnectTimeout(S.ThreadTimeout * 1000);
  AJob.SetDownloadTimeout(S.ThreadTimeout * 1000);
  AJob.SetReadTimeout(60000);
  AJob.SetAllowCookies(false);
  // The site log-in belongs to the scheme, host and port of the starting address only: never
  // offered to another site, nor across a redirect to one (the job checks every hop). It is the
  // session's, or else the one written in the starting address, which no page address carries.
  const std::string start = UUtils::IncludeHeadingHTTP(UUtils::Trim(URL()));
  const std::string loginSite =
      Mode() == UExtractorManager::esmBase ? UDownloadJob::SiteOf(start) : "";
  if (!loginSite.empty() && UDownloadJob::SiteOf(AJob.URL()) == loginSite) {
    const UDownloadJob::TLogin written = UDownloadJob::LoginOf(start);
    const bool own = !S.UserName.empty() || written.UserName.empty();
    AJob.SetLoginSite(UURLUtil::WithoutUserInfo(start));
    AJob.SetUserName(own ? S.UserName : written.UserName);
    AJob.SetPassword(own ? S.UserPassword : written.Password);
  } else {
    AJob.SetUserName("");
    AJob.SetPassword("");
  }
}

void TExtractorSession::ProcessJobFinishEvent(UJobManager::TCustomJob* ADownloadJob) {
  // Read before the page leaves disDownloading: until then no pass touches it.
  if (const auto* item = dynamic_cast<TExtractorItem*>(ADownloadJob->Owner());
      item != nullptr && FManager != nullptr) {
    FManager->NoteDownloadEnd(item->Url(), *ADownloadJob);
  }
  TDownloadSession::ProcessJobFinishEvent(ADownloadJob);
}

bool TExtractorSession::CanPost(TExtractorItem* AItem) {
  TDownloadManager* downloads = DownloadManager();
  // Downloaded pages hold their text until the pass has processed them: those waiting
  // (downloaded or failed) and those on their way stay within twice the download limit, so a
  // pass slower than the downloads does not pile them up, and a kill finds no more of them
  // fetched and not stored. (Counted in the tree: a page leaves downloading in one step, while
  // its job leaves the download manager's lists before that.)
  const int32_t limit = downloads->JobsLimit();
  size_t held = 0;
  for (TDownloadItemState state :
       {disDownloading, disDownloadedNotProcessed, disDownloadErrorNotProcessed})
    held += Root()->CountNextStateItems(state);
  return downloads->TotalJobsCount() < limit && held < 2 * static_cast<size_t>(limit) &&
         !FManager->Paused() && FManager->CanRunHost(AItem);
}

void TExtractorSession::PostDownloadJobs(bool AChangeState) {
  FManager->SetProgressText("Requesting connections");
  TDownloadManager* downloads = DownloadManager();
  auto* item = static_cast<TExtractorItem*>(Root()->GetNextStateItem(disNotStartedYet));
  while (item != nullptr && !Stopped()) {
    // The pause before a post is taken only when the post can be made: a pass at the download
    // limit does not wake for nothing.
    bool canPost = CanPost(item);
    if (canPost && Rest(CFG_PostAttemptWait.load())) canPost = !Stopped() && CanPost(item);
    if (!canPost) {
      if (AChangeState) SetState(ssWaitForItemPost);
      return;
    }
    auto job = downloads->CreateJob(item->Url());
    // No job while the download manager shuts down: nothing more is posted.
    if (!job) return;
    job->SetMinExecutionTime(CFG_MinExecutionTime);
    ApplyConnectionSettings(*job);
    PostDownloadJob(job, item);
    item = static_cast<TExtractorItem*>(Root()->GetNextStateItem(disNotStartedYet));
  }
}

void TExtractorSession::Execute(TDownloadSessionThread* AThread) {
  FPass = AThread;
  struct TPassEnd {
    std::atomic<TDownloadSessionThread*>& pass;
    ~TPassEnd() { pass = nullptr; }
  } passEnd{FPass};
  if (Stopped()) return;
  ReleaseTakenPages();
  FLastHandOver = TClock::now();  // the pass's start was a hand-over
  // A pass on a thread commits its groups on the committer's thread meanwhile.
  UDtmDatabase::TGroupCommitter committer(*FManager->Database(), [this] { Wake(); });
  FCommitter = AThread != nullptr ? &committer : nullptr;
  struct TCommitterEnd {
    UDtmDatabase::TGroupCommitter*& committer;
    ~TCommitterEnd() { committer = nullptr; }
  } committerEnd{FCommitter};
  try {
    RunRounds();
  } catch (...) {
    // The units stored so far are sound: they commit (unless the database is what failed).
    try {
      CommitGroup();
    } catch (...) {
    }
    throw;
  }
  // Every page the pass stored is committed before its end reports them.
  CommitGroup();
}

void TExtractorSession::RunRounds() {
  if (FLoadItems) LoadItems();
  if (FStartTime == 0) FStartTime = platform::Now();
  const int siteTimeout = FSettings->SiteTimeout;
  do {
    if (siteTimeout != 0 && platform::Now() - FStartTime > siteTimeout / 24.0 / 60 / 60) {
      StoreAllPrepared();
      SetState(ssFinished);
      KillDownloadJobs();
      return;
    }
    PostDownloadJobs(false);
    if (!ProcessDownloadedPages()) return;
    if (!ProcessFailedPages()) return;
    if (Terminated()) return;
  } while (!EndRuleHolds() && WaitForDownloads());
  if (Terminated()) return;
  // The end rules read the tree as stored.
  do {
    StoreAllPrepared();
    if (!ProcessFailedPages()) return;
  } while (CommitRunning());
  DecideEnd();
}

bool TExtractorSession::WaitForDownloads() {
  // A pass without a thread (run directly) does what is there and ends.
  if (FPass.load() == nullptr) return false;
  for (;;) {
    if (Stopped() || FManager->Paused() || FManager->PendingJobsCount() > 0) return false;
    // With no download running the pass ends, unless its commit runs: the pages it holds meanwhile
    // may be what keeps it from posting, and the commit's end lets it post again.
    const bool committing = CommitRunning();
    if (DownloadJobsPosted() == 0 && !committing) {
      // Pages stored since the last post (a commit's end lets them in) free places for
      // downloads: the pass posts before it takes the lack of downloads for its end.
      PostDownloadJobs(false);
      if (DownloadJobsPosted() == 0) return false;
    }
    TClock::time_point until = TClock::now() + kLongestWait;
    // While a commit runs, its end wakes the pass.
    if (FGroupUnits > 0 && !committing) {
      until = std::min(until, FGroupStart + std::chrono::milliseconds(CFG_GroupCommitWait.load()));
    }
    if (FParsedItems.Count() > 0) {
      until =
          std::min(until, FLastHandOver + std::chrono::milliseconds(CFG_HandOverInterval.load()));
    }
    BeginIdle();
    const bool downloadEnded = WaitForWork(until, true);
    Settle();
    if (downloadEnded || (committing && !CommitRunning())) return true;
  }
}

void TExtractorSession::ReleaseTakenPages() {
  if (FHandedOver.empty()) return;
  std::unordered_set<TExtractorItem*> waiting;
  {
    auto parsed = FParsedItems.LockList();
    waiting.insert(parsed->begin(), parsed->end());
  }
  // A page still on the list was not taken: it keeps its data for whoever takes it later.
  for (TExtractorItem* page : FHandedOver) {
    if (waiting.contains(page)) continue;
    page->ReleaseExtractedData();
    SettlePage(page);
  }
  FHandedOver.clear();
}

void TExtractorSession::FixRedirect(TExtractorItem* AItem) {
  const std::string redirect = AItem->RedirectUrl();
  std::lock_guard tree(FTreeLock);
  if (redirect.find("://") != std::string::npos) {
    // Only a redirect within the page's host (its https form included) moves the page: another
    // host's pages must not become children of this site, crawled under its limits and log-in.
    if (platform::SameTextAscii(HostOf(redirect), HostOf(AItem->Url()))) AItem->SetUrl(redirect);
  } else {
    const std::string path = !redirect.empty() && redirect[0] == '/' ? redirect : "/" + redirect;
    AItem->SetUrl(UUtils::NormalizeUrl(path, AItem->Host()));
  }
  FManager->AddVisited(AItem->Url());
}

bool TExtractorSession::ShouldExtract(TExtractorItem* AItem) {
  // A search-engine page is extracted when asked for, or when the user crawls that site itself.
  return !AItem->SearchEngineRequest() || FSettings->ExtractSearchEngineData ||
         FManager->SearchURLOnly() ||
         (FSettings->ExtractorMode != USessionSettings::emSearchEngine &&
          !AItem->IsOffsite(Root()->Host()));
}

bool TExtractorSession::ProcessDownloadedPages() {
  const auto unprepared = [](const TDownloadItem* AItem) {
    return !static_cast<const TExtractorItem*>(AItem)->Prepared();
  };
  while (auto* item = static_cast<TExtractorItem*>(
             Root()->GetNextStateItem(disDownloadedNotProcessed, unprepared))) {
    PreparePage(item);
    if (Stopped()) return false;
    // While a commit runs the pass goes on with the next page; the units follow the commit.
    Settle();
    if (Stopped()) return false;
  }
  return true;
}

void TExtractorSession::PreparePage(TExtractorItem* AItem) {
  Rest();
  FManager->SetProgressUrl(AItem->Url());
  FManager->SetProgressSize(static_cast<int32_t>(AItem->ResourceData().size()));
  FManager->SetProgressText("Processing URLs");
  PaceStep();
  // A file answer (an image, a file saved to the download folder) holds the file's path, not
  // page text: it gets no link or data step.
  const bool text = AItem->ResourceType() == rtData;
  if (!FManager->IsStopQueue() && !FManager->SearchURLOnly()) {
    if (AItem->Redirected()) FixRedirect(AItem);
    if (text) ParseUrl(AItem);
  }
  PostDownloadJobs(false);
  if (Stopped()) return;
  PaceStep();
  TPageRows rows;
  if (text && ShouldExtract(AItem)) {
    FManager->SetProgressText("Extracting data");
    rows = ExtractData(AItem);
  }
  PaceStep();
  AItem->ReleaseResourceData();
  AItem->SetPrepared(true);
  FPrepared.push_back({AItem, std::move(rows)});
}

void TExtractorSession::StorePrepared() {
  // A group stays within its bound, so that a kill leaves at most one group's pages stored and
  // not committed besides the pages held.
  while (!FPrepared.empty() && !GroupFull()) {
    TPrepared& next = FPrepared.front();
    TExtractorItem* item = next.Item;
    // Handed to the main window once its rows are in the file.
    StorePage(item, next.Rows.Extracted, [&] {
      next.Rows.Write(*item);
      item->SetDataExtracted(next.Rows.Extracted);
      item->SetState(disDownloaded);
    });
    item->SetPrepared(false);
    FPrepared.pop_front();
  }
}

void TExtractorSession::StoreAllPrepared() {
  FinishCommit();
  StorePrepared();
  while (!FPrepared.empty()) {
    CommitGroup();
    StorePrepared();
  }
}

void TExtractorSession::StorePage(TExtractorItem* AItem, bool AReport,
                                  const std::function<void()>& AChange) {
  // After a failure of the database no page is taken as processed: a resume fetches it again.
  if (FManager->RunFailed()) throw platform::Exception("The run stopped on a database failure");
  FIdleSince.reset();  // storing is work: a rest counts from its end
  try {
    UDtmDatabase::TDbWork work(*FManager->Database());
    AChange();
    FManager->StoreSessionRow(*this);
    {
      std::lock_guard tree(FTreeLock);
      AItem->SaveProcessed();
    }
    work.Defer();
  } catch (const UDtmDatabase::EDatabaseError& e) {
    if (e.WriteFailure()) FManager->FailRun(e.what());
    throw;
  }
  if (FGroupUnits++ == 0) FGroupStart = TClock::now();
  FGroupPages.push_back({AItem, AReport});
}

void TExtractorSession::Settle() {
  if (CommitRunning() && FCommitter->Ended()) FinishCommit();
  if (!CommitRunning()) {
    StorePrepared();
    if (FGroupUnits > 0 &&
        (GroupFull() ||
         TClock::now() - FGroupStart >= std::chrono::milliseconds(CFG_GroupCommitWait.load()))) {
      StartCommit();
    }
  }
  if (TClock::now() - FLastHandOver >= std::chrono::milliseconds(CFG_HandOverInterval.load())) {
    HandOver();
  }
}

bool TExtractorSession::GroupFull() const {
  return FGroupUnits >= std::max(CFG_GroupCommitPages.load(), 1);
}

bool TExtractorSession::CommitRunning() const {
  return FCommitter != nullptr && FCommitter->Running();
}

void TExtractorSession::StartCommit() {
  if (FCommitter == nullptr) {
    CommitGroup();
    return;
  }
  FGroupUnits = 0;
  FCommitPages = std::move(FGroupPages);
  FGroupPages.clear();
  FCommitter->Start();
}

void TExtractorSession::FinishCommit() {
  if (CommitRunning()) HandOverWhenCommitted(FCommitPages, [this] { FCommitter->Finish(); });
}

void TExtractorSession::CommitGroup() {
  FinishCommit();
  if (FGroupUnits == 0) return;
  FGroupUnits = 0;
  HandOverWhenCommitted(FGroupPages, [this] { FManager->Database()->CommitDeferred(); });
}

void TExtractorSession::HandOverWhenCommitted(std::vector<TStoredPage>& APages,
                                              const std::function<void()>& ACommit) {
  try {
    ACommit();
  } catch (const UDtmDatabase::EDatabaseError& e) {
    APages.clear();  // their units never reached the file
    if (e.WriteFailure()) FManager->FailRun(e.what());
    throw;
  }
  for (const TStoredPage& stored : APages) {
    if (stored.Report) {
      FParsedItems.Add(stored.Page);
      FHandedOver.push_back(stored.Page);
    } else {
      SettlePage(stored.Page);
    }
  }
  APages.clear();
}

void TExtractorSession::SettlePage(TExtractorItem* AItem) {
  // A page to be fetched again (its download was cut by a pause) is not settled: it will be
  // processed and reported once more.
  const TDownloadItemState state = AItem->StoredState();
  if (state != disDownloaded && state != disDownloadError) return;
  AItem->SetSettled(true);
  std::lock_guard tree(FTreeLock);
  for (TExtractorItem* page = AItem; page != Root() && page->Settled() && !page->HasItems();) {
    auto* parent = static_cast<TExtractorItem*>(page->Parent());
    if (parent == nullptr || !parent->RemoveItem(page)) return;
    page = parent;
  }
}

void TExtractorSession::HandOver() {
  TDownloadSessionThread* pass = FPass.load();
  // A pass without a thread leaves its pages for whoever reads the list.
  if (pass == nullptr || FParsedItems.Count() == 0) return;
  pass->ReportState();
  ReleaseTakenPages();
  FLastHandOver = TClock::now();
}

bool TExtractorSession::ProcessFailedPages() {
  // While a commit runs, failed pages wait as the prepared ones do: what is stored and not
  // committed yet stays within one group.
  while (!CommitRunning()) {
    auto* item =
        static_cast<TExtractorItem*>(Root()->GetNextStateItem(disDownloadErrorNotProcessed));
    if (item == nullptr) break;
    // A full group goes to the disk before a failed page joins the next one.
    if (GroupFull()) {
      StartCommit();
      continue;
    }
    // Stored with its ancestors: a later unit may store them as done.
    const bool pause = item->NeedRestart() && item->ResultCode() == kcDownloadPause;
    const bool report = !pause && item->ResultCode() != kcUserStop;
    StorePage(item, report, [&] { item->SetState(pause ? disNotStartedYet : disDownloadError); });
    item->ReleaseResourceData();
    Settle();
    if (Stopped()) return false;
  }
  return true;
}

bool TExtractorSession::EndRuleHolds() {
  const TExtractorSessionMode mode = Mode();
  const bool emailStop =
      (mode == UExtractorManager::esmOffsite || mode == UExtractorManager::esmIntelligentSearch) &&
      FSettings->StopOnEmail && FEmailFound;
  return emailStop || FForceStop;
}

void TExtractorSession::DecideEnd() {
  if (EndRuleHolds()) {
    SetState(ssFinished);
    if (FSettings->StopOnEmailRule == 0 || FForceStop) KillDownloadJobs();
    return;
  }
  PostDownloadJobs(true);
  const TDownloadItemState rootState = Root()->State();
  if (rootState == disDownloaded || rootState == disDownloadError) SetState(ssFinished);
}

void TExtractorSession::LoadItems() {
  UDtmDatabase::TDtmDatabase& db = *FManager->Database();
  TScopedQuery query(db);
  if (!db.OpenQuery(
          {"SELECT * FROM DOWNLOAD_ITEM WHERE SESSION_ID = ? AND STATE <> ? AND "
           "STATE <> ? ORDER BY IS_ROOT DESC, LEVEL_ ASC",
           {TSqlValue::Int(ID()), TSqlValue::Int(disDownloaded), TSqlValue::Int(disDownloadError)}},
          query.Ref())) {
    throw platform::Exception("Cannot read the pages of session: " + URL());
  }
  // The tree is built apart and swapped in under the tree lock, so that a save of the tree sees
  // either the placeholder (and skips it) or the whole loaded tree.
  std::unique_ptr<TDownloadItem> root;
  TDownloadItemIndex index;
  for (; !db.Eof(query.Get()); db.Next(query.Get())) {
    auto page =
        TExtractorItem::Create(db.FieldStrValue(query.Get(), "URL"), SearchEngineHostsOf(FManager));
    page->SetDisplayName(db.FieldStrValue(query.Get(), "DISPLAY_NAME"));
    page->SetDownloadSession(this);
    page->SetId(db.FieldIntValue(query.Get(), "ID"));
    page->SetLevel(db.FieldIntValue(query.Get(), "LEVEL_"));
    auto state = static_cast<TDownloadItemState>(db.FieldIntValue(query.Get(), "STATE"));
    // A page whose download or processing was cut off never had its text stored: fetch it again.
    if (state == disDownloading || state == disDownloadedNotProcessed) state = disNotStartedYet;
    page->SetState(state);
    page->MarkSaved();
    TDownloadItem* parent = index.Find(db.FieldIntValue(query.Get(), "PARENT_ID"));
    TExtractorItem* added = page.get();
    if (db.FieldIntValue(query.Get(), "IS_ROOT") == 1) {
      root = std::move(page);
    } else if (parent != nullptr) {
      parent->AddItem(std::move(page));
    } else {
      continue;  // its parent is not in the result: the page is dropped
    }
    index.Add(added);
  }
  // Every stored page is done (the crawl stopped between the last page's unit of work and the
  // session's own store): the root takes the id of the stored root and reads as processed, so
  // nothing is fetched again and the session finishes at this pass.
  const int32_t storedRootId = root ? 0 : StoredRootId();
  std::lock_guard tree(FTreeLock);
  if (root) {
    SetRootItem(std::move(root));
  } else if (storedRootId != 0) {
    Root()->SetId(storedRootId);
    Root()->SetState(disDownloaded);
  }
  FLoadItems = false;
}

int32_t TExtractorSession::StoredRootId() {
  UDtmDatabase::TDtmDatabase& db = *FManager->Database();
  TScopedQuery query(db);
  if (!db.OpenQuery({"SELECT ID FROM DOWNLOAD_ITEM WHERE SESSION_ID = ? AND IS_ROOT = 1",
                     {TSqlValue::Int(ID())}},
                    query.Ref())) {
    throw platform::Exception("Cannot read the pages of session: " + URL());
  }
  return db.FieldIntValue(query.Get(), "ID");  // 0 when there is none
}

}  // namespace UExtractorSession
