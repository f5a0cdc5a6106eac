// The result tables without widgets: live rows, the host bookkeeping, the record limit, the load
// of stored rows and the sorting of the grids.
#include "frontend/UResultTables.h"

#include <gtest/gtest.h>

#include "platform/Splash.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "support/FreshDatabase.h"
#include "support/ScriptedDialogs.h"

namespace {

using platform::TMemTable;
using UEngineEvents::TParsedPage;
using UfrmMain::TResultTables;

// Gives a whole column as a list, so one comparison covers the number of rows, their order and
// their values.
std::vector<std::string> Column(const TMemTable& ATable, const std::string& AField) {
  std::vector<std::string> values;
  const int field = ATable.FieldByName(AField);
  for (size_t i = 0; i < ATable.RecordCount(); ++i) values.emplace_back(ATable.Text(i, field));
  return values;
}

// Numbers and dates come as the text the table shows, so a count of 3 is compared as "3".
std::vector<std::string> Row(const TMemTable& ATable, size_t ARow) {
  std::vector<std::string> values;
  for (int i = 0; i < ATable.FieldCount(); ++i) values.emplace_back(ATable.Text(ARow, i));
  return values;
}

// The host has no closing slash and the URL has one, so an expectation shows which of the two a
// column took.
TParsedPage Page(const std::string& AHost, bool AFailed) {
  TParsedPage page;
  page.Host = AHost;
  page.Url = AHost + "/";
  page.DownloadError = AFailed;
  return page;
}

// The settings are handed over with each page, so a test can change them between two calls and the
// rows already made stay as they were.
class ResultTablesTest : public ::testing::Test {
 protected:
  TResultTables tables;
  USessionSettings::TSessionSettings settings;
  void Process(const TParsedPage& APage) { tables.ProcessExtractedData(APage, settings); }
};

TEST_F(ResultTablesTest, InactiveHostLeavesTheTabWhenAPageOfItSucceedsWhateverItsCase) {
  Process(Page("http://dead.example.com", true));
  Process(Page("http://www.example.com", true));
  Process(Page("http://www.example.com", true));  // a second failure adds no second row
  EXPECT_EQ(Column(tables.mtInactiveSites, "URL"),
            (std::vector<std::string>{"http://dead.example.com", "http://www.example.com"}));

  // The success arrives in another case than the failure, yet it must find and remove the row
  // stored in lower case. The two host lists change with it: out of the inactive, into the active.
  Process(Page("http://WWW.Example.com", false));
  EXPECT_EQ(Column(tables.mtInactiveSites, "URL"),
            std::vector<std::string>{"http://dead.example.com"});
  EXPECT_FALSE(tables.FInactiveUrls.Contains("http://www.example.com"));
  EXPECT_TRUE(tables.FActiveUrls.Contains("http://www.example.com"));

  // Once reachable, never back: also not after further failures.
  Process(Page("http://www.example.com", true));
  // This host succeeds before it ever fails, so the failure after it adds no row and only the dead
  // host remains.
  Process(Page("http://reach.example.com", false));
  Process(Page("http://reach.example.com", true));
  EXPECT_EQ(tables.mtInactiveSites.RecordCount(), 1u);
  // A host name is cut at its first blank.
  Process(Page("http://odd.example.com extra", true));
  EXPECT_EQ(Column(tables.mtInactiveSites, "URL").back(), "http://odd.example.com");
}

TEST_F(ResultTablesTest, IntelligentRootTouchesNoHostAndNoMetaButKeepsItsRows) {
  // Switched on so that the empty meta table below is due to the root page and not to the setting.
  settings.ExtractMeta = true;
  TParsedPage root = Page("http://search.example.net", true);
  root.IntelligentRoot = true;
  root.Metas = {"x"};
  root.Emails = {"a@example.com,A"};
  root.Phones = {"555-1234,5551234,Tel"};
  root.Faxes = {"555-9,5559,Fax"};
  root.Urls = {"http://shop.example.com/"};
  Process(root);
  // The page goes through once as failed and once as loaded, and neither may touch the host lists.
  // Its other entries are added both times, hence two rows in each table: repeated entries are not
  // dropped here.
  root.DownloadError = false;
  Process(root);
  EXPECT_TRUE(tables.mtInactiveSites.IsEmpty());
  EXPECT_EQ(tables.FActiveUrls.Count(), 0u);
  EXPECT_EQ(tables.FInactiveUrls.Count(), 0u);
  EXPECT_TRUE(tables.mtMetaTags.IsEmpty());
  EXPECT_EQ(tables.mtEmails.RecordCount(), 2u);
  EXPECT_EQ(tables.mtPhones.RecordCount(), 2u);
  EXPECT_EQ(tables.mtFaxes.RecordCount(), 2u);
  EXPECT_EQ(tables.mtURLList.RecordCount(), 2u);
}

TEST_F(ResultTablesTest, VisibleTablesStopAtTheLimit) {
  // Each table counts for itself: two emails and two files are kept out of three each.
  settings.RecordsLimit = 2;
  TParsedPage page = Page("http://www.example.com", false);
  page.Emails = {"a@x.com", "b@x.com", "c@x.com"};
  page.OtherUrls = {"http://www.example.com/a.pdf", "http://www.example.com/b.pdf",
                    "http://www.example.com/c.pdf"};
  Process(page);
  EXPECT_EQ(Column(tables.mtEmails, "Email"), (std::vector<std::string>{"a@x.com", "b@x.com"}));
  EXPECT_EQ(tables.mtOtherUrlList.RecordCount(), 2u);

  settings.RecordsLimit = 0;
  // The rows of the first pass would otherwise remain and hide whether a limit of 0 lets anything
  // in. Live rows then add none, while the load of stored rows still leaves one.
  tables.CleanUpGrids();
  Process(page);
  EXPECT_TRUE(tables.mtEmails.IsEmpty());
}

TEST_F(ResultTablesTest, TheEmailToolStartsFromTheAddressUrlAndTitleOfEachEmailRow) {
  TParsedPage page = Page("http://www.example.com", false);
  page.Title = "Caf\xE9";
  page.Emails = {"john@x.com,Smith, John", "anna@x.com"};
  Process(page);
  using UEmailFilterTool::TEmailItem;
  // The name "Smith, John" is not passed on, and the accented byte of the title comes through
  // unchanged.
  EXPECT_EQ(UfrmMain::EmailFilterRows(tables.mtEmails),
            (std::vector<TEmailItem>{{"john@x.com", "http://www.example.com/", "Caf\xE9", ""},
                                     {"anna@x.com", "http://www.example.com/", "Caf\xE9", ""}}));
}

TEST_F(ResultTablesTest, EntriesAreSplitIntoTheirColumns) {
  TParsedPage page = Page("http://www.example.com", false);
  page.Title = "Contact";
  page.SearchKeywordsCnt = 3;
  page.Keywords1 = "boots,shoes";
  // Only the first comma divides an email entry, so the name keeps its own comma; an entry without
  // one has an empty name.
  page.Emails = {"john@x.com,Smith, John", "anna@x.com"};
  // An entry gives the number as written, then its digits, then the prefix word. The table puts
  // the digits first, so the first two parts change places. Nothing after the last comma means an
  // empty tag.
  page.Phones = {"(555) 123-4567,5551234567,Tel", "555 1,5551,"};
  page.Faxes = {"555-99,55599,Fax"};
  Process(page);
  EXPECT_EQ(Row(tables.mtEmails, 0),
            (std::vector<std::string>{"john@x.com", "Smith, John", "http://www.example.com/",
                                      "Contact", "http://www.example.com", "3", "boots,shoes"}));
  EXPECT_EQ(Row(tables.mtEmails, 1)[1], "");
  EXPECT_EQ(
      Row(tables.mtPhones, 0),
      (std::vector<std::string>{"5551234567", "(555) 123-4567", "Tel", "http://www.example.com/",
                                "Contact", "http://www.example.com", "3", "boots,shoes"}));
  EXPECT_EQ(Row(tables.mtPhones, 1)[2], "");
  EXPECT_EQ(Row(tables.mtFaxes, 0)[0], "55599");
}

TEST_F(ResultTablesTest, MetaRowsFollowTheMetaListAndTheSessionFormats) {
  TParsedPage page = Page("http://www.example.com", false);
  page.Domain = "com";
  page.Title = "T";
  page.Size = 2048;
  // There is one row for each entry, even for equal ones.
  page.Metas = {"http://www.example.com/", "http://www.example.com/"};
  Process(page);
  EXPECT_TRUE(tables.mtMetaTags.IsEmpty());  // meta extraction is off

  settings.ExtractMeta = true;
  settings.PageSizeFormat = 1;
  settings.DateFormat = "yyyy-mm-dd";
  Process(page);
  ASSERT_EQ(tables.mtMetaTags.RecordCount(), 2u);
  EXPECT_EQ(Row(tables.mtMetaTags, 0), Row(tables.mtMetaTags, 1));
  // 2048 bytes are shown as 2 under this page size format. A page without a modification date
  // leaves the date cell empty.
  EXPECT_EQ(Column(tables.mtMetaTags, "PageSize")[0], "2");
  EXPECT_EQ(Column(tables.mtMetaTags, "LastModified")[0], "");
  page.LastModified = 45000.25;  // 15 March 2023
  Process(page);
  // The two rows made before stay, so index 2 is the first row of this pass. The quarter of a day
  // in 45000.25 is lost in a format without a time.
  EXPECT_EQ(Column(tables.mtMetaTags, "LastModified")[2], "2023-03-15");
}

TEST(ResultTablesFieldsTest, GridsShowLabelsAndCutLongValues) {
  TResultTables tables;
  EXPECT_EQ(tables.mtMetaTags.Fields()[7].DisplayLabel(), "Page size");
  EXPECT_EQ(tables.mtEmails.Fields()[6].DisplayLabel(), "Keywords");
  USessionSettings::TSessionSettings settings;
  TParsedPage page;
  page.Emails = {std::string(300, 'a')};
  page.Urls = {"http://www.example.com/" + std::string(400, 'p')};
  tables.ProcessExtractedData(page, settings);
  // Values are cut to the width of the field, not refused: 300 characters become 255, and so do
  // the 423 of the URL.
  EXPECT_EQ(tables.mtEmails.Text(0, 0).size(), 255u);
  EXPECT_EQ(tables.mtURLList.Text(0, 0).size(), 255u);
}

class LoadSavedDataTest : public ::testing::Test {
 protected:
  // Two stored sessions, so that a load of 7 can be seen to leave the rows of 8 alone. The rows
  // point to these by their EXTRACTOR_MANAGER_ID.
  void SetUp() override {
    db = UDtmDatabase::TDtmDatabase::CreateDataModule(fresh.ConnectString());
    db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (7, 'Stored')", true);
    db->ExecuteSql("INSERT INTO EXTRACTOR_MANAGER (ID, NAME) VALUES (8, 'Other')", true);
  }
  void Exec(const std::string& ASql) { db->ExecuteSql(ASql, true); }

