// A whole command-line run served only by the Qt event loop: the bridge posts the hand-overs,
// nothing pumps, and the run's end quits the loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "PrivateRuntime.h"
#include "StoredSession.h"
#include "UiFixture.h"
#include "frontend/UMainLogic.h"
#include "platform/Synchronize.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UHandOverBridge.h"

namespace {

// Compares only the start of an entry, so whatever text follows the address in it does not matter.
bool HasEmail(const std::vector<UEngineEvents::TParsedPage>& APages, const std::string& AEmail) {
  for (const auto& page : APages) {
    for (const std::string& entry : page.Emails) {
      if (entry.rfind(AEmail, 0) == 0) return true;
    }
  }
  return false;
}

TEST(EventLoopCrawlTest, ResumeRunsTheStoredSessionAndQuitsAtItsEnd) {
  uitest::PrivateRuntime runtime;
  uitest::FastCrawl fast;
  {
    testsupport::FreshDatabase fresh;
    testsupport::TestHttpServer server;
    uitest::RouteSite(server);
    uitest::StoreSession(fresh.ConnectString(), "Nightly Crawl", server.Port());

    testsupport::ScriptedDialogs dialogs;
    UHandOverBridge::THandOverBridge bridge;
    uitest::FakeMainView view;
    // The count is read before the run because the check below is on its growth, not on its value.
    const unsigned long long handOversBefore = platform::HandOverCount();
    {
      UfrmMain::TMainLogic logic(view);
      // The switch is in capitals and the name is quoted and in lower case, while the session was
      // stored as "Nightly Crawl"; it must be found all the same.
      logic.Create({"-RESUME", "\"nightly crawl\""});
      EXPECT_EQ(logic.AutoMode(), UfrmMain::amResume);
      // Only a failure reaches this: the run's end quits with 0.
      QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
      EXPECT_EQ(QCoreApplication::exec(), 0);
      EXPECT_EQ(view.Quits.front(), 0);
      // The two addresses, info@ and sales@, must show up as the same 2 in the logic's count, the
      // table, the tab caption and, further down, the database.
      EXPECT_EQ(logic.ExtractedItemsCnt(), 2);
      EXPECT_TRUE(view.RunningSeen);
      EXPECT_EQ(logic.Jobs().Count(), 0u);
      EXPECT_EQ(logic.Tables().mtEmails.RecordCount(), 2u);
      EXPECT_EQ(view.Stat.TabCaptions[UfrmMain::rtEmails], "Emails (2)");
    }
    EXPECT_GT(platform::HandOverCount(), handOversBefore);
    EXPECT_TRUE(HasEmail(view.Pages, "info@example.com"));
    EXPECT_TRUE(HasEmail(view.Pages, "sales@example.com"));
    // A resumed run has nobody to answer it, so no dialog may have come up.
    EXPECT_TRUE(dialogs.Asked.empty());
    // Opened after the logic is gone, so the count is of rows that really reached the database.
    auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    EXPECT_EQ(db->RecordCount("FROM EXTRACTED_EMAIL"), 2);
  }
}

}  // namespace
