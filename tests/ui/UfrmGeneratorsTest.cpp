/*
 * Runs the keywords generator and the URL generator as modal windows driven by a script. The
 * settings object supplies the inputs and takes them back, while the second argument carries the
 * result to the caller. The keywords window writes both on OK and neither on Cancel; the URL
 * window keeps its inputs even when nothing was saved. Since the calls return after the window has
 * closed, the scripts are set up first and the results checked afterwards.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "ModalScript.h"
#include "store/UAppSettings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/UfrmKeywordsGenerator.h"
#include "ui/UfrmURLGenerator.h"

namespace {

namespace fs = std::filesystem;
using uitest::ModalScript;
using Strings = UStoredComponent::TStrings;

QPlainTextEdit* Memo(QWidget* AWindow, const char* AName) {
  return ModalScript::Child<QPlainTextEdit>(AWindow, AName);
}
// The button's handler has finished when this returns, so the next line can check its effect.
// Buttons that close the window or open another one go through ClickLater instead.
void Click(QWidget* AWindow, const char* AButton) {
  ModalScript::Child<QPushButton>(AWindow, AButton)->click();
}

// Generate closes the gap before the filled columns and combines them; OK hands the keywords
// (edited by hand) to the session and keeps the columns in the program settings.
TEST(KeywordsGeneratorWindowTest, GeneratesThroughTheMemosAndKeepsTheColumnsOnOk) {
  UAppSettings::TAppSettings settings;
  // The first column is left empty to make the gap, and "Red" repeats "red" in another case.
  settings.Keywords2 = {"red", "Red", "blue"};
  settings.Keywords3 = {"shoes"};
  Strings keywords = {"old keyword"};
  ModalScript script;
  script.When("frmKeywordsGenerator", [](QWidget* AWindow) {
    EXPECT_EQ(AWindow->windowTitle(), "Keywords generator");
    EXPECT_GE(AWindow->width(), 563);
    EXPECT_TRUE(ModalScript::Child<QPushButton>(AWindow, "btnOK")->isDefault());
    // Opening the window moves nothing: the gap is still there until Generate is pressed.
    EXPECT_EQ(Memo(AWindow, "mem2")->toPlainText(), "red\nRed\nblue");
    Click(AWindow, "btnGenerate");
    ModalScript::Shot(AWindow, "KeywordsGenerator");
    // The second column moves to the first and the third to the second, with "Red" still in place:
    // repeats are dropped from the result, not from the inputs.
    EXPECT_EQ(Memo(AWindow, "mem1")->toPlainText(), "red\nRed\nblue");
    EXPECT_EQ(Memo(AWindow, "mem2")->toPlainText(), "shoes");
    EXPECT_TRUE(Memo(AWindow, "mem3")->toPlainText().isEmpty());
    // Three first words and one second word give three pairs. "Red shoes" equals "red shoes" when
    // case is ignored, so two remain, in sorted order.
    EXPECT_EQ(Memo(AWindow, "memKeywords")->toPlainText(), "blue shoes\nred shoes");
    // The added line must come back last and unsorted, which shows that OK takes the memo's text
    // and does not generate again.
    Memo(AWindow, "memKeywords")->appendPlainText("green shoes");
    ModalScript::ClickLater(AWindow, "btnOK");
  });
  UfrmKeywordsGenerator::ShowKeywordsGenerator(settings, keywords, nullptr);
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  // The new list replaces the session's earlier keyword instead of being added to it.
  EXPECT_EQ(keywords, (Strings{"blue shoes", "red shoes", "green shoes"}));
  // The settings receive the columns as Generate moved them, so the third is now empty.
  EXPECT_EQ(settings.Keywords1, (Strings{"red", "Red", "blue"}));
  EXPECT_EQ(settings.Keywords2, Strings{"shoes"});
  EXPECT_TRUE(settings.Keywords3.empty());
}

TEST(KeywordsGeneratorWindowTest, CancelChangesNothing) {
  UAppSettings::TAppSettings settings;
  settings.Keywords1 = {"red"};
  Strings keywords = {"old keyword"};
  ModalScript script;
  script.When("frmKeywordsGenerator", [](QWidget* AWindow) {
    // Clearing, typing and generating all change the window's controls; the checks after Cancel
    // show that none of it reached the caller.
    Click(AWindow, "btnClear");
    EXPECT_TRUE(Memo(AWindow, "mem1")->toPlainText().isEmpty());
    Memo(AWindow, "mem1")->setPlainText("blue");
    Click(AWindow, "btnGenerate");
    ModalScript::ClickLater(AWindow, "btnCancel");
  });
  UfrmKeywordsGenerator::ShowKeywordsGenerator(settings, keywords, nullptr);
  ASSERT_TRUE(script.Done());
  EXPECT_EQ(keywords, Strings{"old keyword"});
  EXPECT_EQ(settings.Keywords1, Strings{"red"});
}

// Generate puts the counter range in order and pads the counters; Save writes the list as it
// stands in the memo; closing returns the saved file and keeps the inputs.
TEST(URLGeneratorWindowTest, GeneratesSavesAndKeepsTheInputs) {
  testsupport::ProgramHome home;
  testsupport::ScriptedDialogs dialogs;
  UAppSettings::TAppSettings settings;
  const fs::path target = home.Path() / "pages.txt";
  ModalScript script;
  script
      .When("frmURLGenerator",
            [](QWidget* AWindow) {
              EXPECT_EQ(AWindow->windowTitle(), "URL generator");
              EXPECT_GE(AWindow->height(), 436);
              auto* base = ModalScript::Child<QLineEdit>(AWindow, "edtBaseURL");
              EXPECT_TRUE(base->text().startsWith("http://www."));
              // These expected values are the defaults of a fresh settings object.
              EXPECT_EQ(ModalScript::Child<QLineEdit>(AWindow, "edtFileBase")->text(),
                        "default.asp?Number=");
              EXPECT_EQ(ModalScript::Child<QSpinBox>(AWindow, "spnEnd")->value(), 200);
              // Save is off until a list has been generated.
              EXPECT_FALSE(ModalScript::Child<QPushButton>(AWindow, "btnSave")->isEnabled());
              auto* padding = ModalScript::Child<QGroupBox>(AWindow, "chbLeadingChars");
              EXPECT_FALSE(ModalScript::Child<QLineEdit>(AWindow, "edtLeadingChar")->isEnabled());
              // A checkable group box enables and disables the fields inside it, so the padding
              // character can be edited from here on.
              padding->setChecked(true);
              EXPECT_TRUE(ModalScript::Child<QLineEdit>(AWindow, "edtLeadingChar")->isEnabled());
              base->setText("http://www.example.com/");
              ModalScript::Child<QLineEdit>(AWindow, "edtFileBase")->setText("p");
              ModalScript::Child<QLineEdit>(AWindow, "edtTrailer")->clear();
              // The range is entered backwards, 12 to 9. Generate must swap the ends and write
              // them back to the boxes, giving the four counters 9 to 12.
              ModalScript::Child<QSpinBox>(AWindow, "spnStart")->setValue(12);
              ModalScript::Child<QSpinBox>(AWindow, "spnEnd")->setValue(9);
              // Counters are filled up to three characters: 9 becomes 009 and 10 becomes 010.
              ModalScript::Child<QSpinBox>(AWindow, "spnRepeatChar")->setValue(3);
              Click(AWindow, "btnGenerate");
              ModalScript::Shot(AWindow, "URLGenerator");
              EXPECT_EQ(ModalScript::Child<QSpinBox>(AWindow, "spnStart")->value(), 9);
              EXPECT_EQ(ModalScript::Child<QSpinBox>(AWindow, "spnEnd")->value(), 12);
              EXPECT_EQ(Memo(AWindow, "memResult")->toPlainText(),
                        "http://www.example.com/p009\nhttp://www.example.com/p010\n"
                        "http://www.example.com/p011\nhttp://www.example.com/p012");
              EXPECT_TRUE(ModalScript::Child<QPushButton>(AWindow, "btnSave")->isEnabled());
              ModalScript::ClickLater(AWindow, "btnSave");
            })
      .When("SaveDialog",
            [&target](QWidget* ADialog) {
              auto* dialog = qobject_cast<QFileDialog*>(ADialog);
              ASSERT_NE(dialog, nullptr);
              EXPECT_EQ(dialog->windowTitle(), "Save genarated URL");
              // The list is proposed and saved as a text file.
              EXPECT_EQ(dialog->defaultSuffix(), "txt");
              // constFirst may not be called on an empty list, so this check has to stop the step
              // first.
              ASSERT_FALSE(dialog->selectedFiles().isEmpty());
              EXPECT_TRUE(dialog->selectedFiles().constFirst().endsWith("/generated_url.txt"))
                  << dialog->selectedFiles().constFirst().toStdString();
              dialog->selectFile(QString::fromStdString(target.string()));
              // The call goes through QDialog because QFileDialog makes accept protected.
              static_cast<QDialog*>(dialog)->accept();
            })
      .When(
          "frmURLGenerator", [](QWidget* AWindow) { ModalScript::ClickLater(AWindow, "btnClose"); },
          [&target] { return fs::exists(target); });

  // A starting value that no save could produce shows whether the call writes to it.
  fs::path saved = "untouched";
  EXPECT_TRUE(UfrmURLGenerator::ShowURLGenerator(settings, saved, nullptr));
  ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();
  EXPECT_TRUE(dialogs.Asked.empty());
  EXPECT_EQ(saved, target);
  // The memo has no newline after its last URL, but in the file every line ends in CR LF, the last
  // one included.
  EXPECT_EQ(testsupport::ReadFile(target),
            "http://www.example.com/p009\r\nhttp://www.example.com/p010\r\n"
            "http://www.example.com/p011\r\nhttp://www.example.com/p012\r\n");
  EXPECT_EQ(settings.BaseURL, "http://www.example.com/");
  // The range is kept in its swapped order, not as it was typed.
  EXPECT_EQ(settings.FileStart, 9);
  EXPECT_EQ(settings.FileEnd, 12);
  EXPECT_TRUE(settings.HasLeadingChars);
  EXPECT_EQ(settings.RepeatLeadingChar, 3);
  EXPECT_TRUE(settings.FileTrailer.empty());
}

TEST(URLGeneratorWindowTest, ClosingWithoutSavingReturnsFalseAndKeepsTheInputs) {
  UAppSettings::TAppSettings settings;
  ModalScript script;
  script.When("frmURLGenerator", [](QWidget* AWindow) {
    ModalScript::Child<QSpinBox>(AWindow, "spnStart")->setValue(7);
    AWindow->close();
  });
  fs::path saved = "untouched";
  // False tells the caller that there is no file, and the path it passed is left alone. The
  // changed start number is kept all the same.
  EXPECT_FALSE(UfrmURLGenerator::ShowURLGenerator(settings, saved, nullptr));
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(saved, "untouched");
  EXPECT_EQ(settings.FileStart, 7);
}

}  // namespace
