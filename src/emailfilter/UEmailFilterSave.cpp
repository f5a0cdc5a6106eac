/*
 * Writes one list of addresses to a file in the chosen format and keeps the dialog's file name in
 * step with that format. SaveFilteredEmails builds the dialog with a suggested name, lets the
 * callback change name and format, and on confirmation calls SaveToFile. The file is written in
 * full to a replacement, which takes effect only with the final Commit.
 */
#include "emailfilter/UEmailFilterSave.h"

#include <exception>

#include "Generic/ULog.h"
#include "Generic/UStringFileStream.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"
#include "platform/StringList.h"
#include "platform/UserDialogs.h"

namespace UEmailFilterSave {

// The position of a text is its TEmailSaveFormat value, so both must be kept in the same order.
const char* const SFormatItems[4] = {
    "Emails only. Line by line", "Emails only. One line, \";\" delimiter",
    "Emails only. One line, \",\" delimiter", "All fields. CSV format."};

namespace {

const char* ExtensionOf(int AFormat) {
  return AFormat == sfAllFields ? ".csv" : ".txt";
}

void WriteItems(UStringFileStream::TStringFileStream& AFile, const std::vector<TEmailItem>& AItems,
                int AColumns, int AFormat) {
  if (AFormat == sfEmailsSemicolon || AFormat == sfEmailsComma) {
    const char delimiter = AFormat == sfEmailsSemicolon ? ';' : ',';
    std::string joined;
    for (size_t i = 0; i < AItems.size(); ++i) {
      if (i > 0) joined += delimiter;
      joined += AItems[i].Email;
    }
    AFile.WriteString(joined);
    return;
  }
  // The line format writes column 0, the address, alone. For all fields, 3 columns give address,
  // URL and title, and a fourth adds the reason.
  const int columns = AFormat == sfAllFields ? AColumns : 1;
  std::vector<std::string> fields;
  for (const TEmailItem& item : AItems) {
    fields.clear();
    for (int c = 0; c < columns; ++c) fields.push_back(item.Column(c));
    AFile.WriteString(platform::GetCommaText(fields));
  }
}

}  // namespace

TfrmEmailFilterSave::TfrmEmailFilterSave(const std::string& AFilePrefix)
    : FFileName(platform::ProgramFolder() / "Data" /
                (platform::LowerCaseAscii(AFilePrefix) + "_emails.txt")) {}

void TfrmEmailFilterSave::SetFormat(int AFormat) {
  FFormat = AFormat;
  // An empty name is left empty: replacing its extension would make it ".txt" or ".csv", and
  // SaveEnabled would then take that for a file name.
  if (!FFileName.empty()) FFileName.replace_extension(ExtensionOf(AFormat));
}

std::string TfrmEmailFilterSave::SaveDialogFilter() const {
  return FFormat == sfAllFields ? "Csv file|*.csv" : "Text file|*.txt";
}

std::filesystem::path TfrmEmailFilterSave::SaveDialogFileName() const {
  std::filesystem::path name = FFileName.filename();
  if (!name.empty()) name.replace_extension(ExtensionOf(FFormat));
  return name;
}

bool TfrmEmailFilterSave::SaveToFile(const std::vector<TEmailItem>& AItems, int AColumns) const {
  try {
    UStringFileStream::TFileReplacement file(FFileName);
    WriteItems(file.Stream(), AItems, AColumns, FFormat);
    // Commit is inside the try block, so its failure is also shown and logged.
    file.Commit();
    return true;
  } catch (const std::exception& e) {
    platform::MessageDlg(std::string("Cannot save data.\r\n") + e.what(),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    ULog::AppLog().LogMessage(std::string("GenerateTextFile failed: ") + e.what());
    return false;
  }
}

void SaveFilteredEmails(const std::vector<TEmailItem>& AItems, int AColumns,
                        const std::string& AFilePrefix,
                        const std::function<bool(TfrmEmailFilterSave&)>& AShowModal) {
  TfrmEmailFilterSave dialog(AFilePrefix);
  // The result can be ignored because SaveToFile reports its own failure to the user.
  if (AShowModal(dialog)) dialog.SaveToFile(AItems, AColumns);
}

}  // namespace UEmailFilterSave
