#pragma once
// The Help and View menus' commands that open something: the help file, the maker's pages, the
// session's data folders and the session summary. They open through UShellExec, so a target that
// cannot be opened shows nothing; the only message is the help file's. Main thread only.
#include <filesystem>
#include <string>

namespace UAppSettings {
class TAppSettings;
}

namespace UHelpLinks {

extern const char* const SHelpFileName;  // "Quarnel.chm"

// The maker's addresses that the links open, from the program settings.
struct TMakerLinks {
  std::string ProductWebSite;
  std::string MakerWebSite;
  std::string SupportEmail;  // an address; "mailto:" is put in front when the link opens it
  std::string OtherTool1URL;
  std::string OtherTool2URL;
};
TMakerLinks MakerLinks(const UAppSettings::TAppSettings& ASettings);

// The help file in the program folder.
std::filesystem::path HelpFileName();
// Help > Index: opens the help file, or says which file was not found.
void mniIndexClick();
// A web link of a menu, Quick Links or About: opens the address.
void OpenLink(const std::string& AAddress);
// Quick Links > "Support Email": a new message to the maker's support.
void OpenSupportEmail(const TMakerLinks& ALinks);

// View > Session data folder: opens the session's data folder when it exists.
void actShowDataFolderExecute(const std::filesystem::path& ADataFolder);
// The folder View > Root data folder opens: the one that holds the session's data folder when it
// is set, else "Data" in the program folder.
std::filesystem::path RootDataFolder(const std::filesystem::path& ADataFolder);
void actShowRootDataFolderExecute(const std::filesystem::path& ADataFolder);
// View > Show session info: the chart's hint (the active session's mode) in an information box.
void actSessionInfoExecute(const std::string& AModeText);

}  // namespace UHelpLinks
