// The real program, run from the command line on the offscreen platform against a session stored
// in a fresh database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "StoredSession.h"
#include "frontend/USingleInstance.h"
#include "store/UDtmDatabase.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"

namespace {

// Runs the program with its arguments and the test's environment plus AEnv; returns its exit
// status, or -1 when it has not ended by the deadline (it is then killed).
int RunProgram(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv,
               std::chrono::seconds ATimeout) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& entry : AEnv) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv{const_cast<char*>(QUARNEL_PROGRAM)};
    for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(QUARNEL_PROGRAM, argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a child process, no thread
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramRunTest() {
    std::filesystem::permissions(runtime.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // The C locale gives the formats the session was stored with.
    env = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C", "XDG_RUNTIME_DIR=" + runtime.Path().string()};
  }
  testsupport::TempFolder runtime;
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  std::vector<std::string> env;
};

TEST_F(ProgramRunTest, ResumeCrawlsTheStoredSessionAndExitsZero) {
  uitest::RouteSite(server);
  uitest::StoreSession(fresh.ConnectString(), "Nightly", server.Port());
  EXPECT_EQ(RunProgram({"-resume", "nightly"}, env, std::chrono::seconds(120)), 0);
  EXPECT_GE(server.RequestCount(), 2u);
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  EXPECT_EQ(db->RecordCount("FROM EXTRACTED_EMAIL"), 2);
  EXPECT_TRUE(std::filesystem::exists(fresh.File().parent_path() / "quarnel.set"));
}

TEST_F(ProgramRunTest, MissingDatabaseFailsTheStart) {
  std::filesystem::remove(fresh.File());
  EXPECT_EQ(RunProgram({}, env, std::chrono::seconds(60)), 1);
  EXPECT_FALSE(std::filesystem::exists(fresh.File().parent_path() / "quarnel.set"));
}

TEST_F(ProgramRunTest, SecondInstanceExits) {
  const std::filesystem::path folder = runtime.Path() / "Quarnel";
  std::filesystem::create_directory(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  USingleInstance::TSingleInstance first(folder);
  ASSERT_TRUE(first.Acquired());
  EXPECT_FALSE(USingleInstance::TSingleInstance(folder).Acquired());
  EXPECT_EQ(RunProgram({}, env, std::chrono::seconds(60)), 1);
}

}  // namespace
