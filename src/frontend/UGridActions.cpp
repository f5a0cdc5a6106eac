/*
 * Carries out the grid menu's commands through the IResultGrid interface. Each command first
 * checks that there is a grid with rows, and the two that remove rows then ask the user before
 * they touch table or selection. Copy and Delete share SelectedPositions, which turns the
 * selection's ids into sorted table positions; the other commands work on ids or on the current
 * row directly.
 */
#include "frontend/UGridActions.h"

#include <algorithm>
#include <unordered_set>

#include "frontend/UShellExec.h"
#include "platform/UserDialogs.h"

namespace UGridActions {

using platform::TMemTable;
using platform::TRowId;

const char* const SDeleteSelectedQuestion = "Do you really want to delete selected record(s)?";
const char* const SDeleteAllQuestion = "Do you really want to delete all records?";

namespace {

// The null test stands first, so Table() is not called without a grid.
bool HasRows(IResultGrid* AGrid) {
  return AGrid != nullptr && !AGrid->Table().IsEmpty();
}

// Only an explicit Yes counts; any other result of the dialog leaves the rows alone.
bool Confirmed(const char* AQuestion) {
  return platform::MessageDlg(AQuestion, platform::TMsgDlgType::mtConfirmation,
                              platform::mbYes | platform::mbNo | platform::mbDefaultNo) ==
         platform::TModalResult::mrYes;
}

// The selected rows' positions in table order; the current row is selected first when none is.
std::vector<size_t> SelectedPositions(IResultGrid& AGrid) {
  TMemTable& table = AGrid.Table();
  std::vector<TRowId> ids = AGrid.SelectedRows();
  // The fallback also changes the grid's own selection, so the user sees which row the command
  // took. With no current row either, the result is empty.
  if (ids.empty() && table.Current() != TMemTable::npos) {
    ids.push_back(table.IdAt(table.Current()));
    AGrid.SetSelectedRows(ids);
  }
  std::vector<size_t> rows;
  rows.reserve(ids.size());
  for (const TRowId id : ids) {
    // An id that the table no longer holds is skipped, so the result can be shorter than the
    // selection.
    if (const std::optional<size_t> row = table.IndexOfId(id)) rows.push_back(*row);
  }
  // The grid gives its ids in any order; positions 7, 2, 5 become 2, 5, 7.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Longest address text shown in the message of an address that is not opened.
constexpr size_t kShownURL = 200;

}  // namespace

TGridActionsState GridActionsState(IResultGrid* AGrid) {
  TGridActionsState state;
  if (!HasRows(AGrid)) return state;
  state.Copy = state.Delete = state.Clear = state.SelectAll = state.InvertSelection = true;
  state.GoToURL = AGrid->OffersGoToURL();
  return state;
}

std::optional<std::vector<std::string>> actGridCopyExecute(IResultGrid* AGrid) {
  if (!HasRows(AGrid)) return std::nullopt;
  const TMemTable& table = AGrid->Table();
  std::vector<std::string> lines;
  for (const size_t row : SelectedPositions(*AGrid)) lines.emplace_back(table.Text(row, 0));
  return lines;
}

void actGridDeleteExecute(IResultGrid* AGrid) {
  if (!HasRows(AGrid) || !Confirmed(SDeleteSelectedQuestion)) return;
  TMemTable& table = AGrid->Table();
  std::vector<TRowId> ids;
  // Going through positions and back to ids brings in the current-row fallback and drops ids not
  // in the table. Ids, unlike positions, do not shift while rows are removed.
  for (const size_t row : SelectedPositions(*AGrid)) ids.push_back(table.IdAt(row));
  table.Delete(ids);
  table.First();
  AGrid->SetSelectedRows({});
}

void actGridClearExecute(IResultGrid* AGrid) {
  if (!HasRows(AGrid) || !Confirmed(SDeleteAllQuestion)) return;
  AGrid->Table().Clear();
  AGrid->SetSelectedRows({});
}

void actGridSelectAllExecute(IResultGrid* AGrid) {
  if (!HasRows(AGrid)) return;
  const TMemTable& table = AGrid->Table();
  std::vector<TRowId> ids(table.RecordCount());
  for (size_t row = 0; row < ids.size(); ++row) ids[row] = table.IdAt(row);
  AGrid->SetSelectedRows(ids);
}

void actGridInvertSelectionExecute(IResultGrid* AGrid) {
  if (!HasRows(AGrid)) return;
  const TMemTable& table = AGrid->Table();
  const std::vector<TRowId> selected = AGrid->SelectedRows();
  const std::unordered_set<TRowId> was(selected.begin(), selected.end());
  std::vector<TRowId> ids;
  // The selection may hold ids the table lacks, and the min keeps the unsigned subtraction from
  // wrapping: 3 rows and 5 ids reserve 0.
  ids.reserve(table.RecordCount() - std::min(table.RecordCount(), was.size()));
  for (size_t row = 0; row < table.RecordCount(); ++row) {
    if (!was.contains(table.IdAt(row))) ids.push_back(table.IdAt(row));
  }
  AGrid->SetSelectedRows(ids);
}

void actGridGoToURLExecute(IResultGrid* AGrid) {
  // Besides a missing grid or an empty table, this stops grids that do not offer the command
  // before their "URL" field is looked up.
  if (!GridActionsState(AGrid).GoToURL) return;
  const TMemTable& table = AGrid->Table();
  if (table.Current() == TMemTable::npos) return;
  const std::string text = table.Text(table.Current(), table.FieldByName("URL"));
  if (const std::optional<std::string> url = UShellExec::BrowsableURL(text)) {
    UShellExec::ShellExec(*url, "open");
    return;
  }
  // Text of exactly 200 bytes is shown whole; 201 bytes become the first 200 and three dots.
  const std::string shown = text.size() > kShownURL ? text.substr(0, kShownURL) + "..." : text;
  platform::MessageDlg("\"" + shown + "\" is not a web address (http or https) and is not opened.",
                       platform::TMsgDlgType::mtInformation, platform::mbOK);
}

}  // namespace UGridActions
