#pragma once
// The commands of the result grids' pop-up menu: copy, delete, clear, select all, invert the
// selection and go to the row's URL, with the rule that enables them. They act on the grid of the
// active result tab and on its table only; the shadow tables, the data files and the database
// keep their rows. Main thread only.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/MemTable.h"

namespace UGridActions {

extern const char* const
    SDeleteSelectedQuestion;                  // "Do you really want to delete selected record(s)?"
extern const char* const SDeleteAllQuestion;  // "Do you really want to delete all records?"

// A result grid as its commands see it. The grid's current row is its table's current row; the
// selection is kept as row ids, so it survives sorting and deleting.
class IResultGrid {
 public:
  virtual ~IResultGrid() = default;
  virtual platform::TMemTable& Table() = 0;
  // The selected rows' ids, in any order.
  virtual std::vector<platform::TRowId> SelectedRows() const = 0;
  // Replaces the selection in one step.
  virtual void SetSelectedRows(std::span<const platform::TRowId> AIds) = 0;
  // False for "Inactive sites", whose rows hold host names: Go to URL is not offered there.
  virtual bool OffersGoToURL() const = 0;
};

// Which commands the pop-up menu enables for the active tab's grid (null: no result tab).
struct TGridActionsState {
  bool Copy = false, Delete = false, Clear = false, SelectAll = false, InvertSelection = false,
       GoToURL = false;
};
TGridActionsState GridActionsState(IResultGrid* AGrid);

// Each command does nothing without a grid or when its table is empty.

// The lines Copy puts on the clipboard: the first field of every selected row, in table order
// (the current row is selected first when none is). nullopt: nothing is copied.
std::optional<std::vector<std::string>> actGridCopyExecute(IResultGrid* AGrid);
// Asks, then deletes the selected rows (the current row when none is) in one pass; the first row
// becomes current and the selection is emptied.
void actGridDeleteExecute(IResultGrid* AGrid);
// Asks, then empties the table.
void actGridClearExecute(IResultGrid* AGrid);
void actGridSelectAllExecute(IResultGrid* AGrid);
// Selects the rows that were not selected and only those; the current row stays.
void actGridInvertSelectionExecute(IResultGrid* AGrid);
// Opens the current row's URL when it is a web address ("http://" added when it has no scheme);
// anything else gets a short message.
void actGridGoToURLExecute(IResultGrid* AGrid);

}  // namespace UGridActions
