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
  bool Ended(const UJobManager::TCustomJob* job) const;
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The status texts reported for a job, in order.
  std::vector<std::string> StatusTexts(const UJobManager::TCustomJob* job) const;

  // Every status change is reported, so the tests read each one; put back at the end.
  struct TEveryReport {
    uint32_t interval = UDownloadJob::CFG_StatusReportInterval.exchange(0);
    ~TEveryReport() { UDownloadJob::CFG_StatusReportInterval = interval; }
  } everyReport;
  ProgramHome home;
  TestHttpServer server;
  // Created after the server and freed before it.
  UDownloadManager::TDownloadManager manager;
  // By job ID: a freed job's address may come back for a new job.
  std::vector<std::pair<int32_t, std::string>> statuses;
  std::vector<int32_t> ended;
};

}  // namespace testsupport
