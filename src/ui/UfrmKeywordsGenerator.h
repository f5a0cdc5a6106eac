#pragma once
// The keyword generator window: four word columns and the keyword list of UKeywordsGenerator.
// The session settings' "Generate keywords" button opens it through ShowKeywordsGenerator.
#include <QDialog>

#include "store/UKeywordsGenerator.h"

class QPlainTextEdit;
class QPushButton;

namespace UfrmKeywordsGenerator {

using UKeywordsGenerator::TAppSettings;
using UKeywordsGenerator::TStrings;

class TfrmKeywordsGenerator : public QDialog {
  Q_OBJECT

 public:
  // Shows AForm's columns and keywords; OK writes the memos back into AForm.
  TfrmKeywordsGenerator(UKeywordsGenerator::TfrmKeywordsGenerator& AForm, QWidget* AParent);

  void accept() override;

 private:
  void TakeMemos();
  void ShowForm();
  void btnGenerateClick();
  void btnClearClick();

  UKeywordsGenerator::TfrmKeywordsGenerator& FForm;
  QPlainTextEdit* FColumns[4];  // mem1 to mem4
  QPlainTextEdit* memKeywords;
  QPushButton *btnGenerate, *btnClear, *btnOK, *btnCancel;
};

// Shows the generator over AParent with the columns kept in AAppSettings; on OK the settings keep
// the columns and AStrings (the session's keyword list) takes the keywords.
void ShowKeywordsGenerator(TAppSettings& AAppSettings, TStrings& AStrings, QWidget* AParent);

}  // namespace UfrmKeywordsGenerator
