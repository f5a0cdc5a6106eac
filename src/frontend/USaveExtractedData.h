#pragma once
// Export of a result table to a file: all rows or the rows selected in its grid, the fields the
// user ticks in the order the user sets, as delimited text, as one line of text, as a simple HTML
// page or as a worksheet. The rows are turned into records and written one at a time, so an
// export never holds more than one record's text. The dialog's choices live in
// TSaveExtractedDataForm, which the Qt dialog shows and tests drive without widgets. Qt-free;
// main thread only.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/MemTable.h"

namespace USaveExtractedData {

using platform::TMemTable;
using platform::TRowId;

// Items of the dialog's radio groups, numbered as the groups list them.
constexpr int AllRowsScope = 0;
constexpr int SelectedRowsScope = 1;
constexpr int TextCSVFormat = 0;
constexpr int TextLineFormat = 1;
constexpr int HTMLFormat = 2;
constexpr int ExcelFormat = 3;
constexpr int LineDelimiter = 0;
constexpr int TabDelimiter = 1;
constexpr int CSVDelimiter = 2;
constexpr int OtherDelimiter = 3;

extern const char* const SMeta;
extern const char* const STitle;
extern const char* const STrailer;
extern const char* const SCannotSaveData;  // "Cannot save data.\r\n"

// The grid over the exported table, as the export sees it: its list of selected rows.
class IExportGrid {
 public:
  virtual ~IExportGrid() = default;
  // The selected rows as ids of the table's rows, in the grid's own order.
  virtual std::vector<TRowId> SelectedRows() const = 0;
  // Adds the row to the selection.
  virtual void SelectRow(TRowId ARow) = 0;
};

// One entry of the field list: the label shown, the table's field, its check mark.
struct TFieldEntry {
  std::string Label;
  int Field = 0;
  bool Checked = true;
};

// The dialog's state and rules without widgets. The widgets show it and report every change.
class TSaveExtractedDataForm {
 public:
  // The extension the format gives the file name: ".txt", ".html" or ".xls".
  static std::string FormatExtension(int AFormat);

  // The enabling rules of the dialog.
  bool SaveEnabled() const;
  bool TextSettingsEnabled() const;
  bool AppendEnabled() const { return TextSettingsEnabled(); }
  bool DelimiterEnabled() const;
  bool UpEnabled() const;
  bool DownEnabled() const;

  // A click in any of the three radio groups: the file name takes the format's extension.
  void rgScopeClick();
  // Exchange the selected entry (with its check mark) with the one above or below; the
  // selection moves with it.
  void btnUpClick();
  void btnDownClick();

  // The browse dialog for the file name.
  struct TSaveDialogSetup {
    std::string DefaultExt;  // "*.txt"
    std::string Filter;      // "Text file|*.txt"
    std::string FileName;    // the edit's name with the format's extension
    std::string InitialDir;  // the folder of the edit's name
  };
  TSaveDialogSetup SaveDialogSetup() const;

  // The ticked entries' fields, in the list's order.
  std::vector<int> ChosenFields() const;

  std::string Caption = "Save extracted data";
  std::string FileName;  // a path (UTF-8)
  int Scope = AllRowsScope;
  int Format = TextCSVFormat;
  int TextSettings = LineDelimiter;
  std::string Delimiter = ";";
  bool Append = false;
  std::vector<TFieldEntry> Fields;
  bool FieldsEnabled = true;
  int ItemIndex = -1;  // the selected entry of the field list, -1 for none

 private:
  void Exchange(int AOther);
};

// What shows the dialog and the busy cursor: the Qt window, or a test's fake.
class ISaveDataView {
 public:
  virtual ~ISaveDataView() = default;
  // Shows the dialog modally over AForm; true when the user chose Save.
  virtual bool ShowModal(TSaveExtractedDataForm& AForm) = 0;
  // The busy cursor while the file is written.
  virtual void SetBusy(bool ABusy) = 0;
};

// The records of one export, produced one at a time: an optional header of the fields' labels,
// then the rows, either the selection in its order (rows deleted meanwhile are passed over) or
// every row from FirstRow to the last.
struct TExportData {
  const TMemTable* Table = nullptr;
  std::vector<int> Fields;
  bool WithHeader = false;
  size_t FirstRow = 0;
  std::optional<std::vector<TRowId>> Selection;

  // Records to write, the header included.
  size_t Count() const;
  void ForEachRow(const std::function<void(size_t)>& ARow) const;
};

// Makes AFolder with every missing parent; the folders it makes are private (0700). Raises
// platform::EInOutError naming the folder that cannot be made.
void CreatePrivateFolders(const std::filesystem::path& AFolder);

// The file writers. Each returns true when the whole file was written. On an error the file is
// put back as it was before the call when it was appended to, and removed when it was created or
// replaced; unless ASilent, a box shows SCannotSaveData and the error's message, and one log line
// "<writer> failed: <message>" is written in every case.
//
// Every file they create is private (0600), and so is a file they append to or replace.
//
// Text: one line per record, the fields joined by a line break (LineDelimiter), a tab, a comma
// with every value in double quotes and its inner quotes doubled (CSVDelimiter), or ADelimiter;
// with AInOneLine all records are one line, each followed by the delimiter. A free-text value
// (Title, Description, Keywords, Body, Name) that starts with "=", "+", "-" or "@" is written
// after a "'", so that a spreadsheet shows it as text instead of running it.
bool GenerateTextFile(const TExportData& AData, const std::filesystem::path& AFileName,
                      bool ADoAppend, int ADelimiterIndex, const std::string& ADelimiter,
                      bool ASilent, bool AInOneLine);
// One paragraph per record: the linked title, the description, the URL, then every other field
// as "label: value". Every value is HTML-escaped; only http(s) and ftp addresses become links.
bool GenerateHTMLFile(const TExportData& AData, const std::filesystem::path& AFileName,
                      bool ASilent);
// One worksheet row per record, each field in its own text cell, cut to its first 255 bytes.
// More than 65536 records fail before the file is touched.
bool GenerateExcelFile(const TExportData& AData, const std::filesystem::path& AFileName,
                       bool ASilent);

// Exports ATable. With AAutoSave no dialog is shown: every row from AFromRow on is appended to
// AFileName as comma-delimited text in double quotes with a header when the file is new, or,
// with AListMode, as the first field alone one per line; an error shows nothing, and the grid is
// not touched (AGrid may be null). Otherwise AView shows the dialog, titled "Save " + ACaption,
// over the file name AFileName. True when a file was written; false when the user cancelled, the
// table had no rows to write or the writer failed.
bool SaveExtractedData(const std::string& ACaption, IExportGrid* AGrid, const TMemTable& ATable,
                       const std::filesystem::path& AFileName, bool AAutoSave, bool AListMode,
                       ISaveDataView* AView = nullptr, size_t AFromRow = 0);

}  // namespace USaveExtractedData
