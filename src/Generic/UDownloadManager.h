#pragma once
// The download manager: the job framework's manager for download jobs. It holds the settings that
// every new job starts with, creates jobs from addresses, shares one cookie store among them and
// counts the bytes that all its jobs receive (the traffic meter).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Generic/UDownloadJob.h"
#include "Generic/UJobManager.h"

namespace UDownloadManager {

using UDownloadJob::TDownloadJob;
using TDownloadJobPtr = std::shared_ptr<TDownloadJob>;

class TDownloadManager : public UJobManager::TCustomManager {
 public:
  explicit TDownloadManager(bool ARunScheduler = true);
  ~TDownloadManager() override;

  // A job for the address with the manager's settings, not queued; none when the manager is
  // terminated or the address is blank.
  TDownloadJobPtr CreateJob(const std::string& AURL);

  // Main thread: the meter is only changed there.
  int64_t MeterBytes() const { return FMeterBytes.load(); }
  void ResetMeter() { FMeterBytes = 0; }
  // A job's progress step (main thread): adds its new bytes to the meter.
  void OnJobBytesReceived(UJobManager::TCustomJob* ASender);

  // Settings copied into every new job; set them before jobs are created.
  UJobManager::TJobNotifyEvent OnJobStatusChange;
  std::string UserAgent =
      "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";
  std::string UserName, Password;
  // An address of the site the log-in belongs to ("" = each job's own address).
  std::string LoginSite;
  int32_t RedirectMaximum = 5;
  int32_t ConnectTimeout = 60000;
  int32_t DownloadTimeout = 0;
  int32_t ReadTimeout = 60000;
  UDownloadJob::TProxySettings FTPProxy, HTTPProxy;
  bool ClearWorkDirectoryOnDestroy = false;
  bool AllowCookies = false;
  bool CheckCache = false, SaveResult = false, TestLocal = false;

  std::shared_ptr<UDownloadJob::TCookieManager> CookieManager() const { return FCookieManager; }
  std::filesystem::path WorkDirectory() const;
  // A bare name (no folder part) is put under the program folder; the folder is created.
  void SetWorkDirectory(const std::filesystem::path& Value);

 private:
  void ClearWorkDirectory();

  std::shared_ptr<UDownloadJob::TCookieManager> FCookieManager;
  mutable std::mutex FLock;  // guards FWorkDirectory
  std::filesystem::path FWorkDirectory;
  std::atomic<int64_t> FMeterBytes{0};
};

}  // namespace UDownloadManager
