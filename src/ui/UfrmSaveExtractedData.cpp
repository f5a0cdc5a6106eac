/*
 * Binds a modal Qt dialog to a TSaveExtractedDataForm. The constructor builds the widgets, copies
 * the form's values into them and connects the signals last; from then on a change by the user
 * goes straight into the form, and UpdateButtons asks the form again what may be enabled. Moving a
 * field or choosing a radio item also runs a rule of the form, whose result is read back into the
 * widgets. TQtSaveDataView opens the dialog and reports whether Save closed it; the export file is
 * not written here.
 */
#include "ui/UfrmSaveExtractedData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/UText.h"

namespace UfrmSaveExtractedData {

namespace {

// A group of radio items numbered from 0, in a box with its caption.
QGroupBox* MakeRadioGroup(QWidget* AParent, const char* AName, const QString& ACaption,
                          const QStringList& AItems, QButtonGroup*& AGroup, QGridLayout*& ALayout) {
  auto* box = new QGroupBox(ACaption, AParent);
  box->setObjectName(AName);
  AGroup = new QButtonGroup(box);
  AGroup->setObjectName(AName);
  ALayout = new QGridLayout(box);
  for (int i = 0; i < AItems.size(); ++i) {
    auto* item = new QRadioButton(AItems[i], box);
    // The explicit id equals the item's index, so checkedId() can go into the form as it is.
    // Without it Qt would hand out negative ids of its own.
    AGroup->addButton(item, i);
    ALayout->addWidget(item, i, 0);
  }
  // The empty row after the last item takes the spare height and keeps the items together at the
  // top; with four items that is row 4.
  ALayout->setRowStretch(static_cast<int>(AItems.size()), 1);
  return box;
}

}  // namespace

TfrmSaveExtractedData::TfrmSaveExtractedData(TSaveExtractedDataForm& AForm, QWidget* AParent)
    : QDialog(AParent), FForm(AForm) {
  setObjectName("frmSaveExtractedData");
  setWindowTitle(UText::ToQString(FForm.Caption));

  auto* lblFileName = new QLabel(QStringLiteral("&File name"), this);
  FEdtFileName = new QLineEdit(QString::fromStdString(FForm.FileName), this);
  FEdtFileName->setObjectName("edtFileName");
  FEdtFileName->setMinimumWidth(440);
  lblFileName->setBuddy(FEdtFileName);
  FBtnFile = new QPushButton(QStringLiteral("..."), this);
  FBtnFile->setObjectName("btnFile");
  FBtnFile->setToolTip(QStringLiteral("Browse"));
  FBtnFile->setMaximumWidth(FBtnFile->fontMetrics().horizontalAdvance("....") + 16);

  QGridLayout* scopeLayout = nullptr;
  QGridLayout* formatLayout = nullptr;
  QGridLayout* textLayout = nullptr;
  QGroupBox* scopeBox = MakeRadioGroup(
      this, "rgScope", QStringLiteral("Scope "),
      {QStringLiteral("All rows"), QStringLiteral("Selected rows")}, FRgScope, scopeLayout);
  QGroupBox* formatBox =
      MakeRadioGroup(this, "rgFormat", QStringLiteral("File format "),
                     {QStringLiteral("Text (CSV)"), QStringLiteral("Text (all in line)"),
                      QStringLiteral("HTML"), QStringLiteral("Excel")},
                     FRgFormat, formatLayout);
  FTextSettingsBox = MakeRadioGroup(this, "rgTextSettings", QStringLiteral("Fields delimiter "),
                                    {QStringLiteral("Line"), QStringLiteral("Tab"),
                                     QStringLiteral("CSV"), QStringLiteral("Other char")},
                                    FRgTextSettings, textLayout);
  // A child of the box, so it is disabled together with the box whatever its own state is.
  FEdtDelimiter = new QLineEdit(UText::ToQString(FForm.Delimiter), FTextSettingsBox);
  FEdtDelimiter->setObjectName("edtDelimiter");
  FEdtDelimiter->setMaximumWidth(60);
  // Row 3 is the row of "Other char", the item with id 3. Reordering the items means moving this
  // edit too.
  textLayout->addWidget(FEdtDelimiter, 3, 1);
  textLayout->setColumnStretch(2, 1);  // keeps the edit beside its item
  FCbAppend = new QCheckBox(QStringLiteral("&Append to file"), this);
  FCbAppend->setObjectName("cbAppend");

  FChkFieldsBox = new QListWidget(this);
  FChkFieldsBox->setObjectName("chkFieldsBox");
  FChkFieldsBox->setMinimumHeight(150);
  FBtnUp = new QPushButton(QStringLiteral("&Up"), this);
  FBtnUp->setObjectName("btnUp");
  FBtnDown = new QPushButton(QStringLiteral("&Down"), this);
  FBtnDown->setObjectName("btnDown");
  FBtnSave = new QPushButton(QStringLiteral("Save"), this);
  FBtnSave->setObjectName("btnSave");
  FBtnSave->setDefault(true);
  FBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FBtnCancel->setObjectName("btnCancel");

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(lblFileName);
  fileRow->addWidget(FEdtFileName, 1);
  fileRow->addWidget(FBtnFile);
  auto* groups = new QHBoxLayout;
  groups->addWidget(scopeBox);
  groups->addWidget(formatBox);
  groups->addWidget(FTextSettingsBox);
  auto* moveButtons = new QVBoxLayout;
  moveButtons->addWidget(FBtnUp);
  moveButtons->addWidget(FBtnDown);
  moveButtons->addStretch(1);
  auto* fieldsRow = new QHBoxLayout;
  fieldsRow->addWidget(FChkFieldsBox, 1);
  fieldsRow->addLayout(moveButtons);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FBtnSave);
  buttons->addWidget(FBtnCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(fileRow);
  main->addLayout(groups);
  main->addWidget(FCbAppend);
  main->addLayout(fieldsRow, 1);
  main->addLayout(buttons);
  // Ties the window to the layout's size hint, so the user cannot resize it.
  main->setSizeConstraint(QLayout::SetFixedSize);

  // The form's values must be ids that exist here: Scope 0 to 1, Format and TextSettings 0 to 3.
  // For another id button() returns null and the call would crash. These values are set before the
  // signals are connected, so filling the widgets writes nothing back to the form.
  FRgScope->button(FForm.Scope)->setChecked(true);
  FRgFormat->button(FForm.Format)->setChecked(true);
  FRgTextSettings->button(FForm.TextSettings)->setChecked(true);
  FCbAppend->setChecked(FForm.Append);
  FillFields();
  // Read once at opening; UpdateButtons does not look at FieldsEnabled again.
  FChkFieldsBox->setEnabled(FForm.FieldsEnabled);

  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  setTabOrder(FEdtFileName, FBtnFile);
  setTabOrder(FBtnFile, FRgScope->button(0));
  setTabOrder(FRgScope->button(0), FRgFormat->button(0));
  setTabOrder(FRgFormat->button(0), FRgTextSettings->button(0));
  setTabOrder(FRgTextSettings->button(0), FEdtDelimiter);
  setTabOrder(FEdtDelimiter, FCbAppend);
  setTabOrder(FCbAppend, FChkFieldsBox);
  setTabOrder(FChkFieldsBox, FBtnUp);
  setTabOrder(FBtnUp, FBtnDown);
  setTabOrder(FBtnDown, FBtnSave);
  setTabOrder(FBtnSave, FBtnCancel);

  // textChanged also fires for setText, so a name set by btnFileClick or rgScopeClick reaches the
  // form by this same path.
  connect(FEdtFileName, &QLineEdit::textChanged, this, [this](const QString& AText) {
    FForm.FileName = AText.toStdString();
    UpdateButtons();
  });
  // idClicked answers clicks and not setChecked. The three groups share one handler, which reads
  // all of them.
  for (QButtonGroup* group : {FRgScope, FRgFormat, FRgTextSettings})
    connect(group, &QButtonGroup::idClicked, this, [this] { rgScopeClick(); });
  connect(FEdtDelimiter, &QLineEdit::textChanged, this,
          [this](const QString& AText) { FForm.Delimiter = UText::ToCp1252(AText); });
  connect(FCbAppend, &QCheckBox::toggled, this, [this](bool AOn) { FForm.Append = AOn; });
  // List rows and FForm.Fields run in the same order, so the row number is the index of the field.
  connect(FChkFieldsBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
    const int row = FChkFieldsBox->row(AItem);
    if (row >= 0 && row < static_cast<int>(FForm.Fields.size()))
      FForm.Fields[static_cast<size_t>(row)].Checked = AItem->checkState() == Qt::Checked;
    UpdateButtons();
  });
  // ARow is -1 when no row is current, and ItemIndex then becomes -1 as well.
  connect(FChkFieldsBox, &QListWidget::currentRowChanged, this, [this](int ARow) {
    FForm.ItemIndex = ARow;
    UpdateButtons();
  });
  connect(FBtnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
  connect(FBtnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
  connect(FBtnFile, &QPushButton::clicked, this, [this] { btnFileClick(); });
  connect(FBtnSave, &QPushButton::clicked, this, &QDialog::accept);
  connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

// Rebuilds the list from the form and selects the row in ItemIndex. The blocker is essential:
// clear() would report row -1 and overwrite ItemIndex before it is used below, and setFlags would
// report a change while the item is still unchecked, which would clear the field's Checked before
// it is read.
void TfrmSaveExtractedData::FillFields() {
  const QSignalBlocker block(FChkFieldsBox);
  FChkFieldsBox->clear();
  for (const USaveExtractedData::TFieldEntry& entry : FForm.Fields) {
    auto* item = new QListWidgetItem(UText::ToQString(entry.Label), FChkFieldsBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
  }
  FChkFieldsBox->setCurrentRow(FForm.ItemIndex);
}

// Takes the enabled states from the form and changes nothing in it, so it can be called after any
// change, even twice in a row.
void TfrmSaveExtractedData::UpdateButtons() {
  FBtnSave->setEnabled(FForm.SaveEnabled());
  FTextSettingsBox->setEnabled(FForm.TextSettingsEnabled());
  FCbAppend->setEnabled(FForm.AppendEnabled());
  FEdtDelimiter->setEnabled(FForm.DelimiterEnabled());
  FBtnUp->setEnabled(FForm.UpEnabled());
  FBtnDown->setEnabled(FForm.DownEnabled());
}

// Handles a click in any of the three groups. The ids are stored first because the form's rule
// works on them; that rule may leave another file name, which is then shown. If the name differs,
// setText updates the buttons once more through textChanged; if it is the same no signal comes,
// and the earlier UpdateButtons has done the work.
void TfrmSaveExtractedData::rgScopeClick() {
  FForm.Scope = FRgScope->checkedId();
  FForm.Format = FRgFormat->checkedId();
  FForm.TextSettings = FRgTextSettings->checkedId();
  UpdateButtons();
  FForm.rgScopeClick();
  FEdtFileName->setText(QString::fromStdString(FForm.FileName));
}

// The form does the move; the list is then rebuilt from it. FillFields blocks the row signal, so
// the buttons must be updated here.
void TfrmSaveExtractedData::btnUpClick() {
  FForm.btnUpClick();
  FillFields();
  UpdateButtons();
}

void TfrmSaveExtractedData::btnDownClick() {
  FForm.btnDownClick();
  FillFields();
  UpdateButtons();
}

void TfrmSaveExtractedData::btnFileClick() {
  const TSaveExtractedDataForm::TSaveDialogSetup setup = FForm.SaveDialogSetup();
  // "Text file|*.txt" reads as the filter "Text file (*.txt)".
  const QString filter = QString::fromStdString(setup.Filter);
  // For "Text file|*.txt" the bar is at 9: left(9) gives "Text file" and mid(10) gives "*.txt".
  const qsizetype bar = filter.indexOf('|');
  QFileDialog dialog(this, QStringLiteral("Save data"), QString::fromStdString(setup.InitialDir));
  dialog.setObjectName("SaveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter.left(bar) + " (" + filter.mid(bar + 1) + ")");
  // Qt expects the bare suffix, so "*.txt" becomes "txt". It is added when the typed name has no
  // suffix.
  dialog.setDefaultSuffix(QString::fromStdString(setup.DefaultExt).remove("*."));
  dialog.selectFile(QString::fromStdString(setup.FileName));
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    FEdtFileName->setText(dialog.selectedFiles().first());
}

// The dialog edits AForm directly, so after Cancel AForm still holds what the user changed. The
// result alone tells the caller whether to use it.
bool TQtSaveDataView::ShowModal(TSaveExtractedDataForm& AForm) {
  TfrmSaveExtractedData dialog(AForm, FParent);
  return dialog.exec() == QDialog::Accepted;
}

// Qt keeps override cursors on a stack, so each call with true needs its own call with false.
void TQtSaveDataView::SetBusy(bool ABusy) {
  if (ABusy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace UfrmSaveExtractedData
