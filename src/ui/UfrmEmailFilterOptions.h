#pragma once
// The e-mail filter options dialog: the window of UEmailFilterOptionsForm's state, in tool mode
// (opened by the filtering tool before each run) or session mode (opened by the session
// settings' "Set Email filter" button).
#include <QDialog>

#include "emailfilter/UEmailFilterOptionsForm.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace UfrmEmailFilterOptions {

using UEmailFilterOptions::TEmailFilterOptions;

class TFrmEmailFilterOptions : public QDialog {
  Q_OBJECT

 public:
  // Shows AForm's check boxes and memos; OK writes the controls back into AForm.
  TFrmEmailFilterOptions(UEmailFilterOptionsForm::TFrmEmailFilterOptions& AForm, QWidget* AParent);

  void accept() override;

 private:
  QCheckBox* CheckBox(const char* AName, const QString& ACaption, bool& AValue);
  void LoadControls();
  void UpdateControls();
  void btnSpamListClick();

  UEmailFilterOptionsForm::TFrmEmailFilterOptions& FForm;
  QCheckBox *CbxRemoveDuplicates, *CbxNoDuplicateDomains, *CbxExceptMailServices, *CbxPreferences,
      *CbxNoDuplicateURLDomains, *CbxMatchEmailAndDomain, *CbxRemoveDomains, *CbxRemoveWords,
      *CbxIncludeWords, *CbxTitleIncludeWords;
  QPlainTextEdit *EdtMailServices, *EdtPreferences, *EdtRemoveDomains, *EdtRemoveWords,
      *EdtIncludeWords, *EdtTitleIncludeWords;
  QPushButton *btnSpamList, *BtnOk, *BtnCancel;
};

// Shows the dialog for AOptions (AStandAlone: session mode) over AParent; true when the user
// confirmed, and only then AOptions takes the dialog's values.
bool Setup(TEmailFilterOptions& AOptions, bool AStandAlone, QWidget* AParent);

}  // namespace UfrmEmailFilterOptions
