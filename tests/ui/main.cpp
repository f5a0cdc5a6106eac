// The UI tests share one application object on the offscreen platform; the GUI thread is the
// main thread of the hand-overs.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Synchronize.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetMainThread();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
