#pragma once
// "Find": the result grids' find dialog. It stays open beside the window; each "Find next" moves
// the grid it was opened on to the next row holding the text (UGridFind), or says that none does.
#include <QDialog>

#include "platform/MemTable.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace UGridFindDialog {

class TfrmGridFind : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmGridFind(QWidget* AParent = nullptr);

  // Shows the dialog for AGrid over ATable (the grid's model rows are the table's rows); the text
  // typed before stays.
  void ShowFor(QTableView& AGrid, platform::TMemTable& ATable);
  void btnFindNextClick();

 private:
  QTableView* FGrid = nullptr;
  platform::TMemTable* FTable = nullptr;
  QLineEdit* edtFind;
  QComboBox* cmbLookIn;
  QCheckBox *chbMatchCase, *chbWholeField, *chbBackward;
  QPushButton *btnFindNext, *btnClose;
};

}  // namespace UGridFindDialog
