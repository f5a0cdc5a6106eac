// What a run shows, without widgets: sizes and speeds, the sites label, the traffic meter, the
// button states and the jobs list.
#include "frontend/UProgressDisplay.h"

#include <gtest/gtest.h>

#include "platform/FormatSettings.h"
#include "store/USessionSettings.h"

namespace {

using UEngineEvents::TDownloadRow;
using UEngineEvents::TRunState;
using namespace UfrmMain;

// One decimal at most, and a ".0" is dropped. 256 bytes are 0.25 KB and go down to the even 0.2,
// while 768 are 0.75 and go up to the even 0.8; 1075 are about 1.05, just below the half, and show
// as 1. The last case is beyond a signed 32-bit integer.
TEST(ProgressTextTest, KilobytesRoundHalvesToEven) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0 KB"},      {1024, "1 KB"},   {12800, "12.5 KB"},
      {1075, "1 KB"},   {256, "0.2 KB"},  {768, "0.8 KB"},
      {1126, "1.1 KB"}, {12288, "12 KB"}, {3221225472LL, "3145728 KB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeInKB(bytes), text) << bytes;
  platform::FormatSettings formats;
  formats.DecimalSeparator = ',';
  platform::SetCurrentFormats(formats);
  EXPECT_EQ(SizeInKB(12800), "12,5 KB");
  // The current formats are shared, so the defaults go back before other tests format numbers.
  platform::SetCurrentFormats(platform::FormatSettings());
}

TEST(ProgressTextTest, SpeedsAndSitesLabel) {
  // Bytes become kilobits of 1024 bits: 1024000 * 8 / 1024 = 8000, and 128 * 8 / 1024 = 1.
  EXPECT_EQ(FormatKbps(1024000), "8,000.00 kbps");
  EXPECT_EQ(FormatKbps(0), "0.00 kbps");
  EXPECT_EQ(FormatKbps(128), "1.00 kbps");
  EXPECT_EQ(FormatKbps(1024.0 * 1024 * 128), "1,048,576.00 kbps");
  // The total comes first in the call but last in the text. rfind(text, 0) == 0 tests for a
  // prefix, which leaves the time after it open. Only a total of exactly 1 takes the singular; 0
  // takes the plural.
  EXPECT_EQ(SitesLabel(1, 0, 0, false).rfind("Site processed: 0 / 1. Time: ", 0), 0u);
  EXPECT_EQ(SitesLabel(0, 0, 0, false).rfind("Sites processed: 0 / 0. Time: ", 0), 0u);
  EXPECT_EQ(SitesLabel(3, 2, 0, false).rfind("Sites processed: 2 / 3. Time: ", 0), 0u);
  const std::string paused = SitesLabel(3, 2, 61000, true);
  EXPECT_EQ(paused.substr(paused.size() - 8), ". Paused");
  // The first find already lands on the last eight characters, so the suffix appears once only.
  EXPECT_EQ(paused.find(". Paused"), paused.size() - 8);
  EXPECT_EQ(TabCaption("Emails", 0), "Emails");
  EXPECT_EQ(TabCaption("Emails", 12), "Emails (12)");
}

TEST(ProgressTextTest, ModeTextNamesWhatTheSessionCrawls) {
  USessionSettings::TSessionSettings settings;
  settings.ExtractorMode = USessionSettings::emSearchEngine;
  settings.SearchKeywords = {"boots", "shoes"};
  // Each keyword ends with a line break, the last one too.
  EXPECT_EQ(ModeText(settings), "Active session - Keywords: \r\nboots\r\nshoes\r\n");
  settings.ExtractorMode = USessionSettings::emSite;
  settings.SingleURL = "http://www.example.com/";
  EXPECT_EQ(ModeText(settings), "Active session: http://www.example.com/");
  settings.ExtractorMode = USessionSettings::emURLList;
  settings.URLListFileName = "/tmp/list.txt";
  EXPECT_EQ(ModeText(settings), "Active session - URLs from: /tmp/list.txt");
}

TEST(TrafficMeterTest, KeepsSixtyPointsAndTheNewOneAndEmptiesAfterAQuietMinute) {
  TTrafficMeter meter;
  EXPECT_EQ(meter.Tick(0), 0);
  EXPECT_TRUE(meter.Points().empty());
  // The first traffic fills the chart with zeros first.
  EXPECT_DOUBLE_EQ(meter.Tick(6100), 100);
  ASSERT_EQ(meter.Points().size(), 61u);
  EXPECT_EQ(meter.Points().front().X, 0);
  EXPECT_EQ(meter.Points().back().X, 60);
  EXPECT_EQ(meter.Points().back().Y, 6100);
  meter.Tick(0);
  EXPECT_EQ(meter.Points().size(), 61u);
  EXPECT_EQ(meter.Points().back().X, 61);
  // With the tick above, sixty quiet seconds have passed and X has reached 120. The 61 points kept
  // are X 60 to 120, so the traffic point is now the oldest.
  for (int i = 0; i < 59; ++i) meter.Tick(0);
  ASSERT_EQ(meter.Points().size(), 61u);  // the traffic point is still on the chart
  EXPECT_EQ(meter.Points().front().Y, 6100);
  // The 61st second without traffic: the chart empties and the average is 0.
  EXPECT_EQ(meter.Tick(0), 0);
  EXPECT_TRUE(meter.Points().empty());
  // The point counter only grows; the bytes count in 64 bits.
  meter.Tick(int64_t{3} << 31);
  EXPECT_GT(meter.Points().front().X, 61);
  // The total outlives the emptied chart, and 3 << 31 is 6442450944, more than 32 bits can hold.
  EXPECT_EQ(meter.TrafficCounter(), 6100 + (int64_t{3} << 31));
}

TEST(ButtonStatesTest, FollowTheRunAndTheTables) {
  struct Case {
    const char* name;
    TRunState run;
    bool start, stop, stopQueue;
  };
  TRunState downloading;
  downloading.WorkingDownloads = 1;
  TRunState passes;
  passes.PendingPasses = 1;
  TRunState pausedWaiting = passes;
  // A paused run with passes only waiting can be started again. While a pass is still at work, as
  // in the next state, neither start nor stop is offered, only the stop of the queue.
  pausedWaiting.Paused = true;
  TRunState pausedWorking;
  pausedWorking.WorkingPasses = 1;
  pausedWorking.Paused = true;
  const std::vector<Case> cases = {
      {"idle", TRunState{}, true, false, false},
      {"downloading", downloading, false, true, true},
      {"passes", passes, false, true, true},
      {"paused, waiting", pausedWaiting, true, false, false},
      {"paused, working", pausedWorking, false, false, true},
  };
  for (const Case& c : cases) {
    TButtonInputs in;
    in.Run = c.run;
    const TButtonStates s = ButtonStates(in);
    EXPECT_EQ(s.StartSession, c.start) << c.name;
    EXPECT_EQ(s.MergeLists, c.start) << c.name;
    EXPECT_EQ(s.StopSession, c.stop) << c.name;
    EXPECT_EQ(s.StopQueue, c.stopQueue) << c.name;
  }
  TButtonInputs in;
  in.SessionReady = true;
  in.InDatabase = true;
  in.Rows[rtEmails] = 3;
  TButtonStates s = ButtonStates(in);
  EXPECT_TRUE(s.SaveSession);
  EXPECT_TRUE(s.DeleteSession);
  EXPECT_TRUE(s.SaveTab[rtEmails]);
  // Saving a tab needs rows in that very table; the three email rows do nothing for the phones.
  EXPECT_FALSE(s.SaveTab[rtPhones]);
  EXPECT_FALSE(s.ShowDataFolder);
  // The rows and the stored session are still there, yet a run in progress switches saving and
  // deleting off.
  in.Run = downloading;
  s = ButtonStates(in);
  EXPECT_FALSE(s.SaveSession);
  EXPECT_FALSE(s.DeleteSession);
  EXPECT_FALSE(s.SaveTab[rtEmails]);
}

class CountingJobs : public TJobsListener {
 public:
  int Changes = 0;
  void JobsChanged() override { ++Changes; }
};

TEST(JobsListTest, DownloadRowLivesFromItsStartToItsEnd) {
  TJobsList list;
  CountingJobs heard;
  list.SetListener(&heard);
  TDownloadRow row;
  row.JobId = 7;
  row.DisplayName = row.Url = "http://www.example.com/";
  row.StatusText = "Connecting...";
  list.ProcessDownloadJobState(row);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Row(0).Caption, "http://www.example.com/");
  EXPECT_EQ(list.Row(0).Size, "Unknown");
  EXPECT_EQ(list.Row(0).State, "Connecting...");
  EXPECT_EQ(heard.Changes, 2);        // the row came, then its texts
  list.ProcessDownloadJobState(row);  // nothing changed: nothing told
  EXPECT_EQ(heard.Changes, 2);

