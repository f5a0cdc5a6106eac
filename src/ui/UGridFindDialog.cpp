/*
 * Keeps the search settings in its widgets and, on each "Find next", runs one search from the
 * grid's current row and moves the grid to the match. ShowFor comes first: it sets the grid and
 * the table and fills the column list. Both are kept as plain pointers without ownership, so they
 * must still exist whenever the button is pressed. The row found becomes the current one, which
 * makes it the starting point of the next search.
 */
#include "ui/UGridFindDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/UGridFind.h"
#include "platform/UserDialogs.h"
#include "ui/UFormHelpers.h"
#include "ui/UText.h"

namespace UGridFindDialog {

using UFormHelpers::Named;

TfrmGridFind::TfrmGridFind(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("frmGridFind"));
  setWindowTitle(QStringLiteral("Find"));
  edtFind = Named(new QLineEdit, "edtFind");
  cmbLookIn = Named(new QComboBox, "cmbLookIn");
  chbMatchCase = Named(new QCheckBox(QStringLiteral("Match &case")), "chbMatchCase");
  chbWholeField = Named(new QCheckBox(QStringLiteral("&Whole field")), "chbWholeField");
  chbBackward = Named(new QCheckBox(QStringLiteral("Search &up")), "chbBackward");
  btnFindNext = Named(new QPushButton(QStringLiteral("&Find next")), "btnFindNext");
  btnClose = Named(new QPushButton(QStringLiteral("Close")), "btnClose");
  // Enter in the text field presses the default button, so a search needs no mouse.
  btnFindNext->setDefault(true);
  connect(btnFindNext, &QPushButton::clicked, this, &TfrmGridFind::btnFindNextClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(edtFind, &QLineEdit::textChanged, this,
          [this] { btnFindNext->setEnabled(!edtFind->text().isEmpty()); });
  // The field starts empty and textChanged reports only later changes, so the first state is set
  // by hand.
  btnFindNext->setEnabled(false);

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Find &what:"), edtFind);
  fields->addRow(QStringLiteral("&Look in:"), cmbLookIn);
  auto* options = new QHBoxLayout;
  options->addWidget(chbMatchCase);
  options->addWidget(chbWholeField);
  options->addWidget(chbBackward);
  options->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnFindNext);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(options);
  layout->addLayout(buttons);
  edtFind->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
}

void TfrmGridFind::ShowFor(QTableView& AGrid, platform::TMemTable& ATable) {
  FGrid = &AGrid;
  FTable = &ATable;
  // "Look in": every column, or one of the grid's visible columns (the item keeps its field).
  cmbLookIn->clear();
  // Each item carries its field number as data, because hidden columns make list position and
  // field differ. With fields 0 to 2 and field 1 hidden, the items hold -1, 0 and 2. The first
  // item added to an empty list becomes the current one, so each ShowFor starts again at all
  // columns.
  cmbLookIn->addItem(QStringLiteral("All columns"), -1);
  for (int field = 0; field < ATable.FieldCount(); ++field) {
    if (AGrid.isColumnHidden(field)) continue;
    cmbLookIn->addItem(UText::ToQString(ATable.Fields()[field].DisplayLabel()), field);
  }
  show();
  raise();
  activateWindow();
  // The old text is selected whole, so typing replaces it and Enter repeats it.
  edtFind->selectAll();
  edtFind->setFocus();
}

void TfrmGridFind::btnFindNextClick() {
  // Before the first ShowFor there is nothing to search.
  if (FGrid == nullptr || FTable == nullptr) return;
  UGridFind::TFindOptions find;
  find.Text = UText::ToCp1252(edtFind->text());
  find.Field = cmbLookIn->currentData().toInt();
  find.MatchCase = chbMatchCase->isChecked();
  find.WholeField = chbWholeField->isChecked();
  find.Backward = chbBackward->isChecked();
  const QModelIndex current = FGrid->currentIndex();
  // An invalid index has row -1, so npos is passed as the sign that there is no starting row.
  const size_t from =
      current.isValid() ? static_cast<size_t>(current.row()) : platform::TMemTable::npos;
  const std::optional<size_t> row = UGridFind::FindNext(*FTable, from, find);
  if (!row) {
    platform::MessageDlg("Search string \"" + find.Text + "\" not found.",
                         platform::TMsgDlgType::mtInformation, platform::mbOK);
    return;
  }
  // A search in all columns (Field -1) keeps the column the user was in: column 3 stays 3, and no
  // current cell (-1) becomes 0. Otherwise the field number is used directly as the model column.
  const int column = find.Field < 0 ? std::max(current.column(), 0) : find.Field;
  FGrid->selectRow(static_cast<int>(*row));
  // The selection alone is not enough: the next search starts from the current index, and scrollTo
  // follows it.
  FGrid->setCurrentIndex(FGrid->model()->index(static_cast<int>(*row), column));
  FGrid->scrollTo(FGrid->currentIndex());
}

}  // namespace UGridFindDialog
