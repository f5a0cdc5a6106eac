/*
 * Exports rows of an in-memory table to a text, HTML or Excel file and holds the rules of the
 * dialog that sets up the export. SaveExtractedData fills a form, lets the view change it unless
 * it saves automatically, turns it into a TExportData and picks one writer. The writers run inside
 * WithErrorPath, which turns an exception into a false result, and write through a TExportFile,
 * which undoes the file unless Commit was reached. TExportData gives them row indexes, so they
 * need not know whether a selection or a range is exported.
 */
#include "frontend/USaveExtractedData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

#include "Generic/ULog.h"
#include "frontend/UExcel.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/UserDialogs.h"

namespace USaveExtractedData {

namespace fs = std::filesystem;

// SMeta leaves the head open; STitle closes it and opens the body, which STrailer closes. The
// three only work in this order.
const char* const SMeta =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">";
const char* const STitle =
    "<title>Quarnel. Extracted data</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">";
const char* const STrailer = "</body></html>";
const char* const SCannotSaveData = "Cannot save data.\r\n";

namespace {

// A worksheet cell keeps this many bytes of a value.
constexpr size_t kMaxCellText = 255;
// Rows a worksheet can address.
constexpr size_t kMaxSheetRows = 65536;

// The name with its extension (from the last dot of its last component) replaced by AExt.
std::string ChangeFileExt(const std::string& AName, const std::string& AExt) {
  // The slash is looked up too, because a dot in a folder name is no extension: "/a.b/list" has
  // its last dot before its last slash and becomes "/a.b/list.txt".
  const size_t slash = AName.find_last_of('/');
  const size_t dot = AName.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return AName.substr(0, dot) + AExt;
  return AName + AExt;
}

bool SameTextAscii(std::string_view A, std::string_view B) {
  // The sizes are compared first, since std::equal would otherwise read past the end of a shorter
  // B. Only A to Z are folded, so the locale has no influence.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool StartsWithAscii(std::string_view AText, std::string_view APrefix) {
  return AText.size() >= APrefix.size() && SameTextAscii(AText.substr(0, APrefix.size()), APrefix);
}

// A stream buffer that writes through a file stream in large blocks; a failed write raises the
// file stream's error, which the ostream passes on because its exceptions are switched on.
class TFileBuffer : public std::streambuf {
 public:
  explicit TFileBuffer(platform::TFileStream& AFile) : FFile(AFile), FBuffer(1 << 20) {
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
  }

