/*
 * Finds the program's data folder, a private temporary folder and the place of the running binary.
 * For the first two, environment variables are asked before the built-in fallbacks.
 * PrivateTempFolder checks its folder on each call and throws on failure, whereas ProgramFolder
 * returns its path even if the folder could not be made.
 */
#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Errors.h"
#include "platform/UserAccount.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // Unset and empty look the same to the callers, so both lead to the fallback.
  return v ? std::string(v) : std::string();
}

// Creates the folder with mode 0700 when missing and refuses anything that is not a real folder
// of ours: another user's folder or a link planted in a shared /tmp.
void EnsurePrivateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw Exception("Cannot create folder " + folder.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder fails S_ISDIR. The owner is tested before
  // the mode is changed below.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw Exception("Folder " + folder.string() + " is not a private folder of this user");
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    throw Exception("Cannot protect folder " + folder.string());
}

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

}  // namespace

fs::path ProgramFolder() {
  fs::path folder;
  if (const std::string home = Env("QUARNEL_HOME"); !home.empty()) {
    folder = home;
  } else {
    std::string user_home = Env("HOME");
    if (user_home.empty()) user_home = HomeFolderOfUser();
    folder = fs::path(user_home) / ".local" / "share" / "quarnel";
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

fs::path PrivateTempFolder() {
  fs::path folder;
  if (const std::string runtime = Env("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = fs::path(runtime) / "Quarnel";
  } else {
    std::string tmp = Env("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    // The user id keeps users apart in a shared folder: id 1000 gets a name ending in -1000.
    folder = fs::path(tmp) / ("Quarnel-" + std::to_string(::geteuid()));
  }
  EnsurePrivateFolder(folder);
  return folder;
}

std::string ExecutableName() {
  const fs::path exe = ExecutablePath();
  return exe.empty() ? std::string("quarnel") : exe.stem().string();
}

fs::path ExecutableFolder() {
  const fs::path exe = ExecutablePath();
  if (!exe.empty()) return exe.parent_path();
  std::error_code ec;
  // The path is empty if the current folder cannot be determined either.
  return fs::current_path(ec);
}

void EmptyFolder(const fs::path& folder) {
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty loop instead of an exception. The
  // folder itself stays.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // An entry that cannot be removed is passed over, so the others still go.
    std::error_code ignored;
    // remove_all removes a link itself, never what it points to.
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace platform
