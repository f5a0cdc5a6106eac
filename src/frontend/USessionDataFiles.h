#pragma once
// The session data files: seven text files in the session's data folder that hold the session's
// stored rows. The database is the record and the files are derived from it: each flush appends
// the rows stored since the last one, read from the database in id order, and a small state file
// in the folder says which session the files belong to, the last row id each file holds and the
// size it had then. Whatever ended the last run (a kill, a full disk, a database failure), the next
// flush cuts a file back to its recorded size and appends from its recorded row on, so every
// stored row is in its files exactly once and no file keeps a partial record. Before a fresh run
// the old files are moved aside under one number. Also the default file name of a result tab's
// Save. Qt-free; main thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace USessionSettings {
class TSessionSettings;
}

namespace USessionDataFiles {

extern const char* const SMetaFile;      // "metatag.csv"
extern const char* const SEmailFile;     // "emails.csv"; the plain list is "emails.txt"
extern const char* const SPhoneFile;     // "phones.csv"
extern const char* const SFaxFile;       // "faxes.csv"
extern const char* const SURLFile;       // "urls.txt"
extern const char* const SOtherURLFile;  // "nonhtml_urls.txt"
extern const char* const SStateFile;     // ".datafiles.state": what the files hold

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

// Where the files' rows come from: the stored rows of one session; its settings give the
// page-size and date formats.
struct TSessionRows {
  UDtmDatabase::TDtmDatabase& Database;
  int32_t SessionId;
  const USessionSettings::TSessionSettings& Settings;
};

// Brings the data files of ADataFolder up to the database: each file gets the session's rows it
// does not hold yet, in id order. A file cut by a kill is cut back to its last whole record first;
// a file that lost rows (deleted, shortened) is written again from its first row. Files of
// another session, or of no known state, are moved aside first. The folder is made (private)
// only when there is a row to write. Every file is tried; then the first failure is raised
// (platform::Exception) and the rows not written wait in the database for the next call.
// With a deadline the call stops once it has passed (at least one row is written first); what
// was written is recorded, and the next call goes on from there. Returns true when the files hold
// every stored row, false when the deadline cut the call short.
using TDeadline = std::chrono::steady_clock::time_point;
bool SaveCurrentData(const std::filesystem::path& ADataFolder, const TSessionRows& ARows,
                     TDeadline ADeadline = TDeadline::max());

// Brings the files up to the database (SaveCurrentData), then moves the seven data files aside
// under one number, the first N for which no "<name>N<ext>" of the set exists, and starts a new
// set that holds only the rows stored from now on. A missing folder is left missing (its files,
// when made, hold every stored row). A failed move leaves the files and their state as they were
// and is raised.
void ChangeDataFiles(const std::filesystem::path& ADataFolder, const TSessionRows& ARows);

// True when AName is a file that a session writes to its data folder: a data file, a copy moved
// aside, the state file, or a result tab's "_data.txt" export.
bool IsSessionFile(const std::string& AName);

// The default file name of a result tab's Save: the tab's caption up to an opening bracket, with
// "_data.txt" after it, in lower case and without blanks, in the data folder.
std::filesystem::path GetSavePath(const std::filesystem::path& ADataFolder,
                                  const std::string& ATabCaption);

}  // namespace USessionDataFiles
