/*
 * Turns the paths and addresses behind the menu commands into calls of UShellExec. The help page,
 * web links and mail addresses go to ExecuteFile, while folders go to ShellExec with "open".
 * Nothing is remembered between calls: the caller passes in the session's folder and the links.
 */
#include "frontend/UHelpLinks.h"

#include "frontend/UShellExec.h"
#include "platform/Folders.h"
#include "platform/UserDialogs.h"
#include "store/UAppSettings.h"

namespace fs = std::filesystem;

namespace UHelpLinks {

const char* const SHelpFolderName = "help";
const char* const SHelpFileName = "index.html";

TMakerLinks MakerLinks(const UAppSettings::TAppSettings& ASettings) {
  // Filled by position, and every field is a string, so a changed order would still compile and
  // open the wrong page.
  return {ASettings.ProductWebSite, ASettings.MakerWebSite, ASettings.SupportEmail,
          ASettings.OtherTool1URL, ASettings.OtherTool2URL};
}

fs::path HelpFileName() {
  return platform::ExecutableFolder() / SHelpFolderName / SHelpFileName;
}

void OpenHelpFile(const fs::path& AFile) {
  // With an error code, exists does not throw; a path that cannot be examined counts as not found.
  std::error_code error;
  if (fs::exists(AFile, error)) {
    UShellExec::ExecuteFile(AFile.string());
  } else {
    platform::MessageDlg("File: \"" + AFile.string() + "\" not found!",
                         platform::TMsgDlgType::mtInformation, platform::mbOK);
  }
}

void mniIndexClick() {
  OpenHelpFile(HelpFileName());
}

void OpenLink(const std::string& AAddress) {
  UShellExec::ExecuteFile(AAddress);
}

void OpenSupportEmail(const TMakerLinks& ALinks) {
  OpenLink("mailto:" + ALinks.SupportEmail);
}

void actShowDataFolderExecute(const fs::path& ADataFolder) {
  if (!ADataFolder.empty()) UShellExec::ShellExec(ADataFolder.string(), "open");
}

fs::path RootDataFolder(const fs::path& ADataFolder) {
  if (ADataFolder.empty()) return platform::ProgramFolder() / "Data";
  // For "/data/s1/" parent_path would answer "/data/s1"; without the end slash it gives "/data".
  std::string folder = ADataFolder.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return fs::path(folder).parent_path();
}

void actShowRootDataFolderExecute(const fs::path& ADataFolder) {
  UShellExec::ShellExec(RootDataFolder(ADataFolder).string(), "open");
}

void actSessionInfoExecute(const std::string& AModeText) {
  platform::MessageDlg(AModeText, platform::TMsgDlgType::mtInformation, platform::mbOK);
}

}  // namespace UHelpLinks
