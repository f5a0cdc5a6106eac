/*
 * Checks the state of a progress display and the answers given when the program has no dialogs.
 * Invoke shows the display and resets it, Step changes the text and moves the bar, and Remove
 * hides it. Free routines do the same on one shared window, whose redraws a recording view
 * collects.
 */
#include "platform/Splash.h"

#include <gtest/gtest.h>

#include "support/ScriptedDialogs.h"

namespace {

TEST(Splash, WithoutStepsShowsOnlyCaptionAndMessage) {
  platform::TSplashState splash;
  splash.Invoke("Loading", "Reading list", 0, false);
  EXPECT_TRUE(splash.Visible());
  EXPECT_FALSE(splash.BarVisible());
  EXPECT_EQ(splash.Caption(), "Loading");
  // Without a number of steps there is no bar to move, so the 5 is dropped and only the text
  // changes.
  splash.Step("Still reading", 5);
  EXPECT_EQ(splash.Text(), "Still reading");
  EXPECT_EQ(splash.Position(), 0);
}

TEST(Splash, BarStopsFullAndCancelLastsUntilTheNextInvoke) {
  platform::TSplashState splash;
  splash.Invoke("Saving", "", 10, false);
  splash.Step("a", 4);
  splash.Step("b", 9);
  // 4 + 9 would be 13; the position stops at the 10 steps given to Invoke.
  EXPECT_EQ(splash.Position(), 10);
  splash.Cancel();
  splash.Remove();
  EXPECT_FALSE(splash.Visible());
  // The flag outlives Remove, so a caller can still ask for it after the display has closed.
  EXPECT_TRUE(splash.Cancelled());
  splash.Invoke("Again", "", 3, false);
  EXPECT_FALSE(splash.Cancelled());
  EXPECT_EQ(splash.Position(), 0);
}

TEST(Splash, ModalInvokeDisablesTheOtherWindowsUntilRemove) {
  platform::TSplashState splash;
  splash.Remove();  // without an Invoke: nothing changes but the display stays hidden
  EXPECT_FALSE(splash.OthersDisabled());
  splash.Invoke("x", "", 0, false);
  EXPECT_FALSE(splash.OthersDisabled());
  splash.Invoke("x", "", 0, true);
  // Passing false does not undo the earlier true; one Remove is enough to enable the windows
  // again.
  splash.Invoke("nested", "", 0, false);  // a nested call keeps the windows disabled
  EXPECT_TRUE(splash.OthersDisabled());
  splash.Remove();
  EXPECT_FALSE(splash.OthersDisabled());
}

TEST(Splash, RoutinesRedrawTheInstalledWindowAtOnce) {
  testsupport::RecordingSplash view;
  platform::InvokeSplash("c", "one", 2, false);
  platform::StepSplash("two", 1);
  platform::GetSplashWindow().Cancel();
  EXPECT_TRUE(platform::SplashCancelled());
  platform::RemoveSplash();
  EXPECT_EQ(view.Texts, (std::vector<std::string>{"one", "two", "two"}));
}

TEST(UserDialogs, WithoutDialogsTheLeastChangingAnswerIsTaken) {
  using platform::TModalResult;
  // Cancel is taken where it is offered, otherwise No, so nothing is confirmed without a user.
  EXPECT_EQ(platform::MessageDlg("q", platform::TMsgDlgType::mtConfirmation,
                                 platform::mbYes | platform::mbNo | platform::mbCancel),
            TModalResult::mrCancel);
  EXPECT_EQ(platform::MessageDlg("q", platform::TMsgDlgType::mtConfirmation,
                                 platform::mbYes | platform::mbNo),
            TModalResult::mrNo);
  std::string value = "kept";
  EXPECT_FALSE(platform::InputQuery("Add country", "Name: ", value));
  EXPECT_EQ(value, "kept");

  // From here on the scripted answers replace the defaults; above, no dialogs were installed.
  testsupport::ScriptedDialogs dialogs;
  dialogs.Answers = {TModalResult::mrYes};
  dialogs.Inputs = {"Canada"};
  EXPECT_EQ(platform::MessageDlg("Save?", platform::TMsgDlgType::mtConfirmation, platform::mbYes),
            TModalResult::mrYes);
  EXPECT_TRUE(platform::InputQuery("Add country", "Name: ", value));
  EXPECT_EQ(value, "Canada");
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"Save?", "Add country"}));
}

}  // namespace
