#include "ui/UHandOverBridge.h"

#include <QMetaObject>

#include "platform/Synchronize.h"

namespace UHandOverBridge {

THandOverBridge::THandOverBridge() {
  platform::SetMainThread();
  platform::SetHandOverWakeUp([this] { WakeUp(); });
}

THandOverBridge::~THandOverBridge() {
  platform::SetHandOverWakeUp(nullptr);
}

void THandOverBridge::WakeUp() {
  if (FPosted.exchange(true)) return;
  QMetaObject::invokeMethod(
      &FContext,
      [this] {
        // Cleared first: a call queued while these run posts again. Only the calls queued now
        // run, so sixteen busy downloads cannot keep the loop from its timers and repaints.
        FPosted = false;
        platform::ProcessQueuedHandOvers();
      },
      Qt::QueuedConnection);
}

}  // namespace UHandOverBridge
