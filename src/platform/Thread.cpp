#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <ctime>

namespace platform {
namespace {

// Nice values for the priorities; raising a priority needs privileges, so those stay at 0.
int NiceOf(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return 19;
    case tpLowest:
      return 10;
    case tpLower:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

TThread::~TThread() {
  assert(!Started() || FThread.get_id() != std::this_thread::get_id());
  WaitFor();
}

void TThread::Resume() {
  std::lock_guard guard(FLock);
  if (FStarted.load()) return;
  FThread = std::thread(&TThread::Run, this);
  FStarted = true;
}

void TThread::Terminate() {
  FTerminated = true;
  CancelHandOvers(this);
}

void TThread::WaitFor() {
  if (!Started()) return;
  if (IsMainThread()) {
    PumpUntil([this] { return Finished(); }, std::chrono::steady_clock::time_point::max());
  }
  std::lock_guard guard(FLock);
  if (FThread.joinable()) FThread.join();
}

void TThread::SetPriority(TThreadPriority value) {
  FPriority = value;
  if (FTid.load() != 0) ApplyPriority();
}

void TThread::ApplyPriority() {
  // Errors are ignored: a priority is a wish, not a requirement.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(FTid.load()), NiceOf(FPriority.load()));
}

void TThread::Run() {
  FTid = static_cast<int>(syscall(SYS_gettid));
  if (NiceOf(FPriority.load()) != 0) ApplyPriority();
  Execute();
  FTid = 0;
  FFinished = true;
  WakeMainThread();
}

}  // namespace platform
