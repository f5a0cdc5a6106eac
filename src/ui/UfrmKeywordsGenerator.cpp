/*
 * Shows four word columns and a keyword list as memos over a form state held by reference. The
 * memos are not bound live: TakeMemos copies them into the form, and ShowForm copies the form
 * back. Generating does both around the form's own work, while OK only takes the memos before
 * closing. ShowKeywordsGenerator passes the dialog to the settings logic as a callback that
 * reports whether OK was pressed.
 */
#include "ui/UfrmKeywordsGenerator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/UFormHelpers.h"

namespace UfrmKeywordsGenerator {

using UFormHelpers::MemoLines;
using UFormHelpers::NewButton;
using UFormHelpers::NewMemo;
using UFormHelpers::SetMemoLines;

TfrmKeywordsGenerator::TfrmKeywordsGenerator(UKeywordsGenerator::TfrmKeywordsGenerator& AForm,
                                             QWidget* AParent)
    : QDialog(AParent), FForm(AForm) {
  setObjectName(QStringLiteral("frmKeywordsGenerator"));
  setWindowTitle(QStringLiteral("Keywords generator"));

  auto* intro = new QLabel(
      QStringLiteral(
          "The words entered in the columns will be combined with each other to generate keywords"),
      this);
  intro->setWordWrap(true);
  auto* memos = new QGridLayout;
  const char* const names[] = {"mem1", "mem2", "mem3", "mem4"};
  for (int i = 0; i < 4; ++i) {
    FColumns[i] = NewMemo(this, names[i]);
    auto* label = new QLabel(QStringLiteral("Words column %1").arg(i + 1), this);
    label->setBuddy(FColumns[i]);
    memos->addWidget(label, 0, i);
    memos->addWidget(FColumns[i], 1, i);
    memos->setColumnStretch(i, 1);
  }
  memKeywords = NewMemo(this, "memKeywords");
  auto* keywordsLabel = new QLabel(QStringLiteral("Keywords"), this);
  keywordsLabel->setBuddy(memKeywords);
  memos->addWidget(keywordsLabel, 0, 4);
  memos->addWidget(memKeywords, 1, 4);
  // The four word columns stretch by 1 each and the keywords by 2, so the keyword list gets about
  // 2 parts in 6, a third of the width.
  memos->setColumnStretch(4, 2);
  // Only the memo row grows with the window; the row of labels above it keeps its height.
  memos->setRowStretch(1, 1);

  btnGenerate = NewButton(this, "btnGenerate", QStringLiteral("Generate"));
  btnClear = NewButton(this, "btnClear", QStringLiteral("Clear all"));
  btnOK = NewButton(this, "btnOK", QStringLiteral("OK"));
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"));
  connect(btnGenerate, &QPushButton::clicked, this, &TfrmKeywordsGenerator::btnGenerateClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmKeywordsGenerator::btnClearClick);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnGenerate);
  buttons->addWidget(btnClear);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* page = new QVBoxLayout(this);
  page->addWidget(intro);
  page->addLayout(memos, 1);
  page->addLayout(buttons);

  // Needs all five memos, so it runs once they have been created above.
  ShowForm();
  UFormHelpers::ApplyMinimumSize(this, 563, 384);
  UFormHelpers::CenterWindow(this, AParent);
}

// Must run before the form works on the words, since typing alone does not reach the form.
void TfrmKeywordsGenerator::TakeMemos() {
  for (int i = 0; i < 4; ++i) FForm.Columns[static_cast<size_t>(i)] = MemoLines(FColumns[i]);
  FForm.Keywords = MemoLines(memKeywords);
}

// Overwrites whatever the memos hold, so text not yet taken by TakeMemos is lost.
void TfrmKeywordsGenerator::ShowForm() {
  for (int i = 0; i < 4; ++i) SetMemoLines(FColumns[i], FForm.Columns[static_cast<size_t>(i)]);
  SetMemoLines(memKeywords, FForm.Keywords);
}

void TfrmKeywordsGenerator::btnGenerateClick() {
  TakeMemos();
  // A cancelled run keeps the keywords as they were; the closed gaps show all the same.
  FForm.Generate();
  ShowForm();
}

// The memos are not taken first, because ShowForm replaces their text with what the form holds
// after Clear.
void TfrmKeywordsGenerator::btnClearClick() {
  FForm.Clear();
  ShowForm();
}

// Reached from the OK button through the virtual call. The memos are taken before the base method
// ends exec and the caller reads the form.
void TfrmKeywordsGenerator::accept() {
  TakeMemos();
  QDialog::accept();
}

void ShowKeywordsGenerator(TAppSettings& AAppSettings, TStrings& AStrings, QWidget* AParent) {
  UKeywordsGenerator::ShowKeywordsGenerator(
      AAppSettings, AStrings, [AParent](UKeywordsGenerator::TfrmKeywordsGenerator& AForm) {
        // Built for one call on the stack; Cancel and closing the window both make the callback
        // return false.
        TfrmKeywordsGenerator dialog(AForm, AParent);
        return dialog.exec() == QDialog::Accepted;
      });
}

}  // namespace UfrmKeywordsGenerator
