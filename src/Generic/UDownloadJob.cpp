#include "Generic/UDownloadJob.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "Generic/UCryptUtils.h"
#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Synchronize.h"

namespace UDownloadJob {
namespace fs = std::filesystem;
using UJobManager::kcUserStop;

namespace {

constexpr size_t kMaxExtensionLength = 32;
// The transfer loop looks at its kill and read time-out at least this often.
constexpr int kPollSliceMs = 100;

void EnsureCurl() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (!initialised) throw platform::Exception("The network library cannot be initialised");
}

// libcurl ignores SSL_CERT_FILE and SSL_CERT_DIR; honouring them (read once) makes downloads trust
// what the other OpenSSL programs of the system trust.
struct TTrustStore {
  std::string file, folder;
};

const TTrustStore& TrustStore() {
  static const TTrustStore store = [] {
    auto variable = [](const char* name) {
      const char* value = std::getenv(name);
      return value != nullptr ? std::string(value) : std::string();
    };
    return TTrustStore{variable("SSL_CERT_FILE"), variable("SSL_CERT_DIR")};
  }();
  return store;
}

std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool IsHttpAddress(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// One part of an address, or "" when it has none.
std::string UrlPart(const std::string& url, CURLUPart what, unsigned flags = 0) {
  std::string text;
  CURLU* handle = curl_url();
  char* part = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(handle, what, &part, flags) == CURLUE_OK) {
    text = part;
    curl_free(part);
  }
  curl_url_cleanup(handle);
  return text;
}

// A relative location resolved against the address it was given for; "" when it cannot be.
std::string ResolveLocation(const std::string& base, const std::string& location) {
  std::string resolved;
  CURLU* handle = curl_url();
  char* url = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
          CURLUE_OK &&
      curl_url_get(handle, CURLUPART_URL, &url, 0) == CURLUE_OK) {
    resolved = url;
    curl_free(url);
  }
  curl_url_cleanup(handle);
  return resolved;
}

// One form field "name=value" encoded the way a browser posts it.
std::string EncodeFormField(const std::string& field) {
  auto encode = [](std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += {'%', hex[c >> 4], hex[c & 15]};
      }
    }
    return out;
  };
  const size_t equals = field.find('=');
  if (equals == std::string::npos) return encode(field);
  return encode(std::string_view(field).substr(0, equals)) + "=" +
         encode(std::string_view(field).substr(equals + 1));
}

// The post data: every "&" starts a new form field.
std::string EncodeForm(const std::string& data) {
  std::string body;
  size_t start = 0;
  for (;;) {
    const size_t amp = data.find('&', start);
    if (!body.empty() || start > 0) body += '&';
    body += EncodeFormField(data.substr(start, amp - start));
    if (amp == std::string::npos) return body;
    start = amp + 1;
  }
}

// The content subtype as the file extension: only [A-Za-z0-9.+-], at most 32 characters.
std::string SafeExtension(const std::string& contentType) {
  const std::string subtype = UUtils::Csv(UUtils::Csv(contentType, 1, "/"), 0, ";");
  std::string extension;
  for (unsigned char c : subtype) {
    if (std::isalnum(c) || c == '.' || c == '+' || c == '-') extension += static_cast<char>(c);
    if (extension.size() == kMaxExtensionLength) break;
  }
  return extension;
}

std::string HeaderValue(const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (platform::SameTextAscii(key, name)) return value;
  }
  return {};
}

// Kilobytes with one decimal, without trailing zeros, in the user's decimal separator.
std::string KilobytesText(int64_t bytes) {
  const double tenths = std::round(static_cast<double>(bytes) / 102.4);
  std::string text = Format("%lld", static_cast<long long>(tenths) / 10);
  const long long decimal = static_cast<long long>(tenths) % 10;
  if (decimal != 0) text += platform::CurrentFormats().DecimalSeparator + std::to_string(decimal);
  return text;
}

std::string EscapePath(const std::string& path) {
  std::string escaped;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string segment = path.substr(start, slash - start);
    char* part = curl_easy_escape(nullptr, segment.c_str(), static_cast<int>(segment.size()));
    escaped += part;
    curl_free(part);
    if (slash == std::string::npos) return escaped;
    escaped += '/';
    start = slash + 1;
  }
}

// The answers whose body is taken; any other body is read and dropped.
bool IsSuccessCode(int code) {
  return code == 200 || code == 201 || code == 202;
}

// An earlier saved file of the same digest (with any extension), or "".
fs::path EarlierFile(const fs::path& ABaseName) {
  const std::string prefix = ABaseName.filename().string() + ".";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(ABaseName.parent_path(), error)) {
    if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
        entry.path().filename().string().rfind(prefix, 0) == 0) {
      return entry.path();
    }
  }
  return {};
}

}  // namespace

std::string SiteOf(const std::string& AUrl) {
  const std::string host = UrlPart(AUrl, CURLUPART_HOST);
  if (host.empty()) return {};
  return platform::LowerCaseAscii(UrlPart(AUrl, CURLUPART_SCHEME) + "://" + host + ":" +
                                  UrlPart(AUrl, CURLUPART_PORT, CURLU_DEFAULT_PORT));
}

