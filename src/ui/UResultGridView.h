#pragma once
// A result grid (a table view whose model shows its table's rows in the table's order) as the
// pop-up commands see it: the view's selection as row ids, set in one step, and the view's current
// row as the table's current row.
#include "frontend/UGridActions.h"

class QTableView;

namespace UResultGridView {

class TResultGridView : public UGridActions::IResultGrid {
 public:
  // The table's current row follows the view's current row.
  TResultGridView(QTableView& AView, platform::TMemTable& ATable, bool AOffersGoToURL);

  platform::TMemTable& Table() override { return FTable; }
  std::vector<platform::TRowId> SelectedRows() const override;
  void SetSelectedRows(std::span<const platform::TRowId> AIds) override;
  bool OffersGoToURL() const override { return FOffersGoToURL; }

  // The view's current row follows the table's, the selection left as it is.
  void ShowCurrentRow();

 private:
  QTableView& FView;
  platform::TMemTable& FTable;
  bool FOffersGoToURL;
};

}  // namespace UResultGridView
