/*
 * Takes a non-blocking exclusive lock on a file and keeps its descriptor open until destruction.
 */
#include "frontend/USingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace USingleInstance {

const char* const SMutexName = "{5B8E2C71-3F4A-4D9E-B6A0-91C7E2D45F38}";

TSingleInstance::TSingleInstance() : TSingleInstance(platform::PrivateTempFolder()) {}

TSingleInstance::TSingleInstance(const std::filesystem::path& AFolder) {
  const std::filesystem::path file = AFolder / (std::string(SMutexName) + ".lock");
  // Without O_CLOEXEC a program started from this process would inherit the descriptor and could
  // keep the lock after this process ends.
  FFile = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FFile < 0) return;
  if (::flock(FFile, LOCK_EX | LOCK_NB) != 0) {
    ::close(FFile);
    FFile = -1;
  }
}

TSingleInstance::~TSingleInstance() {
  if (FFile >= 0) ::close(FFile);
}

}  // namespace USingleInstance