TLogin LoginOf(const std::string& AUrl) {
  return {UrlPart(AUrl, CURLUPART_USER, CURLU_URLDECODE),
          UrlPart(AUrl, CURLUPART_PASSWORD, CURLU_URLDECODE)};
}

// ---------------------------------------------------------------------------------------------
// TCookieManager

TCookieManager::TCookieManager() {
  EnsureCurl();
  FShare = curl_share_init();
  curl_share_setopt(FShare, CURLSHOPT_LOCKFUNC, &TCookieManager::Lock);
  curl_share_setopt(FShare, CURLSHOPT_UNLOCKFUNC, &TCookieManager::Unlock);
  curl_share_setopt(FShare, CURLSHOPT_USERDATA, this);
  curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

TCookieManager::~TCookieManager() {
  curl_share_cleanup(FShare);
}

void TCookieManager::Lock(void*, int data, int, void* self) {
  static_cast<TCookieManager*>(self)->FLocks[data % 8].lock();
}

void TCookieManager::Unlock(void*, int data, void* self) {
  static_cast<TCookieManager*>(self)->FLocks[data % 8].unlock();
}

// ---------------------------------------------------------------------------------------------
// A saved answer as it is written: a new file of its own beside its name (mode 0600, never through
// a link), moved onto the name only once complete. Dropped before that, it removes itself, so a
// size limit, a failed write, a broken transfer or a kill never leaves a file under an answer's
// name; a file of that name from before stays as it was.

class TDownloadJob::TSavedFile {
 public:
  explicit TSavedFile(fs::path AFileName) : FFileName(std::move(AFileName)) {
    const fs::path folder = FFileName.parent_path();
    fs::create_directories(folder);
    FTemporary = (folder / ".download-XXXXXX").string();
    FHandle = mkostemp(FTemporary.data(), O_CLOEXEC);
    if (FHandle < 0)
      throw platform::EFCreateError("Cannot create file \"" + FFileName.string() + "\"");
  }

  ~TSavedFile() {
    if (FHandle < 0) return;
    ::close(FHandle);
    ::unlink(FTemporary.c_str());
  }

  TSavedFile(const TSavedFile&) = delete;
  TSavedFile& operator=(const TSavedFile&) = delete;

  const fs::path& FileName() const { return FFileName; }
  int64_t Size() const { return FSize; }

  void Write(std::string_view AData) {
    while (!AData.empty()) {
      const ssize_t n = ::write(FHandle, AData.data(), AData.size());
      if (n <= 0) throw platform::EInOutError("Cannot write file \"" + FFileName.string() + "\"");
      AData.remove_prefix(static_cast<size_t>(n));
      FSize += n;
    }
  }

  // Writes ATrailer, closes the file and moves it onto its name, replacing a file of that name.
  void Commit(std::string_view ATrailer, platform::TDateTime ATime) {
    Write(ATrailer);
    const int handle = std::exchange(FHandle, -1);
    if (::close(handle) != 0 || std::rename(FTemporary.c_str(), FFileName.c_str()) != 0) {
      ::unlink(FTemporary.c_str());
      throw platform::EInOutError("Cannot write file \"" + FFileName.string() + "\"");
    }
    if (ATime > 0) UUtils::SetFileTime(FFileName, ATime);
  }

 private:
  fs::path FFileName;
  std::string FTemporary;
  int FHandle = -1;
  int64_t FSize = 0;
};

// ---------------------------------------------------------------------------------------------
// A pair of libcurl handles: an easy handle and the multi handle that drives it.

namespace {

class TCurlHandles {
 public:
  TCurlHandles() : FEasy(curl_easy_init()), FMulti(curl_multi_init()) {
    if (FEasy == nullptr || FMulti == nullptr) {
      Release();
      throw platform::Exception("Out of network handles");
    }
  }
  ~TCurlHandles() { Release(); }
  TCurlHandles(const TCurlHandles&) = delete;
  TCurlHandles& operator=(const TCurlHandles&) = delete;

  // The HTTP requests of one thread share a pair: making them anew for each page took a tenth
  // of a crawl's processor time, much of it in the heap. A request leaves the easy handle as new
  // and keeps no connection, so the multi handle keeps only its name cache.
  static TCurlHandles& OfThisThread() {
    thread_local TCurlHandles handles;
    return handles;
  }

  CURL* Easy() const { return FEasy; }
  CURLM* Multi() const { return FMulti; }

 private:
  void Release() {
    if (FMulti != nullptr) curl_multi_cleanup(FMulti);
    if (FEasy != nullptr) curl_easy_cleanup(FEasy);
  }

  CURL* FEasy;
  CURLM* FMulti;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// One request on the job's thread: an easy handle driven by its multi handle, so that a kill from
// another thread wakes the transfer at once (BreakAllWork).

class TDownloadJob::TTransfer {
 public:
  TTransfer(TDownloadJob& AJob, TCurlHandles& AHandles)
      : FJob(AJob), FEasy(AHandles.Easy()), FMulti(AHandles.Multi()) {
    Set(CURLOPT_NOSIGNAL, 1L);
    Set(CURLOPT_ERRORBUFFER, FErrorText);
    Set(CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &TTransfer::OnBody);
    Set(CURLOPT_WRITEDATA, this);
    Set(CURLOPT_SOCKOPTFUNCTION, &TTransfer::OnSocket);
    Set(CURLOPT_SOCKOPTDATA, this);
    Set(CURLOPT_PREREQFUNCTION, &TTransfer::OnConnected);
    Set(CURLOPT_PREREQDATA, this);
    Set(CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
    Set(CURLOPT_XFERINFODATA, this);
    Set(CURLOPT_NOPROGRESS, 0L);
    if (const int32_t timeout = FJob.ConnectTimeout(); timeout > 0) {
      Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout));
    }
  }

  ~TTransfer() {
    {
      std::lock_guard guard(FJob.FWakeLock);
      FJob.FActiveMulti = nullptr;
    }
    if (FAdded) curl_multi_remove_handle(FMulti, FEasy);
    // The reset keeps the cookie store and the list of cookie files: let go of both first, so
    // that the handle's next request sends none of this session's cookies, the store can be
    // freed with its session and the list does not grow with each request.
    curl_easy_setopt(FEasy, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_setopt(FEasy, CURLOPT_SHARE, nullptr);
    curl_easy_reset(FEasy);
  }

  template <class T>
  void Set(CURLoption option, T value) {
    curl_easy_setopt(FEasy, option, value);
  }

  void SetUrl(const std::string& url) {
    Set(CURLOPT_URL, url.c_str());
    FHost = UrlPart(url, CURLUPART_HOST);
  }

  void SetProxy(const TProxySettings& proxy, bool tunnel) {
    // An empty proxy switches the proxy variables of the environment off as well.
    if (proxy.Server.empty()) {
      Set(CURLOPT_PROXY, "");
      return;
    }
    const std::string address = "http://" + proxy.Server + ":" + std::to_string(proxy.Port);
    Set(CURLOPT_PROXY, address.c_str());
    // The proxy's answer to CONNECT is not the page's: its "200" must not pass for the response.
    Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!proxy.UserName.empty()) {
      Set(CURLOPT_PROXYUSERNAME, proxy.UserName.c_str());
      Set(CURLOPT_PROXYPASSWORD, proxy.Password.c_str());
    }
    if (tunnel) Set(CURLOPT_HTTPPROXYTUNNEL, 1L);
  }

  // Runs the request; raises with libcurl's message when it fails or is broken off.
  void Perform() {
    curl_multi_add_handle(FMulti, FEasy);
    FAdded = true;
    {
      std::lock_guard guard(FJob.FWakeLock);
      FJob.FActiveMulti = FMulti;
    }
    // The transfer starts with the name look-up (of the proxy's host when there is a proxy).
    FJob.OnIdStatus(hsResolving, "Resolving hostname " + FHost + ".");
    const int32_t readTimeout = FJob.ReadTimeout();
    FLastData = platform::GetTickCount();
    CURLcode result = CURLE_OK;
    for (;;) {
      if (FJob.FBreak.load() || FJob.Terminated()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      int running = 0;
      if (curl_multi_perform(FMulti, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        CURLMsg* message = curl_multi_info_read(FMulti, &left);
        result = message != nullptr ? message->data.result : CURLE_OK;
        break;
      }
      if (readTimeout > 0 && FConnected &&
          platform::GetTickCount() - FLastData > static_cast<uint32_t>(readTimeout)) {
        std::snprintf(FErrorText, sizeof FErrorText, "Read timed out.");
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      curl_multi_poll(FMulti, nullptr, 0, kPollSliceMs, nullptr);
      FJob.ReportHeld(true);
    }
    if (result == CURLE_OK && FWorkBegun) FJob.OnWorkEnd();
    if (FConnected) FJob.OnIdStatus(hsDisconnected, "Disconnected.");
    if (FCallbackError) std::rethrow_exception(FCallbackError);
    if (!FTooLarge.empty()) throw platform::Exception(FTooLarge);
    if (result != CURLE_OK) {
      if (result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_WRITE_ERROR) {
        if (FJob.FBreak.load() || FJob.Terminated())
          throw platform::Exception("Operation aborted.");
      }
      throw platform::Exception(FErrorText[0] != 0 ? FErrorText : curl_easy_strerror(result));
    }
  }

  THttpResult response;
  int ftpCode = 0;
  std::string ftpText;
  // The name a file answer is saved under; an HTTP answer's content subtype is added to it as its
  // extension.
  fs::path saveAs;

 private:
  // The callbacks below run inside libcurl, which is C: an exception (a status handler's, carried
  // back by the hand-over) must not unwind through it. It is kept, the transfer is aborted, and
  // Perform raises it once libcurl has returned.
  template <typename R, typename F>
  R Guarded(R AAbort, F&& ACall) {
    try {
      return ACall();
    } catch (...) {
      if (!FCallbackError) FCallbackError = std::current_exception();
      return AAbort;
    }
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<TTransfer*>(self);
    return transfer->Guarded<size_t>(0, [&]() -> size_t {
      std::string line(data, size * count);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      return transfer->Header(line) ? size * count : 0;
    });
  }

  bool Header(const std::string& line) {
    FLastData = platform::GetTickCount();
    if (FJob.ConnectType() == UDMUrl::uctFTP) {
      // A server reply: three digits and a blank start its last line.
      if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ') {
        ftpCode = std::atoi(line.substr(0, 3).c_str());
        ftpText = line;
        FJob.FFtpError = ftpCode;
      }
      return true;
    }
    if (StartsWithNoCase(line, "HTTP/")) {
      response = THttpResult{};
      response.statusLine = line;
      const size_t blank = line.find(' ');
      response.code = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
      FJob.FHttpError = response.code;
      std::lock_guard guard(FJob.FLock);
      FJob.FHttpErrorText = line;
      return true;
    }
    if (line.empty()) {
      if (response.code >= 200 && !BeginWork()) return false;
      return !FJob.FBreak.load();
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const size_t value = line.find_first_not_of(" \t", colon + 1);
      response.headers.emplace_back(line.substr(0, colon),
                                    value == std::string::npos ? "" : line.substr(value));
    }
    return true;
  }

  // Where the body goes and its size limit: a text kept in memory, or a file written as the body
  // arrives, so that memory stays small whatever the file's size. False when the announced length
  // is past the limit already.
  bool BeginWork() {
    FWorkBegun = true;
    FReceived = 0;
    const bool ftp = FJob.ConnectType() == UDMUrl::uctFTP;
    const std::string contentType = HeaderValue(response.headers, "Content-Type");
    const bool text = !ftp && FJob.KeptAsText(contentType);
    FBodyLimit = text ? CFG_MaxTextSize.load() : CFG_MaxFileSize.load();
    curl_off_t length = -1;
    curl_easy_getinfo(FEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > FBodyLimit) return RefuseSize();
    const bool taken = ftp || IsSuccessCode(response.code);
    FKeepBody = taken && text;
    if (taken && !text) {
      response.file = std::make_unique<TSavedFile>(
          ftp ? saveAs : fs::path(saveAs.string() + "." + SafeExtension(contentType)));
    }
    // One allocation for an announced text: no copies while it grows.
    if (FKeepBody && length > 0) response.body.reserve(static_cast<size_t>(length));
    FJob.OnWorkBegin(length > 0 ? length : 0);
    return true;
  }

  bool RefuseSize() {
    FTooLarge = Format("%s (%lld bytes)", "The response exceeds the size limit",
                       static_cast<long long>(FBodyLimit));
    return false;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<TTransfer*>(self);
    return transfer->Guarded<size_t>(0, [&] { return transfer->Body(data, size * count); });
  }

  size_t Body(const char* data, size_t size) {
    if (FJob.FBreak.load()) return 0;
    if (!FWorkBegun && !BeginWork()) return 0;
    if (FReceived + static_cast<int64_t>(size) > FBodyLimit) {
      RefuseSize();
      return 0;
    }
    if (response.file) {
      response.file->Write({data, size});
    } else if (FKeepBody) {
      response.body.append(data, size);
    }
    FReceived += static_cast<int64_t>(size);
    FJob.OnWork(FReceived);
    FLastData = platform::GetTickCount();
    return FJob.FBreak.load() ? 0 : size;
  }

  // Runs once the name is resolved, between a socket's creation and its connect.
  static int OnSocket(void* self, curl_socket_t, curlsocktype purpose) {
    auto* transfer = static_cast<TTransfer*>(self);
    return transfer->Guarded<int>(CURL_SOCKOPT_ERROR, [&] {
      if (purpose == CURLSOCKTYPE_IPCXN && !transfer->FConnecting) {
        transfer->FConnecting = true;
        transfer->FJob.OnIdStatus(hsConnecting, "Connecting to " + transfer->FHost + ".");
      }
      return transfer->FJob.FBreak.load() ? CURL_SOCKOPT_ERROR : CURL_SOCKOPT_OK;
    });
  }

  static int OnConnected(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<TTransfer*>(self);
    return transfer->Guarded<int>(CURL_PREREQFUNC_ABORT, [&] {
      transfer->FConnected = true;
      transfer->FJob.OnIdStatus(hsConnected, "Connected.");
      transfer->FLastData = platform::GetTickCount();
      return transfer->FJob.FBreak.load() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
    });
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<TTransfer*>(self);
    return transfer->FJob.FBreak.load() || transfer->FJob.Terminated() ? 1 : 0;
  }

  TDownloadJob& FJob;
  CURL* const FEasy;
  CURLM* const FMulti;
  bool FAdded = false;
  std::string FHost;  // of the request, for the status texts
  bool FConnecting = false;
  bool FConnected = false;
  bool FWorkBegun = false;
  bool FKeepBody = false;  // a text answer whose body is taken
  int64_t FBodyLimit = 0;
  int64_t FReceived = 0;  // bytes of the body so far
  std::string FTooLarge;  // the status text of an answer past its size limit
  uint32_t FLastData = 0;
  char FErrorText[CURL_ERROR_SIZE] = {};
  std::exception_ptr FCallbackError;  // raised by a callback; raised again after the transfer
};

// ---------------------------------------------------------------------------------------------
// TDownloadJob

TDownloadJob::TDownloadJob(const std::string& AURL) {
  EnsureCurl();
  SetURLString(AURL);
  // Downloads give way to the main thread, like the crawl passes.
  SetPriority(platform::tpLower);
}

TDownloadJob::~TDownloadJob() {
  WaitFor();
}

std::string TDownloadJob::URL() const {
  std::lock_guard guard(FLock);
  return FURL ? FURL->FullUrl() : std::string();
}

void TDownloadJob::SetURLString(const std::string& Value) {
  auto url = std::make_unique<UDMUrl::TUrl>(Value);
  std::lock_guard guard(FLock);
  FURL = std::move(url);
}

UDMUrl::TUrlConnectType TDownloadJob::ConnectType() const {
  std::lock_guard guard(FLock);
  return FURL ? FURL->ConnectType : UDMUrl::uctUnknown;
}

#define LOCKED_STRING(Getter, Field)         \
  std::string TDownloadJob::Getter() const { \
    std::lock_guard guard(FLock);            \
    return Field;                            \
  }
LOCKED_STRING(ResourceData, FResourceData)
LOCKED_STRING(StatusText, FStatusText)
LOCKED_STRING(HTTPErrorText, FHttpErrorText)
LOCKED_STRING(UserName, FUserName)
LOCKED_STRING(Password, FPassword)
LOCKED_STRING(UserAgent, FUserAgent)
LOCKED_STRING(Referer, FReferer)
LOCKED_STRING(LoginSite, FLoginSite)
LOCKED_STRING(RedirectUrl, FRedirectUrl)
#undef LOCKED_STRING

void TDownloadJob::SetStatusText(const std::string& Value) {
  // Status texts are shown: no password written in an address appears in one.
  std::string text = UUtils::MaskPasswords(Value);
  std::lock_guard guard(FLock);
  FStatusText = std::move(text);
}
void TDownloadJob::SetUserName(const std::string& Value) {
  std::lock_guard guard(FLock);
  FUserName = Value;
}
void TDownloadJob::SetPassword(const std::string& Value) {
  std::lock_guard guard(FLock);
  FPassword = Value;
}
void TDownloadJob::SetUserAgent(const std::string& Value) {
  std::lock_guard guard(FLock);
  FUserAgent = Value;
}
void TDownloadJob::SetReferer(const std::string& Value) {
  std::lock_guard guard(FLock);
  FReferer = Value;
}
void TDownloadJob::SetLoginSite(const std::string& Value) {
  std::lock_guard guard(FLock);
  FLoginSite = Value;
}

int32_t TDownloadJob::ConnectTimeout() const {
  return ConnectType() == UDMUrl::uctUnknown ? 0 : FConnectTimeout.load();
}
int32_t TDownloadJob::ReadTimeout() const {
  return ConnectType() == UDMUrl::uctUnknown ? 0 : FReadTimeout.load();
}
bool TDownloadJob::AllowCookies() const {
  return ConnectType() == UDMUrl::uctHTTP && FAllowCookies.load();
}

void TDownloadJob::SetCookieManager(std::shared_ptr<TCookieManager> Value) {
  std::lock_guard guard(FLock);
  FCookieManager = std::move(Value);
}

TProxySettings TDownloadJob::HTTPProxy() const {
  std::lock_guard guard(FLock);
  return FHTTPProxy;
}
void TDownloadJob::SetHTTPProxy(const TProxySettings& Value) {
  std::lock_guard guard(FLock);
  FHTTPProxy = Value;
}
TProxySettings TDownloadJob::FTPProxy() const {
  std::lock_guard guard(FLock);
  return FFTPProxy;
}
void TDownloadJob::SetFTPProxy(const TProxySettings& Value) {
  std::lock_guard guard(FLock);
  FFTPProxy = Value;
}

fs::path TDownloadJob::WorkDirectory() const {
  std::lock_guard guard(FLock);
  if (FWorkDirectory == FWorkDirectory.filename())
    return platform::ProgramFolder() / FWorkDirectory;
  return FWorkDirectory;
}

void TDownloadJob::SetWorkDirectory(const fs::path& Value) {
  {
    std::lock_guard guard(FLock);
    FWorkDirectory = Value;
  }
  fs::create_directories(WorkDirectory());
}

std::string TDownloadJob::GetHeader(const std::string& AName) const {
  std::lock_guard guard(FLock);
  return HeaderValue(FResponse.headers, AName);
}

platform::TDateTime TDownloadJob::LastModified() const {
  const std::string value = GetHeader("Last-Modified");
  if (value.empty()) return 0;
  const time_t time = curl_getdate(value.c_str(), nullptr);
  if (time == -1) return 0;
  const platform::TDateTime date = platform::FromUnixTime(time);
  return date < 1 ? 0 : date;
}

void TDownloadJob::SetResultData(bool ASuccess, TResourceType AResourceType, std::string AData) {
  SetSuccess(ASuccess);
  FResourceType = AResourceType;
  std::lock_guard guard(FLock);
  FResourceData = std::move(AData);
}

std::string TDownloadJob::TakeResourceData() {
  std::lock_guard guard(FLock);
  return std::exchange(FResourceData, std::string());
}

// ---- Status and events

void TDownloadJob::SetStatus() {
  if (Terminated()) return;
  switch (ConnectType()) {
    case UDMUrl::uctHTTP: {
      const int code = FHttpError.load();
      SetSuccess(code >= 200 && code < 400 && !Killed());
      break;
    }
    case UDMUrl::uctFTP:
      SetSuccess(Success() && !Killed());
      break;
    default:
      FStatus = kNoClientStatus;
  }
  if (WithinReportInterval()) {
    FReportHeld = true;
    return;
  }
  Report();
}

bool TDownloadJob::WithinReportInterval() const {
  return FReported.load() &&
         platform::GetTickCount() - FLastReport.load() < CFG_StatusReportInterval.load();
}

void TDownloadJob::ReportHeld(bool AWhenDue) {
  if (!FReportHeld.load() || Terminated() || (AWhenDue && WithinReportInterval())) return;
  Report();
}

// The bytes that came since the last report go with this one, so the traffic meter misses none.
void TDownloadJob::Report() {
  FReportHeld = false;
  FReported = true;
  FLastReport = platform::GetTickCount();
  const int64_t fresh = FDownloadedSize.load() - FReportedSize.load();
  const bool bytes = fresh > 0 && OnBytesReceived;
  if (!bytes && !OnStatusChange) return;
  if (bytes) {
    FNewBytesReceived = fresh;
    FReportedSize = FDownloadedSize.load();
  }
  try {
    platform::Synchronize(this, [&] {
      if (bytes) OnBytesReceived(this);
      if (OnStatusChange) OnStatusChange(this);
    });
  } catch (...) {
    if (!Terminated()) throw;
  }
}

void TDownloadJob::BreakAllWork() {
  FBreak = true;
  {
    std::lock_guard guard(FWakeLock);
    if (FActiveMulti != nullptr) curl_multi_wakeup(FActiveMulti);
  }
  FWakeCondition.notify_all();
  const UJobManager::TCustomManager* manager = Manager();
  if (manager != nullptr && manager->Terminated()) {
    SetStatusText("Canceled by user");
    SetStatus();
  }
}

void TDownloadJob::ThreadKillQuery(bool& ForceKill) {
  BreakAllWork();
  ForceKill = true;
}

void TDownloadJob::OnIdStatus(TIdStatus AStatus, const std::string& AStatusText) {
  if (AStatus == hsConnected) {
    // A stop by the user stays in force once the connection is made.
    if (ResultCode() != kcUserStop) SetTimeOut(DownloadTimeout());
    const uint32_t now = TickCount();
    FConnectTime = now;
    SetStartTime(now);
  } else if (AStatus == hsDisconnected) {
    SetStartTime(0);
  }
  SetStatusText(AStatusText);
  FStatus = AStatus;
  SetStatus();
  if (Terminated()) BreakAllWork();
}

void TDownloadJob::OnWorkBegin(int64_t AWorkCountMax) {
  FTotalSize = AWorkCountMax;
  FDownloadedSize = 0;
  FReportedSize = 0;
  SetStatusText(Format("%s %lld bytes", "Downloading", static_cast<long long>(AWorkCountMax)));
  SetStatus();
  if (Terminated()) BreakAllWork();
}

void TDownloadJob::OnWork(int64_t AWorkCount) {
  FDownloadedSize = AWorkCount;
  const int64_t total = FTotalSize.load();
  if (total > 0) {
    SetStatusText(
        Format("%s: %lld%%", "Downloaded", static_cast<long long>(AWorkCount * 100 / total)));
  } else {
    SetStatusText(Format("%s: %s KB", "Downloaded", KilobytesText(AWorkCount).c_str()));
  }
  SetStatus();
  if (Terminated()) BreakAllWork();
}

void TDownloadJob::OnWorkEnd() {
  SetStatusText("Work end");
  SetStatus();
}

void TDownloadJob::OnRedirect(const std::string& dest, const std::string& ARequestUrl) {
  const std::string target =
      dest.find("://") != std::string::npos ? dest : ResolveLocation(ARequestUrl, dest);
  FRedirected = true;
  std::lock_guard guard(FLock);
  FRedirectUrl = target;
}

// ---- The fetch

void TDownloadJob::DoJob() {
  if (Terminated()) return;
  const uint32_t startTick = platform::GetTickCount();
  try {
    while (RetryCount() <= MaxRetries()) {
      FInProgress = true;
      try {
        switch (ConnectType()) {
          case UDMUrl::uctHTTP:
            GetHTTPResource();
            break;
          case UDMUrl::uctFTP:
            GetFTPResource();
            break;
          default:
            SetResultData(false, rtData, "");
        }
        // The attempt's last status is shown while the job is still in progress.
        ReportHeld(false);
      } catch (...) {
        FInProgress = false;
        throw;
      }
      FInProgress = false;
      if (Success()) break;
      SetRetryCount(RetryCount() + 1);
      // Only attempts that got no response at all are repeated.
      if (RetryCount() > MaxRetries() || ConnectType() != UDMUrl::uctHTTP || HTTPError() > 0) {
        break;
      }
      SetStatusText(Format("%s (%d)", "retrying", RetryCount()));
      SetStatus();
    }
  } catch (const std::exception& e) {
    SetFailureText(e.what());
    SetStatusText(e.what());
    SetSuccess(false);
    SetStatus();
    ReportHeld(false);
    if (!Terminated()) throw;
  }
  WaitMinExecutionTime(startTick);
}

// The minimum duration is measured from the start of the job's work; a kill ends the wait.
void TDownloadJob::WaitMinExecutionTime(uint32_t AStartTick) {
  const uint32_t minimum = MinExecutionTime();
  if (minimum == 0 || Terminated()) return;
  const uint32_t elapsed = platform::GetTickCount() - AStartTick;
  if (elapsed >= minimum) return;
  std::unique_lock guard(FWakeLock);
  FWakeCondition.wait_for(guard, std::chrono::milliseconds(minimum - elapsed),
                          [this] { return FBreak.load() || Terminated(); });
}

void TDownloadJob::SetUpHttpRequest(TTransfer& ATransfer, const std::string& AUrl, bool APost,
                                    const std::string& AForm, time_t AIfModifiedSince) {
  ATransfer.SetUrl(AUrl);
  ATransfer.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // Every request has a connection of its own, closed when it ends: the thread's handles serve
  // other sessions next.
  ATransfer.Set(CURLOPT_FORBID_REUSE, 1L);
  ATransfer.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  if (!TrustStore().file.empty()) ATransfer.Set(CURLOPT_CAINFO, TrustStore().file.c_str());
  if (!TrustStore().folder.empty()) ATransfer.Set(CURLOPT_CAPATH, TrustStore().folder.c_str());
  std::lock_guard guard(FLock);
  // libcurl copies every text option, so the job's strings may change afterwards.
  if (!FUserAgent.empty()) ATransfer.Set(CURLOPT_USERAGENT, FUserAgent.c_str());
  if (!FReferer.empty()) ATransfer.Set(CURLOPT_REFERER, FReferer.c_str());
  // The log-in is offered, on the server's challenge, only to the site it belongs to: not across
  // a redirect to another host, another port or from https to http.
  const std::string loginSite = SiteOf(FLoginSite.empty() ? FURL->HTTPResultUrl : FLoginSite);
  if (!FUserName.empty() && !loginSite.empty() && SiteOf(AUrl) == loginSite) {
    ATransfer.Set(CURLOPT_USERNAME, FUserName.c_str());
    ATransfer.Set(CURLOPT_PASSWORD, FPassword.c_str());
    ATransfer.Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  ATransfer.SetProxy(FHTTPProxy, false);
  if (FAllowCookies.load() && FCookieManager) {
    ATransfer.Set(CURLOPT_SHARE, FCookieManager->Handle());
    ATransfer.Set(CURLOPT_COOKIEFILE, "");
  }
  if (APost) ATransfer.Set(CURLOPT_COPYPOSTFIELDS, AForm.c_str());
  if (AIfModifiedSince > 0) {
    ATransfer.Set(CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    ATransfer.Set(CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(AIfModifiedSince));
  }
}

// The request with our own redirect loop: at most RedirectMaximum redirects, to http(s) only.
TDownloadJob::THttpResult TDownloadJob::FetchHttp(const fs::path& ABaseName, std::string AUrl,
                                                  bool APost, const std::string& APostData,
                                                  time_t AIfModifiedSince) {
  for (int redirects = 0;; ++redirects) {
    TTransfer transfer(*this, TCurlHandles::OfThisThread());
    transfer.saveAs = ABaseName;
    SetUpHttpRequest(transfer, AUrl, APost, APost ? EncodeForm(APostData) : std::string(),
                     AIfModifiedSince);
    transfer.Perform();
    const int code = transfer.response.code;
    const std::string location = HeaderValue(transfer.response.headers, "Location");
    const bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    if (!redirect || location.empty() || RedirectMaximum() <= 0) {
      return std::move(transfer.response);
    }
    if (redirects >= RedirectMaximum()) {
      throw platform::Exception(Format("Too many redirects (%d)", RedirectMaximum()));
    }
    OnRedirect(location, AUrl);
    AUrl = RedirectUrl();
    if (!IsHttpAddress(AUrl)) {
      throw platform::Exception("Redirect to a non-HTTP address refused: " + location);
    }
    // Like a browser, only 307 and 308 repeat a POST at the new address.
    if (code != 307 && code != 308) APost = false;
  }
}

bool TDownloadJob::KeptAsText(const std::string& AContentType) const {
  return ResourceType() == rtData &&
         platform::LowerCaseAscii(AContentType).find("text") != std::string::npos;
}

void TDownloadJob::GetHTTPResource() {
  std::string url, postData, fullUrl, identity;
  bool post;
  {
    std::lock_guard guard(FLock);
    url = FURL->HTTPResultUrl;
    post = FURL->HTTPOperation == UDMUrl::hotPost;
    postData = FURL->HTTPPostParams;
    fullUrl = FURL->FullUrl();
    identity = fullUrl + FReferer + FUserAgent + FUserName + FPassword;
  }
  const fs::path baseName = WorkDirectory() / UCryptUtils::CalcDataHash(identity);
  // The local cache: an earlier file of the address is taken as it is, or fetched again only
  // when the server has a newer one.
  const fs::path earlier = CheckCache() || TestLocal() ? EarlierFile(baseName) : fs::path();
  if (TestLocal() && !earlier.empty()) {
    SetResultData(true, rtFile, earlier.string());
    return;
  }
  struct stat earlierInfo {};
  const time_t ifModifiedSince =
      CheckCache() && !earlier.empty() && ::stat(earlier.c_str(), &earlierInfo) == 0
          ? earlierInfo.st_mtime
          : 0;
  bool success = false;
  TResourceType kind = rtData;
  std::string data;
  try {
    THttpResult response = FetchHttp(baseName, url, post, postData, ifModifiedSince);
    // The body is moved, never copied: it can be as large as the size limits allow.
    std::string body = std::move(response.body);
    const std::unique_ptr<TSavedFile> file = std::move(response.file);
    const int code = response.code;
    const std::string statusLine = response.statusLine;
    const std::string contentType = HeaderValue(response.headers, "Content-Type");
    {
      std::lock_guard guard(FLock);
      FResponse = std::move(response);
    }
    if (code == 304 && ifModifiedSince > 0) {
      SetResultData(true, rtFile, earlier.string());
      return;
    }
    success = IsSuccessCode(code);
    // Answers outside 2xx are the client's errors, reported with the response's status line.
    if (code < 200 || code >= 300) throw platform::Exception(statusLine);
    if (success) {
      if (KeptAsText(contentType)) {
        if (SaveResult()) {
          TSavedFile copy(baseName.string() + "." + SafeExtension(contentType));
          copy.Write(body);
          copy.Commit(fullUrl, LastModified());
        }
        data = std::move(body);
      } else {
        kind = rtFile;
        if (!file || file->Size() == 0) {
          throw platform::Exception("The response has no content to save");
        }
        file->Commit(fullUrl, LastModified());
        data = file->FileName().string();
      }
    }
  } catch (const std::exception& e) {
    success = false;
    data.clear();
    SetFailureText(e.what());
    SetStatusText(e.what());
    SetStatus();
  }
  SetResultData(success, kind, std::move(data));
}

void TDownloadJob::GetFTPResource() {
  std::string host, user, password, path, name;
  int port;
  {
    std::lock_guard guard(FLock);
    host = FURL->FTPHost;
    port = FURL->FTPPort;
    user = FURL->FTPUserName;
    password = FURL->FTPPassword;
    path = FURL->FTPFilePath;
    name = FURL->FTPOnlyFileName;
  }
  const fs::path fileName = WorkDirectory() / name;
  bool success = false;
  try {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos) {
      throw platform::Exception("Invalid FTP file name: \"" + name + "\"");
    }
    // An FTP request has handles of its own: closing its connection in the request would add
    // the reply to the log-out to the request's replies.
    TCurlHandles handles;
    TTransfer transfer(*this, handles);
    transfer.saveAs = fileName;
    const std::string url = "ftp://" + host + ":" + std::to_string(port) + "/" + EscapePath(path);
    transfer.SetUrl(url);
    transfer.Set(CURLOPT_PROTOCOLS_STR, "ftp");
    transfer.Set(CURLOPT_USERNAME, user.c_str());
    transfer.Set(CURLOPT_PASSWORD, password.c_str());
    transfer.SetProxy(FTPProxy(), true);
    transfer.Perform();
    // An empty remote file gives no body at all, and is saved empty.
    if (!transfer.response.file) transfer.response.file = std::make_unique<TSavedFile>(fileName);
    transfer.response.file->Commit({}, 0);
    success = true;
  } catch (const std::exception& e) {
    SetFailureText(e.what());
    SetStatusText(e.what());
    SetSuccess(false);
    SetStatus();
  }
  SetResultData(success, rtFile, fileName.string());
}

void TDownloadJob::BeforeJobEnd() {
  SetStartTime(0);
  if (Killed() || Terminated()) return;
  const std::string outcome = Format("%s (%s)", "Job finished", Success() ? "success" : "failure");
  SetStatusText(Format("%s (%s)", outcome.c_str(), URL().c_str()));
  Report();
}

}  // namespace UDownloadJob
