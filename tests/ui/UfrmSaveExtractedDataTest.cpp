/*
 * Drives the dialog that saves a result table and checks it against the form object it edits. The
 * dialog works on the caller's form, so a click or typed text shows up there at once, and the form
 * has to outlive the dialog. EmailsForm supplies the usual starting point, and each test then
 * changes format, fields or file name and looks at both widgets and form. Two tests also save
 * pictures or run the dialog modally to see which result its buttons give.
 */
#include "ui/UfrmSaveExtractedData.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "ModalScript.h"
#include "frontend/ResultTableFields.h"

namespace {

using UfrmSaveExtractedData::TfrmSaveExtractedData;
using namespace USaveExtractedData;

// Takes the labels from the real e-mail table and ticks every field. Each field carries its
// position in that table as its number, which stays with it when the list is reordered.
TSaveExtractedDataForm EmailsForm() {
  TSaveExtractedDataForm form;
  form.Caption = "Save Emails";
  form.FileName = "/home/user/.local/share/quarnel/Data/session01/emails_data.txt";
  const auto fields = testsupport::ResultTableFields(testsupport::TResultTable::Emails);
  for (size_t i = 0; i < fields.size(); ++i)
    form.Fields.push_back({fields[i].DisplayLabel(), static_cast<int>(i), true});
  return form;
}

TEST(FrmSaveExtractedData, WidgetsFollowTheFormRules) {
  TSaveExtractedDataForm form = EmailsForm();
  TfrmSaveExtractedData dialog(form);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Save Emails");
  EXPECT_TRUE(dialog.rgScope()->button(AllRowsScope)->isChecked());
  EXPECT_TRUE(dialog.rgTextSettings()->button(LineDelimiter)->isChecked());
  // The delimiter is shown although it cannot be edited: it counts only with OtherDelimiter, and
  // the form starts with LineDelimiter.
  EXPECT_EQ(dialog.edtDelimiter()->text(), ";");
  EXPECT_FALSE(dialog.edtDelimiter()->isEnabled());
  EXPECT_TRUE(dialog.btnSave()->isEnabled());
  EXPECT_TRUE(dialog.btnSave()->isDefault());
  ASSERT_EQ(dialog.chkFieldsBox()->count(), 7);
  EXPECT_EQ(dialog.chkFieldsBox()->item(5)->text(), "Keywords density");

  dialog.rgTextSettings()->button(OtherDelimiter)->click();
  EXPECT_TRUE(dialog.edtDelimiter()->isEnabled());
  dialog.edtDelimiter()->setText("|");
  EXPECT_EQ(form.Delimiter, "|");

  // The extension follows the format, so emails_data.txt becomes emails_data.xls. Delimiters and
  // appending are closed for this format.
  dialog.rgFormat()->button(ExcelFormat)->click();
  EXPECT_EQ(form.Format, ExcelFormat);
  EXPECT_TRUE(dialog.edtFileName()->text().endsWith("emails_data.xls"));
  EXPECT_FALSE(dialog.TextSettingsBox()->isEnabled());
  EXPECT_FALSE(dialog.cbAppend()->isEnabled());

  // Save needs at least one ticked field: with none it is disabled, and a single tick brings it
  // back.
  for (int i = 0; i < dialog.chkFieldsBox()->count(); ++i)
    dialog.chkFieldsBox()->item(i)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dialog.btnSave()->isEnabled());
  dialog.chkFieldsBox()->item(2)->setCheckState(Qt::Checked);
  EXPECT_TRUE(dialog.btnSave()->isEnabled());

  dialog.chkFieldsBox()->setCurrentRow(2);
  EXPECT_TRUE(dialog.btnUp()->isEnabled());
  // Moving up swaps rows 2 and 1; the tick and the selection travel with the field. ChosenFields
  // still gives 2, because it reports the field's number and not its new row.
  dialog.btnUp()->click();
  EXPECT_EQ(dialog.chkFieldsBox()->item(1)->text(), "URL");
  EXPECT_EQ(dialog.chkFieldsBox()->item(1)->checkState(), Qt::Checked);
  EXPECT_EQ(dialog.chkFieldsBox()->currentRow(), 1);
  EXPECT_EQ(form.ChosenFields(), (std::vector<int>{2}));

  dialog.edtFileName()->clear();
  EXPECT_FALSE(dialog.btnSave()->isEnabled());
}

TEST(FrmSaveExtractedData, SaveAcceptsAndCancelRejects) {
  TSaveExtractedDataForm form = EmailsForm();
  {
    TfrmSaveExtractedData dialog(form);
    // The click is queued before exec() and runs once the dialog's own event loop has started;
    // exec() would otherwise wait for a user.
    QTimer::singleShot(0, &dialog, [&] { dialog.btnSave()->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  }
  TfrmSaveExtractedData dialog(form);
  QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel()->click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Each form of the dialog as a user meets it (saved as pictures with QUARNEL_UI_SHOTS set).
TEST(FrmSaveExtractedData, HtmlTakesNoDelimiterAndAOneFieldTableNoFieldList) {
  TSaveExtractedDataForm form = EmailsForm();
  form.Scope = SelectedRowsScope;
  form.Fields[1].Checked = false;
  form.ItemIndex = 2;
  TfrmSaveExtractedData dialog(form);
  dialog.show();
  uitest::ModalScript::Shot(&dialog, "save-extracted-data");
  dialog.rgFormat()->button(HTMLFormat)->click();
  EXPECT_FALSE(dialog.TextSettingsBox()->isEnabled());
  EXPECT_FALSE(dialog.cbAppend()->isEnabled());
  uitest::ModalScript::Shot(&dialog, "save-extracted-data-html");
  TSaveExtractedDataForm urls;
  urls.Caption = "Save Urls list";
  urls.FileName = "/data/urlslist_data.txt";
  urls.Fields = {{"URL", 0, true}};
  // With a single column there is nothing to choose or reorder, so the field list is locked.
  urls.FieldsEnabled = false;
  TfrmSaveExtractedData single(urls);
  single.show();
  EXPECT_FALSE(single.findChild<QListWidget*>()->isEnabled());
  uitest::ModalScript::Shot(&single, "save-extracted-data-urls");
}

}  // namespace
