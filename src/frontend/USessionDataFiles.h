#pragma once
// The session data files: while a session runs, the rows the crawl yields wait in the shadow
// tables and are appended, a batch at a time, to seven text files in the session's data folder;
// before a fresh run the old files are moved aside under numbered names. Also the default file
// name of a result tab's Save. Qt-free; main thread only.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/MemTable.h"

namespace USessionDataFiles {

using platform::TMemTable;

extern const char* const SMetaFile;      // "metatag.csv"
extern const char* const SEmailFile;     // "emails.csv"; the plain list is "emails.txt"
extern const char* const SPhoneFile;     // "phones.csv"
extern const char* const SFaxFile;       // "faxes.csv"
extern const char* const SURLFile;       // "urls.txt"
extern const char* const SOtherURLFile;  // "nonhtml_urls.txt"

// The Save button of each result tab: its name, the caption handed to the export, and the names
// of the grid and table it exports. All seven share one handler and one hint.
struct TSaveButton {
  const char* Button;
  const char* Caption;
  const char* Grid;
  const char* Table;
};
extern const std::array<TSaveButton, 7> SaveButtons;
extern const char* const SSaveButtonHint;  // "Save shown data in the different formats"

// The six shadow tables whose rows go to the data files; the main window owns them.
struct TShadowTables {
  TMemTable& tmpMetaTags;
  TMemTable& tmpEmails;
  TMemTable& tmpPhones;
  TMemTable& tmpFaxes;
  TMemTable& tmpURLList;
  TMemTable& tmpOtherURLList;
};

// Appends the shadow tables to the data files. A table is emptied once every file it feeds has
// all its rows; a file that failed (logged by the writer) is written again, from its first
// missing row, at the next call, and its table keeps its rows until then. Between two calls the
// shadow tables only grow at their end.
class TSessionDataFiles {
 public:
  // Writes the new rows of each table to its files in ADataFolder (created when missing) and
  // empties the tables whose files all succeeded. Nothing happens when every table is empty.
  void SaveCurrentData(const std::filesystem::path& ADataFolder, const TShadowTables& ATables);

 private:
  // Rows of each file's table already in that file, in the order of the files.
  std::array<size_t, 7> FWritten{};
};

// Moves the seven data files of ADataFolder aside (RenameDataFile each); the folder is not
// created.
void ChangeDataFiles(const std::filesystem::path& ADataFolder);
// Renames the file to the first free name of its folder formed as base name + N + extension,
// N counted from 0. A missing file is left alone; a failed rename is logged.
void RenameDataFile(const std::filesystem::path& AFileName);
// The default file name of a result tab's Save: the tab's caption up to an opening bracket, with
// "_data.txt" after it, in lower case and without blanks, in the data folder.
std::filesystem::path GetSavePath(const std::filesystem::path& ADataFolder,
                                  const std::string& ATabCaption);

}  // namespace USessionDataFiles
