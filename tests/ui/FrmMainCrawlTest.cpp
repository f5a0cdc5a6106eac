// The main window offscreen during a real crawl through the test server: the jobs list, the
// grids, the counts and the traffic chart fill while the run goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "ModalScript.h"
#include "PrivateRuntime.h"
#include "StoredSession.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UHandOverBridge.h"
#include "ui/UTrafficChart.h"
#include "ui/UfrmMain.h"

namespace {

using testsupport::THttpResponse;

// Sets the totals checked at the end: 24 phone numbers, and 25 addresses and 25 URLs because the
// start page adds one of each.
constexpr int kPages = 24;

// A start page that links to kPages pages; each page names an address and a phone number and
// arrives slowly, so the run lasts a few seconds.
void RouteSlowSite(testsupport::TestHttpServer& AServer) {
  std::string links;
  for (int i = 1; i <= kPages; ++i) {
    links += "<a href=\"p" + std::to_string(i) + ".html\">page " + std::to_string(i) + "</a> ";
  }
  AServer.Route("http://www.example.com/",
                THttpResponse::Ok(uitest::Html("info@example.com " + links)));
  for (int i = 1; i <= kPages; ++i) {
    const std::string n = std::to_string(i);
    // The page number is padded to four digits, so page 7 gets (555) 010-0007 and page 24 gets
    // (555) 010-0024: no two pages share a number. The 40000 x's sit in an HTML comment, where
    // they add traffic but no text to extract.
    const std::string body =
        uitest::Html("Contact desk " + n + ": desk" + n + "@example.com, Tel: (555) 010-" +
                     std::string(4 - n.size(), '0') + n + "<!--" + std::string(40000, 'x') + "-->");
    // More than 40000 bytes in pieces of 4000 make at least 11 pieces, so the 10 pauses of 150 ms
    // stretch a page to 1.5 seconds or more.
    AServer.Route("http://www.example.com/p" + n + ".html",
                  THttpResponse::Slow(body, 4000, std::chrono::milliseconds(150)));
  }
}

// Seconds with traffic on the chart.
size_t NonZero(const std::vector<int64_t>& APoints) {
  return static_cast<size_t>(
      std::count_if(APoints.begin(), APoints.end(), [](int64_t y) { return y > 0; }));
}

TEST(FrmMainCrawlTest, WindowShowsDownloadsRowsCountsAndTrafficWhileTheCrawlRuns) {
  uitest::PrivateRuntime runtime;
  uitest::FastCrawl fast;
  {
    testsupport::FreshDatabase fresh;
    testsupport::TestHttpServer server;
    RouteSlowSite(server);
    uitest::StoreSession(fresh.ConnectString(), "Window Crawl", server.Port(),
                         {.Email = true, .Phone = true, .Meta = true, .URL = true});
    testsupport::ScriptedDialogs dialogs;
    UHandOverBridge::THandOverBridge bridge;

    // Declared after the server, the dialogs and the bridge, so it is destroyed before them.
    UfrmMain::TfrmMain window({"-resume", "Window Crawl"});
    window.resize(1000, 640);
    window.show();
    // The widgets are looked up by object name and type; a mismatch gives null, which the ASSERT
    // below stops before the first use.
    auto* pgc = window.findChild<QTabWidget*>("pgc");
    const auto* jobs = window.findChild<QTreeView*>("lvwJobs");
    const auto* emails = window.findChild<QTableView*>("dbgEmails");
    const auto* graph = window.findChild<UfrmMain::TTrafficChart*>("Graph");
    const auto* urlCount = window.findChild<QLineEdit*>("edtURLCnt");
    const auto* speed = window.findChild<QLineEdit*>("edtSpd");
    ASSERT_TRUE(pgc && jobs && emails && graph && urlCount && speed);

    bool seenLive = false;
    QTimer watch;
    // Runs inside exec() on each tick of the timer. It returns early until a download row, four
    // address rows and four chart points with traffic are there at the same moment.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (seenLive || jobs->model()->rowCount() == 0 || emails->model()->rowCount() < 4 ||
          NonZero(graph->Points()) < 4) {
        return;
      }
      // Set before the checks, so that later ticks return at once and the checks and pictures are
      // made a single time.
      seenLive = true;
      EXPECT_NE(urlCount->text(), "");
      EXPECT_TRUE(speed->text().endsWith(" kbps"));
      EXPECT_TRUE(pgc->tabText(2).startsWith("Emails ("));
      EXPECT_FALSE(window.findChild<QAction*>("actStartSession")->isEnabled());
      EXPECT_TRUE(window.findChild<QAction*>("actStopSession")->isEnabled());
      uitest::ModalScript::Shot(&window, "crawl-session-tab");
      pgc->setCurrentIndex(2);
      uitest::ModalScript::Shot(&window, "crawl-emails-tab");
      pgc->setCurrentIndex(0);
    });
    watch.start(50);
    // A run that hangs ends with 99 after two minutes and fails the next check instead of blocking
    // the test.
    QTimer::singleShot(120000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Without this the test would pass even if the run had ended before the live checks came to be
    // made.
    EXPECT_TRUE(seenLive);
    // desk1 to desk24 and info@ from the start page: 24 + 1 = 25 rows.
    EXPECT_EQ(emails->model()->rowCount(), kPages + 1);
    EXPECT_EQ(window.findChild<QTableView*>("dbgPhones")->model()->rowCount(), kPages);
    EXPECT_EQ(urlCount->text(), QString::number(kPages + 1));
    EXPECT_EQ(window.Logic().Jobs().Count(), 0u);
    EXPECT_TRUE(dialogs.Asked.empty());
  }
}

}  // namespace
