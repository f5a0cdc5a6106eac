#pragma once
// A whole crawl without any window: the test defines the session through the settings model
// (form), the harness starts the extractor manager, serves the main thread until the run has
// ended, and keeps what the main window would get: the pages handed over at each pass (copied, as
// the result tables copy them) and the end notification. The database and the request log of the
// test server are read by the test.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/UEngineEvents.h"
#include "store/USearchEngines.h"

namespace enginetest {

class CrawlTest : public EngineTest, public UEngineEvents::IEngineListener {
 protected:
  struct TParsedPage {
    std::string url;
    bool extracted;  // false: a failed download, listed as an inactive site
    std::vector<std::string> emails;
    std::string host, failReason;
  };

  ~CrawlTest() override {
    events.reset();
    manager.reset();
  }

  // A manager wired like the main window's: the search-engine hosts of the engine list and the
  // engine's events as the window gets them.
  TExtractorManager& Crawler() {
    events.reset();
    TExtractorManager& m = MakeManager();
    m.SetDownloadJobsLimit(4);
    for (const std::string& host : USearchEngines::GetSearchEngineHosts())
      m.SearchEngineHosts().Add(host);
    ended = false;
    events = std::make_unique<UEngineEvents::TEngineEvents>(m, *this);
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
  // Called with each hand-over's pages before they are kept, inside the hand-over.
  std::function<void(const std::vector<UEngineEvents::TParsedPage>&)> onPagesParsed;
  bool ended = false;
  std::map<int32_t, UEngineEvents::TDownloadRow> downloads;  // the jobs list: rows in progress
  // Created after the manager, freed before it.
  std::unique_ptr<UEngineEvents::TEngineEvents> events;

 private:
  void DownloadChanged(const UEngineEvents::TDownloadRow& ARow) override {
    downloads[ARow.JobId] = ARow;
  }
  void DownloadEnded(int32_t AJobId) override { downloads.erase(AJobId); }
  void PagesParsed(std::vector<UEngineEvents::TParsedPage> APages) override {
    if (onPagesParsed) onPagesParsed(APages);
    for (UEngineEvents::TParsedPage& page : APages)
      parsed.push_back(
          {page.Url, page.DataExtracted, std::move(page.Emails), page.Host, page.FailReason});
  }
  void RunStateChanged(const UEngineEvents::TRunState& AState) override {
    if (AState.NothingToDo) ended = true;
  }
};

}  // namespace enginetest
