/*
 * Checks that the e-mail filter tool works on its own copy of the session's filter options. The
 * copy is taken at the first opening, survives from one opening to the next, and is dropped by
 * Reset; the callback stands in for the tool's window and sees its input list.
 */
#include "ui/UEmailFilterAction.h"

#include <gtest/gtest.h>

#include "ui/ResultTableFields.h"

namespace {

using UEmailFilterAction::TEmailFilterAction;
using UEmailFilterTool::TEmailItem;
using UEmailFilterTool::TEmailList;
using UEmailFilterTool::TFrmEmailFilterMain;

TEST(EmailFilterAction, ToolKeepsItsCopyOfTheSettingsUntilReset) {
  auto emails = testsupport::MakeResultTable(testsupport::TResultTable::Emails);
  emails->Append({"a@x.com", "Ann", "http://x.com/", "Home", "x.com", 1, ""});
  UEmailFilterOptions::TEmailFilterOptions session;
  session.SetRemoveWords(true);
  TEmailFilterAction action;

  std::vector<TEmailItem> shown;
  bool removeWordsSeen = false;
  auto show = [&](TFrmEmailFilterMain& ATool) {
    shown = ATool.Items(TEmailList::elInput);
    // Read before the change below, so three openings report true, then false from the changed
    // copy, then true again after Reset.
    removeWordsSeen = action.EmailFilter()->RemoveWords();
    // The user changes the tool's options.
    action.EmailFilter()->SetRemoveWords(false);
  };
  action.actEmailFilterExecute(*emails, session, show);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (TEmailItem{"a@x.com", "http://x.com/", "Home", ""}));
  EXPECT_TRUE(removeWordsSeen);

  // The second opening shows the options as the tool left them; the session's stay.
  action.actEmailFilterExecute(*emails, session, show);
  EXPECT_FALSE(removeWordsSeen);
  EXPECT_TRUE(session.RemoveWords());

  // A new engine: the copy starts again from the session's settings.
  action.Reset();
  action.actEmailFilterExecute(*emails, session, show);
  EXPECT_TRUE(removeWordsSeen);
}

TEST(EmailFilterAction, ErrorsPassQuietly) {
  // The table has a URL column but no e-mail column, so the tool's input cannot be built; the call
  // returns without throwing and never reaches the callback.
  platform::TMemTable noEmail({{"URL", platform::TFieldType::ftString, 10, ""}});
  UEmailFilterOptions::TEmailFilterOptions session;
  TEmailFilterAction action;
  bool shown = false;
  action.actEmailFilterExecute(noEmail, session, [&](TFrmEmailFilterMain&) { shown = true; });
  EXPECT_FALSE(shown);
}

}  // namespace
