// The engine's events as the main window gets them: download rows keyed by job id, and one
// download stopped through its id.
#include "engine/UEngineEvents.h"

#include <atomic>

#include "CrawlHarness.h"

namespace enginetest {
namespace {

using testsupport::THttpResponse;

std::string Html(const std::string& ABody) {
  return "<html><head><title>T</title></head><body>" + ABody + "</body></html>";
}

TEST_F(CrawlTest, StopsOneDownloadByItsRowAndTheRunEndsRace) {
  const std::string site = "http://www.example.com";
  server.Route(site + "/", THttpResponse::Ok(Html("<a href=\"slow.html\">s</a> a@example.com")));
  std::atomic<int> slowCalls{0};
  server.Route(site + "/slow.html", [&](const testsupport::THttpRequest&) {
    ++slowCalls;
    return THttpResponse::Slow(std::string(3000, ' '), 100, std::chrono::milliseconds(200));
  });
  form.ExtractorMode = USessionSettings::emSite;
  form.SingleURL = site + "/";
  form.SpiderInDepth = 2;
  form.ExtractEmail = true;
  Crawler().Start();
  int32_t slowJob = 0;
  ASSERT_TRUE(Pump([&] {
    for (const auto& [id, row] : downloads) {
      if (row.Url == site + "/slow.html") slowJob = id;
    }
    return slowJob != 0 && slowCalls > 0;  // the row comes before the request
  }));
  EXPECT_EQ(downloads.at(slowJob).DisplayName, site + "/slow.html");
  EXPECT_TRUE(events->StopDownload(slowJob, false));
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(downloads.empty());
  EXPECT_FALSE(events->StopDownload(slowJob, false));  // its row has gone
  EXPECT_EQ(slowCalls.load(), 1);                      // given up, not fetched again
  ASSERT_NE(Parsed(site + "/"), nullptr);
  EXPECT_EQ(Parsed(site + "/")->emails.size(), 1u);
  EXPECT_TRUE(events->RunState().NothingToDo);
}

}  // namespace
}  // namespace enginetest
