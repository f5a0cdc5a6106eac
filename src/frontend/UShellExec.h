#pragma once
// Opening a file, a folder or an address with the user's default program. The desktop's opener
// stands behind IShellOpener: the front end installs one for the program's life, tests install a
// fake. Nothing here starts a shell or passes text to a command line. Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace UShellExec {

class IShellOpener {
 public:
  virtual ~IShellOpener() = default;
  // An absolute address in its encoded form (ASCII only), already checked: http, https or mailto.
  virtual bool OpenURL(const std::string& AURL) = 0;
  // An existing local file or folder.
  virtual bool OpenPath(const std::filesystem::path& APath) = 0;
};

// Installs the opener (null: none; nothing is then opened). Main thread only.
void SetShellOpener(IShellOpener* AOpener);

// The address as a browser may be handed it: "http://" added when the text names no scheme (a
// host, or a host with a port), then accepted only as an http or https address with a host. Bytes
// outside printable ASCII and the characters an address cannot hold are percent-encoded; nullopt
// for anything else ("file:", "javascript:", a bare path).
std::optional<std::string> BrowsableURL(std::string_view AText);

// Opens AFileName with its default program: an http, https or mailto address, or the absolute
// path of a file or folder that exists; anything else (a relative path, another scheme) opens
// nothing. The text is handed over whole, however long. False when nothing was opened (the callers
// of the menus ignore it: a target that cannot be opened shows nothing).
bool ExecuteFile(const std::string& AFileName);

// AOperation on AFileName; "open" is the only operation there is (as ExecuteFile), any other
// opens nothing.
bool ShellExec(const std::string& AFileName, std::string_view AOperation);

}  // namespace UShellExec
