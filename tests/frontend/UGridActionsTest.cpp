/*
 * Runs the grid commands on FakeGrid, which joins a real in-memory table with a selection kept as
 * row ids. A test places the current row with MoveTo, picks rows with Select, runs a command, then
 * looks at the table, the selection and what was asked or opened. ScriptedDialogs supplies the
 * answers and keeps the questions, and FakeShellOpener takes the place of the desktop, so no
 * window or browser is needed.
 */
#include "frontend/UGridActions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/FakeShellOpener.h"
#include "frontend/ResultTableFields.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::TModalResult;
using platform::TRowId;
using namespace UGridActions;

// A grid over its table whose selection is a list of ids.
class FakeGrid : public IResultGrid {
 public:
  // Takes over the table. AOffersGoToURL is the grid's own answer to OffersGoToURL; the tests pass
  // false for a list of hosts.
  explicit FakeGrid(std::unique_ptr<platform::TMemTable> ATable, bool AOffersGoToURL = true)
      : FTable(std::move(ATable)), FOffersGoToURL(AOffersGoToURL) {}
  platform::TMemTable& Table() override { return *FTable; }
  std::vector<TRowId> SelectedRows() const override { return Selected; }
  // Counts its calls, so a test can tell a selection set in one step from one built row by row.
  void SetSelectedRows(std::span<const TRowId> AIds) override {
    Selected.assign(AIds.begin(), AIds.end());
    ++Selections;
  }
  bool OffersGoToURL() const override { return FOffersGoToURL; }

  // The selected rows' positions, sorted.
  std::vector<size_t> SelectedPositions() const {
    std::vector<size_t> rows;
    // The lookup result is dereferenced unchecked, so every selected id must still be in the
    // table. After a deletion, check that Selected is empty instead of calling this.
    for (const TRowId id : Selected) rows.push_back(*FTable->IndexOfId(id));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Turns positions into ids in the order given and leaves Selections alone, so preparing a test
  // does not count as a step.
  void Select(std::initializer_list<size_t> ARows) {
    Selected.clear();
    for (const size_t row : ARows) Selected.push_back(FTable->IdAt(row));
  }

  std::vector<TRowId> Selected;
  int Selections = 0;

 private:
  std::unique_ptr<platform::TMemTable> FTable;
  bool FOffersGoToURL;
};

TEST(GridActionsTest, EnablesCommandsOnlyOverRowsAndGoToURLNotForHosts) {
  EXPECT_FALSE(GridActionsState(nullptr).Copy);
  FakeGrid empty(uitest::EmailsTable(0));
  const TGridActionsState none = GridActionsState(&empty);
  EXPECT_FALSE(none.Copy || none.Delete || none.Clear || none.SelectAll || none.InvertSelection ||
               none.GoToURL);
  FakeGrid emails(uitest::EmailsTable(1));
  const TGridActionsState all = GridActionsState(&emails);
  EXPECT_TRUE(all.Copy && all.Delete && all.Clear && all.SelectAll && all.InvertSelection &&
              all.GoToURL);
  FakeGrid hosts(uitest::UrlTable(10000), false);
  hosts.Table().Append({"www.a.com"});
  // The row makes Copy available, so GoToURL being off comes from the grid's answer and not from
  // an empty table.
  EXPECT_TRUE(GridActionsState(&hosts).Copy);
  EXPECT_FALSE(GridActionsState(&hosts).GoToURL);
}

TEST(GridActionsTest, CopyTakesTheFirstFieldOfTheSelectedRowsInTableOrder) {
  FakeGrid grid(uitest::EmailsTable(5));
  // Picked out of order on purpose: the copy must follow the table, giving rows 0, 1, 3.
  grid.Select({3, 0, 1});
  EXPECT_EQ(actGridCopyExecute(&grid),
            (std::vector<std::string>{"e0@a.com", "e1@a.com", "e3@a.com"}));
  EXPECT_EQ(grid.SelectedPositions(), (std::vector<size_t>{0, 1, 3}));

  // Without a selection the current row is copied and stays selected.
  grid.Selected.clear();
  grid.Table().MoveTo(2);
  EXPECT_EQ(actGridCopyExecute(&grid), (std::vector<std::string>{"e2@a.com"}));
  EXPECT_EQ(grid.SelectedPositions(), (std::vector<size_t>{2}));

  FakeGrid empty(uitest::EmailsTable(0));
  // No rows and no grid both give a result that tests false, not an empty list.
  EXPECT_FALSE(actGridCopyExecute(&empty));
  EXPECT_FALSE(actGridCopyExecute(nullptr));
}

TEST(GridActionsTest, DeleteRemovesTheSelectedRowsAfterTheQuestion) {
  testsupport::ScriptedDialogs dialogs;
  FakeGrid grid(uitest::EmailsTable(5));
  // Starts on the last row, so the check further down can show that deleting moves the current row
  // to 0 and does not keep it on e4.
  grid.Table().MoveTo(4);
  grid.Select({1, 3});
  dialogs.Answers = {TModalResult::mrNo};
  actGridDeleteExecute(&grid);
  EXPECT_EQ(grid.Table().RecordCount(), 5u);
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{SDeleteSelectedQuestion}));

  dialogs.Answers = {TModalResult::mrYes};
  actGridDeleteExecute(&grid);
  ASSERT_EQ(grid.Table().RecordCount(), 3u);
  EXPECT_EQ(grid.Table().Text(0, 0), "e0@a.com");
  EXPECT_EQ(grid.Table().Text(1, 0), "e2@a.com");
  EXPECT_EQ(grid.Table().Text(2, 0), "e4@a.com");
  EXPECT_EQ(grid.Table().Current(), 0u);
  EXPECT_TRUE(grid.Selected.empty());

  // No selection: the current row goes.
  grid.Table().MoveTo(1);
  dialogs.Answers = {TModalResult::mrYes};
  actGridDeleteExecute(&grid);
  ASSERT_EQ(grid.Table().RecordCount(), 2u);
  EXPECT_EQ(grid.Table().Text(1, 0), "e4@a.com");
}

