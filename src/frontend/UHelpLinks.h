#pragma once
// The Help and View menus' commands that open something: the help pages, the maker's pages, the
// session's data folders and the session summary. They open through UShellExec, so a target that
// cannot be opened shows nothing; the only message is the help's not-found box. Main thread only.
#include <filesystem>
#include <string>

namespace UAppSettings {
class TAppSettings;
}

namespace UHelpLinks {

// The help pages are installed as the folder "help" beside the executable; "index.html" is their
// contents page.
extern const char* const SHelpFolderName;  // "help"
extern const char* const SHelpFileName;    // "index.html"

// The maker's addresses that the links open, from the program settings.
struct TMakerLinks {
  std::string ProductWebSite;
  std::string MakerWebSite;
  std::string SupportEmail;  // an address; "mailto:" is put in front when the link opens it
  std::string OtherTool1URL;
  std::string OtherTool2URL;
};
TMakerLinks MakerLinks(const UAppSettings::TAppSettings& ASettings);

// The help's contents page beside the executable.
std::filesystem::path HelpFileName();
// Opens the help page AFile, or says that it was not found, naming the path.
void OpenHelpFile(const std::filesystem::path& AFile);
// Help > Index, F1 and Quick Links' "Help File / FAQ": opens HelpFileName().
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
