/*
 * Checks the wrapper that keeps a grid's selection as table row ids, and the pop-up commands that
 * act on the grid of the active tab. The first test drives the wrapper on a bare table view; the
 * others go through the window, where grids and actions are found by object name. The view's own
 * model has empty cells, so the texts compared here come from the memory tables. A grid needs both
 * its model and its table before a command can work on it.
 */
#include "ui/UResultGridView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include "WindowFixture.h"
#include "frontend/ResultTableFields.h"

namespace {

using platform::TRowId;

// A view whose model has a row for each row of the table.
void ShowRows(QTableView& AView, const platform::TMemTable& ATable) {
  // The view owns the model and frees it. The row count is taken once, so the tests append their
  // extra table rows before they call this.
  AView.setModel(new QStandardItemModel(static_cast<int>(ATable.RecordCount()), 3, &AView));
  AView.setSelectionBehavior(QAbstractItemView::SelectRows);
  AView.setSelectionMode(QAbstractItemView::ExtendedSelection);
}

std::vector<int> SelectedViewRows(const QTableView& AView) {
  std::vector<int> rows;
  // A row is listed here when all its columns are selected; the list is in no promised order,
  // hence the sort below.
  for (const QModelIndex& index : AView.selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ResultGridViewTest, SelectionIsKeptAsRowIdsAndSetInRanges) {
  QTableView view;
  auto table = uitest::EmailsTable(6);
  ShowRows(view, *table);
  // The current row is set before the wrapper exists, so the check below sees construction carry
  // row 4 from the view to the table.
  view.setCurrentIndex(view.model()->index(4, 0));
  UResultGridView::TResultGridView grid(view, *table, true);
  EXPECT_EQ(table->Current(), 4u);

  // The ids are out of row order on purpose. Rows 5, 0, 1, 3 must end up as the three ranges 0-1,
  // 3 and 5, not as four single rows.
  const std::vector<TRowId> ids = {table->IdAt(5), table->IdAt(0), table->IdAt(1), table->IdAt(3)};
  grid.SetSelectedRows(ids);
  EXPECT_EQ(SelectedViewRows(view), (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(view.selectionModel()->selection().size(), 3);  // 0-1, 3, 5
  std::vector<TRowId> back = grid.SelectedRows();
  // Sorting the ids makes the comparison independent of selection order; it relies on ids that
  // rise with the row.
  std::sort(back.begin(), back.end());
  EXPECT_EQ(back,
            (std::vector<TRowId>{table->IdAt(0), table->IdAt(1), table->IdAt(3), table->IdAt(5)}));

  // Of the rows 0 to 5, the selected 0, 1, 3, 5 give way to 2 and 4, and the current row stays
  // where it was.
  UGridActions::actGridInvertSelectionExecute(&grid);
  EXPECT_EQ(SelectedViewRows(view), (std::vector<int>{2, 4}));
  EXPECT_EQ(view.currentIndex().row(), 4);
  UGridActions::actGridSelectAllExecute(&grid);
  EXPECT_EQ(view.selectionModel()->selection().size(), 1);
  grid.SetSelectedRows({});
  EXPECT_FALSE(view.selectionModel()->hasSelection());

  // Here the table leads and the view follows. The row must become current without being selected,
  // which a plain setCurrentIndex on this view would also do.
  table->MoveTo(1);
  grid.ShowCurrentRow();
  EXPECT_EQ(view.currentIndex().row(), 1);
  EXPECT_FALSE(view.selectionModel()->hasSelection());
}

class GridPopUpTest : public uitest::WindowFixture {
 protected:
  QTableView* Grid(const char* AName, platform::TMemTable& ATable) {
    // AName has to be the object name of a table view in the window: it serves both to find the
    // view and to register its table.
    auto* grid = window->findChild<QTableView*>(AName);
    ShowRows(*grid, ATable);
    window->SetGridTable(AName, &ATable);
    return grid;
  }
  void ShowTab(QTableView* AGrid) {
    auto* pgc = window->findChild<QTabWidget*>("pgc");
    // The grid may lie deep inside its page, so the walk goes up through the parents. indexOf
    // gives -1 for a widget that is not a page itself.
    for (QWidget* tab = AGrid; tab != nullptr; tab = tab->parentWidget()) {
      if (pgc->indexOf(tab) >= 0) pgc->setCurrentWidget(tab);
    }
  }
  QAction* Action(const char* AName) { return window->findChild<QAction*>(AName); }

  // Made before the window and freed after it.
  std::unique_ptr<platform::TMemTable> meta = uitest::MetaTagsTable();
  std::unique_ptr<platform::TMemTable> emails = uitest::EmailsTable(3);
  std::unique_ptr<platform::TMemTable> faxes = uitest::NumbersTable("Fax");
  std::unique_ptr<platform::TMemTable> phones = uitest::NumbersTable("Phone");
  std::unique_ptr<platform::TMemTable> merged = uitest::MergedTable();
  std::unique_ptr<platform::TMemTable> hosts = uitest::UrlTable(10000);
};

TEST_F(GridPopUpTest, CommandsFollowTheActiveTabsGridAndTable) {
  // One row is enough to make the commands available on this grid, and gives Clear something to
  // remove.
  hosts->Append({"www.a.com"});
  QTableView* dbgEmails = Grid("dbgEmails", *emails);
  QTableView* dbgInactiveSites = Grid("dbgInactiveSites", *hosts);
  const char* commands[] = {"actGridCopy",      "actGridDelete",          "actGridClear",
                            "actGridSelectAll", "actGridInvertSelection", "actGridGoToURL"};

  EXPECT_EQ(window->GetCurrentGrid(), nullptr);  // the session tab
  for (const char* name : commands) EXPECT_FALSE(Action(name)->isEnabled()) << name;

  ShowTab(dbgEmails);
  EXPECT_EQ(window->GetCurrentGrid(), dbgEmails);
  for (const char* name : commands) EXPECT_TRUE(Action(name)->isEnabled()) << name;

  // Row 2 is selected before row 0, yet the copied lines must come in table order, each ended by
  // CR LF.
  dbgEmails->selectionModel()->select(dbgEmails->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  dbgEmails->selectionModel()->select(dbgEmails->model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Action("actGridCopy")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "e0@a.com\r\ne2@a.com\r\n");

  // Row 1 becomes the current and the selected row, so its URL is the one to be opened; the
  // fixture's opener records it.
  dbgEmails->setCurrentIndex(dbgEmails->model()->index(1, 0));
  Action("actGridGoToURL")->trigger();
  EXPECT_EQ(opener.Opened, (std::vector<std::string>{"http://a.com/1"}));

  ShowTab(dbgInactiveSites);
  // The signal is emitted by hand to refresh the commands without opening a menu. This grid has a
  // row to copy but offers no URL command.
  emit window->findChild<QMenu*>("GridPopUp")->aboutToShow();
  EXPECT_TRUE(Action("actGridCopy")->isEnabled());
  EXPECT_FALSE(Action("actGridGoToURL")->isEnabled());

  // The answer must be waiting before the trigger, because Clear asks during the call. Once the
  // table is empty, Copy goes off without the menu being shown again.
  dialogs.Answers = {platform::TModalResult::mrYes};
  Action("actGridClear")->trigger();
  EXPECT_TRUE(hosts->IsEmpty());
  EXPECT_FALSE(Action("actGridCopy")->isEnabled());
}

TEST_F(GridPopUpTest, MergeFillsTheMergedListFromTheFourTables) {
  // The host differs from the first e-mail's URL in case alone, so it must count as the same page.
  // Three e-mails on three pages plus this one make four rows, and the copy goes to the end with
  // its own spelling of the URL.
  emails->Append({"x@a.com", "", "http://A.com/0"});
  meta->Append({"http://a.com/0", "www.a.com", "a.com", "Home"});
  Grid("dbgMetaTags", *meta);
  Grid("dbgEmails", *emails);
  Grid("dbgFaxes", *faxes);
  Grid("dbgPhones", *phones);
  Grid("dbgMerged", *merged);
  Action("actMergeLists")->trigger();
  // One chain for each URL; the second e-mail of the first URL makes a copy of its page row.
  ASSERT_EQ(merged->RecordCount(), 4u);
  EXPECT_EQ(merged->Text(0, 0), "http://a.com/0");
  EXPECT_EQ(merged->Text(0, 2), "a.com");
  EXPECT_EQ(merged->Text(0, 6), "e0@a.com");
  EXPECT_EQ(merged->Text(1, 0), "http://a.com/1");
  EXPECT_EQ(merged->Text(2, 0), "http://a.com/2");
  EXPECT_EQ(merged->Text(3, 0), "http://A.com/0");
  EXPECT_EQ(merged->Text(3, 2), "a.com");
  EXPECT_EQ(merged->Text(3, 6), "x@a.com");
  EXPECT_TRUE(window->findChild<QTimer*>("Timer")->isActive());
}

}  // namespace
