#include "frontend/USessionDataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "frontend/USaveExtractedData.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/MemTable.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"

namespace USessionDataFiles {

namespace fs = std::filesystem;
using platform::TFieldDef;
using platform::TFieldType;
using platform::TFieldValue;
using platform::TMemTable;

const char* const SMetaFile = "metatag.csv";
const char* const SEmailFile = "emails.csv";
const char* const SPhoneFile = "phones.csv";
const char* const SFaxFile = "faxes.csv";
const char* const SURLFile = "urls.txt";
const char* const SOtherURLFile = "nonhtml_urls.txt";
const char* const SStateFile = ".datafiles.state";

namespace {
const char* const kEmailListFile = "emails.txt";
}  // namespace

const std::array<const char*, 7> DataFileNames = {SMetaFile, SEmailFile, kEmailListFile, SPhoneFile,
                                                  SFaxFile,  SURLFile,   SOtherURLFile};

const std::array<TSaveButton, 7> SaveButtons = {{
    {"tbSaveInactiveSites", "Inactive sites", "dbgInactiveSites", "mtInactiveSites"},
    {"tbSaveMetaTags", "Meta tags", "dbgMetaTags", "mtMetaTags"},
    {"tbSaveEmails", "Emails", "dbgEmails", "mtEmails"},
    {"tbSavePhones", "Phones", "dbgPhones", "mtPhones"},
    {"tbSaveFaxes", "Faxes", "dbgFaxes", "mtFaxes"},
    {"tbSaveMerged", "Merged list", "dbgMerged", "mtMerged"},
    {"tbSaveUrls", "Urls list", "dbgUrls", "mtURLList"},
}};
const char* const SSaveButtonHint = "Save shown data in the different formats";

namespace {

// Rows written with one call of the writer: bounds the memory of a long catch-up.
constexpr size_t kBatchRows = 2000;
// Longer than any stored value: the files take the values whole.
constexpr int kWholeValue = 1 << 16;

// The stored tables the files come from, in the order of the bounds query.
enum TSource { tsMeta, tsEmail, tsPhone, tsFax, tsUrl, tsOtherUrl, kSources };
const char* const kSourceTables[kSources] = {"EXTRACTED_META",  "EXTRACTED_EMAIL",
                                             "EXTRACTED_PHONE", "EXTRACTED_FAX_",
                                             "EXTRACTED_URL",   "EXTRACTED_OTHER_URL"};

// A column of a file: its header name, and where its text comes from.
enum class TColumnKind { Text, PageSize, LastModified, Empty };
struct TColumn {
  const char* Name;
  const char* StoredColumn;
  TColumnKind Kind = TColumnKind::Text;
};

// One data file: its name, the caption handed to the export, whether it holds the first column
// alone (one value per line), its stored table and its columns. Keywords1 (the search keywords
// found on the page) is not stored, so the files leave it empty as a reload does.
struct TDataFile {
  const char* FileName;
  const char* Caption;
  bool ListMode;
  TSource Source;
  std::vector<TColumn> Columns;
};

std::vector<TColumn> NumberColumns(const char* AName, const char* AStored) {
  return {{AName, AStored},
          {"Source", "SOURCE"},
          {"Tag", "TAG"},
          {"URL", "URL"},
          {"Title", "TITLE"},
          {"Host", "HOST"},
          {"KeywordsCnt", "KEYWORDS_CNT"},
          {"Keywords1", "", TColumnKind::Empty}};
}

const std::vector<TDataFile>& DataFiles() {
  static const std::vector<TDataFile> files = {
      {SMetaFile,
       "Meta tags",
       false,
       tsMeta,
       {{"URL", "URL"},
        {"Host", "HOST"},
        {"Domain", "DOMAIN_"},
        {"Title", "TITLE"},
        {"Description", "DESCRIPTION"},
        {"Keywords", "KEYWORDS"},
        {"Body", "BODY"},
        {"PageSize", "PAGE_SIZE_", TColumnKind::PageSize},
        {"LastModified", "LAST_MODIFIED", TColumnKind::LastModified},
        {"KeywordsCnt", "KEYWORDS_CNT"},
        {"Keywords1", "", TColumnKind::Empty}}},
      {SEmailFile,
       "Emails",
       false,
       tsEmail,
       {{"Email", "EMAIL"},
        {"Name", "NAME"},
        {"URL", "URL"},
        {"Title", "TITLE"},
        {"Host", "HOST"},
        {"KeywordsCnt", "KEYWORDS_CNT"},
        {"Keywords1", "", TColumnKind::Empty}}},
      {kEmailListFile, "Emails", true, tsEmail, {{"Email", "EMAIL"}}},
      {SPhoneFile, "Phones", false, tsPhone, NumberColumns("Phone", "PHONE")},
      {SFaxFile, "Faxes", false, tsFax, NumberColumns("Fax", "FAX_")},
      {SURLFile, "URL", true, tsUrl, {{"URL", "URL"}}},
      {SOtherURLFile, "URL", true, tsOtherUrl, {{"URL", "URL"}}},
  };
  return files;
}

// ---- The state file ----

// What one file of the set holds: the session's rows with ids in (Start, Last], and its size in
// bytes after the last of them.
struct TFileMark {
  int64_t Start = 0;
  int64_t Last = 0;
  uint64_t Size = 0;
};
struct TState {
  int64_t Session = -1;
  std::array<TFileMark, 7> Files{};
};

constexpr const char* kStateHead = "quarnel-datafiles 1";

std::optional<TState> ReadState(const fs::path& AFolder) {
  std::ifstream in(AFolder / SStateFile);
  if (!in) return std::nullopt;
  std::string head;
  std::getline(in, head);
  TState state;
  std::string word;
  if (head != kStateHead || !(in >> word >> state.Session) || word != "session")
    return std::nullopt;
  for (size_t i = 0; i < state.Files.size(); ++i) {
    TFileMark& mark = state.Files[i];
    if (!(in >> word >> mark.Start >> mark.Last >> mark.Size) || word != DataFileNames[i] ||
        mark.Start < 0 || mark.Last < mark.Start)
      return std::nullopt;
  }
  return state;
}

// Written beside and renamed over the old state, so a kill leaves the old or the new one whole.
void WriteState(const fs::path& AFolder, const TState& AState) {
  std::ostringstream text;
  text << kStateHead << "\nsession " << AState.Session << "\n";
  for (size_t i = 0; i < AState.Files.size(); ++i) {
    const TFileMark& mark = AState.Files[i];
    text << DataFileNames[i] << ' ' << mark.Start << ' ' << mark.Last << ' ' << mark.Size << "\n";
  }
  const std::string bytes = text.str();
  const fs::path target = AFolder / SStateFile;
  const fs::path temporary = AFolder / (std::string(SStateFile) + ".tmp");
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  bool written =
      fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const int error = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(written ? errno : error);
    ::unlink(temporary.c_str());
    throw platform::EInOutError("Cannot write \"" + target.string() + "\". " + reason);
  }
}

// ---- The stored rows ----

// The highest id of each stored table for the session: where a new set of files starts.
std::array<int64_t, kSources> StoredBounds(const TSessionRows& ARows) {
  std::string sql = "SELECT ";
  for (int i = 0; i < kSources; ++i) {
    sql += std::string(i ? ", " : "") + "(SELECT MAX(ID) FROM " + kSourceTables[i] +
           " WHERE EXTRACTOR_MANAGER_ID = ?) M" + std::to_string(i);
  }
  sql += " FROM RDB$DATABASE";
  UDtmDatabase::TDtmDatabase& db = ARows.Database;
  std::array<int64_t, kSources> bounds{};
  std::string failure;
  UDtmDatabase::TDbWork work(db);
  try {
    UDtmDatabase::TScopedQuery query(db);
    if (!db.OpenQuery(
            {sql, std::vector<USql::TSqlValue>(kSources, USql::TSqlValue::Int(ARows.SessionId))},
            query.Ref()))
      failure = "no connection to the database";
    for (int i = 0; failure.empty() && i < kSources; ++i)
      bounds[static_cast<size_t>(i)] = db.FieldIntValue(query.Get(), "M" + std::to_string(i));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Ended by a commit: undoing would also undo what other statements left pending.
  work.Commit();
  if (!failure.empty())
    throw platform::Exception("Cannot read the stored rows of the session: " + failure);
  return bounds;
}

std::vector<TFieldDef> FileFields(const TDataFile& AFile) {
  std::vector<TFieldDef> fields;
  for (const TColumn& column : AFile.Columns)
    fields.push_back({column.Name, TFieldType::ftString, kWholeValue, ""});
  return fields;
}

std::string ColumnText(UDtmDatabase::TDtmDatabase& ADb, UDtmDatabase::TDbQuery* AQuery,
                       const TColumn& AColumn,
                       const USessionSettings::TSessionSettings& ASettings) {
  switch (AColumn.Kind) {
    case TColumnKind::Empty:
      return {};
    case TColumnKind::PageSize:
      return ASettings.ConvertPageSize(ADb.FieldIntValue(AQuery, AColumn.StoredColumn));
    case TColumnKind::LastModified: {
      const platform::TDateTime date =
          UDbValues::ConvertStrToDate(ADb.FieldStrValue(AQuery, AColumn.StoredColumn));
      return date > 0 ? ASettings.ConvertDateToStringFormat(date) : std::string();
    }
    case TColumnKind::Text:
      break;
  }
  return ADb.FieldStrValue(AQuery, AColumn.StoredColumn);
}

uint64_t FileSize(const fs::path& AFile) {
  std::error_code error;
  const auto size = fs::file_size(AFile, error);
  if (error) throw platform::EInOutError("Cannot read the size of \"" + AFile.string() + "\".");
  return size;
}

// Appends the session's rows with ids above AMark.Last to the file, in id order, a batch at a
// time; AMark follows every batch that reached the file. APrepare runs before the first row is
// written. The caller holds a unit of work. Stops after a row read past ADeadline; returns false
// then.
bool AppendRows(const fs::path& AFileName, const TDataFile& AFile, const TSessionRows& ARows,
                TFileMark& AMark, const std::function<void()>& APrepare, TDeadline ADeadline) {
  UDtmDatabase::TDtmDatabase& db = ARows.Database;
  std::string sql = "SELECT ID";
  for (const TColumn& column : AFile.Columns)
    if (column.Kind != TColumnKind::Empty) sql += std::string(", ") + column.StoredColumn;
  // "+ 0" keeps the session's index out: the id index then reads only the rows above the mark.
  sql += std::string(" FROM ") + kSourceTables[AFile.Source] +
         " WHERE EXTRACTOR_MANAGER_ID + 0 = ? AND ID > ? ORDER BY ID";
  bool complete = true;
  UDtmDatabase::TScopedQuery query(db);
  if (!db.OpenQuery({sql,
                     {USql::TSqlValue::Int(ARows.SessionId),
                      USql::TSqlValue::Int(static_cast<int32_t>(AMark.Last))}},
                    query.Ref()))
    throw platform::Exception("Cannot read the stored rows of the session: no connection");
  TMemTable batch(FileFields(AFile), platform::TLongTexts::Plain);
  std::vector<std::string> texts(AFile.Columns.size());
  std::vector<TFieldValue> values;
  int64_t last = AMark.Last;
  auto write = [&] {
    if (batch.IsEmpty()) return;
    APrepare();
    if (!USaveExtractedData::SaveExtractedData(AFile.Caption, nullptr, batch, AFileName, true,
                                               AFile.ListMode))
      throw platform::EInOutError("Cannot write \"" + AFileName.string() + "\".");
    AMark.Last = last;
    AMark.Size = FileSize(AFileName);
    batch.Clear();
  };
  for (; !db.Eof(query.Get()); db.Next(query.Get())) {
    for (size_t i = 0; i < AFile.Columns.size(); ++i)
      texts[i] = ColumnText(db, query.Get(), AFile.Columns[i], ARows.Settings);
    values.assign(texts.begin(), texts.end());
    batch.Append(values);
    last = db.FieldIntValue(query.Get(), "ID");
    if (std::chrono::steady_clock::now() >= ADeadline) {
      complete = false;
      break;
    }
    if (batch.RecordCount() >= kBatchRows) write();
  }
  write();
  return complete;
}

bool AnyDataFile(const fs::path& AFolder) {
  std::error_code error;
  return std::any_of(DataFileNames.begin(), DataFileNames.end(),
                     [&](const char* AName) { return fs::exists(AFolder / AName, error); });
}

// "<stem>N<ext>" of a data file.
fs::path Numbered(const fs::path& AFolder, const char* AName, int ANumber) {
  const fs::path name(AName);
  return AFolder / (name.stem().string() + std::to_string(ANumber) + name.extension().string());
}

// Moves the data files aside under the first number free for the whole set.
void MoveAside(const fs::path& AFolder) {
  std::error_code error;
  int number = 0;
  while (std::any_of(DataFileNames.begin(), DataFileNames.end(), [&](const char* AName) {
    return fs::exists(Numbered(AFolder, AName, number), error);
  }))
    ++number;
  std::string failed;
  for (const char* name : DataFileNames) {
    const fs::path file = AFolder / name;
    if (!fs::exists(file, error)) continue;
    fs::rename(file, Numbered(AFolder, name, number), error);
    if (error) failed += " \"" + file.string() + "\": " + error.message() + ".";
  }
  if (!failed.empty()) throw platform::EInOutError("Cannot move the data files aside." + failed);
}

// Puts the file back to what its mark says it holds: a cut last record goes; a file that lost
// rows is started again from the set's first row.
void RepairFile(const fs::path& AFileName, TFileMark& AMark) {
  std::error_code error;
  const bool exists = fs::exists(AFileName, error);
  const uint64_t size = exists ? FileSize(AFileName) : 0;
  if (exists && size == AMark.Size && AMark.Size > 0) return;
  if (exists && size > AMark.Size && AMark.Size > 0) {
    fs::resize_file(AFileName, AMark.Size, error);
    if (error)
      throw platform::EInOutError("Cannot repair \"" + AFileName.string() + "\". " +
                                  error.message());
    return;
  }
  // Nothing of it is known to be whole: written afresh, with its header.
  if (exists && !fs::remove(AFileName, error))
    throw platform::EInOutError("Cannot rewrite \"" + AFileName.string() + "\". " +
                                error.message());
  AMark.Last = AMark.Start;
  AMark.Size = 0;
}

}  // namespace

bool SaveCurrentData(const fs::path& ADataFolder, const TSessionRows& ARows, TDeadline ADeadline) {
  // A session never stored has no rows.
  if (ARows.SessionId < 0 || ADataFolder.empty()) return true;
  std::error_code error;
  const std::optional<TState> known =
      fs::is_directory(ADataFolder, error) ? ReadState(ADataFolder) : std::nullopt;
  const bool ours = known && known->Session == ARows.SessionId;
  TState state;
  state.Session = ARows.SessionId;
  if (ours) state = *known;
  // Before the first row is written: the folder is made, and files of another session, or of no
  // known state, are moved aside; the new set gets every stored row.
  bool prepared = ours;
  const auto prepare = [&] {
    if (prepared) return;
    USaveExtractedData::CreatePrivateFolders(ADataFolder);
    if (AnyDataFile(ADataFolder)) MoveAside(ADataFolder);
    prepared = true;
  };
  std::string failure;
  bool complete = true;
  // The rows are read inside one unit of work: while it runs no page's unit is half done, so
  // every row read is committed, and rows stored later get higher ids.
  UDtmDatabase::TDbWork work(ARows.Database);
  for (size_t i = 0; complete && i < DataFiles().size(); ++i) {
    const TDataFile& file = DataFiles()[i];
    const fs::path fileName = ADataFolder / file.FileName;
    TFileMark& mark = state.Files[i];
    const TFileMark before = mark;
    try {
      if (ours) RepairFile(fileName, mark);
      complete = AppendRows(fileName, file, ARows, mark, prepare, ADeadline);
    } catch (const std::exception& e) {
      if (failure.empty()) failure = e.what();
    }
    if (mark.Last == before.Last && mark.Size == before.Size) continue;
    try {
      WriteState(ADataFolder, state);
    } catch (const std::exception& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  // Ended by a commit: undoing would also undo what other statements left pending.
  work.Commit();
  if (!failure.empty()) throw platform::Exception(failure);
  return complete;
}

void ChangeDataFiles(const fs::path& ADataFolder, const TSessionRows& ARows) {
  std::error_code error;
  // Without a folder nothing is moved aside: the files it gets will hold every stored row.
  if (ADataFolder.empty() || !fs::is_directory(ADataFolder, error)) return;
  SaveCurrentData(ADataFolder, ARows);
  MoveAside(ADataFolder);
  TState state;
  state.Session = ARows.SessionId;
  if (ARows.SessionId >= 0) {
    const std::array<int64_t, kSources> bounds = StoredBounds(ARows);
    for (size_t i = 0; i < DataFiles().size(); ++i) {
      state.Files[i].Start = state.Files[i].Last = bounds[DataFiles()[i].Source];
    }
  }
  WriteState(ADataFolder, state);
}

bool IsSessionFile(const std::string& AName) {
  if (AName == SStateFile || AName == std::string(SStateFile) + ".tmp") return true;
  constexpr std::string_view kExport = "_data.txt";
  if (AName.size() > kExport.size() && AName.ends_with(kExport)) return true;
  for (const char* file : DataFileNames) {
    const fs::path name(file);
    const std::string stem = name.stem().string();
    const std::string ext = name.extension().string();
    if (AName.size() < stem.size() + ext.size() || !AName.starts_with(stem) ||
        !AName.ends_with(ext))
      continue;
    const std::string_view number =
        std::string_view(AName).substr(stem.size(), AName.size() - stem.size() - ext.size());
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

fs::path GetSavePath(const fs::path& ADataFolder, const std::string& ATabCaption) {
  std::string name = platform::LowerCaseLocale(UUtils::Csv(ATabCaption, 0, "(") + "_data.txt");
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return ADataFolder / name;
}

}  // namespace USessionDataFiles
