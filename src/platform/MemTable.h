#pragma once
// An in-memory table of text and integer fields: the rows behind a result grid. Rows are only
// ever added at the end; each row keeps an id of its own for the table's whole life (never reused,
// not even after Clear), so a selection or a bookmark survives sorting and deleting. A row is
// one block of memory holding all its values, so a table of many rows costs little beyond its
// text; a long text (a page's body) is kept packed and expanded when it is read. A field's first
// long text is the dictionary its later ones are packed with: the pages of one crawl share menus,
// footers and wording. Main thread only: the table has no lock.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class TFieldType { ftString, ftInteger };

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftString;
  // The most bytes a text value keeps; a longer value is cut. Not used by integer fields.
  int Size = 0;
  // The column title; a field without one is titled by its name.
  std::string Label;

  const std::string& DisplayLabel() const { return Label.empty() ? Name : Label; }
};

// One value handed to Append: text or a number, whatever the field's type. A number given to a
// text field is stored in decimal; a text given to an integer field must be a decimal integer,
// or empty for no value. A temporary string is kept inside; any other text is viewed, so it must
// outlive the Append call.
class TFieldValue {
 public:
  TFieldValue(std::string_view AText) : FText(AText) {}
  TFieldValue(const std::string& AText) : FText(AText) {}
  TFieldValue(std::string&& AText) : FOwned(std::move(AText)), FOwnsText(true) {}
  TFieldValue(const char* AText) : FText(AText) {}
  TFieldValue(int AValue) : FNumber(AValue), FIsNumber(true) {}
  TFieldValue(std::int64_t AValue) : FNumber(AValue), FIsNumber(true) {}

  bool IsNumber() const { return FIsNumber; }
  std::string_view Text() const { return FOwnsText ? std::string_view(FOwned) : FText; }
  std::int64_t Number() const { return FNumber; }

 private:
  std::string_view FText;
  std::string FOwned;
  std::int64_t FNumber = 0;
  bool FIsNumber = false;
  bool FOwnsText = false;
};

using TRowId = std::uint64_t;

struct TSortKey {
  int Field = 0;
  bool Descending = false;
};

enum class TLocateOption { Exact, CaseInsensitive };

// How a table keeps its long texts: packed where it holds rows for long (a grid's table), plain
// where rows are read once and dropped (a batch on its way to a file), which packing only slows.
enum class TLongTexts { Packed, Plain };

// Told before and after every change that moves or removes rows, so a view can keep up. Appends
// are not told: they only add rows at the end, and a view catches up with RecordCount() when it
// likes. Called on the main thread, inside the change: must not change the table.
class TMemTableListener {
 public:
  enum class TChange { Clear, Delete, Sort };
  virtual ~TMemTableListener() = default;
  virtual void BeforeChange(TChange AChange) = 0;
  virtual void AfterChange(TChange AChange) = 0;
};

class TMemTable {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  explicit TMemTable(std::vector<TFieldDef> AFields, TLongTexts ALongTexts = TLongTexts::Packed);
  ~TMemTable();
  TMemTable(const TMemTable&) = delete;
  TMemTable& operator=(const TMemTable&) = delete;

  const std::vector<TFieldDef>& Fields() const { return FFields; }
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // The field of that name without regard to case, -1 when there is none.
  int FindField(std::string_view AName) const;
  // As FindField, but a missing field raises "Field 'X' not found".
  int FieldByName(std::string_view AName) const;

  size_t RecordCount() const { return FRows.size(); }
  bool IsEmpty() const { return FRows.empty(); }

  // Adds a row at the end, its values in field order; missing values are empty, a text longer
  // than its field is cut. Raises EConvertError for a text in an integer field that is no 32-bit
  // integer and Exception for more values than fields; the table is then unchanged. The current
  // row moves only when the table was empty (to the new row).
  TRowId Append(std::span<const TFieldValue> AValues);
  TRowId Append(std::initializer_list<TFieldValue> AValues) {
    return Append(std::span<const TFieldValue>(AValues.begin(), AValues.size()));
  }

  // The value as text: a string field's bytes, an integer in decimal, "" for no value. A copy,
  // as a long text is expanded from its packed form.
  std::string Text(size_t ARow, int AField) const;
  // An integer field's value, 0 for no value.
  std::int64_t AsInteger(size_t ARow, int AField) const;

  TRowId IdAt(size_t ARow) const { return FRows.at(ARow).Id; }
  // Where the row of that id stands now; nullopt once it was deleted.
  std::optional<size_t> IndexOfId(TRowId AId) const;

  // Deletes one row. The current row stays on its row; when that was the deleted one, it moves to
  // the row that took its place, or to the new last row.
  void Delete(size_t ARow);
  // Deletes the rows of these ids in one pass; ids no longer in the table are passed over.
  void Delete(std::span<const TRowId> AIds);
  // Deletes every row; the ids of later rows still count on.
  void Clear();

  // The first row from AFrom on whose field holds AValue (an integer field compares its decimal
  // text), or nullopt; a found row becomes the current row.
  std::optional<size_t> Locate(int AField, std::string_view AValue,
                               TLocateOption AOption = TLocateOption::Exact, size_t AFrom = 0);

  // A stable sort by the keys, the first key deciding first: rows that compare equal keep their
  // order, so sorting by one field after another orders by the last field, then the earlier ones.
  // Text compares without regard to case (the locale rule), integers by value, no value first.
  // The current row stays on its row.
  void Sort(std::span<const TSortKey> AKeys);
  // The same from a sort text: field names separated by commas, each optionally followed by
  // " DESC" or " ASC" ("URL", "URL DESC", "Host, URL DESC"). An unknown field raises.
  void Sort(std::string_view ASortOrder);

  // The current row, npos when the table is empty.
  size_t Current() const { return FCurrent; }
  // Moves the current row; raises std::out_of_range for a row past the end.
  void MoveTo(size_t ARow);
  // The first row, or npos when the table is empty.
  void First() { FCurrent = FRows.empty() ? npos : 0; }

  // At most one listener; nullptr removes it. The listener must outlive the table or be removed.
  void SetListener(TMemTableListener* AListener) { FListener = AListener; }

 private:
  // All values of one row in one block: the end offset of each field's bytes (its top bit set
  // when the value is packed), then the bytes.
  struct TRow {
    TRowId Id = 0;
    std::unique_ptr<std::uint32_t[]> Data;
  };
  // A value as the row holds it.
  struct TStored {
    std::string_view Bytes;
    bool Packed = false;
  };
  class TNotify;

  TStored Stored(const TRow& ARow, int AField) const;
  // The dictionary of the field's packed values; the first long text of the field sets it.
  std::string_view Dictionary(size_t AField, std::string_view AText);
  // The value: a view of the row's bytes, or of AExpanded, which then holds it expanded.
  std::string_view ValueText(const TRow& ARow, int AField, std::string& AExpanded) const;
  void InvalidateIndex() { FIndexValid = false; }

  const std::vector<TFieldDef> FFields;
  const TLongTexts FLongTexts;
  // By field; empty until the field's first long text, and again after Clear.
  std::vector<std::string> FDictionaries;
  std::vector<TRow> FRows;
  size_t FCurrent = npos;
  TRowId FNextId = 1;
  // Positions by id for the ids handed out since the last Clear (FFirstId on), rebuilt on demand
  // after a sort or a delete; appends keep it valid.
  TRowId FFirstId = 1;
  mutable std::vector<std::uint32_t> FIndexById;
  mutable bool FIndexValid = true;
  TMemTableListener* FListener = nullptr;
};

}  // namespace platform
