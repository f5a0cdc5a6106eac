#include "frontend/UWindowPlacement.h"

#include <algorithm>

namespace UWindowPlacement {

namespace {

// AStart moved by as little as puts [AStart, AStart + ALength) inside [AFirst, AFirst + ASpace);
// a length wider than the space starts at AFirst.
int FitInto(int AStart, int ALength, int AFirst, int ASpace) {
  return std::max(AFirst, std::min(AStart, AFirst + ASpace - ALength));
}

}  // namespace

TWindowGeometry FitOnScreen(const TWindowGeometry& AGeometry, const TScreenArea& AArea,
                            const TFrameMargins& AFrame, int AMinWidth, int AMinHeight) {
  const int frameWidth = AFrame.Left + AFrame.Right;
  const int frameHeight = AFrame.Top + AFrame.Bottom;
  TWindowGeometry fit = AGeometry;
  fit.Width = std::max(AMinWidth, std::min(AGeometry.Width, AArea.Width - frameWidth));
  fit.Height = std::max(AMinHeight, std::min(AGeometry.Height, AArea.Height - frameHeight));
  fit.Left = FitInto(AGeometry.Left, fit.Width + frameWidth, AArea.Left, AArea.Width);
  fit.Top = FitInto(AGeometry.Top, fit.Height + frameHeight, AArea.Top, AArea.Height);
  return fit;
}

}  // namespace UWindowPlacement
