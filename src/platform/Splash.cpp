/*
 * Keeps one display state for the whole program and hands it to the installed view after each
 * routine that changes it. InvokeSplash, StepSplash and RemoveSplash change the state first and
 * refresh second, so the view gets the new values.
 */
#include "platform/Splash.h"

#include <algorithm>

namespace platform {
namespace {

ISplashView* gView = nullptr;

void Refresh() {
  if (gView != nullptr) gView->Refresh(GetSplashWindow());
}

}  // namespace

void TSplashState::Invoke(const std::string& ACaption, const std::string& AText, int AProgressCount,
                          bool aModal) {
  // Only raised here, so a later call that is not modal leaves the other windows disabled until
  // Remove.
  if (aModal) FOthersDisabled = true;
  FCancelled = false;
  FCaption = ACaption;
  FText = AText;
  FBarVisible = AProgressCount > 0;
  FMax = std::max(AProgressCount, 0);
  FPosition = 0;
  FVisible = true;
}

void TSplashState::Step(const std::string& AText, int AStep) {
  // With FMax 10 and FPosition 8, a step of 5 gives 10 and a step of -9 gives 0.
  if (FBarVisible) FPosition = std::clamp(FPosition + AStep, 0, FMax);
  FText = AText;
}

void TSplashState::Remove() {
  FOthersDisabled = false;
  FVisible = false;
}

void SetSplashView(ISplashView* AView) {
  gView = AView;
}

TSplashState& GetSplashWindow() {
  static TSplashState state;
  return state;
}

void InvokeSplash(const std::string& ACaption, const std::string& AText, int AProgressCount,
                  bool aModal) {
  GetSplashWindow().Invoke(ACaption, AText, AProgressCount, aModal);
  Refresh();
}

void StepSplash(const std::string& AText, int AStep) {
  GetSplashWindow().Step(AText, AStep);
  Refresh();
}

void RemoveSplash() {
  GetSplashWindow().Remove();
  Refresh();
}

bool SplashCancelled() {
  return GetSplashWindow().Cancelled();
}

}  // namespace platform
