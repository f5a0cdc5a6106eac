#pragma once
// The desktop's opener (QDesktopServices) behind UShellExec: addresses go to the user's browser or
// mail program, files and folders to their default program. Installed by main for the program's
// life. Without a screen (the offscreen platform of a command-line run) nothing is opened.
#include "frontend/UShellExec.h"

namespace UQtShellOpener {

class TQtShellOpener : public UShellExec::IShellOpener {
 public:
  TQtShellOpener();
  ~TQtShellOpener() override;
  TQtShellOpener(const TQtShellOpener&) = delete;
  TQtShellOpener& operator=(const TQtShellOpener&) = delete;

  bool OpenURL(const std::string& AURL) override;
  bool OpenPath(const std::filesystem::path& APath) override;

 private:
  bool FHeadless;
};

}  // namespace UQtShellOpener
