#pragma once
// The "Save emails" dialog: the window of UEmailFilterSave's state. The filtering tool's Save
// button saves the list of the active tab through SaveFilteredEmails.
#include <QDialog>
#include <string>
#include <vector>

#include "emailfilter/UEmailFilterSave.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace UfrmEmailFilterSave {

using UEmailFilterTool::TEmailItem;

class TfrmEmailFilterSave : public QDialog {
  Q_OBJECT

 public:
  // Shows AForm's file name and format; the controls change AForm as the user edits them.
  TfrmEmailFilterSave(UEmailFilterSave::TfrmEmailFilterSave& AForm, QWidget* AParent);

 private:
  void UpdateButtons();
  void rgFormatClick(int AFormat);
  void btnFileClick();

  UEmailFilterSave::TfrmEmailFilterSave& FForm;
  QLabel* Label1;
  QLineEdit* edtFileName;
  QPushButton* btnFile;
  QGroupBox* rgFormat;
  QButtonGroup* FFormats;
  QPushButton *btnSave, *btnCancel;
};

// Shows the dialog for a list of the tool (AColumns fields per item) over AParent and, on Save,
// writes the file.
void SaveFilteredEmails(const std::vector<TEmailItem>& AItems, int AColumns,
                        const std::string& AFilePrefix, QWidget* AParent);

}  // namespace UfrmEmailFilterSave