TEST(GridActionsTest, ClearEmptiesTheTableOnlyWhenConfirmed) {
  testsupport::ScriptedDialogs dialogs;
  FakeGrid grid(uitest::EmailsTable(3));
  // The answers are used up in order, one per question: the first call is refused and the second
  // goes through.
  dialogs.Answers = {TModalResult::mrNo, TModalResult::mrYes};
  actGridClearExecute(&grid);
  EXPECT_EQ(grid.Table().RecordCount(), 3u);
  actGridClearExecute(&grid);
  EXPECT_TRUE(grid.Table().IsEmpty());
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{SDeleteAllQuestion, SDeleteAllQuestion}));
  actGridClearExecute(&grid);  // an empty table asks nothing
  EXPECT_EQ(dialogs.Asked.size(), 2u);
}

TEST(GridActionsTest, SelectAllAndInvertSetTheSelectionInOneStep) {
  FakeGrid grid(uitest::EmailsTable(4));
  // Neither selecting all nor inverting may move the current row; it is checked to be 2 still
  // after both.
  grid.Table().MoveTo(2);
  actGridSelectAllExecute(&grid);
  EXPECT_EQ(grid.SelectedPositions(), (std::vector<size_t>{0, 1, 2, 3}));
  grid.Select({1, 3});
  // Selecting all has already been counted, so the counter restarts here to measure the inversion
  // alone.
  grid.Selections = 0;
  actGridInvertSelectionExecute(&grid);
  EXPECT_EQ(grid.SelectedPositions(), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(grid.Selections, 1);
  EXPECT_EQ(grid.Table().Current(), 2u);
  // Inverting {0, 2} in a table of four brings back {1, 3}.
  actGridInvertSelectionExecute(&grid);
  EXPECT_EQ(grid.SelectedPositions(), (std::vector<size_t>{1, 3}));
}

TEST(GridActionsTest, GoToURLOpensOnlyWebAddresses) {
  struct Case {
    const char* Text;
    const char* Opened;  // null: a message instead
  };
  const Case cases[] = {
      {"http://www.a.com/page?x=1", "http://www.a.com/page?x=1"},
      {"https://www.a.com/", "https://www.a.com/"},
      {"www.a.com/contact", "http://www.a.com/contact"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"/home/user/page.html", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Dialogs and opener are made anew for each case, so their records start empty. The opener
    // registers itself when built and must live until the command has run.
    testsupport::ScriptedDialogs dialogs;
    uitest::FakeShellOpener opener;
    FakeGrid grid(uitest::UrlTable());
    // A different address in the first row shows that the command takes the current row, not the
    // top one.
    grid.Table().Append({"http://first/"});
    grid.Table().Append({c.Text});
    grid.Table().MoveTo(1);
    actGridGoToURLExecute(&grid);
    if (c.Opened != nullptr) {
      EXPECT_EQ(opener.Opened, (std::vector<std::string>{c.Opened}));
      EXPECT_TRUE(dialogs.Asked.empty());
    } else {
      EXPECT_TRUE(opener.Opened.empty());
      ASSERT_EQ(dialogs.Asked.size(), 1u);
      // The message must quote the refused text.
      EXPECT_NE(dialogs.Asked[0].find(c.Text), std::string::npos);
    }
  }
}

TEST(GridActionsTest, GoToURLTakesTheURLFieldAndIsNotOfferedForHosts) {
  testsupport::ScriptedDialogs dialogs;
  uitest::FakeShellOpener opener;
  FakeGrid emails(uitest::EmailsTable(2));
  emails.Table().MoveTo(1);
  actGridGoToURLExecute(&emails);
  // The address is the third field of an e-mail row, so this command does not take the first field
  // as Copy does.
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{"http://a.com/1"}));

  FakeGrid hosts(uitest::UrlTable(10000), false);
  hosts.Table().Append({"www.a.com"});
  actGridGoToURLExecute(&hosts);
  // The opener is shared with the e-mail grid, so the count stays at the 1 from before. A grid
  // that does not offer the command ignores it without a message.
  EXPECT_EQ(opener.Opened.size(), 1u);
  EXPECT_TRUE(dialogs.Asked.empty());
}

}  // namespace
