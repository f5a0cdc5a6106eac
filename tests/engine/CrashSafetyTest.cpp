// A crawl killed at any moment, or stopped by a failing database, and resumed in a new process:
// every row of an uninterrupted crawl of the same site is there exactly once, and no page whose
// row was committed is fetched again. The crawl runs in a process of its own
// (crashchild/CrashCrawl.cpp) that the test kills with SIGKILL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/UDtmDatabase.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::THttpResponse;

const std::string kSite = "http://www.crash.example.com";
constexpr int kSections = 6;
constexpr int kPagesPerSection = 6;  // with the root and the sections: 43 pages
// What a crawl has fetched and not committed when it is killed, at most: the pages downloading
// and waiting for the pass (together at most twice the crawl's download limit) and one group
// commit (crashchild/CrashCrawl.cpp).
constexpr int kDownloads = 4, kGroupPages = 3;
constexpr int kMostUncommitted = 2 * kDownloads + kGroupPages;

std::string Page(const std::string& ALinks, int ANumber) {
  const std::string n = std::to_string(ANumber);
  return "<html><head><title>Page " + n + "</title></head><body>" + ALinks + "<p>Write to user" +
         n + "@crash.example.com or info@crash.example.com.</p><p>Tel: 555-" +
         std::to_string(100 + ANumber) + "-" + std::to_string(1000 + ANumber) +
         "</p></body></html>";
}

// A site of sections and pages; every page has its own address, phone and title. Each section
// also links to a page that is not there (404), listed as failed.
void RouteSite(testsupport::TestHttpServer& AServer) {
  std::string rootLinks;
  int number = 0;
  for (int s = 0; s < kSections; ++s) {
    const std::string section = "/s" + std::to_string(s) + "/";
    rootLinks += "<a href=\"" + section + "\">Section</a> ";
    std::string links = "<a href=\"/\">Home</a> <a href=\"gone.html\">Gone</a> ";
    for (int p = 0; p < kPagesPerSection; ++p) {
      links += "<a href=\"p" + std::to_string(p) + ".html\">Page</a> ";
      AServer.Route(kSite + section + "p" + std::to_string(p) + ".html",
                    THttpResponse::Ok(Page("<a href=\"/\">Home</a>", ++number)));
    }
    AServer.Route(kSite + section, THttpResponse::Ok(Page(links, ++number)));
  }
  AServer.Route(kSite + "/", THttpResponse::Ok(Page(rootLinks, 0)));
}

// The rows of the project that a crawl must leave the same whatever stopped it, ids left out.
std::vector<std::string> Snapshot(const fs::path& AFile) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(AFile.string());
  std::vector<std::string> rows;
  for (const char* select : {
           "SELECT 'I|' || URL || '|' || STATE || '|' || LEVEL_ || '|' || IS_ROOT R "
           "FROM DOWNLOAD_ITEM",
           "SELECT 'S|' || URL || '|' || STATE R FROM SESSION",
           "SELECT 'M|' || URL || '|' || TITLE R FROM EXTRACTED_META",
           "SELECT 'E|' || EMAIL R FROM EXTRACTED_EMAIL",
           "SELECT 'P|' || PHONE || '|' || URL R FROM EXTRACTED_PHONE",
           "SELECT 'U|' || URL R FROM EXTRACTED_URL",
       }) {
    UDtmDatabase::TScopedQuery query(*db);
    EXPECT_TRUE(db->OpenQuery(select, query.Ref()));
    for (; !db->Eof(query.Get()); db->Next(query.Get()))
      rows.push_back(db->FieldStrValue(query.Get(), "R"));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The pages whose processing was committed: never to be fetched again.
std::set<std::string> CommittedPages(const fs::path& AFile) {
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(AFile.string());
  UDtmDatabase::TScopedQuery query(*db);
  EXPECT_TRUE(db->OpenQuery("SELECT URL FROM DOWNLOAD_ITEM WHERE STATE IN (3, 4, 6)", query.Ref()));
  std::set<std::string> pages;
  for (; !db->Eof(query.Get()); db->Next(query.Get()))
    pages.insert(db->FieldStrValue(query.Get(), "URL"));
  return pages;
}

std::map<std::string, int> RequestCounts(const testsupport::TestHttpServer& AServer) {
  std::map<std::string, int> counts;
  for (const auto& request : AServer.Requests()) ++counts[request.target];
  return counts;
}

bool WaitForRequests(const testsupport::TestHttpServer& AServer, size_t ACount) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (AServer.RequestCount() < ACount) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  // Starts the crawl process on a database of the test's folder.
  std::unique_ptr<testsupport::TestProcess> Crawl(const fs::path& AFile, const std::string& AMode,
                                                  std::vector<std::string> AWrite = {}) {
    std::vector<std::string> argv{QUARNEL_CRASH_CRAWL, AFile.string(),
                                  std::to_string(server_.Port()), kSite + "/", AMode};
    argv.insert(argv.end(), AWrite.begin(), AWrite.end());
    return std::make_unique<testsupport::TestProcess>(argv);
  }
  fs::path NewDatabase(const std::string& AName) {
    const fs::path file = home_.Path() / (AName + ".dat");
    testsupport::CreateDatabaseFile(file);
    return file;
  }
  // The rows of an uninterrupted crawl of the site, made once for the test.
  const std::vector<std::string>& Reference() {
    if (reference_.empty()) {
      const fs::path file = NewDatabase("reference");
      auto crawl = Crawl(file, "new");
      EXPECT_EQ(crawl->ReadLine(60s), "DONE");
      EXPECT_EQ(crawl->WaitForExit(), 0);
      reference_ = Snapshot(file);
      // Every row once: compared with it, a crawl that stored a row twice shows.
      EXPECT_EQ(std::adjacent_find(reference_.begin(), reference_.end()), reference_.end());
      // Every commit is on the disk when it returns.
      auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(file.string());
      UDtmDatabase::TScopedQuery query(*db);
      EXPECT_TRUE(db->OpenQuery("SELECT MON$FORCED_WRITES F FROM MON$DATABASE", query.Ref()));
      EXPECT_EQ(db->FieldIntValue(query.Get(), "F"), 1);
    }
    return reference_;
  }
  // Resumes the project in a new process until its run has ended; checks that it fetched no
  // committed page and left every row of the uninterrupted crawl exactly once. ARunStart holds
  // the server's counts from before the interrupted run. Returns the pages that run fetched and
  // the resume fetched again (their processing had not been committed).
  int ResumeAndCompare(const fs::path& AFile, const std::map<std::string, int>& ARunStart) {
    const std::set<std::string> committed = CommittedPages(AFile);
    const std::map<std::string, int> before = RequestCounts(server_);
    auto resume = Crawl(AFile, "resume");
    EXPECT_EQ(resume->ReadLine(60s), "DONE");
    EXPECT_EQ(resume->WaitForExit(), 0);
    int refetched = 0;
    for (const auto& [target, count] : RequestCounts(server_)) {
      const auto was = before.find(target);
      if (was == before.end() || count == was->second) continue;
      EXPECT_EQ(committed.count(target), 0u) << target << " was fetched again after it committed";
      const auto atStart = ARunStart.find(target);
      if (was->second > (atStart == ARunStart.end() ? 0 : atStart->second)) ++refetched;
    }
    EXPECT_EQ(Snapshot(AFile), Reference());
    return refetched;
  }

  testsupport::ProgramHome home_;
  testsupport::TestHttpServer server_;
  std::vector<std::string> reference_;

 public:
  CrashSafetyTest() { RouteSite(server_); }
};

