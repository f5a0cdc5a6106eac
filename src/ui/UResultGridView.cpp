/*
 * Translates between a view, which works with row numbers, and a table whose rows are known by id.
 * It relies on both having the same order: model row n is record n. The constructor moves the
 * table to the view's current row, and ShowCurrentRow goes the other way. The selection is read
 * and set as ids, and an id the table cannot find is skipped.
 */
#include "ui/UResultGridView.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace UResultGridView {

using platform::TRowId;

TResultGridView::TResultGridView(QTableView& AView, platform::TMemTable& ATable,
                                 bool AOffersGoToURL)
    : FView(AView), FTable(ATable), FOffersGoToURL(AOffersGoToURL) {
  const QModelIndex current = FView.currentIndex();
  // Without a valid row inside the table, the table keeps the position it had.
  if (current.isValid() && static_cast<size_t>(current.row()) < FTable.RecordCount()) {
    FTable.MoveTo(static_cast<size_t>(current.row()));
  }
}

std::vector<TRowId> TResultGridView::SelectedRows() const {
  std::vector<TRowId> ids;
  const QItemSelectionModel* selection = FView.selectionModel();
  if (selection == nullptr) return ids;
  for (const QModelIndex& index : selection->selectedRows()) {
    if (static_cast<size_t>(index.row()) < FTable.RecordCount()) {
      ids.push_back(FTable.IdAt(static_cast<size_t>(index.row())));
    }
  }
  return ids;
}

void TResultGridView::SetSelectedRows(std::span<const TRowId> AIds) {
  QItemSelectionModel* selection = FView.selectionModel();
  if (selection == nullptr) return;
  std::vector<int> rows;
  rows.reserve(AIds.size());
  for (const TRowId id : AIds) {
    if (const std::optional<size_t> row = FTable.IndexOfId(id))
      rows.push_back(static_cast<int>(*row));
  }
  // The ids may come in any order, but the loop below compares neighbours only.
  std::sort(rows.begin(), rows.end());
  // Runs of neighbouring rows become one range each, so a selection of every row is one range.
  QItemSelection ranges;
  const QAbstractItemModel* model = FView.model();
  const int lastColumn = std::max(model->columnCount() - 1, 0);
  // Rows 2, 3, 3, 4, 7 give the ranges 2 to 4 and 7 to 7; the <= lets a duplicate join its run
  // instead of starting a new one.
  for (size_t i = 0; i < rows.size();) {
    size_t end = i;
    while (end + 1 < rows.size() && rows[end + 1] <= rows[end] + 1) ++end;
    ranges.select(model->index(rows[i], 0), model->index(rows[end], lastColumn));
    i = end + 1;
  }
  // The new selection replaces the old one, so an empty list of ids clears it.
  selection->select(ranges, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TResultGridView::ShowCurrentRow() {
  QItemSelectionModel* selection = FView.selectionModel();
  if (selection == nullptr) return;
  const size_t current = FTable.Current();
  if (current == platform::TMemTable::npos) return;
  const QModelIndex index = FView.model()->index(static_cast<int>(current), 0);
  // NoUpdate moves only the current cell; a selection of several rows stays as it is.
  selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

}  // namespace UResultGridView
