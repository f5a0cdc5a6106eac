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
        // Cleared first: a call queued while these run posts again.
        FPosted = false;
        platform::ProcessHandOvers();
      },
      Qt::QueuedConnection);
}

}  // namespace UHandOverBridge
