#pragma once
// A download job for tests of the crawl sessions: it is queued like any job, offers the result the
// test sets before queuing it, and works until the test finishes it or it is killed (or not at
// all when Waits is False).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Generic/UDownloadSession.h"
#include "Generic/UJobManager.h"
#include "platform/Synchronize.h"

namespace testsupport {

class TFakeDownloadJob : public UJobManager::TCustomJob,
                         public UDownloadSession::TDownloadResultSource {
 public:
  explicit TFakeDownloadJob(bool AWaits = true) : Waits(AWaits) {}

  // Set before the job is queued.
  UDownloadSession::TDownloadJobResult Result;
  bool Succeeds = true;
  const bool Waits;

  std::atomic<bool> Started{false};

  void Finish() {
    std::lock_guard guard(FLock);
    FFinished = true;
    FGate.notify_all();
  }

  UDownloadSession::TDownloadJobResult DownloadResult() const override { return Result; }

 protected:
  void DoJob() override {
    Started = true;
    platform::WakeMainThread();
    {
      std::unique_lock guard(FLock);
      if (Waits) FGate.wait(guard, [this] { return FFinished || Terminated(); });
    }
    if (!Succeeds) throw std::runtime_error("download failed");
  }
  void ThreadKillQuery(bool& ForceKill) override {
    {
      std::lock_guard guard(FLock);
      FGate.notify_all();
    }
    TCustomJob::ThreadKillQuery(ForceKill);
  }

 private:
  std::mutex FLock;
  std::condition_variable FGate;
  bool FFinished = false;
};

inline std::shared_ptr<TFakeDownloadJob> FakeJob(bool AWaits = true) {
  return std::make_shared<TFakeDownloadJob>(AWaits);
}

}  // namespace testsupport
