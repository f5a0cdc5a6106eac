#pragma once
// Where the program keeps its files. The program folder stands for "the folder of the
// executable": $QUARNEL_HOME when set, else ~/.local/share/quarnel. The temporary and download
// folder is private to the user.
#include <filesystem>
#include <string>

namespace platform {

// The program folder (created when missing).
std::filesystem::path ProgramFolder();

// $XDG_RUNTIME_DIR/Quarnel, else ${TMPDIR:-/tmp}/Quarnel-<uid>: created with mode 0700 and checked
// to be a real folder owned by the user; throws platform::Exception when it is not.
std::filesystem::path PrivateTempFolder();

// The running executable's file name without folder and extension ("quarnel").
std::string ExecutableName();

// The folder that holds the running executable; the files installed with it (the help) lie there.
std::filesystem::path ExecutableFolder();

// Removes every entry of a folder, never following links; the folder itself stays.
void EmptyFolder(const std::filesystem::path& folder);

}  // namespace platform
