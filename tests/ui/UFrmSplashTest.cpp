/*
 * Checks the progress window behind the free functions InvokeSplash, StepSplash and RemoveSplash.
 * The fixture creates the window, and the tests call the functions without passing it, then look
 * at the window's widgets for the effect. The cancel state and the disabling of other windows are
 * carried between those calls, so the order of the calls matters.
 */
#include "ui/UFrmSplash.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include "platform/Splash.h"

namespace {

using UFrmSplash::TFrmSplash;

class FrmSplashTest : public ::testing::Test {
 protected:
  // Runs before the splash member is destroyed, so a test that ended early leaves no splash
  // invoked.
  ~FrmSplashTest() override { platform::RemoveSplash(); }
  TFrmSplash splash;
};

TEST_F(FrmSplashTest, WithoutStepsShowsCaptionAndTextOnly) {
  platform::InvokeSplash("Delete sessions", "Deleting sessions...", 0, false);
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(splash.windowTitle(), "Delete sessions");
  EXPECT_EQ(splash.LblText()->text(), "Deleting sessions...");
  EXPECT_FALSE(splash.Pbr()->isVisible());
  EXPECT_FALSE(splash.BtnCancel()->isVisible());
  platform::StepSplash("Still deleting", 1);
  EXPECT_EQ(splash.LblText()->text(), "Still deleting");
  // With a maximum of 0 there is no bar to move: the step changes the text alone.
  EXPECT_EQ(splash.Pbr()->value(), 0);
  platform::RemoveSplash();
  EXPECT_FALSE(splash.isVisible());
}

TEST_F(FrmSplashTest, StepsPastTheMaximumLeaveTheBarFull) {
  platform::InvokeSplash("Load session", "Loading", 3, false);
  EXPECT_TRUE(splash.Pbr()->isVisible());
  EXPECT_TRUE(splash.BtnCancel()->isVisible());
  EXPECT_EQ(splash.Pbr()->maximum(), 3);
  platform::StepSplash("Loading", 2);
  EXPECT_EQ(splash.Pbr()->value(), 2);
  // A step of 5 would pass the maximum of 3, so the value stops at 3.
  platform::StepSplash("Loading", 5);
  EXPECT_EQ(splash.Pbr()->value(), 3);
  // The window grows with the bar and shrinks again without it.
  const int withBar = splash.height();
  platform::InvokeSplash("Load session", "Again", 0, false);
  EXPECT_LT(splash.height(), withBar);
}

TEST_F(FrmSplashTest, CancelHoldsUntilTheNextInvoke) {
  platform::InvokeSplash("Merge", "Merging", 10, true);
  EXPECT_FALSE(platform::SplashCancelled());
  splash.BtnCancel()->click();
  EXPECT_TRUE(platform::SplashCancelled());
  platform::RemoveSplash();
  // The cancel outlives the window, so a caller can still ask after removing it; the next
  // InvokeSplash clears it.
  EXPECT_TRUE(platform::SplashCancelled());
  platform::InvokeSplash("Merge", "Merging", 10, true);
  EXPECT_FALSE(platform::SplashCancelled());
}

TEST_F(FrmSplashTest, ModalInvokeDisablesTheOtherWindowsUntilRemove) {
  QMainWindow main;
  main.show();
  platform::InvokeSplash("Save session", "Saving", 0, false);
  EXPECT_TRUE(main.isEnabled());
  platform::InvokeSplash("Save session", "Saving", 0, true);
  EXPECT_FALSE(main.isEnabled());
  EXPECT_TRUE(splash.isEnabled());
  platform::InvokeSplash("Save session", "Nested", 0, true);  // disables nothing more
  // One removal undoes both modal invocations, as they are not counted.
  platform::RemoveSplash();
  EXPECT_TRUE(main.isEnabled());
  // A window that was disabled before stays disabled.
  main.setEnabled(false);
  // The main window is already disabled here, so the removal must not enable it.
  platform::InvokeSplash("Save session", "Saving", 0, true);
  platform::RemoveSplash();
  EXPECT_FALSE(main.isEnabled());
}

TEST_F(FrmSplashTest, RemoveWithoutInvokeOnlyHides) {
  platform::RemoveSplash();
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(splash.windowTitle(), "Splash");
}

}  // namespace
