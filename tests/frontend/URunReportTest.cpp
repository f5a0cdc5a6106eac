// The lines of a command-line run.
#include "frontend/URunReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;
using UfrmMain::TRunReport;

// Output and time both reach the report as arguments, so the tests collect its lines in a vector
// and pass invented times instead of waiting.
class RunReportTest : public ::testing::Test {
 protected:
  // Only the sizes of the lists matter. The copies are identical, so an e-mail count of 2 also
  // shows that entries are counted, not distinct values.
  static UEngineEvents::TParsedPage Page(size_t AEmails, size_t APhones, size_t AFaxes) {
    UEngineEvents::TParsedPage page;
    page.Emails.assign(AEmails, "a@example.com");
    page.Phones.assign(APhones, "555");
    page.Faxes.assign(AFaxes, "556");
    return page;
  }
  std::vector<std::string> lines;
  // The callback writes to lines, which is declared first and therefore outlives the report.
  TRunReport report{[this](const std::string& ALine) { lines.push_back(ALine); }};
  TRunReport::TClock::time_point t0{};
};

TEST_F(RunReportTest, ProgressComesAtMostEveryTenSecondsAndTheEndOnce) {
  report.Tick(t0 + seconds(30));  // no run yet
  EXPECT_TRUE(lines.empty());
  report.Started("Nightly", "resume", "/data/nightly", t0);
  report.PageProcessed(Page(2, 1, 0));
  report.PageProcessed(Page(0, 0, 3));
  // The ticks at 1 and 9 are too early and 10 prints. The next line is then due from 20, so 11 and
  // 19 stay quiet and 21 prints; 30 is only 9 seconds after that.
  for (int s : {1, 9, 10, 11, 19, 21, 30}) report.Tick(t0 + seconds(s));
  report.Ended(3);
  report.Ended(0);
  report.Tick(t0 + seconds(60));
  const std::vector<std::string> expected{
      "Session \"Nightly\" started (resume); data folder: /data/nightly",
      "Progress: pages processed 2, e-mails 2, phones 1, faxes 3",  // at 10 s
      "Progress: pages processed 2, e-mails 2, phones 1, faxes 3",  // at 21 s
      "Session \"Nightly\" ended: pages processed 2, e-mails 2, phones 1, faxes 3; data folder: "
      "/data/nightly; exit status 3 (no page could be fetched)",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(RunReportTest, ANewRunCountsFromZero) {
  report.Started("A", "restart", "/a", t0);
  report.PageProcessed(Page(1, 0, 0));
  report.Ended(130);
  report.Started("A", "restart", "/a", t0);
  report.Ended(7);
  EXPECT_EQ(
      lines.back(),
      "Session \"A\" ended: pages processed 0, e-mails 0, phones 0, faxes 0; data folder: /a; "
      "exit status 7");
  // No tick fell between start and end, so lines[1] is the first run's end line.
  EXPECT_NE(lines[1].find("exit status 130 (ended by SIGINT)"), std::string::npos);
}

TEST(NothingFetchedTextTest, NamesTheFirstFailureOnlyWhenNothingWasFetched) {
  UEngineEvents::TRunState run;
  EXPECT_EQ(UfrmMain::NothingFetchedText(run), "");  // nothing tried: nothing failed
  run.FirstFailureUrl = "http://127.0.0.1:8080/";
  run.FirstFailureReason = "404 Not Found";
  EXPECT_EQ(UfrmMain::NothingFetchedText(run),
            "No page could be fetched; the first failure: http://127.0.0.1:8080/ (404 Not Found).");
  // The failure fields stay filled here, so the flag alone silences the text.
  run.AnyPageFetched = true;
  EXPECT_EQ(UfrmMain::NothingFetchedText(run), "");
}

}  // namespace
