#pragma once
// The find dialog of the result grids without widgets: the next row, after the current one and
// round past the end, whose field holds a text. Main thread only.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/MemTable.h"

namespace UGridFind {

struct TFindOptions {
  std::string Text;         // Windows-1252, as the table holds its values
  int Field = -1;           // -1: every field
  bool MatchCase = false;   // else the locale case rule
  bool WholeField = false;  // the field's whole value, else any part of it
  bool Backward = false;    // towards the first row
};

// The row found from AFrom (exclusive; npos starts before the first row, or after the last one
// going backward), wrapping round once; AFrom itself is tried last. nullopt: no row holds it, or
// the text is empty.
std::optional<size_t> FindNext(const platform::TMemTable& ATable, size_t AFrom,
                               const TFindOptions& AOptions);

}  // namespace UGridFind
