/*
 * Stores each row as one block of 32-bit words, the fields' end offsets first and the value bytes
 * behind them, and reads a value back by slicing between two offsets. Append checks, cuts and
 * packs the values before it touches the rows; Stored and ValueText read that layout for the
 * searching and sorting methods. Deletes, Clear and Sort tell the listener through TNotify and
 * drop or reset the id index, which IndexOfId rebuilds on demand. The current row is kept as a
 * position, so each of them also works out where it now stands.
 */
#include "platform/MemTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/PackedText.h"

namespace platform {
namespace {

// Stands in the id index for an id whose row was deleted.
constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();
// The top bit of a field's end offset marks a packed value; the rest is the offset.
constexpr std::uint32_t kPackedBit = 0x80000000u;
constexpr std::uint32_t kOffsetMask = ~kPackedBit;

// The decimal text of an integer value: digits with an optional minus sign, no blanks.
std::string IntegerText(std::int64_t AValue) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, AValue).ptr;
  return std::string(buffer, end);
}

// Takes the whole text or raises: "12a" is refused because parsing stops before the end, and so is
// a number beyond 64 bits. from_chars accepts a minus sign but no plus, so a leading plus is
// skipped first.
std::int64_t ParseInteger(std::string_view AText) {
  std::int64_t value = 0;
  const char* first = AText.data();
  const char* last = first + AText.size();
  if (!AText.empty() && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last)
    throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
  return value;
}

// Cuts control characters as well as blanks. Without the casts a byte such as 0xE9 would be
// negative where char is signed, and would be cut too.
std::string_view Trim(std::string_view AText) {
  while (!AText.empty() && static_cast<unsigned char>(AText.front()) <= ' ') AText.remove_prefix(1);
  while (!AText.empty() && static_cast<unsigned char>(AText.back()) <= ' ') AText.remove_suffix(1);
  return AText;
}

}  // namespace

// Tells the listener before a change and after it, also when the change raises.
class TMemTable::TNotify {
 public:
  TNotify(TMemTableListener* AListener, TMemTableListener::TChange AChange)
      : FListener(AListener), FChange(AChange) {
    if (FListener) FListener->BeforeChange(FChange);
  }
  // Destructors are noexcept by default, so an exception that leaves AfterChange ends the program.
  ~TNotify() {
    if (FListener) FListener->AfterChange(FChange);
  }
  TNotify(const TNotify&) = delete;
  TNotify& operator=(const TNotify&) = delete;

 private:
  TMemTableListener* FListener;
  TMemTableListener::TChange FChange;
};

// The dictionaries are sized from FFields, which is declared before them and so already filled;
// AFields has been moved from by then.
TMemTable::TMemTable(std::vector<TFieldDef> AFields, TLongTexts ALongTexts)
    : FFields(std::move(AFields)), FLongTexts(ALongTexts), FDictionaries(FFields.size()) {}

TMemTable::~TMemTable() = default;

