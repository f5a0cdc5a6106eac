/*
 * Answers who runs the program by looking a user id up in the account database; the three public
 * functions differ only in the id and the field they ask Lookup for.
 */
#include "platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// Returns the account entry's name or home folder; getpwuid_r keeps this thread-safe.
std::string Lookup(uid_t uid, bool home) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size; 16384 bytes serve then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  return home ? std::string(found->pw_dir) : std::string(found->pw_name);
}

}  // namespace

std::string CurrentUserName() {
  return Lookup(::geteuid(), false);
}
std::string RealUserName() {
  return Lookup(::getuid(), false);
}
std::string HomeFolderOfUser() {
  return Lookup(::geteuid(), true);
}

}  // namespace platform
