/*
 * Builds a download manager, hooks two recorders into it and starts it, so that tests can read
 * status texts and finished jobs by job ID. Run takes one job through creation, setup, queuing and
 * waiting; the wait pumps hand-overs until the finish callback has put the job's ID into the list
 * that Ended searches.
 */
#include "support/DownloadFixture.h"

#include <algorithm>

namespace testsupport {

DownloadFixture::DownloadFixture() {
  // Both callbacks are in place before Start, so no early report goes unrecorded.
  manager.OnJobStatusChange = [this](UJobManager::TCustomJob* job) {
    statuses.emplace_back(job->ID(), static_cast<UDownloadJob::TDownloadJob*>(job)->StatusText());
  };
  manager.RegisterAfterJobFinishEvent(
      [this](UJobManager::TCustomJob* job) { ended.push_back(job->ID()); });
  manager.SetWorkDirectory(home.Path() / "work");
  manager.Start();
}

DownloadFixture::TDownloadJobPtr DownloadFixture::Run(
    const std::string& url, const std::function<void(UDownloadJob::TDownloadJob&)>& setup) {
  TDownloadJobPtr job = manager.CreateJob(url);
  // Changes must be made before queuing, when work may begin.
  if (setup) setup(*job);
  manager.AddJob(job);
  // A timeout marks the test failed, yet the job is still returned, perhaps unfinished.
  EXPECT_TRUE(PumpUntil([&] { return Ended(job.get()); })) << "the job did not end: " << url;
  return job;
}

bool DownloadFixture::Ended(const UJobManager::TCustomJob* job) const {
  return std::find(ended.begin(), ended.end(), job->ID()) != ended.end();
}

bool DownloadFixture::PumpUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  return platform::PumpUntil(done, timeout);
}

std::vector<std::string> DownloadFixture::StatusTexts(const UJobManager::TCustomJob* job) const {
  std::vector<std::string> texts;
  for (const auto& [sender, text] : statuses) {
    if (sender == job->ID()) texts.push_back(text);
  }
  return texts;
}

}  // namespace testsupport
