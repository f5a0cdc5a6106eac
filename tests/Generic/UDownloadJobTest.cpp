#include "Generic/UDownloadJob.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "Generic/UCryptUtils.h"
#include "Generic/UDownloadSession.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "support/DownloadFixture.h"
#include "support/FileSizeLimit.h"
#include "support/HeapWatch.h"
#include "support/TestCertificateAuthority.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono_literals;
using testsupport::THttpRequest;
using testsupport::THttpResponse;
using UDownloadJob::rtData;
using UDownloadJob::rtFile;
using UDownloadJob::TDownloadJob;
namespace fs = std::filesystem;

// https is served in the test server's tunnels under the authority that SSL_CERT_FILE names.
[[maybe_unused]] const auto* const kTrustedAuthority =
    ::testing::AddGlobalTestEnvironment(new testsupport::TrustedAuthorityEnvironment);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class DownloadJobTest : public testsupport::DownloadFixture {
 protected:
  // The digest name a job for the address gets with the manager's identity.
  fs::path DigestPath(const std::string& url, const std::string& extension) {
    return manager.WorkDirectory() /
           (UCryptUtils::CalcDataHash(url + manager.UserAgent) + "." + extension);
  }
};

TEST_F(DownloadJobTest, KeepsTextInMemoryAndSavesOtherContentUnderTheDigest) {
  struct Case {
    const char* contentType;
    UDownloadJob::TResourceType kind;
    const char* extension;
  };
  const Case cases[] = {
      {"text/html; charset=windows-1252", rtData, ""},
      {"TEXT/plain", rtData, ""},
      {"image/gif", rtFile, "gif"},
      {"application/xhtml+xml", rtFile, "xhtml+xml"},
      {"application/x../../evil;name=x", rtFile, "x.."},
      {"application/a b*c|d?e%f;q=1", rtFile, "abcdef"},
      {"application/", rtFile, ""},
      {"nothing-to-split", rtFile, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType);
    const std::string path = "/doc" + std::to_string(n++);
    const std::string body = std::string("GIF89a\0\x01\xff", 9) + path;
    server.Route(path, THttpResponse::Ok(body, c.contentType));
    auto job = Run(server.Url(path));
    ASSERT_TRUE(job->Success()) << job->StatusText();
    EXPECT_EQ(job->ResourceType(), c.kind);
    if (c.kind == rtData) {
      EXPECT_EQ(job->ResourceData(), body);
      continue;
    }
    const fs::path file = DigestPath(server.Url(path), c.extension);
    EXPECT_EQ(job->ResourceData(), file.string());
    EXPECT_EQ(ReadFile(file), body + server.Url(path));  // the address follows the body
  }
}

