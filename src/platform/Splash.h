#pragma once
// The progress display of long operations on the main thread: a caption, a one-line message and,
// for operations with steps, a bar with a Cancel button. The engine drives it through the four
// routines below; the front end draws TSplashState and installs itself with SetSplashView.
#include <string>

namespace platform {

// What the progress display shows; a window draws it, tests read it.
class TSplashState {
 public:
  // Shows caption and message; the bar and Cancel only when AProgressCount > 0. aModal disables
  // the program's other windows until Remove (a second modal call disables nothing more).
  void Invoke(const std::string& ACaption, const std::string& AText, int AProgressCount,
              bool aModal);
  // Advances a visible bar by AStep (it stops full) and shows AText.
  void Step(const std::string& AText, int AStep);
  // Re-enables what Invoke disabled and hides the display. The cancel flag stays until the next
  // Invoke.
  void Remove();
  // The Cancel button.
  void Cancel() { FCancelled = true; }

  bool Cancelled() const { return FCancelled; }
  bool Visible() const { return FVisible; }
  bool BarVisible() const { return FBarVisible; }
  bool OthersDisabled() const { return FOthersDisabled; }
  const std::string& Caption() const { return FCaption; }
  const std::string& Text() const { return FText; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }

 private:
  std::string FCaption = "Splash";
  std::string FText;
  int FMax = 0;
  int FPosition = 0;
  bool FBarVisible = false;
  bool FVisible = false;
  bool FCancelled = false;
  bool FOthersDisabled = false;
};

// The front end's window: told after each change so it can redraw at once (the routines never
// let the event loop run) and disable or enable the other windows.
class ISplashView {
 public:
  virtual ~ISplashView() = default;
  virtual void Refresh(const TSplashState& AState) = 0;
};

// Installs the window (null: none, the state is kept without being drawn). Main thread only.
void SetSplashView(ISplashView* AView);
// The one progress display of the program.
TSplashState& GetSplashWindow();

void InvokeSplash(const std::string& ACaption, const std::string& AText, int AProgressCount,
                  bool aModal);
void StepSplash(const std::string& AText, int AStep);
void RemoveSplash();
bool SplashCancelled();

// Removes the progress display when the scope ends, also by an error.
struct TSplashGuard {
  TSplashGuard() = default;
  TSplashGuard(const TSplashGuard&) = delete;
  TSplashGuard& operator=(const TSplashGuard&) = delete;
  ~TSplashGuard() { RemoveSplash(); }
};

}  // namespace platform