  // Declared before db, so the data module is destroyed first and the database under it
  // afterwards.
  testsupport::FreshDatabase fresh;
  testsupport::RecordingSplash splash;
  std::unique_ptr<UDtmDatabase::TDtmDatabase> db;
  USessionSettings::TSessionSettings settings;
  TResultTables tables;
};

TEST_F(LoadSavedDataTest, CopiesTheSessionsRowsWithDatesAndPlainPageSizes) {
  // The column holds the date as text, so the test writes it with the same conversion that the
  // store uses.
  const std::string date = UDbValues::ConvertDateToStr(45000.25);
  Exec(
      "INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
      "PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT) VALUES (1, 7, 'http://a/', 'http://a', 'a', 'A', "
      "2048, '" +
      date + "', 4)");
  // The stored text "0" stands for no date and must load as an empty cell. The columns left out
  // here stay without a value.
  Exec(
      "INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, PAGE_SIZE_, LAST_MODIFIED) "
      "VALUES (2, 7, 'http://b/', 10, '0')");
  Exec(
      "INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, KEYWORDS_CNT) "
      "VALUES (1, 7, 'a@x.com', 'Ann', 'http://a/', 2)");
  Exec("INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL) VALUES (2, 8, 'o@x.com')");
  Exec(
      "INSERT INTO EXTRACTED_PHONE (ID, EXTRACTOR_MANAGER_ID, PHONE, SOURCE, TAG) VALUES "
      "(1, 7, '5551', '555 1', 'Tel')");
  Exec(
      "INSERT INTO EXTRACTED_FAX_ (ID, EXTRACTOR_MANAGER_ID, FAX_, SOURCE, TAG) VALUES "
      "(1, 7, '5559', '555 9', 'Fax')");
  Exec("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (1, 7, 'http://u/')");
  Exec(
      "INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (1, 7, 'http://"
      "u/a.pdf')");
  settings.PageSizeFormat = 1;  // KBytes live; the load shows the stored bytes
  settings.DateFormat = "yyyy-mm-dd";

  ASSERT_TRUE(tables.LoadSavedData(*db, 7, settings));
  ASSERT_EQ(tables.mtMetaTags.RecordCount(), 2u);
  // The columns the INSERT left out, among them the description and the keywords, read as empty
  // text. The size stays 2048, where the same setting shows 2 for a live page.
  EXPECT_EQ(Row(tables.mtMetaTags, 0),
            (std::vector<std::string>{"http://a/", "http://a", "a", "A", "", "", "", "2048",
                                      "2023-03-15", "4", ""}));
  EXPECT_EQ(Column(tables.mtMetaTags, "LastModified")[1], "");
  EXPECT_EQ(Row(tables.mtEmails, 0),
            (std::vector<std::string>{"a@x.com", "Ann", "http://a/", "", "", "2", ""}));
  EXPECT_EQ(tables.mtEmails.RecordCount(), 1u);  // the other session's row stays out
  EXPECT_EQ(Row(tables.mtPhones, 0)[0], "5551");
  EXPECT_EQ(Row(tables.mtFaxes, 0)[1], "555 9");
  EXPECT_EQ(Column(tables.mtURLList, "URL"), std::vector<std::string>{"http://u/"});
  EXPECT_EQ(Column(tables.mtOtherUrlList, "URL"), std::vector<std::string>{"http://u/a.pdf"});
  ASSERT_FALSE(splash.Texts.empty());
  EXPECT_EQ(splash.Texts.front(), UfrmMain::SLoadingData);
  EXPECT_EQ(platform::GetSplashWindow().Visible(), false);
}

TEST_F(LoadSavedDataTest, LimitStopsEachTableButLeavesOneRow) {
  for (int i = 1; i <= 3; ++i) {
    Exec("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES (" + std::to_string(i) +
         ", 7, 'http://u/" + std::to_string(i) + "')");
  }
  // Three rows are stored, so 2 proves that the load stops early. With a limit of 0 one row still
  // gets in, unlike the live pages, which add none.
  settings.RecordsLimit = 2;
  ASSERT_TRUE(tables.LoadSavedData(*db, 7, settings));
  EXPECT_EQ(tables.mtURLList.RecordCount(), 2u);
  settings.RecordsLimit = 0;
  // Emptied first, so that the count below belongs to the second load alone.
  tables.CleanUpGrids();
  ASSERT_TRUE(tables.LoadSavedData(*db, 7, settings));
  EXPECT_EQ(tables.mtURLList.RecordCount(), 1u);
}

TEST_F(LoadSavedDataTest, NothingStoredShowsNoProgressWindow) {
  // A session without rows is still a successful load; only the progress window is left out.
  ASSERT_TRUE(tables.LoadSavedData(*db, 7, settings));
  EXPECT_TRUE(splash.Texts.empty());
  EXPECT_TRUE(tables.mtEmails.IsEmpty());
}

TEST(SortMarkingTest, TitleClicksStepTheMarkersAndSortTheTable) {
  using UfrmMain::TSortMarker;
  UfrmMain::TSortMarking marking;
  struct Click {
    int column;
    bool ctrl;
    std::vector<int> marked;
    // The marker of column 0 after the click, whichever column was clicked, and not that of the
    // first marked column.
    TSortMarker first;
  };
  // A plain click marks its column alone, down at first, then up and down in turn. With Ctrl the
  // other marks stay: the column joins at the end, goes down, then up, and the third click takes
  // it out. The click on column 1 clears column 0, which is why its marker is smNone there.
  const std::vector<Click> clicks = {
      {0, false, {0}, TSortMarker::smDown},   {0, false, {0}, TSortMarker::smUp},
      {0, false, {0}, TSortMarker::smDown},   {1, false, {1}, TSortMarker::smNone},
      {0, true, {1, 0}, TSortMarker::smDown}, {0, true, {1, 0}, TSortMarker::smUp},
      {0, true, {1}, TSortMarker::smNone},
  };
  for (size_t i = 0; i < clicks.size(); ++i) {
    marking.TitleClick(clicks[i].column, clicks[i].ctrl);
    EXPECT_EQ(marking.Columns(), clicks[i].marked) << "click " << i;
    EXPECT_EQ(marking.Marker(0), clicks[i].first) << "click " << i;
  }

  TMemTable urls({{"URL", platform::TFieldType::ftString, 255, ""}});
  for (const char* url : {"b", "c", "a"}) urls.Append({url});
  UfrmMain::TSortMarking title;
  title.TitleClick(0, false);
  UfrmMain::DoGridSorting(title, urls);
  // Down puts the largest value first, up the smallest.
  EXPECT_EQ(Column(urls, "URL"), (std::vector<std::string>{"c", "b", "a"}));
  title.TitleClick(0, false);
  UfrmMain::DoGridSorting(title, urls);
  EXPECT_EQ(Column(urls, "URL"), (std::vector<std::string>{"a", "b", "c"}));

  // Two marked columns: sorted by the first, then by the second alone (stable).
  TResultTables tables;
  TMemTable& merged = tables.mtMerged;
  // Three rows that share values in both columns, so the order of equal ones shows whether the
  // sort is stable.
  merged.Append({"u1", "h2"});
  merged.Append({"u2", "h1"});
  merged.Append({"u1", "h1"});
  UfrmMain::TSortMarking two;
  two.TitleClick(0, false);  // URL down
  two.TitleClick(1, true);   // Host down
  two.TitleClick(1, true);   // Host up
  // URL down gives u2/h1, u1/h2, u1/h1. Host up then gives u2/h1, u1/h1, u1/h2: the column marked
  // last decides, and the earlier one only orders rows with equal hosts. An unstable sort would
  // lose that order.
  UfrmMain::DoGridSorting(two, merged);
  EXPECT_EQ(Column(merged, "URL"), (std::vector<std::string>{"u2", "u1", "u1"}));
  EXPECT_EQ(Column(merged, "Host"), (std::vector<std::string>{"h1", "h1", "h2"}));
}

}  // namespace
