/*
 * Builds a database file by running the createdb script as a child process and waiting for it;
 * FreshDatabase does so inside the program folder its base class has already made.
 */
#include "support/FreshDatabase.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testsupport {

void CreateDatabaseFile(const std::filesystem::path& AFile) {
  const std::string script = QUARNEL_SOURCE_DIR "/scripts/createdb";
  const std::string file = AFile.string();
  std::vector<char*> argv = {const_cast<char*>(script.c_str()), const_cast<char*>(file.c_str()),
                             nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + script);
  int status = 0;
  pid_t waited = 0;
  // A signal may interrupt the wait while the child still runs, so EINTR waits again.
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A child ended by a signal has no exit code and counts as failed too.
  if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("scripts/createdb failed for " + file);
}

FreshDatabase::FreshDatabase() : file_(Path() / "Quarnel.dat") {
  CreateDatabaseFile(file_);
}

}  // namespace testsupport