TEST_F(DownloadJobTest, SavedFileTakesTheLastModifiedDate) {
  THttpResponse response = THttpResponse::Ok("bytes", "image/png");
  response.headers.emplace_back("Last-Modified", "Tue, 15 Nov 1994 08:12:32 GMT");
  server.Route("/img", response);
  auto job = Run(server.Url("/img"));
  ASSERT_TRUE(job->Success()) << job->StatusText();
  struct stat info {};
  ASSERT_EQ(::stat(job->ResourceData().c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 784887152);
  EXPECT_NEAR(job->LastModified(), platform::FromUnixTime(784887152), 1e-6);
}

TEST_F(DownloadJobTest, LocalCacheSwitchesReuseTheSavedFile) {
  THttpResponse page = THttpResponse::Ok("cached page", "text/html");
  page.headers.emplace_back("Last-Modified", "Tue, 15 Nov 1994 08:12:32 GMT");
  server.Route("/cached", [page](const THttpRequest& request) {
    return request.Header("If-Modified-Since").empty() ? page
                                                       : THttpResponse::Status(304, "Not Modified");
  });
  const std::string url = server.Url("/cached");
  auto saved = Run(url, [](TDownloadJob& j) { j.SetSaveResult(true); });
  EXPECT_EQ(saved->ResourceType(), rtData);
  EXPECT_EQ(saved->ResourceData(), "cached page");
  EXPECT_EQ(ReadFile(DigestPath(url, "html")), "cached page" + url);

  auto revalidated = Run(url, [](TDownloadJob& j) { j.SetCheckCache(true); });
  EXPECT_TRUE(revalidated->Success()) << revalidated->StatusText();
  EXPECT_EQ(revalidated->ResourceType(), rtFile);
  EXPECT_EQ(revalidated->ResourceData(), DigestPath(url, "html").string());
  EXPECT_EQ(server.Requests().back().Header("If-Modified-Since"), "Tue, 15 Nov 1994 08:12:32 GMT");

  const size_t requests = server.RequestCount();
  auto local = Run(url, [](TDownloadJob& j) { j.SetTestLocal(true); });
  EXPECT_TRUE(local->Success());
  EXPECT_EQ(local->ResourceData(), DigestPath(url, "html").string());
  EXPECT_EQ(server.RequestCount(), requests);
}

TEST_F(DownloadJobTest, TwoJobsForTheSameAddressWriteTheSameFile) {
  server.Route("/same", THttpResponse::Ok("x", "image/gif"));
  auto first = Run(server.Url("/same"));
  auto second = Run(server.Url("/same"));
  EXPECT_EQ(first->ResourceData(), second->ResourceData());
}

TEST_F(DownloadJobTest, EmptyBinaryBodyFails) {
  server.Route("/empty", THttpResponse::Ok("", "image/gif"));
  auto job = Run(server.Url("/empty"));
  EXPECT_FALSE(job->Success());
  EXPECT_TRUE(Contains(StatusTexts(job.get()), "The response has no content to save"));
}

// The size limits shrunk while a test runs.
class SizeLimits {
 public:
  SizeLimits(int64_t text, int64_t file) {
    UDownloadJob::CFG_MaxTextSize = text;
    UDownloadJob::CFG_MaxFileSize = file;
  }
  ~SizeLimits() {
    UDownloadJob::CFG_MaxTextSize = 16 << 20;
    UDownloadJob::CFG_MaxFileSize = 256 << 20;
  }
};

TEST_F(DownloadJobTest, AnswersPastTheirSizeLimitAreBrokenOffAndFail) {
  const SizeLimits limits(4096, 65536);
  server.Route("/endless", THttpResponse::Endless(std::string(1000, 'x'), "text/html"));
  server.Route("/endless.gif", THttpResponse::Endless(std::string(1000, 'g'), "image/gif"));
  server.Route("/announced", THttpResponse::Ok(std::string(5000, 'x'), "text/plain"));
  server.Route("/image.gif", THttpResponse::Ok(std::string(20000, 'g'), "image/gif"));
  server.Route("/page", THttpResponse::Ok(std::string(4096, 'p'), "text/html"));
  struct Case {
    const char* path;
    int64_t limit;
  };
  for (const Case& c :
       {Case{"/endless", 4096}, Case{"/endless.gif", 65536}, Case{"/announced", 4096}}) {
    SCOPED_TRACE(c.path);
    auto job = Run(server.Url(c.path));
    EXPECT_FALSE(job->Success());
    EXPECT_EQ(job->StatusText(), "Job finished (failure) (" + server.Url(c.path) + ")");
    EXPECT_TRUE(Contains(StatusTexts(job.get()), "The response exceeds the size limit (" +
                                                     std::to_string(c.limit) + " bytes)"));
    EXPECT_LE(job->DownloadedSize(), c.limit);
    EXPECT_EQ(job->ResourceData(), "");
  }
  // A file is held to the file limit only; a text of just the limit is whole.
  auto image = Run(server.Url("/image.gif"));
  EXPECT_TRUE(image->Success()) << image->StatusText();
  EXPECT_EQ(fs::file_size(image->ResourceData()), 20000 + server.Url("/image.gif").size());
  auto page = Run(server.Url("/page"));
  ASSERT_TRUE(page->Success()) << page->StatusText();
  // The page takes the text from the job: it is moved, not copied.
  EXPECT_EQ(UDownloadSession::TakeDownloadResult(*page).ResourceData, std::string(4096, 'p'));
  EXPECT_EQ(page->ResourceData(), "");
}

// Byte i of the piece is i * 7 mod 251: a misplaced or lost block shows.
std::string Pattern(size_t size) {
  std::string piece(size, '\0');
  for (size_t i = 0; i < size; ++i) piece[i] = static_cast<char>(i * 7 % 251);
  return piece;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DownloadJobTest, FileAnswerGoesToItsFileAsItArrives) {
  // 32 MB sent as one 64 KB piece again and again, so the server holds no large body either.
  const std::string piece = Pattern(65536);
  constexpr size_t kPieces = 512;
  const std::string url = server.Url("/big.bin");
  server.Route("/big.bin", THttpResponse::Repeated(piece, kPieces, "application/octet-stream"));
  TDownloadJobPtr job;
  int64_t peak = 0;
  {
    const testsupport::HeapWatch watch;
    job = Run(url);
    peak = watch.Peak();
  }
  ASSERT_TRUE(job->Success()) << job->StatusText();
  // Held whole, the body alone would take the 32 MB.
  EXPECT_LT(peak, 4 << 20);
  const fs::path file = DigestPath(url, "octet-stream");
  EXPECT_EQ(job->ResourceData(), file.string());
  EXPECT_EQ(fs::file_size(file), piece.size() * kPieces + url.size());
  std::ifstream in(file, std::ios::binary);
  std::string block(piece.size(), '\0');
  for (size_t i = 0; i < kPieces; ++i) {
    ASSERT_TRUE(in.read(block.data(), static_cast<std::streamsize>(block.size())));
    ASSERT_EQ(block, piece) << "piece " << i;
  }
  std::string trailer;
  std::getline(in, trailer, '\0');
  EXPECT_EQ(trailer, url);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(FolderNames(manager.WorkDirectory()), std::vector<std::string>{file.filename()});
}

// A file answer that does not arrive whole leaves nothing under its name: an earlier complete
// file of the address stays as it was, and no part of the new one is left in the folder.
TEST_F(DownloadJobTest, FileAnswerThatFailsLeavesNoPartOfIt) {
  const std::string url = server.Url("/file.gif");
  server.Route("/file.gif", THttpResponse::Ok("earlier image", "image/gif"));
  ASSERT_TRUE(Run(url)->Success());
  const fs::path file = DigestPath(url, "gif");
  const std::string earlier = ReadFile(file);
  const std::vector<std::string> names{file.filename()};

  THttpResponse pastTheLimit = THttpResponse::Repeated(Pattern(1000), 100, "image/gif");
  pastTheLimit.sendContentLength = false;
  THttpResponse cutShort = THttpResponse::Ok(Pattern(5000), "image/gif");
  cutShort.sendContentLength = false;
  cutShort.headers.emplace_back("Content-Length", "60000");
  struct Case {
    const char* name;
    THttpResponse response;
    int64_t fileSizeLimit;
    const char* statusText;
  };
  const Case cases[] = {
      {"past the size limit", pastTheLimit, 0, "The response exceeds the size limit (65536 bytes)"},
      {"cut short", cutShort, 0, "transfer closed with 55000 bytes remaining to read"},
      {"failed write", THttpResponse::Repeated(Pattern(1000), 50, "image/gif"), 20000,
       "Cannot write file \""},
  };
  const SizeLimits limits(4096, 65536);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/file.gif", c.response);
    std::optional<testsupport::FileSizeLimit> fileSizeLimit;
    if (c.fileSizeLimit > 0) fileSizeLimit.emplace(static_cast<rlim_t>(c.fileSizeLimit));
    auto job = Run(url);
    fileSizeLimit.reset();
    EXPECT_FALSE(job->Success());
    const std::vector<std::string> texts = StatusTexts(job.get());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return text.starts_with(c.statusText);
    })) << job->StatusText();
    EXPECT_EQ(job->ResourceData(), "");
    EXPECT_EQ(ReadFile(file), earlier);
    EXPECT_EQ(FolderNames(manager.WorkDirectory()), names);
  }

  // Killed while the body arrives.
  server.Route("/file.gif", THttpResponse::Slow(Pattern(1000), 100, 20s, "image/gif"));
  auto job = manager.CreateJob(url);
  manager.AddJob(job);
  ASSERT_TRUE(PumpUntil([&] { return job->DownloadedSize() > 0; }));
  manager.KillJob(job, UJobManager::kcUserStop);
  manager.FreeLostJobs();  // joins the job's thread
  EXPECT_TRUE(job->Killed());
  EXPECT_EQ(ReadFile(file), earlier);
  EXPECT_EQ(FolderNames(manager.WorkDirectory()), names);
}

