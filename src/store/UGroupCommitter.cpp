#include "store/UGroupCommitter.h"

#include <utility>

#include "store/UDtmDatabase.h"

namespace UDtmDatabase {

TGroupCommitter::TGroupCommitter(TDtmDatabase& ADatabase, std::function<void()> AOnEnd)
    : FDatabase(ADatabase), FOnEnd(std::move(AOnEnd)) {}

TGroupCommitter::~TGroupCommitter() {
  {
    std::lock_guard guard(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TGroupCommitter::Start() {
  {
    std::lock_guard guard(FLock);
    FRequested = true;
    FEnded = false;
    FError = nullptr;
  }
  FRunning = true;
  if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
  FWake.notify_all();
}

bool TGroupCommitter::Ended() {
  std::lock_guard guard(FLock);
  return FEnded;
}

void TGroupCommitter::Finish() {
  if (!FRunning) return;
  std::unique_lock guard(FLock);
  FWake.wait(guard, [this] { return FEnded; });
  FRunning = false;
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

void TGroupCommitter::Run() {
  std::unique_lock guard(FLock);
  for (;;) {
    // A commit asked for is made even when the owner is going: its units are sound.
    FWake.wait(guard, [this] { return FRequested || FQuit; });
    if (!FRequested) return;
    FRequested = false;
    guard.unlock();
    std::exception_ptr error;
    try {
      FDatabase.CommitDeferred();
    } catch (...) {
      error = std::current_exception();
    }
    guard.lock();
    FError = error;
    FEnded = true;
    FWake.notify_all();
    // Called under the lock, so the owner cannot free this object before the call returns.
    if (FOnEnd) FOnEnd();
  }
}

}  // namespace UDtmDatabase
