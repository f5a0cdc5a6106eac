/*
 * Merges the page, email, fax and phone tables into one table and checks the rows cell by cell. A
 * test fills the source tables through the fixture's helpers, runs actMergeListsExecute and reads
 * the merged table back as text. Rows of the same URL form a chain, whose working rows stay
 * readable through Items() after the run. The outcome depends on the order of the source rows,
 * since the first value of a kind fills rows and further ones make copies.
 */
#include "frontend/UMergeLists.h"

#include <gtest/gtest.h>

#include "frontend/ResultTableFields.h"
#include "support/ScriptedDialogs.h"

namespace {

using Row = std::vector<std::string>;

class MergeListsTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::TMemTable> meta = uitest::MetaTagsTable();
  std::unique_ptr<platform::TMemTable> emails = uitest::EmailsTable();
  std::unique_ptr<platform::TMemTable> faxes = uitest::NumbersTable("Fax");
  std::unique_ptr<platform::TMemTable> phones = uitest::NumbersTable("Phone");
  std::unique_ptr<platform::TMemTable> merged = uitest::MergedTable();
  testsupport::ScriptedDialogs dialogs;
  testsupport::RecordingSplash splash;
  std::function<void()> processMessages;
  // Declared after the tables because it takes references to them. The lambda looks at
  // processMessages on every call, so a test can set or clear it later; calling an empty
  // std::function would throw, hence the check.
  UMergeLists::TMergeLists merge{*meta, *emails, *faxes, *phones, *merged, [this] {
                                   if (processMessages) processMessages();
                                 }};

  void Meta(const std::string& AURL, const std::string& ATitle) {
    meta->Append(
        {AURL, "www.a.com", "a.com", ATitle, "desc", "keys", "body", "12", "1.1.2007", 3, "shoes"});
  }
  // The title differs from the one Number() writes, so a merged row shows which kind wrote its
  // title last.
  void Email(const std::string& AEmail, const std::string& AURL) {
    emails->Append({AEmail, "Name", AURL, "mail title", "www.a.com", 1, "shoes"});
  }
  // The source text is the number in brackets, "111" giving "(111)", so the two columns cannot be
  // mixed up unnoticed.
  void Number(platform::TMemTable& ATable, const std::string& ANumber, const std::string& ATag,
              const std::string& AURL) {
    ATable.Append({ANumber, "(" + ANumber + ")", ATag, AURL, "number title", "www.a.com", 1, ""});
  }

  std::vector<Row> MergedRows() const {
    std::vector<Row> rows;
    for (size_t row = 0; row < merged->RecordCount(); ++row) {
      Row cells;
      for (int field = 0; field < merged->FieldCount(); ++field) {
        cells.emplace_back(merged->Text(row, field));
      }
      rows.push_back(cells);
    }
    return rows;
  }
};

// URL, Host, Domain, Title, Description, Keywords, Email, Phone, PhoneSource, PhoneTag, Fax,
// FaxSource, FaxTag.
Row PageRow(const std::string& AEmail, const std::string& APhone, const std::string& ATag,
            const std::string& ATitle = "number title") {
  return {"http://a.com/",
          "www.a.com",
          "a.com",
          ATitle,
          "desc",
          "keys",
          AEmail,
          APhone,
          APhone.empty() ? "" : "(" + APhone + ")",
          ATag,
          "",
          "",
          ""};
}

TEST_F(MergeListsTest, FurtherValuesOfAKindMakeCopiesOfTheHeadRow) {
  Meta("http://a.com/", "page title");
  Email("e1@a.com", "http://a.com/");
  Email("e2@a.com", "http://a.com/");
  // The page makes the head row, e1 fills its empty email and e2 needs a copy. Both rows then lack
  // a phone, so the one number goes into both.
  Number(*phones, "111", "Tel", "http://a.com/");
  merge.actMergeListsExecute();
  // Every pass writes the title of its rows over the page's.
  EXPECT_EQ(MergedRows(), (std::vector<Row>{PageRow("e1@a.com", "111", "Tel"),
                                            PageRow("e2@a.com", "111", "Tel")}));
  EXPECT_EQ(merged->Current(), 0u);

  // A second phone without a prefix word: a copy of the head, which keeps the first one's tag.
  Number(*phones, "222", "", "http://a.com/");
  // The second run starts afresh, giving three rows and not five. 111 again fills both email rows,
  // so 222 finds no free place and the head, with e1, is copied with its number and source
  // replaced.
  merge.actMergeListsExecute();
  EXPECT_EQ(MergedRows(),
            (std::vector<Row>{PageRow("e1@a.com", "111", "Tel"), PageRow("e2@a.com", "111", "Tel"),
                              PageRow("e1@a.com", "222", "Tel")}));
  EXPECT_TRUE(dialogs.Asked.empty());
  // Hiding the splash window keeps its last caption and position, so both can still be read after
  // the run.
  EXPECT_FALSE(platform::GetSplashWindow().Visible());
  EXPECT_EQ(platform::GetSplashWindow().Caption(), "Data merge");
  EXPECT_EQ(platform::GetSplashWindow().Position(), 4);
}

