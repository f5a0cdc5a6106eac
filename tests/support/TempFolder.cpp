/*
 * Makes a uniquely named folder, removes it on destruction, and reads and writes whole files as
 * raw bytes. ProgramHome points QUARNEL_HOME at its folder and later restores the former state;
 * the variable belongs to the process, so nested homes must end in reverse order.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "quarnel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramHome::ProgramHome() {
  if (const char* old = std::getenv("QUARNEL_HOME")) {
    had_home_ = true;
    old_home_ = old;
  }
  ::setenv("QUARNEL_HOME", Path().c_str(), 1);
}

ProgramHome::~ProgramHome() {
  if (had_home_)
    ::setenv("QUARNEL_HOME", old_home_.c_str(), 1);
  else
    ::unsetenv("QUARNEL_HOME");
}

}  // namespace testsupport
