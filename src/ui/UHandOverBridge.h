#pragma once
// The engine's hand-overs served by the Qt event loop. Every hand-over blocks a worker until the
// main thread has run it, so the wake-up posts at once: one queued call of ProcessQueuedHandOvers
// at a time (an atomic flag coalesces the wake-ups that arrive before it runs), no polling timer.
// Each posted call runs only the hand-overs queued when it starts, so busy workers never keep the
// loop from its timers and repaints.
#include <QObject>
#include <atomic>

namespace UHandOverBridge {

class THandOverBridge {
 public:
  // Makes the calling thread (the GUI thread) the main thread and installs the wake-up.
  THandOverBridge();
  // Uninstalls the wake-up. Only after the engine is gone: no worker may call it any more.
  ~THandOverBridge();
  THandOverBridge(const THandOverBridge&) = delete;
  THandOverBridge& operator=(const THandOverBridge&) = delete;

 private:
  // Any thread: posts the call unless one is already posted.
  void WakeUp();

  QObject FContext;  // lives on the GUI thread; the posted calls run in its thread
  std::atomic<bool> FPosted{false};
};

}  // namespace UHandOverBridge
