#pragma once
// A started download manager with a private program folder and a test HTTP server, recording
// every status text and every ended job as the main thread sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Generic/UDownloadManager.h"
#include "platform/Synchronize.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

namespace testsupport {

class DownloadFixture : public ::testing::Test {
 protected:
  using TDownloadJobPtr = UDownloadManager::TDownloadJobPtr;

  DownloadFixture();

  // Creates a job for the address, lets setup change it, queues it and serves hand-overs until
  // it has ended.
  TDownloadJobPtr Run(const std::string& url,
                      const std::function<void(UDownloadJob::TDownloadJob&)>& setup = {});
  bool Ended(const UDownloadJob::TDownloadJob* job) const;
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The status texts reported for a job, in order.
  std::vector<std::string> StatusTexts(const UDownloadJob::TDownloadJob* job) const;

  ProgramHome home;
  TestHttpServer server;
  // Created after the server and freed before it.
  UDownloadManager::TDownloadManager manager;
  std::vector<std::pair<const UJobManager::TCustomJob*, std::string>> statuses;
  std::vector<const UJobManager::TCustomJob*> ended;
};

}  // namespace testsupport
