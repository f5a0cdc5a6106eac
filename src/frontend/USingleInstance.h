#pragma once
// One running program per user: the lock file SMutexName + ".lock" in the user's private
// temporary folder, held with flock for the life of the object. The kernel drops the lock when
// the process ends, however it ends.
#include <filesystem>
#include <string>

namespace USingleInstance {

extern const char* const SMutexName;

class TSingleInstance {
 public:
  // Tries to take the lock in AFolder (default: the private temporary folder).
  TSingleInstance();
  explicit TSingleInstance(const std::filesystem::path& AFolder);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another instance holds the lock (or the file cannot be opened).
  bool Acquired() const { return FFile >= 0; }

 private:
  int FFile = -1;
};

}  // namespace USingleInstance
