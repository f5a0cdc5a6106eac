/*
 * Runs the filter's options dialog and compares the options object before and after. Setup returns
 * once the dialog has closed, true for OK and false for Cancel, so the user's actions are scripted
 * before the call. Both tests start from the same filled options, which lets them tell a changed
 * value from an untouched one. The round trip is run for the tool and for the session, which
 * differ in captions and in one visible box.
 */
#include "ui/UfrmEmailFilterOptions.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ModalScript.h"

namespace {

using UEmailFilterOptions::TEmailFilterOptions;
using uitest::ModalScript;
using Strings = UStoredComponent::TStrings;

QPlainTextEdit* Memo(QWidget* AWindow, const char* AName) {
  return ModalScript::Child<QPlainTextEdit>(AWindow, AName);
}
QCheckBox* Box(QWidget* AWindow, const char* AName) {
  return ModalScript::Child<QCheckBox>(AWindow, AName);
}

// The empty entry between the two mail services checks that a blank line survives the memo. The
// folder and the column sizes are not touched by the script and must come back unchanged.
void SetStartingOptions(TEmailFilterOptions& options) {
  options.SetRemoveDuplicates(true);
  options.SetNoDuplicateDomains(true);
  options.SetExceptMailServices(true);
  options.SetMailServicesList({"mail.example", "", "post.example"});
  options.SetRemoveWordsList({"ABUSE", "sales"});
  options.SetLastLoadFolder("/lists/");
  options.SetListColumnSIzes({"LvwInput_Email=150"});
}

// The texts the dialog must show in one mode.
struct ModeCase {
  bool standAlone;
  const char* caption;
  const char* ok;
  const char* preference;
};

class OptionsDialogModes : public ::testing::TestWithParam<ModeCase> {};

// The user unchecks "No duplicate domains", edits a memo, turns on the remove words and presses
// "Spam" twice, then confirms: the object takes exactly what the controls show.
TEST_P(OptionsDialogModes, RoundTripsTheOptionsThroughTheControls) {
  const ModeCase mode = GetParam();
  TEmailFilterOptions options;
  SetStartingOptions(options);
  ModalScript script;
  // A failed ASSERT inside the step leaves the step alone, not the test. This flag tells the test
  // that every control was set before the options are compared.
  bool checked = false;
  // Capturing by reference works because the step runs inside Setup, while these locals are alive.
  script.When("FrmEmailFilterOptions", [&](QWidget* AWindow) {
    ModalScript::Shot(AWindow, mode.standAlone ? "OptionsSession" : "OptionsTool");
    EXPECT_EQ(AWindow->windowTitle(), mode.caption);
    EXPECT_EQ(ModalScript::Child<QPushButton>(AWindow, "BtnOk")->text(), mode.ok);
    EXPECT_TRUE(ModalScript::Child<QPushButton>(AWindow, "BtnOk")->isDefault());
    EXPECT_EQ(Box(AWindow, "CbxPreferences")->text(), mode.preference);
    // In the session the box is hidden, yet its value must still be true after OK.
    EXPECT_EQ(Box(AWindow, "CbxRemoveDuplicates")->isVisible(), !mode.standAlone);
    EXPECT_GE(AWindow->width(), 600);
    EXPECT_GE(AWindow->height(), 448);
    EXPECT_EQ(Memo(AWindow, "EdtMailServices")->toPlainText(), "mail.example\n\npost.example");
    EXPECT_TRUE(Memo(AWindow, "EdtPreferences")->toPlainText().isEmpty());
    // Remove words starts switched off, so its memo and the spam button are off too.
    EXPECT_FALSE(Memo(AWindow, "EdtRemoveWords")->isEnabled());
    EXPECT_FALSE(ModalScript::Child<QPushButton>(AWindow, "btnSpamList")->isEnabled());

    // A memo follows its own box alone, also while that box is disabled.
    Box(AWindow, "CbxNoDuplicateDomains")->click();
    // Unchecking the parent box disables this one but keeps its check mark, so the option is still
    // stored as true.
    EXPECT_FALSE(Box(AWindow, "CbxExceptMailServices")->isEnabled());
    EXPECT_TRUE(Box(AWindow, "CbxExceptMailServices")->isChecked());
    EXPECT_TRUE(Memo(AWindow, "EdtMailServices")->isEnabled());
    EXPECT_FALSE(Box(AWindow, "CbxPreferences")->isEnabled());

    // The newline at the end must not add an empty entry: one domain is expected back.
    Memo(AWindow, "EdtRemoveDomains")->setPlainText("spam.example\n");
    Box(AWindow, "CbxRemoveDomains")->click();
    // This box has to be on before the spam button can be pressed; a click on a disabled button
    // does nothing.
    Box(AWindow, "CbxRemoveWords")->click();
    ASSERT_TRUE(Memo(AWindow, "EdtRemoveWords")->isEnabled());
    ModalScript::Child<QPushButton>(AWindow, "btnSpamList")->click();
    ModalScript::Child<QPushButton>(AWindow, "btnSpamList")->click();
    checked = true;
    ModalScript::ClickLater(AWindow, "BtnOk");
  });
  ASSERT_TRUE(UfrmEmailFilterOptions::Setup(options, mode.standAlone, nullptr));
  ASSERT_TRUE(checked) << "waiting for " << script.Waiting();

  EXPECT_TRUE(options.RemoveDuplicates());
  EXPECT_FALSE(options.NoDuplicateDomains());
  EXPECT_TRUE(options.ExceptMailServices());
  EXPECT_TRUE(options.RemoveDomains());
  EXPECT_TRUE(options.RemoveWords());
  EXPECT_EQ(options.MailServicesList(), (Strings{"mail.example", "", "post.example"}));
  EXPECT_EQ(options.RemoveDomainsList(), Strings{"spam.example"});
  // The spam words were added once, and "abuse" not at all: "ABUSE" holds it already.
  Strings expected = {"ABUSE", "sales"};
  for (const std::string& word : UEmailFilterOptionsForm::SSpamList)
    if (word != "abuse") expected.push_back(word);
  EXPECT_EQ(options.RemoveWordsList(), expected);
  EXPECT_EQ(options.LastLoadFolder(), "/lists/");
  EXPECT_EQ(options.ListColumnSizes(), Strings{"LvwInput_Email=150"});
}

INSTANTIATE_TEST_SUITE_P(BothModes, OptionsDialogModes,
                         ::testing::Values(ModeCase{false, "Filter Option", "Go!", "Preference:"},
                                           ModeCase{true, "Email filter options", "Save",
                                                    "Preference (keep if duplicate): "}),
                         [](const auto& AInfo) {
                           // The name becomes part of the test's name, so it has to differ between
                           // the cases and hold no spaces.
                           return AInfo.param.standAlone ? "Session" : "Tool";
                         });

TEST(OptionsDialogTest, CancelLeavesTheObjectAsItWas) {
  TEmailFilterOptions options;
  SetStartingOptions(options);
  ModalScript script;
  script.When("FrmEmailFilterOptions", [](QWidget* AWindow) {
    // A box and a memo are both changed, so that neither kind of control can write to the object
    // before OK.
    Box(AWindow, "CbxRemoveDuplicates")->click();
    Memo(AWindow, "EdtMailServices")->setPlainText("other.example");
    ModalScript::ClickLater(AWindow, "BtnCancel");
  });
  EXPECT_FALSE(UfrmEmailFilterOptions::Setup(options, false, nullptr));
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(options.RemoveDuplicates());
  EXPECT_EQ(options.MailServicesList(), (Strings{"mail.example", "", "post.example"}));
}

}  // namespace
