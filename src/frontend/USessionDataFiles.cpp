#include "frontend/USessionDataFiles.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "frontend/USaveExtractedData.h"
#include "platform/Cp1252.h"

namespace USessionDataFiles {

namespace fs = std::filesystem;

const char* const SMetaFile = "metatag.csv";
const char* const SEmailFile = "emails.csv";
const char* const SPhoneFile = "phones.csv";
const char* const SFaxFile = "faxes.csv";
const char* const SURLFile = "urls.txt";
const char* const SOtherURLFile = "nonhtml_urls.txt";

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

const char* const kEmailListFile = "emails.txt";

// One data file: its name, the caption handed to the export, and whether it holds the first
// field alone, one value per line.
struct TDataFile {
  const char* FileName;
  const char* Caption;
  bool ListMode;
  TMemTable& (*Table)(const TShadowTables&);
};

// The files in the order they are written; both e-mail files come from one table.
const std::array<TDataFile, 7> kDataFiles = {{
    {SMetaFile, "Meta tags", false,
     [](const TShadowTables& t) -> TMemTable& { return t.tmpMetaTags; }},
    {SEmailFile, "Emails", false, [](const TShadowTables& t) -> TMemTable& { return t.tmpEmails; }},
    {kEmailListFile, "Emails", true,
     [](const TShadowTables& t) -> TMemTable& { return t.tmpEmails; }},
    {SPhoneFile, "Phones", false, [](const TShadowTables& t) -> TMemTable& { return t.tmpPhones; }},
    {SFaxFile, "Faxes", false, [](const TShadowTables& t) -> TMemTable& { return t.tmpFaxes; }},
    {SURLFile, "URL", true, [](const TShadowTables& t) -> TMemTable& { return t.tmpURLList; }},
    {SOtherURLFile, "URL", true,
     [](const TShadowTables& t) -> TMemTable& { return t.tmpOtherURLList; }},
}};

}  // namespace

void TSessionDataFiles::SaveCurrentData(const fs::path& ADataFolder, const TShadowTables& ATables) {
  if (std::all_of(kDataFiles.begin(), kDataFiles.end(),
                  [&](const TDataFile& f) { return f.Table(ATables).IsEmpty(); }))
    return;
  std::error_code error;
  fs::create_directories(ADataFolder, error);
  if (error) {
    // The rows wait for the next call.
    ULog::AppLog().LogMessage("SaveCurrentData failed: cannot create the folder \"" +
                              ADataFolder.string() + "\". " + error.message());
    return;
  }
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    const TDataFile& file = kDataFiles[i];
    const TMemTable& table = file.Table(ATables);
    // Emptied behind our back: its rows were never written here, so start again at its top.
    if (table.RecordCount() < FWritten[i]) FWritten[i] = 0;
    if (table.RecordCount() == FWritten[i]) continue;
    try {
      if (USaveExtractedData::SaveExtractedData(file.Caption, nullptr, table,
                                                ADataFolder / file.FileName, true, file.ListMode,
                                                nullptr, FWritten[i]))
        FWritten[i] = table.RecordCount();
    } catch (const std::exception& e) {
      ULog::AppLog().LogMessage(std::string("SaveCurrentData failed: ") + e.what());
    }
  }
  // A table goes once every file it feeds holds all its rows.
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    TMemTable& table = kDataFiles[i].Table(ATables);
    bool done = true;
    for (size_t j = 0; j < kDataFiles.size(); ++j)
      if (&kDataFiles[j].Table(ATables) == &table && FWritten[j] != table.RecordCount())
        done = false;
    if (!done || table.IsEmpty()) continue;
    table.Clear();
    for (size_t j = 0; j < kDataFiles.size(); ++j)
      if (&kDataFiles[j].Table(ATables) == &table) FWritten[j] = 0;
  }
}

void ChangeDataFiles(const fs::path& ADataFolder) {
  for (const TDataFile& file : kDataFiles) RenameDataFile(ADataFolder / file.FileName);
}

void RenameDataFile(const fs::path& AFileName) {
  std::error_code error;
  if (!fs::exists(AFileName, error)) return;
  const std::string stem = AFileName.stem().string();
  const std::string ext = AFileName.extension().string();
  int number = 0;
  auto numbered = [&] { return AFileName.parent_path() / (stem + std::to_string(number) + ext); };
  while (fs::exists(numbered(), error)) ++number;
  fs::rename(AFileName, numbered(), error);
  if (error)
    ULog::AppLog().LogMessage("RenameDataFile failed: \"" + AFileName.string() + "\". " +
                              error.message());
}

fs::path GetSavePath(const fs::path& ADataFolder, const std::string& ATabCaption) {
  std::string name = platform::LowerCaseLocale(UUtils::Csv(ATabCaption, 0, "(") + "_data.txt");
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return ADataFolder / name;
}

}  // namespace USessionDataFiles
