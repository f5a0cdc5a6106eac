#pragma once
// The generated sites of the crawl benches: a root, sections and 49 pages in each (by default 40
// sections, 2,001 pages with links, e-mails, phones, faxes and meta data), served by the test
// server. Pages are made when they are asked for. Small pages are about 4 KB; realistic ones
// are 15 to 60 KB of text in paragraphs, as pages of real sites. Also what the crawl benches
// share: the server in a process of its own, the session of a crawl, the headless crawl with the
// window's listener, and the peak memory of a run.
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Prose.h"
#include "engine/UEngineEvents.h"
#include "engine/UExtractorManager.h"
#include "engine/UExtractorSession.h"
#include "platform/Synchronize.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/TestHttpServer.h"

namespace benchsite {

inline constexpr int kPagesPerSection = 49;  // with its section page, 50 pages per section
inline constexpr int kDownloads = 16;
inline const std::string kSite = "http://www.bench.example.com";

enum class TPageSize { Small, Realistic };

inline std::string Page(const std::string& ATitle, const std::string& ALinks, int ANumber,
                        TPageSize ASize = TPageSize::Small) {
  const std::string n = std::to_string(ANumber);
  std::string body =
      "<html><head><title>" + ATitle + "</title><meta name=\"description\" content=\"Page " + n +
      " of the bench site\"><meta name=\"keywords\" content=\"bench, crawl\">"
      "</head><body><h1>" +
      ATitle + "</h1>" + ALinks + "<p>Write to <a href=\"mailto:user" + n +
      "@bench.example.com\">User " + n + "</a> or sales@bench.example.com.</p>" + "<p>Tel: 555-" +
      std::to_string(100 + ANumber % 900) + "-" + std::to_string(1000 + ANumber) +
      " Fax: 555-999-" + std::to_string(1000 + ANumber) + "</p>";
  if (ASize == TPageSize::Realistic) {
    // 15 to 60 KB, spread over the pages; a page whose links alone are longer (the root of a
    // large site) gets no prose.
    const size_t bytes = (15 + static_cast<size_t>(ANumber) * 7919 % 46) * 1024;
    if (body.size() < bytes) body += Prose(ANumber, bytes - body.size());
  }
  while (body.size() < 4000) body += "<p>Some text of the page to read through. </p>";
  return body + "</body></html>";
}

// Routes every page of a generated site of about APages pages on the server.
inline void RouteSite(testsupport::TestHttpServer& AServer, const std::string& ASite = kSite,
                      int APages = 2000, TPageSize ASize = TPageSize::Small) {
  const auto route = [&](const std::string& AUrl, std::string ATitle, std::string ALinks,
                         int ANumber) {
    AServer.Route(AUrl, [=](const testsupport::THttpRequest&) {
      return testsupport::THttpResponse::Ok(Page(ATitle, ALinks, ANumber, ASize));
    });
  };
  std::string rootLinks;
  int number = 0;
  for (int s = 0; s < APages / (kPagesPerSection + 1); ++s) {
    const std::string section = "/s" + std::to_string(s) + "/";
    rootLinks += "<a href=\"" + section + "\">Section " + std::to_string(s) + "</a> ";
    std::string links;
    for (int p = 0; p < kPagesPerSection; ++p) {
      const std::string page = section + "p" + std::to_string(p) + ".html";
      links += "<a href=\"p" + std::to_string(p) + ".html\">Page</a> ";
      route(ASite + page, "Page", "<a href=\"/\">Home</a>", ++number);
    }
    route(ASite + section, "Section", links, ++number);
  }
  route(ASite + "/", "Home", rootLinks, 0);
}

// The site of about APages pages of the given size, as the site server routes it.
inline std::string SiteOf(int APages, TPageSize ASize) {
  return std::string("http://www.") + (ASize == TPageSize::Realistic ? "r" : "s") +
         std::to_string(APages) + ".bench.example.com";
}

// The test server with the generated sites of the given sizes (small and realistic pages each),
// in a child process made while this process has no other thread, so that neither its pages nor
// its request log count in the crawler's memory or processor time. It ends with this process.
class TSiteServer {
 public:
  explicit TSiteServer(const std::vector<int>& ASitePages) {
    int port[2], alive[2];
    if (::pipe(port) != 0 || ::pipe(alive) != 0) throw std::runtime_error("no pipe");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("cannot fork the server");
    if (FPid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(port[0]);
      ::close(alive[1]);
      {
        testsupport::TestHttpServer server;
        for (int pages : ASitePages) {
          for (auto size : {TPageSize::Small, TPageSize::Realistic})
            RouteSite(server, SiteOf(pages, size), pages, size);
        }
        const std::string text = std::to_string(server.Port()) + "\n";
        if (::write(port[1], text.data(), text.size()) < 0) ::_exit(1);
        char c;
        while (::read(alive[0], &c, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(port[1]);
    ::close(alive[0]);
    FAlive = alive[1];
    char text[16] = {};
    if (::read(port[0], text, sizeof text - 1) <= 0) throw std::runtime_error("no server port");
    ::close(port[0]);
    FPort = std::stoi(text);
  }
  ~TSiteServer() {
    ::close(FAlive);
    ::waitpid(FPid, nullptr, 0);
  }
  TSiteServer(const TSiteServer&) = delete;
  TSiteServer& operator=(const TSiteServer&) = delete;

  int Port() const { return FPort; }
  // Processor seconds the server has used so far.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(FPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold blanks) and its ")": utime and stime are
    // the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i >= 12) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t FPid = -1;
  int FPort = 0;
  int FAlive = -1;
};

// The tuning values of a run: the program's, or all 0 (the engine's own ceiling).
inline void SetTuning(bool AProgramValues) {
  UExtractorSession::CFG_MinExecutionTime = AProgramValues ? 1000 : 0;
  UExtractorSession::CFG_PostAttemptWait = AProgramValues ? 10 : 0;
  UExtractorSession::CFG_PageStepWait = AProgramValues ? 1 : 0;
}

// The session of a site crawl through the server on APort: every extraction on, the body text
// too with realistic pages, no page limit short of the site.
inline void SetUpCrawl(USessionSettings::TSessionSettings& AForm, int APort, int APages,
                       TPageSize ASize) {
  AForm.UseProxy = true;
  AForm.ProxyAddress = "127.0.0.1";
  AForm.ProxyPortText = std::to_string(APort);
  AForm.ExtractorMode = USessionSettings::emSite;
  AForm.SingleURL = SiteOf(APages, ASize) + "/";
  AForm.BlackHole = 1000000;
  AForm.ExtractMeta = AForm.ExtractEmail = AForm.ExtractPhone = AForm.ExtractFax = true;
  AForm.ExtractURL = true;
  AForm.ExtractBody = ASize == TPageSize::Realistic;
}

// The main window's part in a headless crawl: takes the parsed pages' copies, keeps their count
// and lets the rest go.
class TListener : public UEngineEvents::IEngineListener {
 public:
  void DownloadChanged(const UEngineEvents::TDownloadRow&) override {}
  void DownloadEnded(int32_t) override {}
  void PagesParsed(std::vector<UEngineEvents::TParsedPage> APages) override {
    for (const UEngineEvents::TParsedPage& page : APages) benchmark::DoNotOptimize(page.Emails);
    HandedOver += static_cast<int64_t>(APages.size());
    ++HandOvers;
  }
  void RunStateChanged(const UEngineEvents::TRunState&) override {}

  int64_t HandedOver = 0;
  int64_t HandOvers = 0;
};

// Crawls the session of AForm into ADb with the engine alone at kDownloads downloads, its events
// taken by AListener, until it has nothing to do. Returns the session's id.
inline int32_t CrawlHeadless(UDtmDatabase::TDtmDatabase& ADb,
                             USessionSettings::TSessionSettings& AForm,
                             UEngineEvents::IEngineListener& AListener) {
  auto manager = std::make_unique<UExtractorManager::TExtractorManager>();
  manager->SetDatabase(&ADb);
  manager->SetSettingsForm(&AForm);
  manager->SetSessionsLimit(1);
  manager->SetDownloadJobsLimit(kDownloads);
  auto events = std::make_unique<UEngineEvents::TEngineEvents>(*manager, AListener);
  manager->Start();
  platform::PumpUntil([&] { return manager->NothingToDo(); }, std::chrono::hours(1));
  return manager->Id();
}

// The pages session AId has crawled.
inline int CrawledPages(UDtmDatabase::TDtmDatabase& ADb, int32_t AId) {
  return ADb.RecordCount("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = " + std::to_string(AId) +
                         " AND STATE = 3");
}

// The peak memory of this process since the last reset, in MB; resets it for the next run when
// the system allows (else the peak since the process started). The heap's free memory goes back
// to the system first, so that the next run starts from what is in use.
inline double TakePeakMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  double kb = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) kb = std::stod(line.substr(6));
  }
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return kb / 1024.0;
}

// Stores 100,000 rows of session 1: 40,000 e-mails, 20,000 phones, 20,000 meta rows and 20,000
// URLs.
inline void StoreRows(UDtmDatabase::TDtmDatabase& ADb) {
  using USql::TSqlValue;
  ADb.ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (1, 'Stored')", true);
  UDtmDatabase::TDbWork work(ADb);
  for (int i = 0; i < 40000; ++i) {
    const std::string n = std::to_string(i);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, TITLE, "
         "HOST, KEYWORDS_CNT) VALUES (?, 1, ?, ?, ?, ?, ?, 0)",
         {TSqlValue::Int(i), TSqlValue::Text("user" + n + "@bench.example.com", 100),
          TSqlValue::Text("User " + n, 100), TSqlValue::Text(kSite + "/s" + n + "/p.html", 200),
          TSqlValue::Text("Page " + n + " of the bench site", 4000), TSqlValue::Text(kSite, 200)}},
        false);
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_PHONE (ID, EXTRACTOR_MANAGER_ID, PHONE, SOURCE, TAG, URL, "
         "TITLE, HOST, KEYWORDS_CNT) VALUES (?, 1, ?, ?, 'Tel', ?, ?, ?, 0)",
         {TSqlValue::Int(i), TSqlValue::Text("555100" + n, 100),
          TSqlValue::Text("555-100-" + n, 1000), TSqlValue::Text(kSite + "/s" + n + "/p.html", 200),
          TSqlValue::Text("Page " + n, 4000), TSqlValue::Text(kSite, 200)}},
        false);
    ADb.ExecuteSql(
        {"INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
         "DESCRIPTION, KEYWORDS, PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT) VALUES "
         "(?, 1, ?, ?, 'com', ?, ?, 'bench, crawl', 4096, '45000250000', 0)",
         {TSqlValue::Int(i), TSqlValue::Text(kSite + "/s" + n + "/p.html", 190),
          TSqlValue::Text(kSite, 200), TSqlValue::Text("Page " + n, 4000),
          TSqlValue::Text("Page " + n + " of the bench site", 4000)}},
        false);
    ADb.ExecuteSql({"INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (?, 1, ?)",
                    {TSqlValue::Int(i), TSqlValue::Text(kSite + "/u" + n + ".html", 190)}},
                   false);
  }
  work.Commit();
}

}  // namespace benchsite
