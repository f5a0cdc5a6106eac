#pragma once
// What the main window shows of a run: the jobs list, the progress figures, the button states,
// the traffic meter and the mode text, worked out without widgets. Main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/UEngineEvents.h"

namespace USessionSettings {
class TSessionSettings;
}

namespace UfrmMain {

extern const char* const SSites;  // "Site%s processed: %d / %d. Time: %s"
extern const char* const SSessionFinished;
constexpr int CFG_OscPoints = 60;

// Bytes as KB, one decimal at most (halves to the even neighbour): "12 KB", "12.5 KB".
std::string SizeInKB(int64_t ABytes);
// Kilobits per second from bytes per second, two decimals with thousands separators.
std::string FormatKbps(double ABytesPerSecond);
// The sites label; with APaused ". Paused" follows.
std::string SitesLabel(int32_t ATotal, int32_t AFinished, int64_t AElapsedMs, bool APaused);
// A result tab's caption: plain when its table is empty, else with the row count.
std::string TabCaption(const char* APlain, size_t ACount);
// The chart's hint for the session's extractor mode.
std::string ModeText(const USessionSettings::TSessionSettings& ASettings);

// The result tabs in the order of the window, with their plain captions.
enum TResultTab { rtMetaTags, rtEmails, rtPhones, rtFaxes, rtMerged, rtUrls, rtInactiveSites };
constexpr int kResultTabs = 7;
extern const std::array<const char*, kResultTabs> kTabCaptions;

struct TStatInfo {
  std::string URLCnt;
  int32_t Maximum = 0, Position = 0;
  std::string Sites;
  std::array<std::string, kResultTabs> TabCaptions;
};

struct TButtonInputs {
  UEngineEvents::TRunState Run;
  bool SessionReady = false;
  bool InDatabase = false;
  bool DataFolderExists = false;
  std::array<size_t, kResultTabs> Rows{};  // visible table sizes, by tab
};

struct TButtonStates {
  bool StartSession = false;  // also New, Edit, Open and Delete all
  bool StopSession = false;
  bool StopQueue = false;
  bool SaveSession = false;
  bool MergeLists = false;  // also the e-mail filter
  bool DeleteSession = false;
  bool ShowDataFolder = false;
  std::array<bool, kResultTabs> SaveTab{};
  bool operator==(const TButtonStates&) const = default;
};

// A run is going on: downloads queued or working, or passes that work or wait unpaused.
bool Running(const UEngineEvents::TRunState& ARun);
TButtonStates ButtonStates(const TButtonInputs& AInputs);

// The traffic meter of the 1-second tick: the chart's points (CFG_OscPoints kept plus the new
// one), the point counter that only grows and the bytes received in all.
class TTrafficMeter {
 public:
  struct TPoint {
    int64_t X = 0;
    int64_t Y = 0;
  };
  // One second's bytes; returns the average of the chart's points.
  double Tick(int64_t ABytes);
  const std::vector<TPoint>& Points() const { return FPoints; }
  int64_t TrafficCounter() const { return FTrafficCounter; }
  void ResetTraffic() { FTrafficCounter = 0; }

 private:
  std::vector<TPoint> FPoints;
  int64_t FGraphCounter = 0;
  int64_t FTrafficCounter = 0;
};

// The figures of the 1-second tick.
struct TTrafficInfo {
  std::string Speed, AvgSpeed, Jobs, Traffic;
  std::vector<int64_t> Points;  // the chart's y values, oldest first
};

// One row of the jobs list: a download (HasJob) or the busy row of a pass without downloads.
struct TJobRow {
  uint64_t Serial = 0;  // unique for the list's life: a view follows rows by it
  int32_t JobId = 0;
  bool HasJob = false;
  std::string Caption, Size, State;
};

// Hears that the list changed (a row came, went or got other texts). Main thread.
class TJobsListener {
 public:
  virtual ~TJobsListener() = default;
  virtual void JobsChanged() = 0;
};

class TJobsList {
 public:
  // A download started or changed: its row is added or its texts set (only when they change).
  void ProcessDownloadJobState(const UEngineEvents::TDownloadRow& ARow);
  // The download ended: its row goes.
  void DownloadEnded(int32_t AJobId);
  // The busy row while a pass works without downloads and the engine names what it works on.
  void UpdateBusyIndicator(const UEngineEvents::TRunState& ARun);

  size_t Count() const { return FRows.size(); }
  const TJobRow& Row(size_t ARow) const { return FRows.at(ARow); }
  const std::vector<TJobRow>& Rows() const { return FRows; }
  void SetListener(TJobsListener* AListener) { FListener = AListener; }

 private:
  size_t Insert(TJobRow ARow);
  void Remove(size_t ARow);
  void SetTexts(size_t ARow, const std::string& ACaption, const std::string& ASize,
                const std::string& AState);

  std::vector<TJobRow> FRows;
  std::unordered_map<int32_t, size_t> FByJob;  // row of each job
  std::optional<size_t> FBusyRow;
  uint64_t FNextSerial = 1;
  TJobsListener* FListener = nullptr;
};

}  // namespace UfrmMain
