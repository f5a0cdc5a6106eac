/*
 * Turns the state of a run into texts, button flags, chart points and job rows for a window to
 * show. The formatting and button functions keep nothing between calls. The traffic meter and the
 * jobs list do: the meter holds a sliding window of points, the list holds rows plus an index from
 * job id to row position. Download rows and the busy row go through the same insert, remove and
 * set-text steps, which keep the positions right and tell the listener.
 */
#include "frontend/UProgressDisplay.h"

#include <cstdio>
#include <numeric>

#include "Generic/UUtils.h"
#include "platform/FormatSettings.h"
#include "store/USessionSettings.h"

namespace UfrmMain {

// SitesLabel passes the plural ending, the finished count, the total and the duration in this
// order; a change here must be matched in its snprintf call.
const char* const SSites = "Site%s processed: %d / %d. Time: %s";
const char* const SSessionFinished =
    "Quarnel has finished the session.\r\nDo you want to open session data folder?";
const std::array<const char*, kResultTabs> kTabCaptions = {
    "Meta tags", "Emails", "Phones", "Faxes", "Merged list", "Urls", "Inactive sites"};

namespace {

constexpr const char* kPaused = ". Paused";

}  // namespace

std::string SizeInKB(int64_t ABytes) {
  // Tenths of a KB, rounded with halves to the even neighbour, in whole numbers.
  const int64_t num = ABytes * 10;
  int64_t tenths = num / 1024;
  const int64_t rest = num % 1024;
  // 256 bytes give 2 tenths and a rest of 512, an exact half on an even digit, so "0.2 KB"; 768
  // bytes give 7 tenths and the same rest, so 7 goes up to 8.
  if (rest * 2 > 1024 || (rest * 2 == 1024 && tenths % 2 != 0)) ++tenths;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += platform::CurrentFormats().DecimalSeparator;
    text += static_cast<char>('0' + tenths % 10);
  }
  return text + " KB";
}

// 1000000 bytes per second make 7812.50, shown as "7,812.50 kbps" where the separators are comma
// and point.
std::string FormatKbps(double ABytesPerSecond) {
  const platform::FormatSettings formats = platform::CurrentFormats();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", ABytesPerSecond * 8 / 1024);
  const std::string plain = buf;
  const size_t point = plain.find('.');
  std::string whole = plain.substr(0, point);
  // Works from the right, so an insertion does not shift the places still to come; i > 0 keeps a
  // separator from leading a three-digit number.
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) {
    whole.insert(static_cast<size_t>(i), 1, formats.ThousandSeparator);
  }
  return whole + formats.DecimalSeparator + plain.substr(point + 1) + " kbps";
}

std::string SitesLabel(int32_t ATotal, int32_t AFinished, int64_t AElapsedMs, bool APaused) {
  char buf[256];
  // The plural follows the total, not the finished count: a total of 0 gives "Sites", 1 gives
  // "Site".
  std::snprintf(buf, sizeof buf, SSites, ATotal == 1 ? "" : "s", AFinished, ATotal,
                UUtils::FormatDuration(AElapsedMs).c_str());
  std::string label = buf;
  if (APaused) label += kPaused;
  return label;
}

std::string TabCaption(const char* APlain, size_t ACount) {
  if (ACount == 0) return APlain;
  return std::string(APlain) + " (" + std::to_string(ACount) + ")";
}

std::string ModeText(const USessionSettings::TSessionSettings& ASettings) {
  switch (ASettings.ExtractorMode) {
    case USessionSettings::emSearchEngine: {
      std::string text = "Active session - Keywords: \r\n";
      for (const std::string& keyword : ASettings.SearchKeywords) text += keyword + "\r\n";
      return text;
    }
    case USessionSettings::emSite:
      return "Active session: " + ASettings.SingleURL;
    case USessionSettings::emURLList:
      return "Active session - URLs from: " + ASettings.URLListFileName;
  }
  return std::string();
}

// Pausing matters just for passes that wait: three pending passes and nothing else count as
// running, but not once paused. Queued downloads or a working pass keep the run going even when
// paused.
bool Running(const UEngineEvents::TRunState& ARun) {
  return ARun.PendingDownloads + ARun.WorkingDownloads > 0 ||
         (ARun.PendingPasses + ARun.WorkingPasses > 0 && !ARun.Paused) ||
         (ARun.WorkingPasses > 0 && ARun.Paused);
}

TButtonStates ButtonStates(const TButtonInputs& AInputs) {
  const bool running = Running(AInputs.Run);
  TButtonStates s;
  s.StartSession = !running;
  // A paused run that still works can't be paused again, yet its queue can be stopped, so
  // StopQueue does not look at Paused.
  s.StopSession = running && !AInputs.Run.Paused;
  s.StopQueue = running;
  s.SaveSession = !running && AInputs.SessionReady;
  s.MergeLists = s.StartSession;
  s.DeleteSession = !running && AInputs.InDatabase;
  for (size_t i = 0; i < s.SaveTab.size(); ++i) {
    s.SaveTab[i] = AInputs.Rows[i] > 0 && s.StartSession;
  }
  s.ShowDataFolder = AInputs.DataFolderExists;
  return s;
}

