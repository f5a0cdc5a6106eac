// A window stored on a larger screen reopens on the smaller one, frame and close box inside.
#include "frontend/UWindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using UWindowPlacement::FitOnScreen;
using UWindowPlacement::TFrameMargins;
using UWindowPlacement::TScreenArea;
using UWindowPlacement::TWindowGeometry;

TEST(FitOnScreenTest, ShrinksAndMovesWhatDoesNotFitAndLeavesTheRest) {
  const TScreenArea small{0, 0, 1024, 700};
  const TFrameMargins frame{2, 30, 2, 2};
  const struct {
    TWindowGeometry Stored;
    TWindowGeometry Fit;
  } cases[] = {
      {{100, 50, 800, 500}, {100, 50, 800, 500}},     // fits: unchanged
      {{900, 600, 800, 500}, {220, 168, 800, 500}},   // off the right and bottom: moved back
      {{300, 200, 1600, 1100}, {0, 0, 1020, 668}},    // larger than the screen: shrunk to it
      {{-500, -40, 640, 480}, {0, 0, 640, 480}},      // off the left and top: moved on
      {{2000, 1500, 1200, 600}, {0, 68, 1020, 600}},  // on a screen that is gone: brought back
  };
  for (const auto& c : cases) {
    const TWindowGeometry fit = FitOnScreen(c.Stored, small, frame, 320, 240);
    EXPECT_EQ(fit.Left, c.Fit.Left) << c.Stored.Left;
    EXPECT_EQ(fit.Top, c.Fit.Top) << c.Stored.Left;
    EXPECT_EQ(fit.Width, c.Fit.Width) << c.Stored.Left;
    EXPECT_EQ(fit.Height, c.Fit.Height) << c.Stored.Left;
  }
  // A work area that starts below a panel, on a second screen to the right.
  const TWindowGeometry fit =
      FitOnScreen({1600, 0, 900, 900}, {1400, 28, 1024, 700}, frame, 651, 504);
  EXPECT_EQ(fit.Left, 1400 + 1024 - 904);
  EXPECT_EQ(fit.Top, 28);
  EXPECT_EQ(fit.Height, 668);
  // The minimum size wins over a screen smaller still.
  EXPECT_EQ(FitOnScreen({0, 0, 800, 600}, {0, 0, 640, 480}, {}, 651, 504).Width, 651);
}

}  // namespace
