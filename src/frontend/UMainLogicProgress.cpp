// The main window's logic for what a run shows: the engine's notifications, the result tables,
// the progress figures and the two display ticks.
#include <array>
#include <cstdio>
#include <filesystem>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "engine/UExtractorManager.h"
#include "frontend/UMainLogic.h"
#include "store/USessionSettings.h"

namespace UfrmMain {

using platform::TModalResult;
using platform::TMsgDlgType;

namespace {

// Both failure texts end in an open bracket; the functions that show them add the error and close
// it.
constexpr const char* kRunFailed = "The session was stopped: the database could not be written (";
constexpr const char* kDataFilesFailed = "The session's data files could not be written (";
constexpr const char* kSessionFinishedNoData = "Quarnel has finished the session.";

// The visible table sizes, by result tab.
std::array<size_t, kResultTabs> TabRows(const TResultTables& ATables) {
  // The order must be that of kTabCaptions, because UpdateStatInfo pairs captions and row counts
  // by index.
  return {ATables.mtMetaTags.RecordCount(),     ATables.mtEmails.RecordCount(),
          ATables.mtPhones.RecordCount(),       ATables.mtFaxes.RecordCount(),
          ATables.mtMerged.RecordCount(),       ATables.mtURLList.RecordCount(),
          ATables.mtInactiveSites.RecordCount()};
}

}  // namespace

UEngineEvents::TRunState TMainLogic::RunState() const {
  // While no engine exists, a default state stands in, so the display can be updated at any time.
  return FEvents ? FEvents->RunState() : UEngineEvents::TRunState{};
}

void TMainLogic::ProcessExtractedData(const UEngineEvents::TParsedPage& AItem) {
  try {
    FTables.ProcessExtractedData(AItem, *FSettings);
    // Reached only when the rows were taken. A page that throws is logged and does not keep the
    // rest of its batch from being handled.
    ++FSaveDataFlag;
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Result rows of %s: %s", AItem.Url.c_str(), e.what());
  }
}

bool TMainLogic::LoadSavedData() {
  FSaveDataFlag = 0;
  const bool done = FTables.LoadSavedData(*FDatabase, FExtractorManager->Id(), *FSettings);
  // The tables now show what the database holds, so there is nothing to save. A cancelled load
  // leaves the mark as it was.
  if (done) FExtractorManager->SetSaved(true);
  UpdateButtons();
  return done;
}

void TMainLogic::CleanUpGrids() {
  FTables.CleanUpGrids();
}

void TMainLogic::UpdateButtons() {
  TButtonInputs in;
  in.Run = RunState();
  in.SessionReady = FSessionReady;
  in.InDatabase = FExtractorManager && FExtractorManager->InDatabase();
  // With an error code, is_directory answers false for a folder that cannot be examined instead of
  // throwing.
  std::error_code ec;
  in.DataFolderExists = FSettings && !FSettings->SaveDataFolder.empty() &&
                        std::filesystem::is_directory(FSettings->SaveDataFolder, ec);
  in.Rows = TabRows(FTables);
  // Kept as well as shown: TrafficTimerTimer reads StartSession from it to tell whether time is
  // running.
  FButtons = ButtonStates(in);
  FView.ShowButtons(FButtons);
  // Passes on the state and row counts already read, so the buttons and figures agree and nothing
  // is read twice.
  UpdateStatInfo(in.Run, in.Rows);
}

void TMainLogic::UpdateStatInfo() {
  UpdateStatInfo(RunState(), TabRows(FTables));
}

void TMainLogic::UpdateStatInfo(const UEngineEvents::TRunState& ARun,
                                const std::array<size_t, kResultTabs>& ARows) {
  TStatInfo info;
  info.URLCnt = std::to_string(FExtractedItemsCnt);
  info.Maximum = ARun.TotalSessions;
  info.Position = ARun.FinishedSessions;
  // The last argument is true only for a run that is paused, still in progress and has work left.
  info.Sites = SitesLabel(ARun.TotalSessions, ARun.FinishedSessions, FTimeElapsed,
                          !ARun.NothingToDo && ARun.Paused && ARun.InProgress);
  for (size_t i = 0; i < kResultTabs; ++i)
    info.TabCaptions[i] = TabCaption(kTabCaptions[i], ARows[i]);
  FView.ShowStatInfo(info);
}

void TMainLogic::UpdateBusyIndicator() {
  FJobs.UpdateBusyIndicator(RunState());
}

void TMainLogic::SetModeText() {
  FView.SetModeText(FSettings ? ModeText(*FSettings) : std::string());
}

void TMainLogic::WithDataFiles(const TDataFilesStep& AStep) {
  // A session without a data folder writes no files, and that is not an error.
  if (!FSettings || !FExtractorManager || !FDatabase || FSettings->SaveDataFolder.empty()) return;
  try {
    AStep(FSettings->SaveDataFolder, {*FDatabase, FExtractorManager->Id(), *FSettings});
  } catch (const std::exception& e) {
    ShowDataFilesError(e.what());
  }
}

void TMainLogic::SaveCurrentData() {
  WithDataFiles(
      [](const std::filesystem::path& AFolder, const USessionDataFiles::TSessionRows& ARows) {
        USessionDataFiles::SaveCurrentData(AFolder, ARows);
      });
}

void TMainLogic::SaveCurrentDataInSlices(std::function<void()> AThen) {
  // Queued before the test below, so a call made during a flush still gets its AThen run when that
  // flush ends.
  if (AThen) FAfterFlush.push_back(std::move(AThen));
  if (FFlushing) return;
  FFlushing = true;
  // Even the first slice is deferred, so this returns at once and can be called inside a
  // hand-over.
  FView.Defer([this] { FlushSlice(); });
}

void TMainLogic::FlushSlice() {
  // Starts as true so that a step that is skipped or throws ends the flush. With false, FlushSlice
  // would defer itself again and again, and the waiting calls would never run.
  bool complete = true;
  WithDataFiles([&complete](const std::filesystem::path& AFolder,
                            const USessionDataFiles::TSessionRows& ARows) {
    complete = USessionDataFiles::SaveCurrentData(
        AFolder, ARows, std::chrono::steady_clock::now() + CFG_FlushSlice);
  });
  if (!complete) {
    FView.Defer([this] { FlushSlice(); });
    return;
  }
  // Cleared before the calls, so one that asks for another flush starts a new one. The list is
  // swapped out first because such a request adds to FAfterFlush, which must not grow while it is
  // being walked.
  FFlushing = false;
  std::vector<std::function<void()>> after;
  after.swap(FAfterFlush);
  for (const std::function<void()>& call : after) call();
}

void TMainLogic::ChangeDataFiles() {
  WithDataFiles(&USessionDataFiles::ChangeDataFiles);
}

void TMainLogic::TimerTimer() {
  UpdateButtons();
  // Ten pages still wait; the eleventh brings a flush at the next tick. A smaller rest is written
  // when the run ends.
  if (FSaveDataFlag > 10) {
    SaveCurrentDataInSlices();
    FSaveDataFlag = 0;
  }
  UpdateBusyIndicator();
}

void TMainLogic::TrafficTimerTimer() {
  try {
    const UEngineEvents::TTraffic traffic =
        FEvents ? FEvents->TakeTraffic() : UEngineEvents::TTraffic{};
    const double average = FTraffic.Tick(traffic.Bytes);
    TTrafficInfo info;
    // The tick comes once a second, so the bytes of one tick serve directly as bytes per second.
    info.Speed = FormatKbps(double(traffic.Bytes));
    info.AvgSpeed = FormatKbps(average);
    info.Jobs = std::to_string(traffic.WorkingDownloads);
    info.Traffic = UUtils::GetDataVolumeText(double(FTraffic.TrafficCounter()));
    info.Points.reserve(FTraffic.Points().size());
    for (const TTrafficMeter::TPoint& point : FTraffic.Points()) info.Points.push_back(point.Y);
    FView.ShowTraffic(info);
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Traffic display: %s", e.what());
  }
  // Time is counted in ticks while Start is not available: 90 ticks make 90000 ms. It stands
  // outside the try block, so a failed traffic display does not stop the clock.
  if (!FButtons.StartSession) FTimeElapsed += 1000;
  FReport.Tick(TRunReport::TClock::now());
}

void TMainLogic::DownloadChanged(const UEngineEvents::TDownloadRow& ARow) {
  try {
    // Exceptions are caught here so that a display failure does not reach the engine's hand-over.
    FJobs.ProcessDownloadJobState(ARow);
    UpdateButtons();
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Jobs list: %s", e.what());
  }
}

void TMainLogic::DownloadEnded(int32_t AJobId) {
  try {
    FJobs.DownloadEnded(AJobId);
    UpdateButtons();
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Jobs list: %s", e.what());
  }
}

void TMainLogic::PagesParsed(std::vector<UEngineEvents::TParsedPage> APages) {
  for (const UEngineEvents::TParsedPage& page : APages) {
    // The tables must have the rows before the view is told, because it shows them from there.
    ProcessExtractedData(page);
    ++FExtractedItemsCnt;
    FReport.PageProcessed(page);
  }
  FView.PagesParsed(APages);
}

void TMainLogic::RunStateChanged(const UEngineEvents::TRunState& AState) {
  try {
    if (AState.RunFailed && !FRunErrorReported) {
      // The failed state can be reported more than once; the flag holds until RunStarting clears
      // it.
      FRunErrorReported = true;
      ShowRunError(AState.RunError);
    }
    if (!AState.NothingToDo) return;
    UpdateButtons();
    UpdateBusyIndicator();
    // A run that fetched nothing must not read as a good one.
    const std::string nothingFetched = NothingFetchedText(AState);
    // From the event loop, after the last rows reached the data files: the flush reads the
    // database, and a modal box must not hold the engine's thread.
    // A run started while the flush went on is not announced as ended.
    SaveCurrentDataInSlices([this, nothingFetched] {
      if (RunState().NothingToDo) AnnounceRunEnd(nothingFetched);
    });
    // Joining the killed jobs serves hand-overs: done from the event loop, not inside this one.
    FView.Defer([this] {
      try {
        // The engine may have been freed or replaced before this call runs, so the pointer is
        // tested now and not when the call is queued.
        if (FExtractorManager) FExtractorManager->FreeLostJobs();
      } catch (...) {
      }
    });
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt("Manager state handler error: %s", e.what());
  }
}

void TMainLogic::AnnounceRunEnd(const std::string& ANothingFetched) {
  // After the last flush, which may have made the data folder that the question offers.
  UpdateButtons();
  if (FAutoMode != amNone) {
    // A command-line run ends the program without the close question.
    if (FRunErrorReported || FDataFilesErrorReported) {
      // A failure outranks an empty run: when both apply, the exit code is ecRunError.
      EndCommandLineRun(ecRunError);
    } else if (!ANothingFetched.empty()) {
      // Quit is only queued, so this can be reached again after the end line; the message is given
      // only while the report is still open.
      if (FReport.Running()) {
        std::fprintf(stderr, "quarnel: %s\n", ANothingFetched.c_str());
        ULog::AppLog().LogMessage(ANothingFetched);
      }
      EndCommandLineRun(ecNothingFetched);
    } else {
      EndCommandLineRun(ecRunEnded);
    }
    return;
  }
  // Asked once per run; a folder that was never made is not offered.
  if (FEndAnnounced) return;
  // Set before the box opens, so a second announcement arriving meanwhile returns above.
  FEndAnnounced = true;
  // Puts the reason on a line of its own after the first line: "Done.\nOpen it?" with "No pages."
  // becomes "Done.\nNo pages.\r\nOpen it?". A text of one line gets it at the end, after a line
  // break.
  const auto withReason = [&ANothingFetched](std::string AText) {
    if (!ANothingFetched.empty()) {
      const size_t lineEnd = AText.find('\n');
      AText.insert(lineEnd == std::string::npos ? AText.size() : lineEnd + 1,
                   (lineEnd == std::string::npos ? "\r\n" : "") + ANothingFetched +
                       (lineEnd == std::string::npos ? "" : "\r\n"));
    }
    return AText;
  };
  std::error_code ec;
  // An empty folder setting also fails this test, so the user gets the plain notice without the
  // offer.
  if (!FSettings || !std::filesystem::is_directory(FSettings->SaveDataFolder, ec)) {
    platform::MessageDlg(withReason(kSessionFinishedNoData), TMsgDlgType::mtInformation,
                         platform::mbOK);
  } else if (platform::MessageDlg(withReason(SSessionFinished), TMsgDlgType::mtConfirmation,
                                  platform::mbYes | platform::mbNo) == TModalResult::mrYes) {
    FView.ShowDataFolder();
  }
}

void TMainLogic::ShowRunError(const std::string& AError) {
  const std::string text = kRunFailed + AError + ").";
  ULog::AppLog().LogMessage(text);
  if (FAutoMode != amNone) {
    std::fprintf(stderr, "quarnel: %s\n", text.c_str());
    EndCommandLineRun(ecRunError);
    return;
  }
  // Shown from the event loop because this is called inside a hand-over. The text is captured by
  // value, as the call runs after this function has returned.
  FView.Defer([text] { platform::MessageDlg(text, TMsgDlgType::mtError, platform::mbOK); });
}

void TMainLogic::ShowDataFilesError(const std::string& AError) {
  const std::string text = kDataFilesFailed + AError +
                           "). The database holds every row; the files are brought up to it at "
                           "the next write.";
  ULog::AppLog().LogMessage(text);
  // Every failure is logged, but only the first of a run is shown.
  if (FDataFilesErrorReported) return;
  FDataFilesErrorReported = true;
  // The run is not ended here; the flag set above makes AnnounceRunEnd finish a command-line run
  // with ecRunError. Without a screen nobody could close a box, so standard error is used there
  // too.
  if (FAutoMode != amNone || FView.Headless()) {
    std::fprintf(stderr, "quarnel: %s\n", text.c_str());
    return;
  }
  FView.Defer([text] { platform::MessageDlg(text, TMsgDlgType::mtError, platform::mbOK); });
}

}  // namespace UfrmMain