 protected:
  // Called when the block is full: after draining, the character that did not fit becomes the
  // first of the next block. An end-of-file argument asks for the draining alone, and not_eof then
  // returns a value that does not read as failure.
  int_type overflow(int_type AChar) override {
    Drain();
    if (!traits_type::eq_int_type(AChar, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(AChar);
      pbump(1);
    }
    return traits_type::not_eof(AChar);
  }
  int sync() override {
    Drain();
    return 0;
  }

 private:
  void Drain() {
    const auto count = static_cast<size_t>(pptr() - pbase());
    // Emptied first, so a failed block is not written again.
    setp(FBuffer.data(), FBuffer.data() + FBuffer.size());
    // setp moved only the pointers, so the bytes are still in FBuffer for this write.
    if (count > 0) FFile.Write(FBuffer.data(), count);
  }

  platform::TFileStream& FFile;
  std::vector<char> FBuffer;
};

// The file an export writes. Unless Commit ran, it is put back when the object goes: an appended
// file is cut back to its old length (a later retry then writes its rows once), a created or
// replaced file is removed.
class TExportFile {
 public:
  TExportFile(const fs::path& AFileName, bool AAppend) : FFileName(AFileName) {
    std::error_code ignored;
    // Appending to a file that does not exist yet takes the other branch, and FOldSize stays -1,
    // so a failed export removes the file again.
    if (AAppend && fs::exists(AFileName, ignored)) {
      FFile = std::make_unique<platform::TFileStream>(AFileName, platform::fmOpenWrite);
      // One call does two jobs: it places the new rows after the old ones and gives the length the
      // destructor cuts back to.
      FOldSize = FFile->Seek(0, platform::TSeekOrigin::soEnd);
    } else {
      // Harvested data is the user's alone, whatever the umask says.
      const int fd =
          ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
      if (fd < 0)
        throw platform::EFCreateError("Cannot create file \"" + AFileName.string() + "\". " +
                                      std::strerror(errno));
      FFile = std::make_unique<platform::TFileStream>(fd, AFileName);
    }
    // A file made before, or by another program, becomes private too.
    ::fchmod(FFile->Handle(), S_IRUSR | S_IWUSR);
    FBuffer = std::make_unique<TFileBuffer>(*FFile);
    FStream = std::make_unique<std::ostream>(FBuffer.get());
    // Without this mask a failed write would only set a flag, and the writer would run on to
    // Commit with a file that lacks rows.
    FStream->exceptions(std::ios::badbit | std::ios::failbit);
  }
  ~TExportFile() {
    if (FCommitted) return;
    // Neither the stream nor the buffer flushes when destroyed, so rows still waiting are dropped.
    // The file object goes before the path is touched, so nothing holds it open while it is cut
    // back or removed.
    FStream.reset();
    FBuffer.reset();
    FFile.reset();
    std::error_code ignored;
    // A length of 0 is an existing empty file, which is cut back to empty and not removed. Errors
    // are ignored because a destructor must not throw.
    if (FOldSize >= 0)
      fs::resize_file(FFileName, static_cast<std::uintmax_t>(FOldSize), ignored);
    else
      fs::remove(FFileName, ignored);
  }
  TExportFile(const TExportFile&) = delete;
  TExportFile& operator=(const TExportFile&) = delete;

  std::ostream& Stream() { return *FStream; }
  void Commit() {
    // Flushing and closing can both still fail. FCommitted is set after them, so an error in
    // either one puts the file back.
    FStream->flush();
    FFile->Close();
    FCommitted = true;
  }

