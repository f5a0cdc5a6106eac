#pragma once
// The export dialog: file name, scope, file format, fields delimiter, append, and the list of
// fields to write in the order the user sets. It shows a TSaveExtractedDataForm and reports each
// change to it; the form's rules decide what is enabled.
#include <QDialog>

#include "frontend/USaveExtractedData.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QGroupBox;

namespace UfrmSaveExtractedData {

using USaveExtractedData::TSaveExtractedDataForm;

class TfrmSaveExtractedData : public QDialog {
  Q_OBJECT
 public:
  // AForm outlives the dialog and holds the user's choices when it closes.
  TfrmSaveExtractedData(TSaveExtractedDataForm& AForm, QWidget* AParent = nullptr);

  QLineEdit* edtFileName() const { return FEdtFileName; }
  QPushButton* btnFile() const { return FBtnFile; }
  QButtonGroup* rgScope() const { return FRgScope; }
  QButtonGroup* rgFormat() const { return FRgFormat; }
  QButtonGroup* rgTextSettings() const { return FRgTextSettings; }
  QGroupBox* TextSettingsBox() const { return FTextSettingsBox; }
  QCheckBox* cbAppend() const { return FCbAppend; }
  QLineEdit* edtDelimiter() const { return FEdtDelimiter; }
  QListWidget* chkFieldsBox() const { return FChkFieldsBox; }
  QPushButton* btnUp() const { return FBtnUp; }
  QPushButton* btnDown() const { return FBtnDown; }
  QPushButton* btnSave() const { return FBtnSave; }
  QPushButton* btnCancel() const { return FBtnCancel; }

 private:
  void rgScopeClick();
  void btnUpClick();
  void btnDownClick();
  void btnFileClick();
  void FillFields();
  void UpdateButtons();

  TSaveExtractedDataForm& FForm;
  QLineEdit* FEdtFileName;
  QPushButton* FBtnFile;
  QButtonGroup* FRgScope;
  QButtonGroup* FRgFormat;
  QButtonGroup* FRgTextSettings;
  QGroupBox* FTextSettingsBox;
  QCheckBox* FCbAppend;
  QLineEdit* FEdtDelimiter;
  QListWidget* FChkFieldsBox;
  QPushButton* FBtnUp;
  QPushButton* FBtnDown;
  QPushButton* FBtnSave;
  QPushButton* FBtnCancel;
};

// The dialog and the busy cursor for SaveExtractedData, over a parent window.
class TQtSaveDataView : public USaveExtractedData::ISaveDataView {
 public:
  explicit TQtSaveDataView(QWidget* AParent) : FParent(AParent) {}
  bool ShowModal(TSaveExtractedDataForm& AForm) override;
  void SetBusy(bool ABusy) override;

 private:
  QWidget* FParent;
};

}  // namespace UfrmSaveExtractedData
