#pragma once
// Where a window stored on one screen reopens on another: a window that does not fit the screen's
// work area is shrunk to it and moved onto it, so its title bar and close box stay in reach.
#include "frontend/UMainLogic.h"

namespace UWindowPlacement {

using UfrmMain::TWindowGeometry;

// A screen's work area (without panels), in the same coordinates as the window's place.
struct TScreenArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// What the window manager's frame adds around the client area.
struct TFrameMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// AGeometry (the frame's left and top, the client's size) made to lie on AArea with its frame:
// the size is cut to what the area leaves (never below AMinWidth x AMinHeight), then the window
// is moved by as little as puts it inside. A window that fits stays as it is.
TWindowGeometry FitOnScreen(const TWindowGeometry& AGeometry, const TScreenArea& AArea,
                            const TFrameMargins& AFrame, int AMinWidth, int AMinHeight);

}  // namespace UWindowPlacement
