/*
 * Plays the main window for tests that run its logic without widgets. Setters store the last value
 * they were given, while parsed pages and quit codes add up in the order they came. Values the
 * logic asks for, such as the start answer or the grid table, come from public fields that a test
 * sets beforehand. Defer and Quit go through the Qt event queue, so an application object must
 * exist and its loop must run before they take effect.
 */
#pragma once
// A main window's logic over a fake window: what the logic asked of the window is recorded, and
// the quit request ends the Qt event loop.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "frontend/UMainLogic.h"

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
  // Cancel is the default, so a test has to choose resume or restart explicitly.
  platform::TModalResult StartAnswer = platform::TModalResult::mrCancel;
  std::vector<int> Quits;
  std::vector<UEngineEvents::TParsedPage> Pages;
  UfrmMain::TStatInfo Stat;
  UfrmMain::TButtonStates Buttons;
  bool RunningSeen = false;  // the Stop command was enabled at some point
  UfrmMain::TTrafficInfo Traffic;
  std::string ModeText = "No active sessions";
  // Only a pointer is kept: the table belongs to the test or the logic and has to live as long as
  // it is set here. Null means no grid is in front.
  const platform::TMemTable* GridTable = nullptr;
  bool NoScreen = false;
  int DataFolderShown = 0;
  int Deferred = 0;  // calls handed to Defer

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
    // The state follows the maximized flag, so WindowState() later agrees with the geometry that
    // was applied.
    State = AMaximized ? UfrmMain::TWindowState::wsMaximized : UfrmMain::TWindowState::wsNormal;
  }
  UfrmMain::TWindowState WindowState() const override { return State; }
  UfrmMain::TWindowGeometry NormalGeometry() const override { return Geometry; }
  platform::TModalResult AskStartMode() override { return StartAnswer; }
  void Defer(std::function<void()> ACall) override {
    ++Deferred;
    // The call runs on a later pass of the event loop and never inside Defer itself; the counter
    // goes up at once.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(ACall));
  }
  void Quit(int AExitCode) override {
    Quits.push_back(AExitCode);
    // The code is noted at once, but the exit is queued. exit() has no effect while no loop runs,
    // so a quit requested before exec() still ends the loop once it starts.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [AExitCode] { QCoreApplication::exit(AExitCode); },
        Qt::QueuedConnection);
  }
  void PagesParsed(const std::vector<UEngineEvents::TParsedPage>& APages) override {
    Pages.insert(Pages.end(), APages.begin(), APages.end());
  }
  void ShowStatInfo(const UfrmMain::TStatInfo& AInfo) override { Stat = AInfo; }
  void ShowButtons(const UfrmMain::TButtonStates& AStates) override {
    Buttons = AStates;
    // Stays true once set, so a test can tell that a session ran even if it has ended and the
    // latest states say otherwise.
    RunningSeen = RunningSeen || AStates.StopSession;
  }
  void ShowTraffic(const UfrmMain::TTrafficInfo& AInfo) override { Traffic = AInfo; }
  void SetModeText(const std::string& AText) override { ModeText = AText; }
  const platform::TMemTable* CurrentGridTable() const override { return GridTable; }
  // As the window: the action opens the folder only while the buttons say it exists.
  void ShowDataFolder() override {
    if (Buttons.ShowDataFolder) ++DataFolderShown;
  }
  bool Headless() const override { return NoScreen; }
};

}  // namespace uitest
