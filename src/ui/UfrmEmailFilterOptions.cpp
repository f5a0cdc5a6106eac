/*
 * Builds a two-column dialog over a form state held by reference and mirrors that state in check
 * boxes and memos. Check boxes write through to the state on each toggle and then refresh which
 * controls are enabled, while memo text stays in the widgets until OK or the spam button fetches
 * it. Setup gives the form logic a callback that runs the dialog modally and reports whether it
 * was accepted. The controls must exist before LoadControls runs, because a toggle made there
 * already reaches UpdateControls.
 */
#include "ui/UfrmEmailFilterOptions.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/UFormHelpers.h"
#include "ui/UText.h"

namespace UfrmEmailFilterOptions {

using UFormHelpers::MemoLines;
using UFormHelpers::NewButton;
using UFormHelpers::NewMemo;
using UFormHelpers::SetMemoLines;

namespace {

constexpr int kIndent = 18;

// A row of the column, moved in under the check box it depends on.
void AddIndented(QVBoxLayout* AColumn, QWidget* AWidget, int AStretch = 0) {
  // The row starts without a parent; addLayout hands it to the column, which then owns it.
  // AStretch applies to the row as a whole, so a memo row with 1 takes spare height and a check
  // box row with 0 keeps its own.
  auto* row = new QHBoxLayout;
  row->addSpacing(kIndent);
  row->addWidget(AWidget);
  AColumn->addLayout(row, AStretch);
}

}  // namespace

// Works in a fixed order: create the controls, lay them out, set the tab order, load the values.
// AForm must outlive the dialog, because FForm and the check box handlers keep references into it.
TFrmEmailFilterOptions::TFrmEmailFilterOptions(
    UEmailFilterOptionsForm::TFrmEmailFilterOptions& AForm, QWidget* AParent)
    : QDialog(AParent), FForm(AForm) {
  setObjectName(QStringLiteral("FrmEmailFilterOptions"));
  setWindowTitle(UText::ToQString(FForm.Caption()));

  // A box comes back unchecked whatever its field holds. The field's value is shown only when
  // LoadControls runs at the end of the constructor.
  CbxRemoveDuplicates =
      CheckBox("CbxRemoveDuplicates", QStringLiteral("Remove duplicate emails, if any"),
               FForm.RemoveDuplicates);
  CbxNoDuplicateDomains = CheckBox("CbxNoDuplicateDomains", QStringLiteral("No duplicate domains"),
                                   FForm.NoDuplicateDomains);
  CbxExceptMailServices = CheckBox("CbxExceptMailServices", QStringLiteral("Except mail services"),
                                   FForm.ExceptMailServices);
  EdtMailServices = NewMemo(this, "EdtMailServices");
  CbxPreferences =
      CheckBox("CbxPreferences", UText::ToQString(FForm.PreferenceCaption()), FForm.Preference);
  EdtPreferences = NewMemo(this, "EdtPreferences");
  CbxNoDuplicateURLDomains =
      CheckBox("CbxNoDuplicateURLDomains", QStringLiteral("No duplicate URL domains"),
               FForm.NoDuplicateURLDomains);
  CbxMatchEmailAndDomain =
      CheckBox("CbxMatchEmailAndDomain", QStringLiteral("Each email must match url domain"),
               FForm.MatchEmailAndDomain);
  CbxRemoveDomains = CheckBox(
      "CbxRemoveDomains", QStringLiteral("Remove address in these domains:"), FForm.RemoveDomains);
  EdtRemoveDomains = NewMemo(this, "EdtRemoveDomains");

  CbxRemoveWords = CheckBox(
      "CbxRemoveWords", QStringLiteral("Remove address if it contains words: "), FForm.RemoveWords);
  EdtRemoveWords = NewMemo(this, "EdtRemoveWords");
  btnSpamList = NewButton(this, "btnSpamList", QStringLiteral("Spam"));
  connect(btnSpamList, &QPushButton::clicked, this, &TFrmEmailFilterOptions::btnSpamListClick);
  CbxIncludeWords =
      CheckBox("CbxIncludeWords", QStringLiteral("Include address only if it contains words:"),
               FForm.IncludeWords);
  EdtIncludeWords = NewMemo(this, "EdtIncludeWords");
  CbxTitleIncludeWords = CheckBox(
      "CbxTitleIncludeWords", QStringLiteral("Include address only if page title contains words:"),
      FForm.TitleIncludeWords);
  EdtTitleIncludeWords = NewMemo(this, "EdtTitleIncludeWords");

  BtnOk = new QPushButton(UText::ToQString(FForm.OkCaption()), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  // accept is virtual, so this connection runs the override below, which collects the memos before
  // the dialog closes.
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  BtnCancel = NewButton(this, "BtnCancel", QStringLiteral("Cancel"));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Only the memo rows get a stretch, so extra height in this column is shared equally by its
  // three memos and the check boxes stay compact.
  auto* left = new QVBoxLayout;
  left->addWidget(CbxRemoveDuplicates);
  left->addWidget(CbxNoDuplicateDomains);
  AddIndented(left, CbxExceptMailServices);
  AddIndented(left, EdtMailServices, 1);
  AddIndented(left, CbxPreferences);
  AddIndented(left, EdtPreferences, 1);
  left->addWidget(CbxNoDuplicateURLDomains);
  left->addWidget(CbxMatchEmailAndDomain);
  left->addWidget(CbxRemoveDomains);
  left->addWidget(EdtRemoveDomains, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(CbxRemoveWords);
  right->addWidget(EdtRemoveWords, 1);
  auto* spamRow = new QHBoxLayout;
  spamRow->addStretch();
  spamRow->addWidget(btnSpamList);
  right->addLayout(spamRow);
  right->addWidget(CbxIncludeWords);
  right->addWidget(EdtIncludeWords, 1);
  right->addWidget(CbxTitleIncludeWords);
  right->addWidget(EdtTitleIncludeWords, 1);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* columns = new QHBoxLayout;
  // Equal stretches let the two columns share the width evenly, while the line between them keeps
  // its own narrow width.
  columns->addLayout(left, 1);
  columns->addWidget(line);
  columns->addLayout(right, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);

  auto* page = new QVBoxLayout(this);
  page->addLayout(columns, 1);
  page->addLayout(buttons);

  // Top to bottom, the left column before the right one.
  QWidget* order[] = {CbxRemoveDuplicates,
                      CbxNoDuplicateDomains,
                      CbxExceptMailServices,
                      EdtMailServices,
                      CbxPreferences,
                      EdtPreferences,
                      CbxNoDuplicateURLDomains,
                      CbxMatchEmailAndDomain,
                      CbxRemoveDomains,
                      EdtRemoveDomains,
                      CbxRemoveWords,
                      EdtRemoveWords,
                      btnSpamList,
                      CbxIncludeWords,
                      EdtIncludeWords,
                      CbxTitleIncludeWords,
                      EdtTitleIncludeWords,
                      BtnOk,
                      BtnCancel};
  // Links neighbours pairwise: 19 controls give 18 calls, and the bound i + 1 keeps order[i + 1]
  // inside the array.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // A hidden box is still loaded and still bound, so its field passes through the dialog
  // unchanged.
  CbxRemoveDuplicates->setVisible(FForm.RemoveDuplicatesVisible());
  LoadControls();
  UFormHelpers::ApplyMinimumSize(this, 600, 448);
  UFormHelpers::CenterWindow(this, nullptr);
}

// Makes a check box that stores its state straight into AValue. The handler keeps AValue by
// reference, so the argument must be a field that lives as long as the dialog, such as one of
// FForm, and not a local variable.
QCheckBox* TFrmEmailFilterOptions::CheckBox(const char* AName, const QString& ACaption,
                                            bool& AValue) {
  auto* box = new QCheckBox(ACaption, this);
  box->setObjectName(QLatin1String(AName));
  // toggled fires for setChecked as well as for clicks, so values loaded by LoadControls pass
  // through this handler too.
  connect(box, &QCheckBox::toggled, this, [this, &AValue](bool AChecked) {
    AValue = AChecked;
    // The form works out what is enabled from its current fields, so this has to follow the
    // assignment; before it, the controls would show the state of the previous toggle.
    UpdateControls();
  });
  return box;
}

// Copies the form into the controls. It needs the boxes, the memos and the spam button to exist
// already, since the first box that changes triggers UpdateControls.
void TFrmEmailFilterOptions::LoadControls() {
  // The values are copied into the table before the first setChecked, so nothing a handler does
  // during the loop can alter a value still to be loaded. A true value flips its new box, and the
  // handler writes the same true back to the field.
  const std::pair<QCheckBox*, bool> boxes[] = {
      {CbxRemoveDuplicates, FForm.RemoveDuplicates},
      {CbxNoDuplicateDomains, FForm.NoDuplicateDomains},
      {CbxExceptMailServices, FForm.ExceptMailServices},
      {CbxPreferences, FForm.Preference},
      {CbxNoDuplicateURLDomains, FForm.NoDuplicateURLDomains},
      {CbxMatchEmailAndDomain, FForm.MatchEmailAndDomain},
      {CbxRemoveDomains, FForm.RemoveDomains},
      {CbxRemoveWords, FForm.RemoveWords},
      {CbxIncludeWords, FForm.IncludeWords},
      {CbxTitleIncludeWords, FForm.TitleIncludeWords}};
  for (const auto& [box, value] : boxes) box->setChecked(value);
  SetMemoLines(EdtMailServices, FForm.MailServices);
  SetMemoLines(EdtPreferences, FForm.Preferences);
  SetMemoLines(EdtRemoveDomains, FForm.RemoveDomainsList);
  SetMemoLines(EdtRemoveWords, FForm.RemoveWordsList);
  SetMemoLines(EdtIncludeWords, FForm.IncludeWordsList);
  SetMemoLines(EdtTitleIncludeWords, FForm.TitleIncludeWordsList);
  // Needed even after the loop: setting an unchecked box to false emits no toggled, so with all
  // ten options off no handler would have run.
  UpdateControls();
}

// Applies the form's rules about which controls depend on which options; the rules themselves stay
// in the form. Only the enabled flags change, so a disabled memo keeps its text and accept still
// stores it.
void TFrmEmailFilterOptions::UpdateControls() {
  CbxExceptMailServices->setEnabled(FForm.ExceptMailServicesEnabled());
  EdtMailServices->setEnabled(FForm.MailServicesEnabled());
  CbxPreferences->setEnabled(FForm.PreferenceEnabled());
  EdtPreferences->setEnabled(FForm.PreferencesEnabled());
  EdtRemoveDomains->setEnabled(FForm.RemoveDomainsListEnabled());
  EdtRemoveWords->setEnabled(FForm.RemoveWordsListEnabled());
  btnSpamList->setEnabled(FForm.SpamListEnabled());
  EdtIncludeWords->setEnabled(FForm.IncludeWordsListEnabled());
  EdtTitleIncludeWords->setEnabled(FForm.TitleIncludeWordsListEnabled());
}

// Takes the memo's current text into the form first, so that words typed since the dialog opened
// survive when the memo is refilled from the list AddSpamList worked on.
void TFrmEmailFilterOptions::btnSpamListClick() {
  FForm.RemoveWordsList = MemoLines(EdtRemoveWords);
  FForm.AddSpamList();
  SetMemoLines(EdtRemoveWords, FForm.RemoveWordsList);
}

void TFrmEmailFilterOptions::accept() {
  // The check boxes are in the state already; the memos are taken as they stand now.
  FForm.MailServices = MemoLines(EdtMailServices);
  FForm.Preferences = MemoLines(EdtPreferences);
  FForm.RemoveDomainsList = MemoLines(EdtRemoveDomains);
  FForm.RemoveWordsList = MemoLines(EdtRemoveWords);
  FForm.IncludeWordsList = MemoLines(EdtIncludeWords);
  FForm.TitleIncludeWordsList = MemoLines(EdtTitleIncludeWords);
  // Comes last because it ends exec: whoever waits for the result finds all six lists in the form.
  QDialog::accept();
}

bool Setup(TEmailFilterOptions& AOptions, bool AStandAlone, QWidget* AParent) {
  // The dialog lives on the stack inside the callback, so its reference to AForm ends before the
  // callback returns. Cancel and closing the window both make the callback return false.
  return UEmailFilterOptionsForm::Setup(
      AOptions, AStandAlone, [AParent](UEmailFilterOptionsForm::TFrmEmailFilterOptions& AForm) {
        TFrmEmailFilterOptions dialog(AForm, AParent);
        return dialog.exec() == QDialog::Accepted;
      });
}

}  // namespace UfrmEmailFilterOptions
