#include "ui/UfrmURLGenerator.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "ui/UFormHelpers.h"
#include "ui/UText.h"

namespace UfrmURLGenerator {

using UFormHelpers::AddField;
using UFormHelpers::MemoLines;
using UFormHelpers::NewButton;
using UFormHelpers::NewEdit;
using UFormHelpers::NewSpin;
using UFormHelpers::PathText;
using UText::ToCp1252;
using UText::ToQString;

TfrmURLGenerator::TfrmURLGenerator(UURLGenerator::TfrmURLGenerator& AForm, QWidget* AParent)
    : QDialog(AParent), FForm(AForm) {
  setObjectName(QStringLiteral("frmURLGenerator"));
  setWindowTitle(QStringLiteral("URL generator"));

  edtBaseURL = NewEdit(this, "edtBaseURL");
  auto* baseRow = new QGridLayout;
  AddField(baseRow, 0, 0, QStringLiteral("Base URL "), edtBaseURL);

  auto* templateGroup = new QGroupBox(QStringLiteral("File name template "), this);
  templateGroup->setObjectName(QStringLiteral("grbTemplate"));
  edtFileBase = NewEdit(templateGroup, "edtFileBase");
  spnStart = NewSpin(templateGroup, "spnStart", INT_MIN, INT_MAX);
  spnEnd = NewSpin(templateGroup, "spnEnd", 1, UURLGenerator::kMaxCounter);
  edtTrailer = NewEdit(templateGroup, "edtTrailer");
  auto* templateGrid = new QGridLayout(templateGroup);
  AddField(templateGrid, 0, 0, QStringLiteral("Base"), edtFileBase);
  AddField(templateGrid, 0, 2, QStringLiteral("Trailer"), edtTrailer);
  AddField(templateGrid, 1, 0, QStringLiteral("Counter starts"), spnStart);
  AddField(templateGrid, 1, 2, QStringLiteral("Change counter to "), spnEnd);
  templateGrid->setColumnStretch(1, 1);
  templateGrid->setColumnStretch(3, 1);

  chbLeadingChars = new QGroupBox(QStringLiteral("Counter leading chars"), this);
  chbLeadingChars->setObjectName(QStringLiteral("chbLeadingChars"));
  // A checkable group: its check box enables the padding fields.
  chbLeadingChars->setCheckable(true);
  edtLeadingChar = NewEdit(chbLeadingChars, "edtLeadingChar");
  spnRepeatChar = NewSpin(chbLeadingChars, "spnRepeatChar", INT_MIN, INT_MAX);
  auto* paddingGrid = new QGridLayout(chbLeadingChars);
  AddField(paddingGrid, 0, 0, QStringLiteral("Leading char"), edtLeadingChar);
  AddField(paddingGrid, 0, 2, QStringLiteral("Counter length"), spnRepeatChar);
  paddingGrid->setColumnStretch(1, 1);
  paddingGrid->setColumnStretch(3, 1);

  btnGenerate = NewButton(this, "btnGenerate", QStringLiteral("Generate"));
  btnSave = NewButton(this, "btnSave", QStringLiteral("Save"));
  connect(btnGenerate, &QPushButton::clicked, this, &TfrmURLGenerator::btnGenerateClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmURLGenerator::btnSaveClick);
  auto* commands = new QHBoxLayout;
  commands->addWidget(btnGenerate);
  commands->addWidget(btnSave);
  commands->addStretch();

  memResult = UFormHelpers::NewMemo(this, "memResult");
  connect(memResult, &QPlainTextEdit::textChanged, this, [this] { UpdateButtons(); });

  btnClose = NewButton(this, "btnClose", QStringLiteral("Close"));
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch();
  closeRow->addWidget(btnClose);

  auto* page = new QVBoxLayout(this);
  page->addLayout(baseRow);
  page->addWidget(templateGroup);
  page->addWidget(chbLeadingChars);
  page->addLayout(commands);
  page->addWidget(memResult, 1);
  page->addLayout(closeRow);

  QWidget* order[] = {edtBaseURL,  edtFileBase,     edtTrailer,     spnStart,
                      spnEnd,      chbLeadingChars, edtLeadingChar, spnRepeatChar,
                      btnGenerate, btnSave,         memResult,      btnClose};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  ShowInputs();
  UpdateButtons();
  UFormHelpers::ApplyMinimumSize(this, 517, 436);
  UFormHelpers::CenterWindow(this, AParent);
}

void TfrmURLGenerator::TakeInputs() {
  FForm.BaseURL = ToCp1252(edtBaseURL->text());
  FForm.FileBase = ToCp1252(edtFileBase->text());
  FForm.Trailer = ToCp1252(edtTrailer->text());
  FForm.Start = spnStart->value();
  FForm.End = spnEnd->value();
  FForm.HasLeadingChars = chbLeadingChars->isChecked();
  FForm.LeadingChar = ToCp1252(edtLeadingChar->text());
  FForm.RepeatChar = spnRepeatChar->value();
}

void TfrmURLGenerator::ShowInputs() {
  edtBaseURL->setText(ToQString(FForm.BaseURL));
  edtFileBase->setText(ToQString(FForm.FileBase));
  edtTrailer->setText(ToQString(FForm.Trailer));
  spnStart->setValue(FForm.Start);
  spnEnd->setValue(FForm.End);
  chbLeadingChars->setChecked(FForm.HasLeadingChars);
  edtLeadingChar->setText(ToQString(FForm.LeadingChar));
  spnRepeatChar->setValue(FForm.RepeatChar);
}

void TfrmURLGenerator::UpdateButtons() {
  btnSave->setEnabled(!memResult->document()->isEmpty());
}

void TfrmURLGenerator::btnGenerateClick() {
  TakeInputs();
  FForm.Generate();
  ShowInputs();
  UFormHelpers::SetMemoLines(memResult, FForm.Result);
  UpdateButtons();
}

void TfrmURLGenerator::btnSaveClick() {
  QFileDialog dialog(this, QStringLiteral("Save genarated URL"));
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(UFormHelpers::FileDialogFilter("Text files|*.txt"));
  // A list saved as ".txt" is one the URL-list browse dialog shows at once.
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (FForm.SavedFileName().empty()) {
    dialog.setDirectory(PathText(FForm.SaveDialogFolder()));
    dialog.selectFile(QString::fromLatin1(UURLGenerator::TfrmURLGenerator::SaveDialogFileName) +
                      QStringLiteral(".txt"));
  } else {
    dialog.setDirectory(PathText(FForm.SavedFileName().parent_path()));
    dialog.selectFile(PathText(FForm.SavedFileName().filename()));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The list as it stands in the memo, also when the user edited it after Generate.
  FForm.Result = MemoLines(memResult);
  FForm.SaveResult(UFormHelpers::PathOf(dialog.selectedFiles().constFirst()));
}

void TfrmURLGenerator::done(int AResult) {
  TakeInputs();
  QDialog::done(AResult);
}

bool ShowURLGenerator(TAppSettings& AAppSettings, std::filesystem::path& AFileName,
                      QWidget* AParent) {
  return UURLGenerator::ShowURLGenerator(AAppSettings, AFileName,
                                         [AParent](UURLGenerator::TfrmURLGenerator& AForm) {
                                           TfrmURLGenerator dialog(AForm, AParent);
                                           dialog.exec();
                                         });
}

}  // namespace UfrmURLGenerator
