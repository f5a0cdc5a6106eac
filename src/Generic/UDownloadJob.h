#pragma once
// A download job fetches one address on a thread of its own: an HTTP GET, an HTTP POST of form
// fields ("post|URL|data") or an FTP file, through libcurl. It reports its status and progress to
// the main thread through the hand-over while it works. Its result is the response text kept in
// memory (rtData) or the path of a file saved in its work directory (rtFile).
//
// Fields that the main thread reads while the job works are atomics or sit behind the job's lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Generic/UDMUrl.h"
#include "Generic/UJobManager.h"
#include "platform/DateTime.h"

namespace UDownloadJob {

enum TResourceType { rtFile = 0, rtData = 1 };

// The largest answers a job takes (tuning values; tests shrink them). An answer that grows past
// its limit is broken off and the attempt fails with a status text that says so.
inline std::atomic<int64_t> CFG_MaxTextSize{16 << 20};   // bytes of a text kept in memory
inline std::atomic<int64_t> CFG_MaxFileSize{256 << 20};  // bytes of a file saved to the folder
// A job reports its status at most this often (ms; a tuning value, 0 reports every change): each
// report waits for the main thread, and a fetch passes a dozen states within a few milliseconds.
// A change within the interval is held; the job's latest status goes out once the interval is
// over, before the job waits for its minimum duration, and with its final report.
inline std::atomic<uint32_t> CFG_StatusReportInterval{100};

// The connection status of the job's client.
using TIdStatus = int;
constexpr TIdStatus hsResolving = 0, hsConnecting = 1, hsConnected = 2, hsDisconnecting = 3,
                    hsDisconnected = 4, hsStatusText = 5, ftpTransfer = 6, ftpReady = 7,
                    ftpAborted = 8;
constexpr TIdStatus kNoClientStatus = 255;

// A proxy: host and port, with an optional log-in. An empty Server means no proxy.
struct TProxySettings {
  std::string Server;
  int Port = 0;
  std::string UserName, Password;
};

// One cookie store shared by every HTTP client of a download manager.
class TCookieManager {
 public:
  TCookieManager();
  ~TCookieManager();
  TCookieManager(const TCookieManager&) = delete;
  TCookieManager& operator=(const TCookieManager&) = delete;
  void* Handle() const { return FShare; }  // the libcurl share handle

 private:
  void* FShare;
  std::mutex FLocks[8];  // one per libcurl lock kind
  static void Lock(void* handle, int data, int access, void* self);
  static void Unlock(void* handle, int data, void* self);
};

// The scheme, host and port of an address, lower-cased ("https://host:443"); "" without a host.
std::string SiteOf(const std::string& AUrl);
// The log-in written in an address ("http://user:pw@host/"), its escapes decoded; empty parts
// where it has none.
struct TLogin {
  std::string UserName;
  std::string Password;
};
TLogin LoginOf(const std::string& AUrl);

class TDownloadJob : public UJobManager::TCustomJob {
 public:
  explicit TDownloadJob(const std::string& AURL);
  ~TDownloadJob() override;

  // The full address text; setting it parses the address and picks the client for its kind.
  std::string URL() const;
  void SetURLString(const std::string& Value);
  UDMUrl::TUrlConnectType ConnectType() const;

  bool InProgress() const { return FInProgress.load() && !Killed(); }
  int64_t NewBytesReceived() const { return FNewBytesReceived.load(); }
  std::string ResourceData() const;
  TResourceType ResourceType() const { return FResourceType.load(); }
  void SetResourceType(TResourceType Value) { FResourceType = Value; }
  std::string StatusText() const;
  void SetStatusText(const std::string& Value);
  TIdStatus Status() const { return FStatus.load(); }
  int HTTPError() const { return FHttpError.load(); }
  std::string HTTPErrorText() const;
  int FtpError() const { return FFtpError.load(); }

  // Request identity; set before the job is queued.
  std::string UserName() const;
  void SetUserName(const std::string& Value);
  std::string Password() const;
  void SetPassword(const std::string& Value);
  std::string UserAgent() const;
  void SetUserAgent(const std::string& Value);
  std::string Referer() const;
  void SetReferer(const std::string& Value);
  // An address of the site the log-in belongs to: the log-in is offered only to its scheme, host
  // and port. Empty: the job's own address.
  std::string LoginSite() const;
  void SetLoginSite(const std::string& Value);

  int32_t RedirectMaximum() const { return FRedirectMaximum.load(); }
  void SetRedirectMaximum(int32_t Value) { FRedirectMaximum = Value; }
  bool Redirected() const { return FRedirected.load(); }
  std::string RedirectUrl() const;
  int32_t DownloadTimeout() const { return FDownloadTimeout.load(); }
  void SetDownloadTimeout(int32_t Value) { FDownloadTimeout = Value; }
  uint32_t ConnectTime() const { return FConnectTime.load(); }
  int32_t ConnectTimeout() const;
  void SetConnectTimeout(int32_t Value) { FConnectTimeout = Value; }
  int32_t ReadTimeout() const;
  void SetReadTimeout(int32_t Value) { FReadTimeout = Value; }
  bool AllowCookies() const;
  void SetAllowCookies(bool Value) { FAllowCookies = Value; }
  void SetCookieManager(std::shared_ptr<TCookieManager> Value);

  TProxySettings HTTPProxy() const;
  void SetHTTPProxy(const TProxySettings& Value);
  TProxySettings FTPProxy() const;
  void SetFTPProxy(const TProxySettings& Value);

  // A bare name (no folder part) is put under the program folder; the folder is created.
  std::filesystem::path WorkDirectory() const;
  void SetWorkDirectory(const std::filesystem::path& Value);

