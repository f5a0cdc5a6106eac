#pragma once
// Stands in for the desktop's opener while it lives: records what it was asked to open.
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/UShellExec.h"

namespace uitest {

class FakeShellOpener : public UShellExec::IShellOpener {
 public:
  FakeShellOpener() { UShellExec::SetShellOpener(this); }
  ~FakeShellOpener() override { UShellExec::SetShellOpener(nullptr); }

  std::vector<std::string> Opened;  // addresses as they are, paths as "path:<path>"

  bool OpenURL(const std::string& AURL) override {
    Opened.push_back(AURL);
    return true;
  }
  bool OpenPath(const std::filesystem::path& APath) override {
    Opened.push_back("path:" + APath.string());
    return true;
  }
};

}  // namespace uitest
