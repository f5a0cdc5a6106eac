#pragma once
// A temporary folder for one test, removed afterwards. ProgramHome also points QUARNEL_HOME at it
// so the program folder of the code under test is private to the test.
#include <filesystem>
#include <string>

namespace testsupport {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to a file below the folder and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// A temporary program folder: QUARNEL_HOME points at it while the object lives.
class ProgramHome : public TempFolder {
 public:
  ProgramHome();
  ~ProgramHome();

 private:
  std::string old_home_;
  bool had_home_ = false;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& AFile);

}  // namespace testsupport