  TDownloadRow other = row;
  other.JobId = 8;
  other.DisplayName = "www.shop.example.com";
  other.IntelligentSearch = true;
  list.ProcessDownloadJobState(other);
  // The copied row still says "Connecting...", which an intelligent search shows as resolving its
  // name. Its later "Receiving" is shown as it stands.
  EXPECT_EQ(list.Row(1).State, "Resolving www.shop.example.com");

  row.Redirected = true;
  row.RedirectUrl = "http://www.example.com/home";
  row.DownloadedSize = 12800;
  row.StatusText = "Receiving";
  list.ProcessDownloadJobState(row);
  EXPECT_EQ(list.Row(0).Caption, "http://www.example.com/home");
  EXPECT_EQ(list.Row(0).Size, "12.5 KB");
  // A known total takes the place of the bytes received so far, even though 12800 is more than
  // 2048.
  row.TotalSize = 2048;
  list.ProcessDownloadJobState(row);
  EXPECT_EQ(list.Row(0).Size, "2 KB");

  list.DownloadEnded(7);
  list.DownloadEnded(7);  // ended once only
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Row(0).JobId, 8);
  other.StatusText = "Receiving";
  list.ProcessDownloadJobState(other);
  EXPECT_EQ(list.Row(0).State, "Receiving");
  // Two for each new row make 4, the redirect and the total size one each make 6, the first end
  // makes 7 and the last status 8. The repeated row and the repeated end tell nothing.
  EXPECT_EQ(heard.Changes, 8);
}

