#include <gtest/gtest.h>

#include <QAction>
#include <QTableView>

#include "ModalScript.h"
#include "WindowFixture.h"
#include "emailfilter/UEmailFilterOptions.h"
#include "store/USessionSettings.h"

namespace {

using uitest::ModalScript;

class FrmMainEmailFilterTest : public uitest::WindowFixture {};

// The e-mail tab's Filter opens the tool on the window's own copy of the session's filter
// settings; the tool's changes stay in that copy until the engine is replaced.
TEST_F(FrmMainEmailFilterTest, OpensTheToolOnACopyOfTheSessionFilterUntilTheEngineIsReplaced) {
  {
    UfrmMain::TfrmMain& window = *this->window;
    UfrmMain::TMainLogic& logic = window.Logic();
    logic.Settings()->FilterEmailOptions().SetNoDuplicateDomains(true);

    ModalScript script;
    script.When("FrmEmailFilterMain", [](QWidget* AWindow) {
      EXPECT_EQ(ModalScript::Child<QTableView>(AWindow, "LvwInput")->model()->rowCount(), 0);
      AWindow->close();
    });
    window.findChild<QAction*>("actEmailFilter")->trigger();
    ASSERT_TRUE(script.Done()) << "waiting for " << script.Waiting();

    UEmailFilterOptions::TEmailFilterOptions& copy = logic.EmailFilter();
    EXPECT_TRUE(copy.NoDuplicateDomains());
    EXPECT_FALSE(copy.ListColumnSizes().empty());  // the tool kept its column widths there
    copy.SetPreference(true);
    EXPECT_TRUE(logic.EmailFilter().Preference());
    EXPECT_FALSE(logic.Settings()->FilterEmailOptions().Preference());
    EXPECT_TRUE(logic.Settings()->FilterEmailOptions().ListColumnSizes().empty());

    logic.InitSessionManager();
    EXPECT_FALSE(logic.EmailFilter().Preference());
    EXPECT_TRUE(logic.EmailFilter().ListColumnSizes().empty());
    EXPECT_TRUE(dialogs.Asked.empty());
  }
}

}  // namespace
