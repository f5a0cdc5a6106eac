#pragma once
// A whole crawl without any window: the test defines the session through the settings model
// (form), the harness starts the extractor manager, serves the main thread until the run has
// ended, and keeps what the main window would get: the pages handed over at each pass (copied, as
// the result tables copy them) and the end notification. The database and the request log of the
// test server are read by the test.
#include <chrono>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "store/USearchEngines.h"

namespace enginetest {

class CrawlTest : public EngineTest {
 protected:
  struct TParsedPage {
    std::string url;
    bool extracted;  // false: a failed download, listed as an inactive site
    std::vector<std::string> emails;
  };

  ~CrawlTest() override { manager.reset(); }

  // A manager wired like the main window's: the search-engine hosts of the engine list, the
  // pass hand-over and the end notification.
  TExtractorManager& Crawler() {
    TExtractorManager& m = MakeManager();
    m.SetDownloadJobsLimit(4);
    for (const std::string& host : USearchEngines::GetSearchEngineHosts())
      m.SearchEngineHosts().Add(host);
    ended = false;
    m.SetOnSessionStateChanged([this](UJobManager::TCustomJob* ASender) { TakeParsed(ASender); });
    m.SetOnStateChanged([this](UJobManager::TCustomManager*) {
      if (manager->NothingToDo()) ended = true;
    });
    return m;
  }
  // Starts (or resumes) the run and serves the main thread until it has ended.
  bool Crawl(std::chrono::seconds ATimeout = std::chrono::seconds(60)) {
    manager->Start();
    return RunToEnd(ATimeout);
  }
  bool RunToEnd(std::chrono::seconds ATimeout = std::chrono::seconds(60)) {
    return Pump([&] { return ended && RunEnded(); }, ATimeout);
  }

  // The addresses the server was asked for, through the proxy, in order.
  std::vector<std::string> Requested() const {
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.target);
    return targets;
  }
  size_t RequestsFor(const std::string& ATarget) const {
    size_t count = 0;
    for (const std::string& target : Requested()) count += target == ATarget;
    return count;
  }
  const TParsedPage* Parsed(const std::string& AUrl) const {
    for (const TParsedPage& page : parsed)
      if (page.url == AUrl) return &page;
    return nullptr;
  }

  std::vector<TParsedPage> parsed;
  bool ended = false;

 private:
  // The main window's pass handler: takes the session's parsed pages and empties the list.
  void TakeParsed(UJobManager::TCustomJob* ASender) {
    auto* pass = dynamic_cast<UDownloadSession::TDownloadSessionThread*>(ASender);
    if (pass == nullptr || pass->DownloadSession() == nullptr) return;
    auto* session = static_cast<TExtractorSession*>(pass->DownloadSession());
    auto pages = session->ParsedItems().LockList();
    for (TExtractorItem* page : *pages)
      parsed.push_back({page->Url(), page->DataExtracted(), page->Emails});
    pages->clear();
  }
};

}  // namespace enginetest