 private:
  fs::path FFileName;
  std::int64_t FOldSize = -1;  // -1: the file was created or replaced
  // The order of these three matters: members are destroyed from the last to the first, so the
  // stream goes before the buffer it points to, and the buffer before the file it refers to.
  std::unique_ptr<platform::TFileStream> FFile;
  std::unique_ptr<TFileBuffer> FBuffer;
  std::unique_ptr<std::ostream> FStream;
  bool FCommitted = false;
};

// Runs one writer; an error shows (unless silent) and is logged, and gives false.
bool WithErrorPath(const char* AWriter, bool ASilent, const std::function<void()>& AWrite) {
  try {
    AWrite();
    return true;
  } catch (const std::exception& e) {
    // The writer's TExportFile is already destroyed by the time the exception arrives here, so the
    // file has been put back before the message box opens.
    if (!ASilent)
      platform::MessageDlg(std::string(SCannotSaveData) + e.what(), platform::TMsgDlgType::mtError,
                           platform::mbOK);
    ULog::AppLog().LogMessage(std::string(AWriter) + " failed: " + e.what());
    return false;
  }
}

void AppendQuoted(std::string& ARecord, std::string_view AValue) {
  ARecord += '"';
  for (char c : AValue) {
    // A quote inside the value is doubled, so that it does not end the field: a"b is written as
    // "a""b".
    if (c == '"') ARecord += '"';
    ARecord += c;
  }
  ARecord += '"';
}

// A text record: each value (in double quotes when AQuoted) followed by a tab, the separator the
// writer replaces. With line breaks between the fields and more than one field, the last tab
// becomes a line break and a blank, so the records stay apart.
void BuildTextRecord(const std::vector<std::string_view>& AValues, bool AQuoted, bool ALineBreaks,
                     std::string& ARecord) {
  ARecord.clear();
  for (std::string_view value : AValues) {
    if (AQuoted)
      AppendQuoted(ARecord, value);
    else
      ARecord += value;
    ARecord += '\t';
  }
  // Two fields a and b first give "a", tab, "b", tab; here that becomes "a", tab, "b", line break,
  // blank. A single field keeps its tab, so either way the record ends in exactly one character
  // that the text writer may drop.
  if (ALineBreaks && AValues.size() > 1) {
    ARecord.pop_back();
    ARecord += "\r\n ";
  }
}

void RowTexts(const TExportData& AData, size_t ARow, std::vector<std::string>& ATexts) {
  ATexts.clear();
  for (int field : AData.Fields) ATexts.push_back(AData.Table->Text(ARow, field));
}

// The fields whose values are text taken from pages or people, as opposed to numbers, addresses
// and URLs.
bool IsFreeTextField(std::string_view AName) {
  for (std::string_view name : {"Title", "Description", "Keywords", "Body", "Name"})
    if (SameTextAscii(AName, name)) return true;
  return false;
}

// A text row: free text that a spreadsheet would run as a formula is written after a "'", which
// makes the spreadsheet take it as text. ATexts holds the values that AValues views.
void TextRowValues(const TExportData& AData, size_t ARow, std::vector<std::string>& ATexts,
                   std::vector<std::string_view>& AValues) {
  RowTexts(AData, ARow, ATexts);
  for (size_t i = 0; i < ATexts.size(); ++i) {
    std::string& value = ATexts[i];
    // A title "=A1" is written as "'=A1". A field that IsFreeTextField does not name keeps its
    // leading sign, so a number that starts with "+" or "-" stays unchanged.
    if (value.empty() || std::string_view("=+-@").find(value.front()) == std::string_view::npos)
      continue;
    if (!IsFreeTextField(AData.Table->Fields().at(static_cast<size_t>(AData.Fields[i])).Name))
      continue;
    value.insert(0, 1, '\'');
  }
  // The views are taken after the last insert, because an insert can move a string's characters.
  // They hold until ATexts is filled for the next row.
  AValues.assign(ATexts.begin(), ATexts.end());
}

void HeaderValues(const TExportData& AData, std::vector<std::string_view>& AValues) {
  AValues.clear();
  for (int field : AData.Fields)
    AValues.push_back(AData.Table->Fields().at(static_cast<size_t>(field)).DisplayLabel());
}

// Writes the record with every tab replaced by ADelimiter.
void WriteReplacingTabs(std::ostream& AOut, std::string_view ARecord,
                        const std::string& ADelimiter) {
  size_t from = 0;
  for (size_t tab; (tab = ARecord.find('\t', from)) != std::string_view::npos; from = tab + 1) {
    AOut.write(ARecord.data() + from, static_cast<std::streamsize>(tab - from));
    AOut.write(ADelimiter.data(), static_cast<std::streamsize>(ADelimiter.size()));
  }
  // What follows the last tab, or the whole record when it has none; this may be empty.
  AOut.write(ARecord.data() + from, static_cast<std::streamsize>(ARecord.size() - from));
}

std::string DelimiterText(int ADelimiterIndex, const std::string& AOther) {
  switch (ADelimiterIndex) {
    case LineDelimiter:
      return "\r\n";
    case TabDelimiter:
      return "\t";
    case CSVDelimiter:
      return ",";
    default:
      return AOther;
  }
}

// The double quote is escaped because BuildHTMLRecord also puts the result inside an href
// attribute enclosed in double quotes.
void AppendEscaped(std::string& AOut, std::string_view AValue) {
  for (char c : AValue) {
    switch (c) {
      case '&':
        AOut += "&amp;";
        break;
      case '<':
        AOut += "&lt;";
        break;
      case '>':
        AOut += "&gt;";
        break;
      case '"':
        AOut += "&quot;";
        break;
      default:
        AOut += c;
    }
  }
}

// Only these schemes become links. An address with another one, such as "javascript:", or with
// none is shown as plain text.
bool IsLinkAddress(std::string_view AValue) {
  return StartsWithAscii(AValue, "http://") || StartsWithAscii(AValue, "https://") ||
         StartsWithAscii(AValue, "ftp://");
}

// One HTML paragraph: the title (linked to the record's URL), the description and the URL in
// their places whatever the field order, then every other field on a line of its own.
void BuildHTMLRecord(const TExportData& AData, size_t ARow, int AUrlField, std::string& ARecord) {
  const TMemTable& table = *AData.Table;
  std::string title, description, url, others;
  for (int field : AData.Fields) {
    const platform::TFieldDef& def = table.Fields().at(static_cast<size_t>(field));
    const std::string value = table.Text(ARow, field);
    if (SameTextAscii(def.Name, "Title")) {
      // The address comes from the table and not from the chosen fields, so the title is linked
      // even when the URL column is left out. Without a URL column AUrlField is negative and the
      // title stays unlinked.
      const std::string href = AUrlField >= 0 ? table.Text(ARow, AUrlField) : "";
      // A row without a title shows its address instead, so the link has a text to click.
      const std::string_view shown = value.empty() ? href : value;
      title.clear();
      if (IsLinkAddress(href)) {
        title += "<a href=\"";
        AppendEscaped(title, href);
        title += "\">";
        AppendEscaped(title, shown);
        title += "</a><br>";
      } else {
        AppendEscaped(title, shown);
        title += "<br>";
      }
    } else if (SameTextAscii(def.Name, "Description")) {
      description = "<font size=\"3\">";
      AppendEscaped(description, value);
      description += "</font><br>";
    } else if (SameTextAscii(def.Name, "URL")) {
      url = "<font color=\"#008000\" size=\"2\">";
      AppendEscaped(url, value);
      url += "</font><br>";
    } else {
      // These lines are added up in the order of the chosen fields, whereas title, description and
      // URL each have a string of their own and a fixed place in the paragraph.
      AppendEscaped(others, def.DisplayLabel());
      others += ": <font size=\"2\">";
      AppendEscaped(others, value);
      others += "</font><br>";
    }
  }
  ARecord = "<p>" + title + description + url + others + "</p><br>";
}

std::string_view CellText(std::string_view AValue) {
  return AValue.substr(0, kMaxCellText);
}

}  // namespace

// ---- Folders ----

void CreatePrivateFolders(const fs::path& AFolder) {
  fs::path folder;
  // Makes one level at a time: "a/b/c" tries "a", "a/b" and "a/b/c". Normalizing first resolves
  // "..", so "x/../b" does not leave a folder "x" behind.
  for (const fs::path& part : AFolder.lexically_normal()) {
    folder /= part;
    // A trailing slash gives an empty last part, and the root needs no making.
    if (part.empty() || folder == folder.root_path()) continue;
    // A level that exists keeps its permissions; only new ones are limited to the user. EEXIST is
    // also reported for a plain file of that name, which the next mkdir or the check after the
    // loop turns into an error.
    if (::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST) continue;
    throw platform::EInOutError("Cannot create the folder \"" + folder.string() + "\". " +
                                std::strerror(errno));
  }
  std::error_code error;
  if (!fs::is_directory(AFolder, error))
    throw platform::EInOutError("\"" + AFolder.string() + "\" is not a folder.");
}

// ---- TExportData ----

size_t TExportData::Count() const {
  size_t rows = 0;
  if (Selection) {
    // Ids whose rows have left the table are not counted, just as ForEachRow skips them. The two
    // must keep the same rule, because GenerateExcelFile checks its limit with Count and then
    // writes what ForEachRow gives.
    for (TRowId id : *Selection)
      if (Table->IndexOfId(id)) ++rows;
  } else if (Table->RecordCount() > FirstRow) {
    // The comparison above keeps this unsigned subtraction from wrapping. Ten records from row 7
    // on give 3, or 4 with the header.
    rows = Table->RecordCount() - FirstRow;
  }
  return rows + (WithHeader ? 1 : 0);
}

void TExportData::ForEachRow(const std::function<void(size_t)>& ARow) const {
  if (Selection) {
    // Rows come in the order of the selection, which need not be the table's, and FirstRow plays
    // no part.
    for (TRowId id : *Selection)
      if (const auto row = Table->IndexOfId(id)) ARow(*row);
    return;
  }
  for (size_t row = FirstRow; row < Table->RecordCount(); ++row) ARow(row);
}

// ---- Writers ----

bool GenerateTextFile(const TExportData& AData, const fs::path& AFileName, bool ADoAppend,
                      int ADelimiterIndex, const std::string& ADelimiter, bool ASilent,
                      bool AInOneLine) {
  return WithErrorPath("GenerateTextFile", ASilent, [&] {
    TExportFile file(AFileName, ADoAppend);
    std::ostream& out = file.Stream();
    const std::string delimiter = DelimiterText(ADelimiterIndex, ADelimiter);
    // Quoting follows the delimiter and not the file format, so comma-separated values are quoted
    // in the one-line form too.
    const bool quoted = ADelimiterIndex == CSVDelimiter;
    const bool lineBreaks = ADelimiterIndex == LineDelimiter;
    std::vector<std::string_view> values;
    std::vector<std::string> texts;
    std::string record;
    auto put = [&] {
      // A record ends with its separator: one line drops it, the line of all records keeps it.
      std::string_view body = record;
      // With CSV the record "a", tab, "b", tab loses its last tab and ends as "a","b" on its own
      // line. With line breaks the trailing blank goes and the record's own line break stays, so
      // the one written below leaves an empty line between records.
      if (!AInOneLine && !body.empty()) body.remove_suffix(1);
      WriteReplacingTabs(out, body, delimiter);
      if (!AInOneLine) out.write("\r\n", 2);
    };
    if (AData.WithHeader) {
      HeaderValues(AData, values);
      BuildTextRecord(values, quoted, lineBreaks, record);
      put();
    }
    AData.ForEachRow([&](size_t ARow) {
      TextRowValues(AData, ARow, texts, values);
      BuildTextRecord(values, quoted, lineBreaks, record);
      put();
    });
    // Ends the single line that holds all the records; the per-record line breaks were left out
    // above.
    if (AInOneLine) out.write("\r\n", 2);
    file.Commit();
  });
}

bool GenerateHTMLFile(const TExportData& AData, const fs::path& AFileName, bool ASilent) {
  return WithErrorPath("GenerateHTMLFile", ASilent, [&] {
    TExportFile file(AFileName, false);
    std::ostream& out = file.Stream();
    out << SMeta << "\r\n" << STitle << "\r\n";
    // Looked up once for all rows, and in the whole table, so that titles can be linked whatever
    // columns were chosen.
    const int urlField = AData.Table->FindField("URL");
    std::string record;
    AData.ForEachRow([&](size_t ARow) {
      BuildHTMLRecord(AData, ARow, urlField, record);
      out << record << "\r\n";
    });
    out << STrailer << "\r\n";
    file.Commit();
  });
}

bool GenerateExcelFile(const TExportData& AData, const fs::path& AFileName, bool ASilent) {
  return WithErrorPath("GenerateExcelFile", ASilent, [&] {
    // Checked before TExportFile is made, since that empties an existing file. The header counts
    // as a row: 65535 rows and a header fit, 65536 and a header do not.
    if (AData.Count() > kMaxSheetRows)
      throw platform::ERangeError("Range check error: " + std::to_string(AData.Count()) +
                                  " rows do not fit in a worksheet of " +
                                  std::to_string(kMaxSheetRows));
    TExportFile file(AFileName, false);
    std::ostream& out = file.Stream();
    UExcel::XlsBeginStream(out, 0);
    std::vector<std::string_view> values;
    std::vector<std::string> texts;
    // Sixteen bits are enough for 65536 rows, numbered 0 to 65535. The increment after the last of
    // them wraps to 0, but no row is written after it.
    std::uint16_t row = 0;
    auto put = [&] {
      for (size_t col = 0; col < values.size(); ++col)
        UExcel::XlsWriteCellLabel(out, static_cast<std::uint16_t>(col), row, UExcel::xlsbNone,
                                  CellText(values[col]));
      ++row;
    };
    if (AData.WithHeader) {
      HeaderValues(AData, values);
      put();
    }
    AData.ForEachRow([&](size_t ARow) {
      // Uses the plain texts, without the "'" that TextRowValues adds, because each value goes
      // into the sheet as a label cell.
      RowTexts(AData, ARow, texts);
      values.assign(texts.begin(), texts.end());
      put();
    });
    UExcel::XlsEndStream(out);
    file.Commit();
  });
}

// ---- The dialog's rules ----

std::string TSaveExtractedDataForm::FormatExtension(int AFormat) {
  switch (AFormat) {
    case HTMLFormat:
      return ".html";
    case ExcelFormat:
      return ".xls";
    default:
      return ".txt";
  }
}

bool TSaveExtractedDataForm::SaveEnabled() const {
  return !FileName.empty() &&
         std::any_of(Fields.begin(), Fields.end(), [](const TFieldEntry& e) { return e.Checked; });
}

bool TSaveExtractedDataForm::TextSettingsEnabled() const {
  return Format == TextCSVFormat || Format == TextLineFormat;
}

bool TSaveExtractedDataForm::DelimiterEnabled() const {
  return TextSettingsEnabled() && TextSettings == OtherDelimiter;
}

bool TSaveExtractedDataForm::UpEnabled() const {
  // An ItemIndex of -1 or one past the list disables the move. btnUpClick asks again before it
  // calls Exchange, which does no checking itself.
  return Fields.size() >= 2 && ItemIndex > 0 && ItemIndex < static_cast<int>(Fields.size());
}

bool TSaveExtractedDataForm::DownEnabled() const {
  return Fields.size() >= 2 && ItemIndex >= 0 && ItemIndex < static_cast<int>(Fields.size()) - 1;
}

void TSaveExtractedDataForm::rgScopeClick() {
  // Keeps the file name in step with the chosen format: "pages.txt" becomes "pages.html" for
  // HTMLFormat.
  FileName = ChangeFileExt(FileName, FormatExtension(Format));
}

void TSaveExtractedDataForm::Exchange(int AOther) {
  std::swap(Fields[static_cast<size_t>(ItemIndex)], Fields[static_cast<size_t>(AOther)]);
  // The selection follows the moved entry, so repeated clicks carry the same field further. Both
  // indexes must be valid here.
  ItemIndex = AOther;
}

void TSaveExtractedDataForm::btnUpClick() {
  if (UpEnabled()) Exchange(ItemIndex - 1);
}

void TSaveExtractedDataForm::btnDownClick() {
  if (DownEnabled()) Exchange(ItemIndex + 1);
}

TSaveExtractedDataForm::TSaveDialogSetup TSaveExtractedDataForm::SaveDialogSetup() const {
  TSaveDialogSetup setup;
  switch (Format) {
    case HTMLFormat:
      setup.DefaultExt = "*.html";
      setup.Filter = "HTML file|*.html";
      break;
    case ExcelFormat:
      setup.DefaultExt = "*.xls";
      setup.Filter = "Excel file|*.xls";
      break;
    default:
      setup.DefaultExt = "*.txt";
      setup.Filter = "Text file|*.txt";
  }
  setup.FileName = ChangeFileExt(FileName, FormatExtension(Format));
  setup.InitialDir = fs::path(FileName).parent_path().string();
  return setup;
}

// Returns field numbers of the table in the order of the dialog's list, which becomes the column
// order of the file: with the second entry moved to the top, all checked, the result starts 1, 0.
std::vector<int> TSaveExtractedDataForm::ChosenFields() const {
  std::vector<int> fields;
  for (const TFieldEntry& entry : Fields)
    if (entry.Checked) fields.push_back(entry.Field);
  return fields;
}

// ---- The export ----

namespace {

// Keeps the view marked busy for as long as the object lives, so every way out of the export
// clears the mark. A null view is allowed and does nothing.
class TBusy {
 public:
  explicit TBusy(ISaveDataView* AView) : FView(AView) {
    if (FView) FView->SetBusy(true);
  }
  ~TBusy() {
    if (FView) FView->SetBusy(false);
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  ISaveDataView* FView;
};

}  // namespace

bool SaveExtractedData(const std::string& ACaption, IExportGrid* AGrid, const TMemTable& ATable,
                       const fs::path& AFileName, bool AAutoSave, bool AListMode,
                       ISaveDataView* AView, size_t AFromRow) {
  TSaveExtractedDataForm form;
  form.Caption = "Save " + ACaption;
  // Two or more selected rows preset the scope to them; with fewer the form's own default stays.
  // The user can still change it in the dialog.
  if (!AAutoSave && AGrid && AGrid->SelectedRows().size() >= 2) form.Scope = SelectedRowsScope;
  form.FileName = AFileName.string();
  {
    // Made before the dialog shows, so the browse dialog can start there.
    if (AFileName.has_parent_path()) {
      try {
        // Happens before the user has confirmed, so the folders stay even when the dialog is
        // cancelled.
        CreatePrivateFolders(AFileName.parent_path());
      } catch (const std::exception&) {
        // The writer reports the folder that is missing.
      }
    }
  }
  // The list starts in table order. In list mode only the first column is checked, otherwise all
  // are.
  for (int field = 0; field < ATable.FieldCount(); ++field)
    form.Fields.push_back({ATable.Fields()[static_cast<size_t>(field)].DisplayLabel(), field,
                           !AListMode || field == 0});
  form.FieldsEnabled = ATable.FieldCount() != 1;

  // Automatic saving shows no dialog and appends: a list gets one value per line, a table
  // comma-separated rows.
  if (AAutoSave) {
    form.TextSettings = AListMode ? LineDelimiter : CSVDelimiter;
    form.Append = true;
    form.Scope = AllRowsScope;
  } else if (!AView || !AView->ShowModal(form)) {
    // A missing view counts as a cancelled dialog.
    return false;
  }

  TExportData data;
  data.Table = &ATable;
  data.Fields = form.ChosenFields();
  // Nothing lies at or after AFromRow, so no file is touched. The caller gets the same false as
  // for a cancelled dialog or a failed writer.
  if (ATable.RecordCount() <= AFromRow) return false;

  const fs::path fileName = AAutoSave ? AFileName : fs::path(form.FileName);
  // With nothing selected the current row becomes the selection. This has to come before
  // SelectedRows is read below, or the selected scope would export no row.
  if (!AAutoSave && AGrid && AGrid->SelectedRows().empty() && ATable.Current() != TMemTable::npos)
    AGrid->SelectRow(ATable.IdAt(ATable.Current()));
  std::error_code ignored;
  // An automatic save that continues an existing file leaves the header out, so it stays at the
  // top only. The test has to run before the writer, which creates the file.
  data.WithHeader = ((form.TextSettings != LineDelimiter && form.Format == TextCSVFormat) ||
                     form.Format == ExcelFormat) &&
                    !(AAutoSave && fs::exists(fileName, ignored));
  if (!AAutoSave && AGrid && form.Scope == SelectedRowsScope)
    data.Selection = AGrid->SelectedRows();
  else
    data.FirstRow = AFromRow;

  TBusy busy(AAutoSave ? nullptr : AView);
  // Only the text writer is given form.Append; the HTML and Excel writers replace the file.
  switch (form.Format) {
    case TextCSVFormat:
    case TextLineFormat:
      return GenerateTextFile(data, fileName, form.Append, form.TextSettings, form.Delimiter,
                              AAutoSave, form.Format == TextLineFormat);
    case HTMLFormat:
      return GenerateHTMLFile(data, fileName, AAutoSave);
    default:
      return GenerateExcelFile(data, fileName, AAutoSave);
  }
}

}  // namespace USaveExtractedData
