#pragma once
// A main window's logic over a fake window: what the logic asked of the window is recorded, and
// the quit request ends the Qt event loop.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "ui/UMainLogic.h"

namespace uitest {

class FakeMainView : public UfrmMain::IMainView {
 public:
  std::string Caption;
  int Jobs = 5;
  int JobsTotal = 0;
  bool Timer = false;
  bool TrafficTimer = false;
  UfrmMain::TWindowGeometry Geometry;
  bool Maximized = false;
  UfrmMain::TWindowState State = UfrmMain::TWindowState::wsNormal;
  platform::TModalResult StartAnswer = platform::TModalResult::mrCancel;
  std::vector<int> Quits;
  std::map<int32_t, UEngineEvents::TDownloadRow> Downloads;
  int DownloadsSeen = 0;
  std::vector<UEngineEvents::TParsedPage> Pages;

  void SetCaption(const std::string& ACaption) override { Caption = ACaption; }
  int JobsPosition() const override { return Jobs; }
  void SetJobsPosition(int APosition) override { Jobs = APosition; }
  void SetJobsTotal(int AValue) override { JobsTotal = AValue; }
  bool TimerEnabled() const override { return Timer; }
  void SetTimerEnabled(bool AValue) override { Timer = AValue; }
  void SetTrafficTimerEnabled(bool AValue) override { TrafficTimer = AValue; }
  void ShowFirstTab() override {}
  void ApplyGeometry(const UfrmMain::TWindowGeometry& AGeometry, bool AMaximized) override {
    Geometry = AGeometry;
    Maximized = AMaximized;
    State = AMaximized ? UfrmMain::TWindowState::wsMaximized : UfrmMain::TWindowState::wsNormal;
  }
  UfrmMain::TWindowState WindowState() const override { return State; }
  UfrmMain::TWindowGeometry NormalGeometry() const override { return Geometry; }
  platform::TModalResult AskStartMode() override { return StartAnswer; }
  void Defer(std::function<void()> ACall) override {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(ACall));
  }
  void Quit(int AExitCode) override {
    Quits.push_back(AExitCode);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [AExitCode] { QCoreApplication::exit(AExitCode); },
        Qt::QueuedConnection);
  }
  void DownloadChanged(const UEngineEvents::TDownloadRow& ARow) override {
    Downloads[ARow.JobId] = ARow;
    ++DownloadsSeen;
  }
  void DownloadEnded(int32_t AJobId) override { Downloads.erase(AJobId); }
  void PagesParsed(const std::vector<UEngineEvents::TParsedPage>& APages) override {
    Pages.insert(Pages.end(), APages.begin(), APages.end());
  }
};

}  // namespace uitest