TEST(JobsListTest, BusyRowShowsAPassWithoutDownloadsAndCarriesNoJob) {
  TJobsList list;
  TRunState run;
  run.WorkingPasses = 1;
  run.ProgressUrl = "http://www.example.com/";
  run.ProgressText = "Extracting emails";
  run.ProgressSize = 2048;
  list.UpdateBusyIndicator(run);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Row(0).Caption, "http://www.example.com/");
  EXPECT_EQ(list.Row(0).Size, "2 KB");
  EXPECT_EQ(list.Row(0).State, "Extracting emails");
  EXPECT_FALSE(list.Row(0).HasJob);
  // Repeating the update keeps the one busy row and adds no second.
  list.UpdateBusyIndicator(run);
  EXPECT_EQ(list.Count(), 1u);

  TDownloadRow row;
  row.JobId = 3;
  list.ProcessDownloadJobState(row);
  EXPECT_EQ(list.Row(1).JobId, 3);
  // The busy row has no job to be known by, so the serial is what tells rows apart.
  EXPECT_NE(list.Row(1).Serial, list.Row(0).Serial);
  // A working download takes the busy row away, although the pass is still running.
  run.WorkingDownloads = 1;
  list.UpdateBusyIndicator(run);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Row(0).JobId, 3);
  list.DownloadEnded(3);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
