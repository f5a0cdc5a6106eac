/*
 * Keeps one process-wide set of formats behind a mutex; readers get a copy, so a later change does
 * not alter formats already in hand.
 */
#include "platform/FormatSettings.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& FormatsLock() {
  static std::mutex lock;
  return lock;
}
FormatSettings& Formats() {
  static FormatSettings formats;
  return formats;
}

}  // namespace

FormatSettings CurrentFormats() {
  std::lock_guard guard(FormatsLock());
  return Formats();
}

void SetCurrentFormats(const FormatSettings& formats) {
  std::lock_guard guard(FormatsLock());
  Formats() = formats;
}

}  // namespace platform
