#pragma once
// Saving one list of the e-mail filtering tool: the "Save emails" dialog without its widgets
// (file name, format, the state of its Save button, what its save-file dialog starts with) and
// the writing of the file in one of four formats.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "emailfilter/UEmailFilterTool.h"

namespace UEmailFilterSave {

using UEmailFilterTool::TEmailItem;

// The items of the "File format" radio group, by index.
enum TEmailSaveFormat : int {
  sfEmailsLines = 0,      // "Emails only. Line by line"
  sfEmailsSemicolon = 1,  // "Emails only. One line, \";\" delimiter"
  sfEmailsComma = 2,      // "Emails only. One line, \",\" delimiter"
  sfAllFields = 3,        // "All fields. CSV format."
};

extern const char* const SFormatItems[4];

class TfrmEmailFilterSave {
 public:
  // The suggested name: the program folder's "Data" folder, the prefix in lower case and
  // "_emails.txt"; the first format.
  explicit TfrmEmailFilterSave(const std::string& AFilePrefix);

  const std::filesystem::path& FileName() const { return FFileName; }
  // edtFileNameChange.
  void SetFileName(std::filesystem::path AFileName) { FFileName = std::move(AFileName); }
  int Format() const { return FFormat; }
  // rgFormatClick: the name's extension becomes ".csv" for the all-fields format, ".txt" for
  // the others (appended when the name has none).
  void SetFormat(int AFormat);
  // UpdateButtons: Save needs a file name.
  bool SaveEnabled() const { return !FFileName.empty(); }

  // What btnFileClick's "Save data" dialog starts with: its filter, its file name (with the
  // format's extension) and its folder.
  std::string SaveDialogFilter() const;
  std::filesystem::path SaveDialogFileName() const;
  std::filesystem::path SaveDialogFolder() const { return FFileName.parent_path(); }

  // Writes the items (AColumns of them per item for the all-fields format) to the file, through
  // a temporary file beside it. A failure is shown ("Cannot save data.\r\n" and the reason) and
  // logged ("GenerateTextFile failed: "); false then, and an older file stays as it was.
  bool SaveToFile(const std::vector<TEmailItem>& AItems, int AColumns) const;

 private:
  std::filesystem::path FFileName;
  int FFormat = sfEmailsLines;
};

// Shows the dialog through AShowModal (true: the user pressed Save) and then saves the list.
void SaveFilteredEmails(const std::vector<TEmailItem>& AItems, int AColumns,
                        const std::string& AFilePrefix,
                        const std::function<bool(TfrmEmailFilterSave&)>& AShowModal);

}  // namespace UEmailFilterSave