TEST_F(DownloadJobTest, OnlyTheFirstThreeSuccessCodesSucceed) {
  struct Case {
    int code;
    const char* reason;
    bool success;
    bool statusLineAsText;
  };
  const Case cases[] = {{200, "OK", true, false},          {201, "Created", true, false},
                        {202, "Accepted", true, false},    {203, "Partial", false, false},
                        {204, "No Content", false, false}, {404, "Not Found", false, true},
                        {500, "Broken", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string path = "/code" + std::to_string(c.code);
    THttpResponse response = THttpResponse::Status(c.code, c.reason);
    response.body = "body";
    server.Route(path, response);
    auto job = Run(server.Url(path));
    EXPECT_EQ(job->Success(), c.success);
    EXPECT_EQ(job->HTTPError(), c.code);
    const std::string statusLine = "HTTP/1.0 " + std::to_string(c.code) + " " + c.reason;
    EXPECT_EQ(job->HTTPErrorText(), statusLine);
    if (c.statusLineAsText) {
      EXPECT_TRUE(Contains(StatusTexts(job.get()), statusLine));
    }
  }
  EXPECT_EQ(manager.ErrorsCount(), 4);
}

TEST_F(DownloadJobTest, FollowsRedirectsOnlyToHttpWithinTheMaximum) {
  const std::string host = "http://127.0.0.1:" + std::to_string(server.Port());
  server.Route("/final", THttpResponse::Ok("final page"));
  server.Route("/dir/final", THttpResponse::Ok("dir page"));
  server.Route("/abs-path", THttpResponse::Redirect(302, "/final"));
  server.Route("/dir/relative", THttpResponse::Redirect(301, "final"));
  server.Route("/full", THttpResponse::Redirect(307, host + "/final"));
  server.Route("/hop1", THttpResponse::Redirect(302, "/hop2"));
  server.Route("/hop2", THttpResponse::Redirect(302, "/hop3"));
  server.Route("/hop3", THttpResponse::Redirect(302, "/final"));
  server.Route("/to-ftp", THttpResponse::Redirect(302, "ftp://127.0.0.1/file.txt"));
  struct Case {
    const char* path;
    int maximum;
    bool success;
    std::string redirectUrl, body, statusText;
  };
  const Case cases[] = {
      {"/abs-path", 5, true, host + "/final", "final page", ""},
      {"/dir/relative", 5, true, host + "/dir/final", "dir page", ""},
      {"/full", 5, true, host + "/final", "final page", ""},
      {"/hop1", 3, true, host + "/final", "final page", ""},
      {"/hop1", 2, false, host + "/hop3", "", "Too many redirects (2)"},
      {"/to-ftp", 5, false, "ftp://127.0.0.1/file.txt", "",
       "Redirect to a non-HTTP address refused: ftp://127.0.0.1/file.txt"},
      {"/abs-path", 0, false, "", "", "HTTP/1.0 302 Moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " max " + std::to_string(c.maximum));
    auto job = Run(server.Url(c.path), [&](TDownloadJob& j) { j.SetRedirectMaximum(c.maximum); });
    EXPECT_EQ(job->Success(), c.success) << job->StatusText();
    EXPECT_EQ(job->Redirected(), !c.redirectUrl.empty());
    EXPECT_EQ(job->RedirectUrl(), c.redirectUrl);
    if (c.success) {
      EXPECT_EQ(job->ResourceData(), c.body);
    } else {
      EXPECT_TRUE(Contains(StatusTexts(job.get()), c.statusText));
    }
  }
}

TEST_F(DownloadJobTest, ReportsProgressInPercentOrKilobytesAndFeedsTheMeter) {
  platform::FormatSettings formats;
  formats.DecimalSeparator = ',';
  platform::SetCurrentFormats(formats);
  struct Case {
    size_t size;
    bool knownSize;
    const char* progress;
  };
  const Case cases[] = {{1536, true, "Downloaded: 100%"},
                        {1536, false, "Downloaded: 1,5 KB"},
                        {2048, false, "Downloaded: 2 KB"},
                        {100, false, "Downloaded: 0,1 KB"}};
  int64_t total = 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    const std::string path = "/size" + std::to_string(n++);
    THttpResponse response = THttpResponse::Ok(std::string(c.size, 'x'), "text/plain");
    response.sendContentLength = c.knownSize;
    server.Route(path, response);
    auto job = Run(server.Url(path));
    const auto texts = StatusTexts(job.get());
    const std::string begin = "Downloading " + std::to_string(c.knownSize ? c.size : 0) + " bytes";
    const std::vector<std::string> expected = {"Resolving hostname 127.0.0.1.",
                                               "Connecting to 127.0.0.1.",
                                               "Connected.",
                                               begin,
                                               c.progress,
                                               "Work end",
                                               "Disconnected.",
                                               "Job finished (success) (" + server.Url(path) + ")"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(job->DownloadedSize(), static_cast<int64_t>(c.size));
    total += static_cast<int64_t>(c.size);
  }
  EXPECT_EQ(manager.MeterBytes(), total);
  manager.ResetMeter();
  EXPECT_EQ(manager.MeterBytes(), 0);
  platform::SetCurrentFormats(platform::FormatSettings{});
}

TEST_F(DownloadJobTest, StatusChangesWithinTheIntervalAreHeldAndTheLastOneAndEveryByteGoOut) {
  // 60 pieces a millisecond apart: the changes within the interval wait, and the attempt's last
  // status still goes out while the job is in progress.
  UDownloadJob::CFG_StatusReportInterval = 100;
  const std::string body(6000, 'x');
  server.Route("/drip", THttpResponse::Slow(body, 100, std::chrono::milliseconds(1), "text/plain"));
  bool lastInProgress = false;
  manager.OnJobStatusChange = [&](UJobManager::TCustomJob* job) {
    auto* download = static_cast<TDownloadJob*>(job);
    statuses.emplace_back(job->ID(), download->StatusText());
    if (download->StatusText() == "Disconnected.") lastInProgress = download->InProgress();
  };
  auto job = Run(server.Url("/drip"));
  ASSERT_TRUE(job->Success()) << job->StatusText();
  EXPECT_EQ(job->ResourceData(), body);
  const auto texts = StatusTexts(job.get());
  EXPECT_LT(texts.size(), 30u);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "Resolving hostname 127.0.0.1.");
  EXPECT_EQ(texts[texts.size() - 2], "Disconnected.");
  EXPECT_TRUE(lastInProgress);
  EXPECT_EQ(texts.back(), "Job finished (success) (" + server.Url("/drip") + ")");
  EXPECT_EQ(manager.MeterBytes(), static_cast<int64_t>(body.size()));
}

TEST_F(DownloadJobTest, StatusHandlerThatRaisesInsideTheTransferFailsTheDownload) {
  server.Route("/page", THttpResponse::Ok("text", "text/plain"));
  // Each of these is reported from inside libcurl: the handler's error must come back out of it.
  for (const std::string raising :
       {"Connecting to 127.0.0.1.", "Connected.", "Downloading 4 bytes"}) {
    SCOPED_TRACE(raising);
    manager.OnJobStatusChange = [&](UJobManager::TCustomJob* job) {
      const std::string text = static_cast<UDownloadJob::TDownloadJob*>(job)->StatusText();
      statuses.emplace_back(job->ID(), text);
      if (text == raising) throw platform::Exception("handler failed");
    };
    auto job = Run(server.Url("/page"));
    EXPECT_FALSE(job->Success());
    EXPECT_TRUE(Contains(StatusTexts(job.get()), "handler failed"));
  }
}

TEST_F(DownloadJobTest, PostsEachAmpersandSeparatedFieldAsAFormField) {
  server.Route("/form", [](const THttpRequest& request) {
    return THttpResponse::Ok(request.method + " " + request.Header("Content-Type") + " " +
                             request.body);
  });
  auto job = Run("post|" + server.Url("/form") + "|name=a b&city=x/y");
  ASSERT_TRUE(job->Success()) << job->StatusText();
  EXPECT_EQ(job->ResourceData(), "POST application/x-www-form-urlencoded name=a+b&city=x%2Fy");
}

TEST_F(DownloadJobTest, SendsUserAgentRefererAndHttp10) {
  server.Route("/who", [](const THttpRequest& request) {
    return THttpResponse::Ok(request.version + "|" + request.Header("User-Agent") + "|" +
                             request.Header("Referer"));
  });
  auto job = Run(server.Url("/who"), [](TDownloadJob& j) { j.SetReferer("http://from/"); });
  EXPECT_EQ(job->ResourceData(), "HTTP/1.0|" + manager.UserAgent + "|http://from/");
}

TEST_F(DownloadJobTest, OffersTheLogInOnlyToTheSchemeHostAndPortOfItsSite) {
  server.RouteWithLogin("/secret", "ann", "pw", THttpResponse::Ok("inside"));
  server.RouteWithLogin("http://other.example.com/secret", "ann", "pw", THttpResponse::Ok("x"));
  server.RouteWithLogin("http://www.example.com/secret", "ann", "pw", THttpResponse::Ok("x"));
  server.Route("http://www.example.com/go",
               THttpResponse::Redirect(302, "http://other.example.com/secret"));
  server.Route("https://www.example.com/down",
               THttpResponse::Redirect(302, "http://www.example.com/secret"));
  auto login = [&](const std::string& site, bool proxy = false) {
    return [=, this](TDownloadJob& j) {
      j.SetUserName("ann");
      j.SetPassword("pw");
      j.SetLoginSite(site);
      if (proxy) j.SetHTTPProxy({"127.0.0.1", server.Port(), "", ""});
    };
  };
  auto own = Run(server.Url("/secret"), login(""));
  EXPECT_TRUE(own->Success()) << own->StatusText();
  EXPECT_EQ(own->ResourceData(), "inside");
  auto same =
      Run(server.Url("/secret"), login("HTTP://127.0.0.1:" + std::to_string(server.Port())));
  EXPECT_TRUE(same->Success()) << same->StatusText();

  struct Case {
    const char* what;
    std::string url, site;
    bool proxy;
  };
  const Case refused[] = {
      {"another host", server.Url("/secret"), "http://www.example.com/", false},
      {"another port", server.Url("/secret"),
       "http://127.0.0.1:" + std::to_string(server.Port() + 1), false},
      {"https site", server.Url("/secret"), "https://127.0.0.1:" + std::to_string(server.Port()),
       false},
      // Through the test server as a proxy: redirects to another host, and from https to http.
      {"redirect to another host", "http://www.example.com/go", "", true},
      {"redirect to http", "https://www.example.com/down", "", true},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    auto job = Run(c.url, login(c.site, c.proxy));
    EXPECT_FALSE(job->Success());
    EXPECT_EQ(job->HTTPError(), 401);
  }
  for (const THttpRequest& request : server.Requests()) {
    if (request.target.starts_with("http://")) {
      EXPECT_EQ(request.Header("Authorization"), "") << request.target;
    }
  }
}

// The targets the server logged, each as "METHOD target".
std::vector<std::string> RequestLines(const testsupport::TestHttpServer& server) {
  std::vector<std::string> lines;
  for (const THttpRequest& request : server.Requests())
    lines.push_back(request.method + " " + request.target);
  return lines;
}

TEST_F(DownloadJobTest, StatusTextsMaskAPasswordWrittenInTheAddress) {
  server.RouteWithLogin("/secret", "ann", "s3cr3t", THttpResponse::Ok("inside"));
  const std::string url =
      "http://ann:s3cr3t@127.0.0.1:" + std::to_string(server.Port()) + "/secret";
  auto job = Run(url);
  EXPECT_TRUE(job->Success()) << job->StatusText();
  const auto texts = StatusTexts(job.get());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Job finished (success) (http://ann:***@127.0.0.1:" +
                              std::to_string(server.Port()) + "/secret)");
  for (const std::string& text : texts) EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
}

TEST_F(DownloadJobTest, FetchesHttpsThroughTheProxyTunnelWithTheCertificateChecked) {
  server.Route("https://www.example.com/page", [](const THttpRequest& request) {
    return THttpResponse::Ok("secure " + request.version);
  });
  auto job = Run("https://www.example.com/page", [&](TDownloadJob& j) {
    j.SetHTTPProxy({"127.0.0.1", server.Port(), "", ""});
  });
  ASSERT_TRUE(job->Success()) << job->StatusText();
  EXPECT_EQ(job->ResourceData(), "secure HTTP/1.0");
  // The proxy's answer to the CONNECT is not taken for the page's response.
  EXPECT_EQ(StatusTexts(job.get()),
            (std::vector<std::string>{
                "Resolving hostname www.example.com.", "Connecting to www.example.com.",
                "Connected.", "Downloading 15 bytes", "Downloaded: 100%", "Work end",
                "Disconnected.", "Job finished (success) (https://www.example.com/page)"}));
  EXPECT_EQ(RequestLines(server), (std::vector<std::string>{"CONNECT www.example.com:443",
                                                            "GET https://www.example.com/page"}));
}

TEST_F(DownloadJobTest, HttpsFailsWhenTheCertificateIsNotTrusted) {
  server.Route("https://www.example.com/page", THttpResponse::Ok("must not arrive"));
  struct Case {
    const char* name;
    std::shared_ptr<testsupport::TestCertificateAuthority> authority;
    std::string certificateHost;
  };
  const Case cases[] = {
      {"unknown authority", std::make_shared<testsupport::TestCertificateAuthority>(), ""},
      {"another host's certificate", testsupport::TrustedAuthority(), "www.example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.UseCertificates(c.authority, c.certificateHost);
    const size_t before = server.RequestCount();
    auto job = Run("https://www.example.com/page", [&](TDownloadJob& j) {
      j.SetHTTPProxy({"127.0.0.1", server.Port(), "", ""});
    });
    EXPECT_FALSE(job->Success());
    EXPECT_EQ(job->HTTPError(), 0);
    EXPECT_EQ(job->ResourceData(), "");
    // The tunnel was opened, but no request went through it.
    EXPECT_EQ(server.RequestCount(), before + 1);
  }
}

TEST_F(DownloadJobTest, IgnoresProxyVariablesOfTheEnvironment) {
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  server.Route("/direct", THttpResponse::Ok("direct"));
  auto job = Run(server.Url("/direct"));
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  EXPECT_TRUE(job->Success()) << job->StatusText();
}

TEST_F(DownloadJobTest, ReadTimeOutEndsAStalledTransfer) {
  const THttpResponse response = THttpResponse::Slow(std::string(100, 'x'), 10, 20s, "text/plain");
  server.Route("/stall", response);
  auto job = Run(server.Url("/stall"), [](TDownloadJob& j) { j.SetReadTimeout(200); });
  EXPECT_FALSE(job->Success());
  EXPECT_TRUE(Contains(StatusTexts(job.get()), "Read timed out."));
}

TEST_F(DownloadJobTest, KilledJobReportsNothingAfterTheKill) {
  const THttpResponse response = THttpResponse::Slow(std::string(100, 'x'), 10, 20s, "text/plain");
  server.Route("/slow", response);
  auto job = manager.CreateJob(server.Url("/slow"));
  manager.AddJob(job);
  ASSERT_TRUE(PumpUntil([&] { return job->DownloadedSize() > 0; }));
  const size_t reportsBeforeKill = StatusTexts(job.get()).size();
  manager.KillJob(job, UJobManager::kcUserStop);
  ASSERT_TRUE(Ended(job.get()));
  manager.FreeLostJobs();  // joins the job's thread
  EXPECT_TRUE(job->Finished());
  EXPECT_EQ(StatusTexts(job.get()).size(), reportsBeforeKill);
  EXPECT_TRUE(job->Killed());
  EXPECT_FALSE(job->Success());
  EXPECT_FALSE(job->InProgress());
  EXPECT_EQ(job->ResultCode(), UJobManager::kcUserStop);
}

// The user's stop (code kcUserStop and time-out 1) holds although the connection, made later,
// would set the job's time-out to its download time-out.
TEST_F(DownloadJobTest, UserStopGivenBeforeTheConnectionIsHonoured) {
  const THttpResponse response = THttpResponse::Slow(std::string(100, 'x'), 10, 20s, "text/plain");
  server.Route("/stop", response);
  manager.DownloadTimeout = 0;
  auto job = Run(server.Url("/stop"), [](TDownloadJob& j) {
    j.SetResultCode(UJobManager::kcUserStop);
    j.SetTimeOut(1);
  });
  EXPECT_TRUE(job->Killed());
  EXPECT_EQ(job->ResultCode(), UJobManager::kcUserStop);
  EXPECT_EQ(job->TimeOut(), 1);
}

TEST_F(DownloadJobTest, DownloadTimeOutKillsAJobThatStaysConnectedTooLong) {
  const THttpResponse response = THttpResponse::Slow(std::string(100, 'x'), 1, 50ms, "text/plain");
  server.Route("/long", response);
  manager.DownloadTimeout = 150;
  auto job = Run(server.Url("/long"));
  EXPECT_TRUE(job->Killed());
  EXPECT_EQ(job->ResultCode(), 0);
  EXPECT_GT(job->ConnectTime(), 0u);
}

TEST_F(DownloadJobTest, UnreachableServerFailsWithTheLibraryMessage) {
  const int port = [] {
    testsupport::TestHttpServer closed;
    return closed.Port();
  }();
  auto job = Run("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(job->Success());
  EXPECT_EQ(job->HTTPError(), 0);
  EXPECT_FALSE(job->StatusText().empty());
}

TEST_F(DownloadJobTest, RetriesOnlyAttemptsThatGotNoResponse) {
  manager.SetDefaultMaxRetries(2);
  server.Route("/missing", THttpResponse::Status(404, "Not Found"));
  auto answered = Run(server.Url("/missing"));
  EXPECT_EQ(answered->RetryCount(), 1);
  const int port = [] {
    testsupport::TestHttpServer closed;
    return closed.Port();
  }();
  auto unanswered = Run("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(unanswered->RetryCount(), 3);
  EXPECT_TRUE(Contains(StatusTexts(unanswered.get()), "retrying (2)"));
}

// Many downloads, some slow, with kills from another thread racing their normal ends: every job
// ends once, and no killed job reads as successful.
TEST_F(DownloadJobTest, RaceKillsRacingDownloadEndsReportEachJobOnce) {
  server.Route("/fast", THttpResponse::Ok("fast", "text/plain"));
  const THttpResponse slow = THttpResponse::Slow(std::string(40, 'x'), 10, 30ms, "text/plain");
  server.Route("/slow", slow);
  manager.SetJobsLimit(16);
  constexpr int kJobs = 60;
  std::vector<UDownloadManager::TDownloadJobPtr> jobs;
  for (int i = 0; i < kJobs; ++i) {
    jobs.push_back(manager.CreateJob(server.Url(i % 2 ? "/fast" : "/slow")));
    manager.AddJob(jobs.back());
  }
  std::atomic<bool> done{false};
  std::thread killer([&] {
    std::mt19937 random(11);
    for (int i = 0; i < kJobs / 2; ++i) {
      manager.KillJob(jobs[random() % kJobs], UJobManager::kcDataStop);
      std::this_thread::yield();
    }
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done && ended.size() == kJobs; }, 120s));
  killer.join();
  std::set<int32_t> unique(ended.begin(), ended.end());
  EXPECT_EQ(unique.size(), size_t(kJobs));
  for (auto& job : jobs) {
    EXPECT_EQ(job->Success(), !job->Killed()) << job->StatusText();
  }
}

// A pause kills every queued and running download through the clean-up while downloads end on
// their own threads: each ends once, and the manager is empty afterwards.
TEST_F(DownloadJobTest, RacePauseCleanUpEndsEveryDownloadOnce) {
  server.Route("/fast", THttpResponse::Ok("fast", "text/plain"));
  const THttpResponse slow = THttpResponse::Slow(std::string(40, 'x'), 10, 20ms, "text/plain");
  server.Route("/slow", slow);
  manager.SetJobsLimit(8);
  int queued = 0;
  for (int round = 0; round < 6; ++round) {
    manager.Start();
    for (int i = 0; i < 12; ++i, ++queued) {
      manager.AddJob(manager.CreateJob(server.Url(i % 3 ? "/fast" : "/slow")));
    }
    PumpUntil([&] { return ended.size() > size_t(queued - 8); }, 5s);
    manager.Pause();
    manager.CleanUp(true, UJobManager::kcDownloadPause);
  }
  ASSERT_TRUE(PumpUntil([&] { return ended.size() == size_t(queued); }));
  EXPECT_EQ(manager.TotalJobsCount(), 0);
  std::set<int32_t> unique(ended.begin(), ended.end());
  EXPECT_EQ(unique.size(), size_t(queued));
  manager.FreeLostJobs();
}

}  // namespace

namespace {

// A real FTP server (pyftpdlib) on 127.0.0.1 serving a folder, anonymous and for "ann"/"pw".
class FtpServer {
 public:
  explicit FtpServer(const fs::path& root)
      : process_({"/usr/bin/python3", "-c", kScript, root.string()}) {
    port_ = std::atoi(process_.ReadLine(30s).c_str());
  }
  int Port() const { return port_; }

 private:
  static constexpr const char* kScript = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
authorizer.add_user("ann", "pw", sys.argv[1], perm="elr")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";
  testsupport::TestProcess process_;
  int port_ = 0;
};

class FtpDownloadTest : public testsupport::DownloadFixture {
 protected:
  FtpDownloadTest()
      : root_(home.Path() / "ftp-root"), ftp_((fs::create_directories(root_), root_)) {
    fs::create_directories(root_ / "dir");
    std::ofstream(root_ / "dir" / "data.bin", std::ios::binary) << std::string("\x00\x01ftp", 5);
  }
  std::string Url(const std::string& path, const std::string& login = "") {
    return "ftp://" + login + "127.0.0.1:" + std::to_string(ftp_.Port()) + path;
  }
  fs::path root_;
  FtpServer ftp_;
};

TEST_F(FtpDownloadTest, FetchesTheFileUnderItsOwnNameWithItsBytesOnly) {
  ASSERT_GT(ftp_.Port(), 0) << "the FTP server did not start";
  for (const std::string login : {"", "ann:pw@"}) {
    SCOPED_TRACE(login);
    auto job = Run(Url("/dir/data.bin", login));
    ASSERT_TRUE(job->Success()) << job->StatusText();
    EXPECT_EQ(job->ResourceType(), rtFile);
    EXPECT_EQ(job->ResourceData(), (manager.WorkDirectory() / "data.bin").string());
    EXPECT_EQ(ReadFile(job->ResourceData()), std::string("\x00\x01ftp", 5));
    EXPECT_EQ(job->FtpError(), 226);
    EXPECT_TRUE(Contains(StatusTexts(job.get()), "Connected."));
  }
}

TEST_F(FtpDownloadTest, RefusesUnsafeFileNamesAndReportsServerErrors) {
  ASSERT_GT(ftp_.Port(), 0) << "the FTP server did not start";
  struct Case {
    const char* path;
    const char* statusText;
  };
  const Case cases[] = {{"/dir/", "Invalid FTP file name: \"\""},
                        {"/dir/..", "Invalid FTP file name: \"..\""},
                        {"/dir/.", "Invalid FTP file name: \".\""},
                        {"/dir/a\\b", "Invalid FTP file name: \"a\\b\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto job = Run(Url(c.path));
    EXPECT_FALSE(job->Success());
    EXPECT_TRUE(Contains(StatusTexts(job.get()), c.statusText));
  }
  auto missing = Run(Url("/dir/missing.bin"));
  EXPECT_FALSE(missing->Success());
  EXPECT_EQ(missing->FtpError(), 550);
  EXPECT_FALSE(fs::exists(manager.WorkDirectory() / "missing.bin"));
}

// The HTTP proxy of the settings is used, through a real proxy (tinyproxy).
TEST_F(DownloadJobTest, FetchesThroughTheConfiguredProxy) {
  const int port = testsupport::FreePort();
  const fs::path config = home.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                                           "\nListen 127.0.0.1\nTimeout 30\n"
                                                           "Allow 127.0.0.1\nLogLevel Critical\n");
  testsupport::TestProcess proxy({"/usr/bin/tinyproxy", "-d", "-c", config.string()});
  ASSERT_TRUE(testsupport::WaitForListener(port, 30s)) << "tinyproxy did not start";
  server.Route("/via", [](const THttpRequest& request) {
    return THttpResponse::Ok("via " + request.Header("Via"));
  });
  auto job = Run(server.Url("/via"), [&](TDownloadJob& j) {
    j.SetHTTPProxy({"127.0.0.1", port, "", ""});
  });
  ASSERT_TRUE(job->Success()) << job->StatusText();
  EXPECT_NE(job->ResourceData().find("tinyproxy"), std::string::npos) << job->ResourceData();
}

}  // namespace
