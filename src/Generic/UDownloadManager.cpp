/*
 * Builds download jobs from a copy of the manager's settings, so a later change to a setting
 * reaches only jobs created afterwards. The cookie store is shared instead of copied. Received
 * bytes flow back from the jobs through a callback into one meter.
 */
#include "Generic/UDownloadManager.h"

#include "Generic/UUtils.h"
#include "platform/Folders.h"

namespace UDownloadManager {
namespace fs = std::filesystem;

TDownloadManager::TDownloadManager(bool ARunScheduler)
    : TCustomManager(ARunScheduler),
      FCookieManager(std::make_shared<UDownloadJob::TCookieManager>()),
      FWorkDirectory(platform::ProgramFolder() / "Results") {}

TDownloadManager::~TDownloadManager() {
  // Every job is ended and joined before the settings the jobs use go.
  Shutdown();
  // Emptying waits until the jobs have ended, since a running one could still be saving into the
  // folder.
  if (ClearWorkDirectoryOnDestroy) ClearWorkDirectory();
}

fs::path TDownloadManager::WorkDirectory() const {
  std::lock_guard guard(FLock);
  return FWorkDirectory;
}

void TDownloadManager::SetWorkDirectory(const fs::path& Value) {
  // A bare "Pages" equals its own filename and goes under the program folder, while "data/Pages"
  // is kept as given. An empty path also equals its filename and so yields the program folder
  // itself.
  const fs::path folder = Value == Value.filename() ? platform::ProgramFolder() / Value : Value;
  // If this throws, the previous folder stays in force.
  fs::create_directories(folder);
  std::lock_guard guard(FLock);
  FWorkDirectory = folder;
}

void TDownloadManager::ClearWorkDirectory() {
  try {
    platform::EmptyFolder(WorkDirectory());
  } catch (...) {
    // A folder that cannot be emptied stays as it is.
  }
}

TDownloadJobPtr TDownloadManager::CreateJob(const std::string& AURL) {
  if (Terminated() || UUtils::Trim(AURL).empty()) return nullptr;
  auto job = std::make_shared<TDownloadJob>(AURL);
  job->OnStatusChange = OnJobStatusChange;
  // The lambda holds a raw pointer to the manager, so no job may report after the manager is gone.
  job->OnBytesReceived = [this](UJobManager::TCustomJob* sender) { OnJobBytesReceived(sender); };
  job->SetUserAgent(UserAgent);
  job->SetUserName(UserName);
  job->SetPassword(Password);
  job->SetLoginSite(LoginSite);
  job->SetRedirectMaximum(RedirectMaximum);
  job->SetAllowCookies(AllowCookies);
  if (job->ConnectType() == UDMUrl::uctHTTP) job->SetCookieManager(FCookieManager);
  job->SetConnectTimeout(ConnectTimeout);
  job->SetDownloadTimeout(DownloadTimeout);
  job->SetReadTimeout(ReadTimeout);
  job->SetHTTPProxy(HTTPProxy);
  job->SetFTPProxy(FTPProxy);
  job->SetWorkDirectory(WorkDirectory());
  job->SetMaxRetries(DefaultMaxRetries());
  job->SetCheckCache(CheckCache);
  job->SetSaveResult(SaveResult);
  job->SetTestLocal(TestLocal);
  return job;
}

void TDownloadManager::OnJobBytesReceived(UJobManager::TCustomJob* ASender) {
  // Each report adds an increment, not a running total: 1000 and then 500 new bytes raise the
  // meter by 1500.
  if (auto* job = dynamic_cast<TDownloadJob*>(ASender)) FMeterBytes += job->NewBytesReceived();
}

}  // namespace UDownloadManager
