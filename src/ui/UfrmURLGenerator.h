#pragma once
// The URL generator window: base URL, file name template, counter and padding of
// UURLGenerator, the generated list and its saving. The session settings' "Generate URLs" button
// opens it through ShowURLGenerator.
#include <QDialog>
#include <filesystem>

#include "store/UURLGenerator.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace UfrmURLGenerator {

using UURLGenerator::TAppSettings;

class TfrmURLGenerator : public QDialog {
  Q_OBJECT

 public:
  // Shows AForm's inputs; they go back into AForm whenever the window closes.
  TfrmURLGenerator(UURLGenerator::TfrmURLGenerator& AForm, QWidget* AParent);

  void done(int AResult) override;

 private:
  void TakeInputs();
  void ShowInputs();
  void UpdateButtons();
  void btnGenerateClick();
  void btnSaveClick();

  UURLGenerator::TfrmURLGenerator& FForm;
  QLineEdit *edtBaseURL, *edtFileBase, *edtTrailer, *edtLeadingChar;
  QSpinBox *spnStart, *spnEnd, *spnRepeatChar;
  QGroupBox* chbLeadingChars;
  QPlainTextEdit* memResult;
  QPushButton *btnGenerate, *btnSave, *btnClose;
};

// Shows the generator over AParent with the inputs kept in AAppSettings, stores them however it
// closes, and returns whether a list was saved; AFileName is then the file saved last.
bool ShowURLGenerator(TAppSettings& AAppSettings, std::filesystem::path& AFileName,
                      QWidget* AParent);

}  // namespace UfrmURLGenerator