TEST_F(CrashSafetyTest, AKilledCrawlResumesWithoutRefetchingCommittedPagesOrDuplicatingRows) {
  ASSERT_FALSE(Reference().empty());
  struct TKill {
    const char* name;
    std::vector<std::string> write;  // the write the crawl stops at, for a kill inside a unit
    size_t requests;                 // else: the kill comes once the server had this many
  };
  const TKill kills[] = {
      {"early", {}, 3},
      {"mid-crawl", {}, 20},
      {"inside-a-page-unit", {"commit", "12"}, 0},
      {"inside-the-session-store", {"session-store", "1"}, 0},
  };
  for (const TKill& kill : kills) {
    SCOPED_TRACE(kill.name);
    const fs::path file = NewDatabase(kill.name);
    const size_t served = server_.RequestCount();
    const std::map<std::string, int> runStart = RequestCounts(server_);
    auto crawl = Crawl(file, "new", kill.write);
    if (kill.write.empty()) {
      ASSERT_TRUE(WaitForRequests(server_, served + kill.requests));
    } else {
      ASSERT_EQ(crawl->ReadLine(60s), "BLOCKED");
    }
    crawl->Kill();
    const size_t committed = CommittedPages(file).size();
    const int refetched = ResumeAndCompare(file, runStart);
    std::printf("kill %s: %zu pages committed, %d uncommitted pages fetched again\n", kill.name,
                committed, refetched);
    EXPECT_LE(refetched, kMostUncommitted);
  }
}

TEST_F(CrashSafetyTest, AFailingDatabaseEndsTheRunWithAnErrorAndAResumeCompletesIt) {
  struct TFailure {
    const char* name;
    std::vector<std::string> write;
    const char* error;
  };
  const TFailure failures[] = {
      {"a-page", {"fail-meta", "10"}, "FAILED I/O error during write (injected)"},
      {"the-session-store",
       {"fail-session-store", "1"},
       "FAILED I/O error during write (injected)"},
      {"the-file-deleted", {"delete-file", "8"}, "FAILED The database file "},
  };
  for (const TFailure& failure : failures) {
    SCOPED_TRACE(failure.name);
    const fs::path file = NewDatabase(failure.name);
    const std::map<std::string, int> runStart = RequestCounts(server_);
    auto crawl = Crawl(file, "new", failure.write);
    EXPECT_EQ(crawl->ReadLine(60s).rfind(failure.error, 0), 0u);
    // A command-line run ends with a failure code.
    EXPECT_EQ(crawl->WaitForExit(), 3);
    if (std::string(failure.name) == "the-file-deleted") continue;  // nothing left to resume
    ResumeAndCompare(file, runStart);
  }
}

TEST_F(CrashSafetyTest, AWriteFailureThatPassesIsRetriedAndStoresEveryRowOnce) {
  const fs::path file = NewDatabase("transient");
  auto crawl = Crawl(file, "new", {"fail-meta", "10", "3"});
  EXPECT_EQ(crawl->ReadLine(60s), "DONE");
  EXPECT_EQ(crawl->WaitForExit(), 0);
  EXPECT_EQ(Snapshot(file), Reference());
}

}  // namespace