int TMemTable::FindField(std::string_view AName) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (SameTextLocale(FFields[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

int TMemTable::FieldByName(std::string_view AName) const {
  const int field = FindField(AName);
  if (field < 0) throw Exception("Field '" + std::string(AName) + "' not found");
  return field;
}

TRowId TMemTable::Append(std::span<const TFieldValue> AValues) {
  const size_t fieldCount = FFields.size();
  if (AValues.size() > fieldCount)
    throw Exception("Too many values for a row of " + std::to_string(fieldCount) + " fields");

  // Integer values are checked and put in their decimal form first, so a bad value leaves the
  // table as it was; short texts are only measured here and copied once into the row's block,
  // long ones packed first.
  std::vector<std::string> owned(fieldCount);
  // Each entry views the caller's text or the string in owned at the same index. owned has its
  // full size from the start, so its strings do not move under the views.
  std::vector<std::string_view> texts(fieldCount);
  std::vector<bool> packed(fieldCount, false);
  size_t bytes = 0;
  for (size_t i = 0; i < AValues.size(); ++i) {
    const TFieldValue& value = AValues[i];
    const TFieldDef& field = FFields[i];
    if (field.DataType == TFieldType::ftInteger) {
      std::int64_t number = 0;
      if (value.IsNumber()) {
        number = value.Number();
      } else if (Trim(value.Text()).empty()) {
        // An empty text is what marks no value, which keeps it apart from a stored "0".
        continue;  // no value
      } else {
        number = ParseInteger(Trim(value.Text()));
      }
      // The number is parsed with 64 bits so that 2147483648 arrives here intact and is refused,
      // not wrapped.
      if (number < std::numeric_limits<std::int32_t>::min() ||
          number > std::numeric_limits<std::int32_t>::max())
        throw EConvertError(IntegerText(number) + " is not a valid value for the field '" +
                            field.Name + "'");
      // " +007 " is stored as "7", so Locate can compare integer fields as plain text.
      owned[i] = IntegerText(number);
      texts[i] = owned[i];
    } else {
      if (value.IsNumber()) {
        owned[i] = IntegerText(value.Number());
        texts[i] = owned[i];
      } else {
        texts[i] = value.Text();
      }
      // The cut counts bytes. A negative Size acts as 0, and a text field with Size 0 keeps
      // nothing.
      texts[i] = texts[i].substr(0, static_cast<size_t>(std::max(field.Size, 0)));
      std::string packing;
      // PackText refuses a text that packing would not shrink by about a quarter, and the plain
      // bytes are then stored. Dictionary runs before it, so a field's first long text becomes the
      // dictionary even when it stays plain itself.
      if (FLongTexts == TLongTexts::Packed && texts[i].size() >= kMinPackedText &&
          PackText(texts[i], packing, Dictionary(i, texts[i]))) {
        owned[i] = std::move(packing);
        texts[i] = owned[i];
        packed[i] = true;
      }
    }
    bytes += texts[i].size();
  }
  // An offset has 31 bits beside the packed mark; a longer row would run into that bit.
  if (bytes > kOffsetMask)
    throw Exception("A row of " + std::to_string(bytes) + " bytes is too long for a table");

  // The bytes are rounded up to whole words: 3 fields with 10 bytes of text take 3 + 3 = 6 words.
  const size_t words = fieldCount + (bytes + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
  TRow row;
  row.Id = FNextId;
  row.Data = std::make_unique_for_overwrite<std::uint32_t[]>(words);
  char* out = reinterpret_cast<char*>(row.Data.get() + fieldCount);
  std::uint32_t end = 0;
  for (size_t i = 0; i < fieldCount; ++i) {
    if (!texts[i].empty()) std::memcpy(out + end, texts[i].data(), texts[i].size());
    end += static_cast<std::uint32_t>(texts[i].size());
    // The values "ab", "" and "xyz" get the ends 2, 2 and 5; an empty value repeats the end before
    // it.
    row.Data[i] = packed[i] ? end | kPackedBit : end;
  }

  FRows.push_back(std::move(row));
  // Counted up only once the row is in, so a failed push_back uses up no id.
  ++FNextId;
  // A valid index has one entry for each id from FFirstId on, so the new id's place is exactly at
  // its end. A stale index is left alone, as IndexOfId builds it anew.
  if (FIndexValid) {
    FIndexValid = false;  // stays so when the position cannot be recorded
    FIndexById.push_back(static_cast<std::uint32_t>(FRows.size() - 1));
    FIndexValid = true;
  }
  if (FCurrent == npos) FCurrent = 0;
  return FRows.back().Id;
}

// A value begins where the one before it ends. Both offsets are masked, because the field before
// may be packed too. The field number is not checked here; callers do that first.
TMemTable::TStored TMemTable::Stored(const TRow& ARow, int AField) const {
  const std::uint32_t* data = ARow.Data.get();
  const std::uint32_t begin = AField == 0 ? 0 : data[AField - 1] & kOffsetMask;
  const std::uint32_t end = data[AField] & kOffsetMask;
  const char* bytes = reinterpret_cast<const char*>(data + FFields.size());
  return {std::string_view(bytes + begin, end - begin), (data[AField] & kPackedBit) != 0};
}

// UnpackText needs the very bytes a value was packed with, so a dictionary must not change while
// rows packed with it remain.
std::string_view TMemTable::Dictionary(size_t AField, std::string_view AText) {
  std::string& dictionary = FDictionaries[AField];
  if (dictionary.empty()) dictionary = AText.substr(0, kMaxPackDictionary);
  return dictionary;
}

std::string_view TMemTable::ValueText(const TRow& ARow, int AField, std::string& AExpanded) const {
  const TStored stored = Stored(ARow, AField);
  if (!stored.Packed) return stored.Bytes;
  AExpanded = UnpackText(stored.Bytes, FDictionaries[static_cast<size_t>(AField)]);
  return AExpanded;
}

std::string TMemTable::Text(size_t ARow, int AField) const {
  if (AField < 0 || AField >= FieldCount()) throw std::out_of_range("TMemTable::Text: field");
  const TStored stored = Stored(FRows.at(ARow), AField);
  return stored.Packed ? UnpackText(stored.Bytes, FDictionaries[static_cast<size_t>(AField)])
                       : std::string(stored.Bytes);
}

std::int64_t TMemTable::AsInteger(size_t ARow, int AField) const {
  if (AField < 0 || AField >= FieldCount()) throw std::out_of_range("TMemTable::AsInteger: field");
  // An integer's decimal text is far too short to be packed.
  const std::string_view text = Stored(FRows.at(ARow), AField).Bytes;
  return text.empty() ? 0 : ParseInteger(text);
}

std::optional<size_t> TMemTable::IndexOfId(TRowId AId) const {
  if (!FIndexValid) {
    // With ids 5 to 8 handed out since the last Clear and 6 deleted, the index becomes 0,
    // kNoPosition, 1, 2.
    FIndexById.assign(FNextId - FFirstId, kNoPosition);
    for (size_t i = 0; i < FRows.size(); ++i)
      FIndexById[FRows[i].Id - FFirstId] = static_cast<std::uint32_t>(i);
    FIndexValid = true;
  }
  // Ids from before the last Clear lie below FFirstId; without this test the unsigned subtraction
  // would wrap.
  if (AId < FFirstId || AId >= FNextId) return std::nullopt;
  const std::uint32_t position = FIndexById[AId - FFirstId];
  if (position == kNoPosition) return std::nullopt;
  return position;
}

void TMemTable::Delete(size_t ARow) {
  if (ARow >= FRows.size()) throw std::out_of_range("TMemTable::Delete: row");
  TNotify notify(FListener, TMemTableListener::TChange::Delete);
  FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(ARow));
  InvalidateIndex();
  // With row 3 current, deleting row 1 moves it to 2. Deleting row 3 itself leaves 3, now the next
  // row, or steps back to 2 when row 3 was the last.
  if (FRows.empty()) {
    FCurrent = npos;
  } else if (ARow < FCurrent || FCurrent >= FRows.size()) {
    --FCurrent;
  }
}

void TMemTable::Delete(std::span<const TRowId> AIds) {
  TNotify notify(FListener, TMemTableListener::TChange::Delete);
  // All ids are turned into positions before any row moves, and marking them makes a repeated id
  // harmless.
  std::vector<bool> doomed(FRows.size(), false);
  for (TRowId id : AIds)
    if (const auto row = IndexOfId(id)) doomed[*row] = true;

  // The current row stays on its row, or on the first row after it that stays, or on the last.
  size_t kept = 0;
  size_t current = npos;
  for (size_t i = 0; i < FRows.size(); ++i) {
    if (doomed[i]) continue;
    // kept is where row i will end up. With rows A B C D and C current, deleting A and C makes D
    // current at position 1.
    if (current == npos && FCurrent != npos && i >= FCurrent) current = kept;
    if (kept != i) FRows[kept] = std::move(FRows[i]);
    ++kept;
  }
  FRows.resize(kept);
  InvalidateIndex();
  FCurrent = current != npos ? current : (FRows.empty() ? npos : FRows.size() - 1);
}

void TMemTable::Clear() {
  TNotify notify(FListener, TMemTableListener::TChange::Clear);
  FRows.clear();
  FRows.shrink_to_fit();
  // No packed value is left: the next rows (another session's) choose their own dictionaries.
  for (std::string& dictionary : FDictionaries) std::string().swap(dictionary);
  // Every id handed out so far now counts as gone, so the empty index is complete and valid.
  FFirstId = FNextId;
  FIndexById.clear();
  FIndexById.shrink_to_fit();
  FIndexValid = true;
  FCurrent = npos;
}

// Walks the rows in order. A miss leaves the current row as it was; passing the last result plus
// one as AFrom finds the next match.
std::optional<size_t> TMemTable::Locate(int AField, std::string_view AValue, TLocateOption AOption,
                                        size_t AFrom) {
  if (AField < 0 || AField >= FieldCount()) throw std::out_of_range("TMemTable::Locate: field");
  for (size_t i = AFrom; i < FRows.size(); ++i) {
    std::string expanded;
    const std::string_view text = ValueText(FRows[i], AField, expanded);
    const bool found =
        AOption == TLocateOption::Exact ? text == AValue : SameTextLocale(text, AValue);
    if (found) {
      FCurrent = i;
      return i;
    }
  }
  return std::nullopt;
}

void TMemTable::Sort(std::span<const TSortKey> AKeys) {
  for (const TSortKey& key : AKeys)
    if (key.Field < 0 || key.Field >= FieldCount()) throw std::out_of_range("TMemTable::Sort");
  TNotify notify(FListener, TMemTableListener::TChange::Sort);
  // Ids start at 1, so 0 matches no row.
  const TRowId currentId = FCurrent == npos ? 0 : FRows[FCurrent].Id;

  // Each key is read once per row, not once per comparison: integers as numbers (no value
  // before every number), texts as views of the row's bytes or of their expanded copies.
  struct TKeyColumn {
    bool IsInteger = false;
    std::vector<std::int64_t> Numbers;
    std::vector<std::string> Expanded;
    std::vector<std::string_view> Texts;
  };
  std::vector<TKeyColumn> columns(AKeys.size());
  for (size_t k = 0; k < AKeys.size(); ++k) {
    const int field = AKeys[k].Field;
    TKeyColumn& column = columns[k];
    column.IsInteger = FFields[field].DataType == TFieldType::ftInteger;
    if (column.IsInteger) {
      column.Numbers.reserve(FRows.size());
      for (const TRow& row : FRows) {
        const std::string_view text = Stored(row, field).Bytes;
        // Lies below every 32-bit number, so no value never ties with a real one.
        column.Numbers.push_back(text.empty() ? std::numeric_limits<std::int64_t>::min()
                                              : ParseInteger(text));
      }
    } else {
      // Sized first: the views must not see the expanded copies move.
      column.Expanded.resize(FRows.size());
      column.Texts.reserve(FRows.size());
      for (size_t i = 0; i < FRows.size(); ++i)
        column.Texts.push_back(ValueText(FRows[i], field, column.Expanded[i]));
    }
  }

  // Positions are sorted instead of rows, since the key columns are indexed by the old positions
  // and text keys may view the rows' blocks.
  std::vector<std::uint32_t> order(FRows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (size_t k = 0; k < AKeys.size(); ++k) {
      const TKeyColumn& column = columns[k];
      int cmp;
      if (column.IsInteger) {
        const std::int64_t x = column.Numbers[a], y = column.Numbers[b];
        cmp = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        cmp = CompareTextLocale(column.Texts[a], column.Texts[b]);
      }
      // The first key that differs decides. Descending turns the test round, not the finished
      // list, so equal rows keep their order there too.
      if (cmp != 0) return AKeys[k].Descending ? cmp > 0 : cmp < 0;
    }
    return false;
  });

  std::vector<TRow> sorted;
  // With the room reserved, no push_back has to allocate once rows have begun to leave FRows.
  sorted.reserve(FRows.size());
  for (std::uint32_t i : order) {
    if (FRows[i].Id == currentId) FCurrent = sorted.size();
    sorted.push_back(std::move(FRows[i]));
  }
  FRows = std::move(sorted);
  InvalidateIndex();
}

void TMemTable::Sort(std::string_view ASortOrder) {
  std::vector<TSortKey> keys;
  while (!ASortOrder.empty()) {
    const size_t comma = ASortOrder.find(',');
    std::string_view item = Trim(ASortOrder.substr(0, comma));
    ASortOrder =
        comma == std::string_view::npos ? std::string_view() : ASortOrder.substr(comma + 1);
    // Empty items are passed over; a text with no field names keeps the row order, though the
    // listener is still told.
    if (item.empty()) continue;
    TSortKey key;
    const size_t blank = item.find_last_of(" \t");
    if (blank != std::string_view::npos) {
      const std::string_view word = item.substr(blank + 1);
      // The last word counts as a direction only when it is one, so field names may contain
      // blanks: "Status Code DESC" sorts by "Status Code".
      if (SameTextAscii(word, "DESC") || SameTextAscii(word, "ASC")) {
        key.Descending = SameTextAscii(word, "DESC");
        item = Trim(item.substr(0, blank));
      }
    }
    // All names are looked up before the sort begins, so an unknown one raises with the rows
    // untouched.
    key.Field = FieldByName(item);
    keys.push_back(key);
  }
  Sort(keys);
}

void TMemTable::MoveTo(size_t ARow) {
  // On an empty table every row number raises, so FCurrent stays npos.
  if (ARow >= FRows.size()) throw std::out_of_range("TMemTable::MoveTo: row");
  FCurrent = ARow;
}

}  // namespace platform