// Trimming comes before the sum, so the average covers at most 60 older points plus the new one. A
// first tick of 6100 bytes is padded with 60 zero points and returns 6100 / 61 = 100.
double TTrafficMeter::Tick(int64_t ABytes) {
  FTrafficCounter += ABytes;
  if (FPoints.size() > static_cast<size_t>(CFG_OscPoints)) {
    FPoints.erase(FPoints.begin(), FPoints.end() - CFG_OscPoints);
  }
  const int64_t sum = std::accumulate(FPoints.begin(), FPoints.end(), int64_t{0},
                                      [](int64_t a, const TPoint& p) { return a + p.Y; });
  // A quiet second adds a zero point while older traffic is still in the window; once that has
  // moved out, the chart is emptied.
  if (sum == 0 && ABytes == 0) {
    FPoints.clear();
    return 0;
  }
  if (sum == 0) {
    while (FPoints.size() < static_cast<size_t>(CFG_OscPoints))
      FPoints.push_back({FGraphCounter++, 0});
  }
  FPoints.push_back({FGraphCounter++, ABytes});
  return double(sum + ABytes) / double(FPoints.size());
}

// Rows are added at the end, so positions already stored stay valid. The caller must have checked
// that the job has no row yet, as a second one would take over its index entry.
size_t TJobsList::Insert(TJobRow ARow) {
  const size_t row = FRows.size();
  ARow.Serial = FNextSerial++;
  if (ARow.HasJob) FByJob[ARow.JobId] = row;
  FRows.push_back(std::move(ARow));
  if (FListener) FListener->JobsChanged();
  return row;
}

void TJobsList::Remove(size_t ARow) {
  // The index entry goes first, while the row that holds the job id still exists.
  if (FRows[ARow].HasJob) FByJob.erase(FRows[ARow].JobId);
  FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(ARow));
  // The rows after it move up by one; the list holds at most the download limit plus one.
  for (size_t i = ARow; i < FRows.size(); ++i) {
    if (FRows[i].HasJob) FByJob[FRows[i].JobId] = i;
  }
  if (FBusyRow) {
    if (*FBusyRow == ARow) {
      FBusyRow.reset();
    } else if (*FBusyRow > ARow) {
      --*FBusyRow;
    }
  }
  if (FListener) FListener->JobsChanged();
}

void TJobsList::SetTexts(size_t ARow, const std::string& ACaption, const std::string& ASize,
                         const std::string& AState) {
  TJobRow& row = FRows[ARow];
  // Unchanged texts return early, so repeated progress events don't make the listener redraw.
  if (row.Caption == ACaption && row.Size == ASize && row.State == AState) return;
  row.Caption = ACaption;
  row.Size = ASize;
  row.State = AState;
  if (FListener) FListener->JobsChanged();
}

void TJobsList::ProcessDownloadJobState(const UEngineEvents::TDownloadRow& ARow) {
  auto found = FByJob.find(ARow.JobId);
  size_t row = 0;
  if (found == FByJob.end()) {
    row = Insert({0, ARow.JobId, true, ARow.DisplayName, {}, {}});
  } else {
    row = found->second;
  }
  // Starts from the caption on display, so a redirect address once shown stays when later events
  // no longer report the redirect. A display name that differs from the URL is not replaced.
  std::string caption = FRows[row].Caption;
  if (ARow.Redirected && ARow.DisplayName == ARow.Url && caption != ARow.RedirectUrl) {
    caption = ARow.RedirectUrl;
  }
  std::string size = "Unknown";
  // The total size wins over the bytes received so far; "Unknown" stays when both are 0.
  if (ARow.TotalSize != 0) {
    size = SizeInKB(ARow.TotalSize);
  } else if (ARow.DownloadedSize != 0) {
    size = SizeInKB(ARow.DownloadedSize);
  }
  std::string state = ARow.StatusText;
  if (ARow.IntelligentSearch && (ARow.StatusText.find("Resolving") != std::string::npos ||
                                 ARow.StatusText.find("Connecting") != std::string::npos)) {
    state = "Resolving " + ARow.DisplayName;
  }
  SetTexts(row, caption, size, state);
}

void TJobsList::DownloadEnded(int32_t AJobId) {
  const auto found = FByJob.find(AJobId);
  if (found != FByJob.end()) Remove(found->second);
}

void TJobsList::UpdateBusyIndicator(const UEngineEvents::TRunState& ARun) {
  // The busy row gives way as soon as a download is queued or working, the last pass ends or the
  // engine names no URL.
  if (ARun.WorkingPasses > 0 && ARun.PendingDownloads + ARun.WorkingDownloads == 0 &&
      !ARun.ProgressUrl.empty()) {
    if (!FBusyRow) FBusyRow = Insert({0, 0, false, ARun.ProgressUrl, {}, {}});
    SetTexts(*FBusyRow, ARun.ProgressUrl, SizeInKB(ARun.ProgressSize), ARun.ProgressText);
  } else if (FBusyRow) {
    Remove(*FBusyRow);
  }
}

}  // namespace UfrmMain
