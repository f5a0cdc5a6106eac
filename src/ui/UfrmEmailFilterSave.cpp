/*
 * Shows a small dialog for choosing a file name and format, working directly on a form state held
 * by reference. Each edit of the name goes to the form at once, and the form decides whether Save
 * is enabled. A format click or a file picked in the file dialog changes the name field, whose
 * change signal carries the name back to the form by the same path as typing. SaveFilteredEmails
 * lends this dialog to the saving logic as a callback that returns the user's decision.
 */
#include "ui/UfrmEmailFilterSave.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/UFormHelpers.h"

namespace UfrmEmailFilterSave {

using UFormHelpers::NewButton;
using UFormHelpers::PathOf;
using UFormHelpers::PathText;

TfrmEmailFilterSave::TfrmEmailFilterSave(UEmailFilterSave::TfrmEmailFilterSave& AForm,
                                         QWidget* AParent)
    : QDialog(AParent), FForm(AForm) {
  setObjectName(QStringLiteral("frmEmailFilterSave"));
  setWindowTitle(QStringLiteral("Save emails"));

  // The initial text is set before textChanged is connected, so opening the dialog does not write
  // the name back to the form.
  edtFileName = new QLineEdit(PathText(FForm.FileName()), this);
  edtFileName->setObjectName(QStringLiteral("edtFileName"));
  Label1 = new QLabel(QStringLiteral("File name"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setBuddy(edtFileName);
  btnFile = NewButton(this, "btnFile", QStringLiteral("..."));
  // Three dots in the button's own font plus 16 pixels, which keeps the button narrow beside the
  // name field.
  btnFile->setFixedWidth(btnFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  connect(edtFileName, &QLineEdit::textChanged, this, [this](const QString& AText) {
    FForm.SetFileName(PathOf(AText));
    UpdateButtons();
  });
  connect(btnFile, &QPushButton::clicked, this, &TfrmEmailFilterSave::btnFileClick);

  rgFormat = new QGroupBox(QStringLiteral("File format"), this);
  rgFormat->setObjectName(QStringLiteral("rgFormat"));
  FFormats = new QButtonGroup(this);
  auto* items = new QVBoxLayout(rgFormat);
  // The index is the format number as well as the button's id: the second button is rgFormat1 and
  // reports 1. A format outside 0 to 3 would leave no button checked.
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(QString::fromLatin1(UEmailFilterSave::SFormatItems[i]), rgFormat);
    item->setObjectName(QStringLiteral("rgFormat%1").arg(i));
    item->setChecked(i == FForm.Format());
    FFormats->addButton(item, i);
    items->addWidget(item);
  }
  connect(FFormats, &QButtonGroup::idClicked, this, &TfrmEmailFilterSave::rgFormatClick);

  btnSave = new QPushButton(QStringLiteral("Save"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setDefault(true);
  connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(2);
  nameRow->addWidget(edtFileName, 1);
  nameRow->addWidget(btnFile);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  auto* page = new QVBoxLayout(this);
  page->addWidget(Label1);
  page->addLayout(nameRow);
  page->addWidget(rgFormat);
  page->addStretch();
  page->addLayout(buttons);

  UpdateButtons();
  UFormHelpers::ApplyMinimumSize(this, 352, 211);
}

void TfrmEmailFilterSave::UpdateButtons() {
  btnSave->setEnabled(FForm.SaveEnabled());
}

// The form may change the file name along with the format, so the field is refilled from it.
// UpdateButtons is called explicitly because setText with an unchanged text emits no textChanged.
void TfrmEmailFilterSave::rgFormatClick(int AFormat) {
  FForm.SetFormat(AFormat);
  edtFileName->setText(PathText(FForm.FileName()));
  UpdateButtons();
}

// Only picks a name and puts it into the field; no file is written here.
void TfrmEmailFilterSave::btnFileClick() {
  QFileDialog dialog(this, QStringLiteral("Save data"));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Admits a name that does not exist yet, which a save dialog needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(UFormHelpers::FileDialogFilter(FForm.SaveDialogFilter()));
  dialog.setDirectory(PathText(FForm.SaveDialogFolder()));
  dialog.selectFile(PathText(FForm.SaveDialogFileName()));
  // Cancelling leaves the name as it was.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    edtFileName->setText(dialog.selectedFiles().constFirst());
  UpdateButtons();
}

void SaveFilteredEmails(const std::vector<TEmailItem>& AItems, int AColumns,
                        const std::string& AFilePrefix, QWidget* AParent) {
  UEmailFilterSave::SaveFilteredEmails(AItems, AColumns, AFilePrefix,
                                       [AParent](UEmailFilterSave::TfrmEmailFilterSave& AForm) {
                                         // The dialog exists only for this call, so its reference
                                         // to AForm cannot outlive the form.
                                         TfrmEmailFilterSave dialog(AForm, AParent);
                                         return dialog.exec() == QDialog::Accepted;
                                       });
}

}  // namespace UfrmEmailFilterSave
