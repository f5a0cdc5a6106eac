// The real program, run from the command line on the offscreen platform against a session stored
// in a fresh database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "StoredSession.h"
#include "frontend/USingleInstance.h"
#include "store/UDtmDatabase.h"
#include "store/USearchEngines.h"
#include "support/FreshDatabase.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string ReadAll(const fs::path& AFile) {
  std::ifstream in(AFile);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program started with its arguments and the test's environment plus AEnv: its standard
// output comes through a pipe, its standard error goes to a file. Ended (SIGKILL) when the object
// goes.
class TProgram {
 public:
  static constexpr int kNotEnded = -1000;

  TProgram(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv,
           const fs::path& AErrorFile)
      : FErrorFile(AErrorFile) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    FPid = ::fork();
    if (FPid == 0) {
      for (const std::string& entry : AEnv) ::putenv(const_cast<char*>(entry.c_str()));
      ::dup2(pipeFds[1], STDOUT_FILENO);
      const int errors = ::open(AErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(errors, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(QUARNEL_PROGRAM)};
      for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(QUARNEL_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    FOutput = pipeFds[0];
  }
  ~TProgram() {
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    ::close(FOutput);
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  void Signal(int ASignal) const { ::kill(FPid, ASignal); }
  // True when the program holds AFile open.
  bool HasOpen(const fs::path& AFile) const {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(FPid) + "/fd", ec)) {
      std::error_code ignored;
      if (fs::read_symlink(fd.path(), ignored) == AFile) return true;
    }
    return false;
  }

  // Reads standard output until it holds AText; false when the output ends or the deadline
  // passes first.
  bool WaitForOutput(const std::string& AText, seconds ATimeout) {
    return WaitForOutput(AText, std::chrono::steady_clock::now() + ATimeout);
  }

  // The exit code; -1 when a signal ended the program, kNotEnded when it is still running at the
  // deadline (it is then killed). The rest of the output is read.
  int Wait(seconds ATimeout) {
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    WaitForOutput(std::string(1, '\0'), deadline);  // up to the end of the output
    int status = 0;
    while (::waitpid(FPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return kNotEnded;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a child process, no thread
    }
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Output() const { return FText; }
  std::string Errors() const { return ReadAll(FErrorFile); }

 private:
  bool WaitForOutput(const std::string& AText, std::chrono::steady_clock::time_point deadline) {
    while (FText.find(AText) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd fd{FOutput, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[512];
      const ssize_t got = ::read(FOutput, chunk, sizeof chunk);
      if (got <= 0) return false;
      FText.append(chunk, static_cast<size_t>(got));
    }
    return true;
  }

  pid_t FPid = -1;
  int FOutput = -1;
  std::string FText;
  fs::path FErrorFile;
};

class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramRunTest() {
    fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
    // The C locale gives the formats the session was stored with.
    env = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C", "XDG_RUNTIME_DIR=" + runtime.Path().string()};
  }
  std::unique_ptr<TProgram> Start(const std::vector<std::string>& AArgs) {
    return std::make_unique<TProgram>(AArgs, env, runtime.Path() / "stderr.txt");
  }
  int RunProgram(const std::vector<std::string>& AArgs, seconds ATimeout = seconds(60)) {
    auto program = Start(AArgs);
    const int code = program->Wait(ATimeout);
    output = program->Output();
    errors = program->Errors();
    return code;
  }
  fs::path Home() const { return fresh.File().parent_path(); }
  // Stores the session "Nightly" of the test site, writing to DataFolder().
  void StoreNightly() {
    uitest::StoreSession(fresh.ConnectString(), "Nightly", server.Port(), {},
                         [this](auto& s) { s.SaveDataFolder = DataFolder().string(); });
  }
  fs::path DataFolder() const { return Home() / "Data" / "Nightly"; }

  testsupport::TempFolder runtime;
  testsupport::FreshDatabase fresh;
  testsupport::TestHttpServer server;
  std::vector<std::string> env;
  std::string output, errors;
};

TEST_F(ProgramRunTest, ResumeCrawlsTheStoredSessionAndExitsZero) {
  uitest::RouteSite(server);
  StoreNightly();
  EXPECT_EQ(RunProgram({"-resume", "nightly"}, seconds(120)), 0) << errors;
  EXPECT_GE(server.RequestCount(), 2u);
  auto db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
  EXPECT_EQ(db->RecordCount("FROM EXTRACTED_EMAIL"), 2);
  EXPECT_TRUE(fs::exists(Home() / "quarnel.set"));
  // One line at the start and one at the end, on standard output.
  const std::string folder = "; data folder: " + DataFolder().string();
  EXPECT_EQ(output, "Session \"Nightly\" started (resume)" + folder +
                        "\nSession \"Nightly\" ended: pages processed 2, e-mails 2, phones 0, "
                        "faxes 0" +
                        folder + "; exit status 0 (the run ended)\n");
}

TEST_F(ProgramRunTest, HelpListsTheExitCodes) {
  EXPECT_EQ(RunProgram({"--help"}), 0);
  for (const char* line :
       {"Usage: quarnel [-resume NAME | -restart NAME]", "      0  the run ended",
        "      1  it could not start", "      3  no page could be fetched",
        "    130  ended by SIGINT", "    143  ended by SIGTERM"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

TEST_F(ProgramRunTest, MissingDatabaseFailsTheStart) {
  fs::remove(fresh.File());
  EXPECT_EQ(RunProgram({}), 1);
  EXPECT_FALSE(fs::exists(Home() / "quarnel.set"));
}

TEST_F(ProgramRunTest, SecondInstanceExits) {
  const fs::path folder = runtime.Path() / "Quarnel";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  USingleInstance::TSingleInstance first(folder);
  ASSERT_TRUE(first.Acquired());
  EXPECT_FALSE(USingleInstance::TSingleInstance(folder).Acquired());
  EXPECT_EQ(RunProgram({}), 1);
}

// Without a screen the settings dialog of an incomplete session cannot be answered: the run says
// why and ends, and the lock is free for the next run.
TEST_F(ProgramRunTest, IncompleteSessionWithoutAScreenEndsWithItsReason) {
  struct TCase {
    const char* Name;
    std::function<void(USessionSettings::TSessionSettings&)> Change;
    const char* Reason;
  };
  const TCase cases[] = {
      {"NoUrl", [](auto& s) { s.SingleURL = "http://"; }, "Please specify Starting URL"},
      {"NoKeywords",
       [](auto& s) {
         s.ExtractorMode = USessionSettings::emSearchEngine;
         s.SearchKeywords.clear();
       },
       "Please specify Search keywords"},
      {"NoList",
       [](auto& s) {
         s.ExtractorMode = USessionSettings::emURLList;
         s.URLListFileName = "/nonexistent/urls.txt";
       },
       "Please specify correct file name for URL list"},
  };
  for (const TCase& c : cases) {
    uitest::StoreSession(fresh.ConnectString(), c.Name, server.Port(), {}, c.Change);
    EXPECT_EQ(RunProgram({"-restart", c.Name}), 1) << c.Name;
    EXPECT_NE(errors.find(c.Reason), std::string::npos) << c.Name << ": " << errors;
    EXPECT_NE(errors.find(std::string("\"") + c.Name + "\" was not started"), std::string::npos)
        << errors;
    EXPECT_EQ(server.RequestCount(), 0u);
  }
}

// A start page that answers 404: the run fetched nothing, says so and exits 3.
TEST_F(ProgramRunTest, RunThatFetchedNoPageExitsThree) {
  StoreNightly();  // nothing routed: every page answers 404
  EXPECT_EQ(RunProgram({"-restart", "Nightly"}), 3) << errors;
  EXPECT_NE(errors.find("No page could be fetched; the first failure: http://www.example.com/ ("),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("404"), std::string::npos) << errors;
  EXPECT_NE(output.find("exit status 3 (no page could be fetched)"), std::string::npos) << output;
}

// SIGTERM in the middle of a run: Stop and the close run (the rows found so far reach the data
// files, the settings are saved) and the exit code says what ended it.
TEST_F(ProgramRunTest, SigtermRunsStopAndTheClose) {
  using testsupport::THttpResponse;
  server.Route("http://www.example.com/",
               THttpResponse::Ok(uitest::Html("info@example.com <a href=\"slow.html\">x</a>")));
  // A page that takes minutes: the run is still going when the signal comes.
  server.Route("http://www.example.com/slow.html",
               THttpResponse::Slow(std::string(300, 'x'), 1, std::chrono::milliseconds(500)));
  StoreNightly();
  auto program = Start({"-resume", "Nightly"});
  // The first progress line comes ten seconds into the run, after the start page.
  ASSERT_TRUE(program->WaitForOutput("Progress: pages processed 1, e-mails 1", seconds(60)))
      << program->Output() << program->Errors();
  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(seconds(60)), 143) << program->Errors();
  EXPECT_NE(program->Output().find("Session \"Nightly\" ended: pages processed 1, e-mails 1"),
            std::string::npos)
      << program->Output();
  EXPECT_NE(program->Output().find("exit status 143 (ended by SIGTERM)"), std::string::npos);
  EXPECT_NE(ReadAll(DataFolder() / "emails.txt").find("info@example.com"), std::string::npos);
  EXPECT_TRUE(fs::exists(Home() / "quarnel.set"));
}

// A start-up that takes long (a search-engine list of many thousand hosts, each compared with
// every other) ends at a signal too.
TEST_F(ProgramRunTest, SigintEndsALongStartUp) {
  {
    std::ofstream list(USearchEngines::TSearchEngineList::FileName());
    for (int i = 0; i < 60000; ++i)
      list << "\"All\", \"E" << i << "\", \"http://host" << i << ".example/?q=\", \"1\",\n";
  }
  auto program = Start({});
  // Once the database is open, the list is next.
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (!program->HasOpen(fs::canonical(fresh.File())) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a child process, no thread
  ASSERT_TRUE(program->HasOpen(fs::canonical(fresh.File())));
  program->Signal(SIGINT);
  EXPECT_EQ(program->Wait(seconds(20)), 130);
  EXPECT_FALSE(fs::exists(Home() / "quarnel.set"));
}

}  // namespace
