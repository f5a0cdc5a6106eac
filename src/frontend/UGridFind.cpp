/*
 * Searches the rows in a circle from the neighbour of a starting row, forward or backward, and
 * returns the first row with a matching field. The starting row is tried last, so a sole match
 * there is found again.
 */
#include "frontend/UGridFind.h"

#include "platform/Cp1252.h"

namespace UGridFind {

namespace {

// AText must already be upper-cased when case is ignored; FindNext does that once, ahead of its
// loop.
bool Holds(std::string_view AValue, const std::string& AText, const TFindOptions& AOptions) {
  const std::string value =
      AOptions.MatchCase ? std::string(AValue) : platform::UpperCaseLocale(AValue);
  return AOptions.WholeField ? value == AText : value.find(AText) != std::string::npos;
}

}  // namespace

std::optional<size_t> FindNext(const platform::TMemTable& ATable, size_t AFrom,
                               const TFindOptions& AOptions) {
  const size_t count = ATable.RecordCount();
  // Leaving on zero rows also keeps the modulo below from dividing by zero.
  if (AOptions.Text.empty() || count == 0) return std::nullopt;
  const std::string text =
      AOptions.MatchCase ? AOptions.Text : platform::UpperCaseLocale(AOptions.Text);
  const int firstField = AOptions.Field < 0 ? 0 : AOptions.Field;
  const int lastField = AOptions.Field < 0 ? ATable.FieldCount() - 1 : AOptions.Field;
  // The first row to try: the neighbour of AFrom, or the first (last) row without one.
  const bool hasFrom = AFrom < count;
  // Adding count before subtracting keeps the unsigned value from wrapping: with 5 rows, backward
  // from 0 begins at 4, and forward from 4 begins at 0.
  const size_t begin = AOptions.Backward ? (hasFrom ? AFrom + count - 1 : count - 1) % count
                                         : (hasFrom ? AFrom + 1 : 0) % count;
  for (size_t i = 0; i < count; ++i) {
    const size_t row = AOptions.Backward ? (begin + count - i) % count : (begin + i) % count;
    for (int field = firstField; field <= lastField; ++field) {
      if (Holds(ATable.Text(row, field), text, AOptions)) return row;
    }
  }
  return std::nullopt;
}

}  // namespace UGridFind
