/*
 * Checks how a download manager creates jobs, hands them its settings and treats its work
 * directory. Tests built on the fixture use its manager and server: they set up the manager,
 * create or run a job, then read the outcome from the job. The last test builds its own managers,
 * because it must look at the disk after each is destroyed.
 */
#include "Generic/UDownloadManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Folders.h"
#include "support/DownloadFixture.h"

namespace {

using testsupport::THttpRequest;
using testsupport::THttpResponse;
namespace fs = std::filesystem;

class DownloadManagerTest : public testsupport::DownloadFixture {};

TEST_F(DownloadManagerTest, BlankAddressOrTerminatedManagerYieldsNoJob) {
  EXPECT_EQ(manager.CreateJob(" \t "), nullptr);
  EXPECT_NE(manager.CreateJob("www.example.com"), nullptr);
  manager.SafeTerminate();
  EXPECT_EQ(manager.CreateJob("http://www.example.com/"), nullptr);
}

TEST_F(DownloadManagerTest, SharesCookiesAmongJobsOnlyWhenAllowed) {
  THttpResponse setter = THttpResponse::Ok("set");
  setter.headers.emplace_back("Set-Cookie", "session=abc; Path=/");
  server.Route("/set", setter);
  // Echoes the request's Cookie header into the body, so the second job's data shows what it sent:
  // "cookie=session=abc" when sharing, a bare "cookie=" when not.
  server.Route("/get", [](const THttpRequest& request) {
    return THttpResponse::Ok("cookie=" + request.Header("Cookie"));
  });
  // The last round's jobs follow ones that kept cookies, on the same threads.
  for (const bool allowed : {false, true, false}) {
    SCOPED_TRACE(allowed);
    manager.AllowCookies = allowed;
    Run(server.Url("/set"));
    auto job = Run(server.Url("/get"));
    EXPECT_EQ(job->ResourceData(), allowed ? "cookie=session=abc" : "cookie=");
  }
}

TEST_F(DownloadManagerTest, CopiesItsSettingsIntoEveryNewJob) {
  // The numeric values all differ, so one copied into the wrong setting fails a check below.
  manager.UserName = "ann";
  manager.Password = "pw";
  manager.RedirectMaximum = 2;
  manager.ConnectTimeout = 1234;
  manager.ReadTimeout = 4321;
  manager.DownloadTimeout = 99;
  manager.HTTPProxy = {"127.0.0.1", 3128, "p", "q"};
  manager.SetDefaultMaxRetries(3);
  auto job = manager.CreateJob("www.example.com/x");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->URL(), "www.example.com/x");
  EXPECT_EQ(job->UserAgent(), manager.UserAgent);
  EXPECT_EQ(job->UserName(), "ann");
  EXPECT_EQ(job->Password(), "pw");
  EXPECT_EQ(job->RedirectMaximum(), 2);
  EXPECT_EQ(job->ConnectTimeout(), 1234);
  EXPECT_EQ(job->ReadTimeout(), 4321);
  EXPECT_EQ(job->DownloadTimeout(), 99);
  EXPECT_EQ(job->HTTPProxy().Port, 3128);
  EXPECT_EQ(job->MaxRetries(), 3);
  EXPECT_EQ(job->WorkDirectory(), manager.WorkDirectory());
  EXPECT_EQ(job->ResourceType(), UDownloadJob::rtData);
  EXPECT_EQ(job->Status(), UDownloadJob::ftpReady);
  // A job that is only ready, with nothing having run it yet, already counts as in progress.
  EXPECT_TRUE(job->InProgress());
}

TEST_F(DownloadManagerTest, BareWorkDirectoryNameGoesUnderTheProgramFolder) {
  manager.SetWorkDirectory("Downloads");
  EXPECT_EQ(manager.WorkDirectory(), platform::ProgramFolder() / "Downloads");
  EXPECT_TRUE(fs::is_directory(manager.WorkDirectory()));
}

TEST(DownloadManagerLifeTest, ClearsTheWorkDirectoryOnDestroyOnlyWhenAsked) {
  testsupport::ProgramHome home;
  for (const bool clear : {false, true}) {
    // Each round gets its own folder, so files kept by the first cannot affect the second.
    const fs::path folder = home.Path() / (clear ? "cleared" : "kept");
    {
      UDownloadManager::TDownloadManager manager;
      manager.SetWorkDirectory(folder);
      manager.ClearWorkDirectoryOnDestroy = clear;
      std::ofstream(folder / "old.gif") << "x";
    }
    // Clearing empties the folder but leaves the folder itself in place.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::exists(folder / "old.gif"), !clear);
  }
}

}  // namespace