  int64_t TotalSize() const { return FTotalSize.load(); }
  int64_t DownloadedSize() const { return FDownloadedSize.load(); }
  bool CheckCache() const { return FCheckCache.load(); }
  void SetCheckCache(bool Value) { FCheckCache = Value; }
  bool SaveResult() const { return FSaveResult.load(); }
  void SetSaveResult(bool Value) { FSaveResult = Value; }
  bool TestLocal() const { return FTestLocal.load(); }
  void SetTestLocal(bool Value) { FTestLocal = Value; }
  uint32_t MinExecutionTime() const { return FMinExecutionTime.load(); }
  void SetMinExecutionTime(uint32_t Value) { FMinExecutionTime = Value; }

  // The value of a header of the last HTTP response (name without case), or "".
  std::string GetHeader(const std::string& AName) const;
  std::string HTTPHeader(const std::string& AName) const { return GetHeader(AName); }
  // The response's "Last-Modified" date, or 0 without one.
  platform::TDateTime LastModified() const;

  // Events, set before the job is queued; each runs on the main thread while the job waits.
  UJobManager::TJobNotifyEvent OnStatusChange;
  UJobManager::TJobNotifyEvent OnBytesReceived;

  // Ends the client's read work: the transfer is aborted. Any thread.
  void BreakAllWork();
  // Records the outcome so far and reports it to OnStatusChange (held within the reporting
  // interval); nothing once terminated.
  void SetStatus();
  void SetResultData(bool ASuccess, TResourceType AResourceType, std::string AData);
  // The result text moved out of the job, for the page that takes it at the job's end.
  std::string TakeResourceData();

 protected:
  void ThreadKillQuery(bool& ForceKill) override;
  void DoJob() override;
  // The final "Job finished" report, made as part of the job's own end.
  void BeforeJobEnd() override;

 private:
  class TTransfer;
  class TSavedFile;
  friend class TTransfer;

  struct THttpResult {
    int code = 0;
    std::string statusLine;
    // A text answer's body; a file answer's goes to its file as it arrives.
    std::string body;
    std::unique_ptr<TSavedFile> file;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  // Whether an answer of the content type is kept in memory as text (else saved to a file).
  bool KeptAsText(const std::string& AContentType) const;
  void GetHTTPResource();
  // A file answer is saved under ABaseName with its content subtype as the extension.
  THttpResult FetchHttp(const std::filesystem::path& ABaseName, std::string AUrl, bool APost,
                        const std::string& APostData, time_t AIfModifiedSince);
  void SetUpHttpRequest(TTransfer& ATransfer, const std::string& AUrl, bool APost,
                        const std::string& AForm, time_t AIfModifiedSince);
  void GetFTPResource();
  void WaitMinExecutionTime(uint32_t AStartTick);

  // Client events, on the job's thread.
  void OnIdStatus(TIdStatus AStatus, const std::string& AStatusText);
  void OnWorkBegin(int64_t AWorkCountMax);
  void OnWork(int64_t AWorkCount);
  void OnWorkEnd();
  void OnRedirect(const std::string& dest, const std::string& ARequestUrl);
  // Runs OnStatusChange on the main thread, and before it OnBytesReceived when bytes came since
  // the last report.
  void Report();
  // Whether the last report came less than CFG_StatusReportInterval ago.
  bool WithinReportInterval() const;
  // Reports a held status: always, or with AWhenDue only once the reporting interval is over.
  void ReportHeld(bool AWhenDue);

  mutable std::mutex FLock;  // guards the strings and structures below
  std::unique_ptr<UDMUrl::TUrl> FURL;
  std::string FResourceData, FStatusText, FHttpErrorText;
  std::string FUserName, FUserAgent, FPassword, FReferer, FLoginSite, FRedirectUrl;
  std::filesystem::path FWorkDirectory{"."};
  TProxySettings FHTTPProxy, FFTPProxy;
  std::shared_ptr<TCookieManager> FCookieManager;
  THttpResult FResponse;  // the last HTTP response (the last hop's)

  std::atomic<bool> FInProgress{true};
  std::atomic<int64_t> FNewBytesReceived{0};
  std::atomic<TResourceType> FResourceType{rtData};
  std::atomic<TIdStatus> FStatus{ftpReady};
  std::atomic<int> FHttpError{0}, FFtpError{0};
  std::atomic<int32_t> FRedirectMaximum{0};
  std::atomic<bool> FRedirected{false};
  std::atomic<int32_t> FDownloadTimeout{0};
  std::atomic<uint32_t> FConnectTime{0};
  std::atomic<int32_t> FConnectTimeout{0}, FReadTimeout{60000};
  std::atomic<bool> FAllowCookies{false};
  std::atomic<int64_t> FTotalSize{0}, FDownloadedSize{0};
  // The bytes the reports have passed on to OnBytesReceived (a cancel reports from the killing
  // thread), when the last report was made, and whether a status change waits for the next one.
  std::atomic<int64_t> FReportedSize{0};
  std::atomic<bool> FReported{false}, FReportHeld{false};
  std::atomic<uint32_t> FLastReport{0};
  std::atomic<bool> FCheckCache{false}, FSaveResult{false}, FTestLocal{false};
  std::atomic<uint32_t> FMinExecutionTime{0};

  // Breaking the work off: the running transfer is woken through FWakeUp.
  std::atomic<bool> FBreak{false};
  std::mutex FWakeLock;
  std::condition_variable FWakeCondition;  // the minimum-duration wait
  void* FActiveMulti = nullptr;            // guarded by FWakeLock
};

}  // namespace UDownloadJob