TEST_F(MergeListsTest, MapsEveryKindToItsColumnsAndKeepsOneChainPerURL) {
  Meta("http://a.com/", "page title");
  Meta("http://A.com/", "second page row");   // same URL by case: a second row of its chain
  Email("e1@b.com", "http://b.com/contact");  // no meta row: a chain of its own
  // Differs from the email's URL only by case, so it joins that chain and fills the empty fax
  // columns instead of making a fourth row.
  Number(*faxes, "999", "Fax", "http://B.COM/contact");
  merge.actMergeListsExecute();
  const std::vector<Row> rows = MergedRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{"http://a.com/", "www.a.com", "a.com", "page title", "desc", "keys", "",
                          "", "", "", "", "", ""}));
  EXPECT_EQ(rows[1], (Row{"http://A.com/", "www.a.com", "a.com", "second page row", "desc", "keys",
                          "", "", "", "", "", "", ""}));
  // The fax row wrote the URL text last.
  EXPECT_EQ(rows[2], (Row{"http://B.COM/contact", "", "", "number title", "", "", "e1@b.com", "",
                          "", "", "999", "(999)", "Fax"}));
  ASSERT_EQ(merge.Items().size(), 3u);
  // Next is an index into Items(): the head at 0 leads to the second row of the same URL at 1.
  EXPECT_EQ(merge.Items()[0].Next, 1);
}

TEST_F(MergeListsTest, AValueFillsEveryFollowingRowOfTheChainThatLacksOne) {
  Email("e1@a.com", "http://a.com/");
  Email("e2@a.com", "http://a.com/");
  Email("e3@a.com", "http://a.com/");
  Number(*faxes, "555", "Fax", "http://a.com/");
  merge.actMergeListsExecute();
  const std::vector<Row> rows = MergedRows();
  ASSERT_EQ(rows.size(), 3u);
  // Chain order is head, then the newest copy first: e1, e3, e2 in the chain, rows in the order
  // they were made. The one fax reaches them all.
  for (const Row& row : rows) EXPECT_EQ(row[10], "555");
  EXPECT_EQ(rows[0][6], "e1@a.com");
  EXPECT_EQ(rows[1][6], "e2@a.com");
  EXPECT_EQ(rows[2][6], "e3@a.com");
}

TEST_F(MergeListsTest, CancelLeavesTheMergedTableEmptyWithoutAMessage) {
  // A row left from before shows that a cancelled run also empties the table.
  merged->Append({"http://old/"});
  for (int i = 0; i < 5; ++i) Meta("http://a.com/" + std::to_string(i), "t");
  int rows = 0;
  processMessages = [&rows] {
    // Cancelling in the second call stops the run with two of the five pages taken up.
    if (++rows == 2) platform::GetSplashWindow().Cancel();
  };
  merge.actMergeListsExecute();
  EXPECT_TRUE(merged->IsEmpty());
  EXPECT_EQ(merge.Items().size(), 2u);  // the working rows built so far stay
  EXPECT_TRUE(dialogs.Asked.empty());
  EXPECT_FALSE(platform::GetSplashWindow().Visible());

  processMessages = nullptr;
  // A cancel does not carry over: the next run takes all five pages.
  merge.actMergeListsExecute();
  EXPECT_EQ(merged->RecordCount(), 5u);
}

TEST(MergeListsColumnsTest, FindsWorkingColumnsWithoutRegardToCase) {
  EXPECT_EQ(UMergeLists::ColumnByName("email"), 6);
  EXPECT_EQ(UMergeLists::ColumnByName("FAXTAG"), 12);
  // The page table has a body, but the merged rows have no column for it; an unknown name gives
  // -1.
  EXPECT_EQ(UMergeLists::ColumnByName("Body"), -1);
}

}  // namespace
