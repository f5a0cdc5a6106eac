#pragma once
// Points the application log at a file of a temporary folder while the object lives, so a test can
// read the lines that the code under test wrote.
#include <filesystem>
#include <string>

#include "Generic/ULog.h"
#include "support/TempFolder.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() : file_(folder_.Path() / "test.log") {
    ULog::AppLog().SetFileName(file_);
    was_enabled_ = ULog::AppLog().Enabled.exchange(true);
  }
  ~LogCapture() {
    ULog::AppLog().Enabled = was_enabled_;
    ULog::AppLog().SetFileName({});
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far.
  std::string Text() const { return ReadFile(file_); }
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

 private:
  TempFolder folder_;
  std::filesystem::path file_;
  bool was_enabled_ = false;
};

}  // namespace testsupport
