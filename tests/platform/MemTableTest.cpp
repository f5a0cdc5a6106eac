/*
 * Exercises an in-memory table whose rows are addressed by position, by a lasting id or by the
 * cursor. Values are fitted to their field on Append, then read back, sorted, located and deleted.
 * Most tests follow one question through such a chain: which row stands where afterwards, and
 * where the cursor is. Long texts go through the same steps in both storage modes, and a listener
 * records the changes that move or remove rows.
 */
#include "platform/MemTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

using platform::TFieldDef;
using platform::TFieldType;
using platform::TLocateOption;
using platform::TMemTable;
using platform::TRowId;

// Email string 5, Name string 3, KeywordsCnt integer: small sizes so cuts show.
std::vector<TFieldDef> SmallFields() {
  return {{"Email", TFieldType::ftString, 5, ""},
          {"Name", TFieldType::ftString, 3, ""},
          {"KeywordsCnt", TFieldType::ftInteger, 0, "Keywords density"}};
}

// The first field of every row, in table order.
std::vector<std::string> Column(const TMemTable& ATable, int AField = 0) {
  std::vector<std::string> values;
  for (size_t i = 0; i < ATable.RecordCount(); ++i) values.emplace_back(ATable.Text(i, AField));
  return values;
}

// A table of one text field "URL" holding these values.
class Urls : public TMemTable {
 public:
  Urls(std::initializer_list<const char*> AValues)
      : TMemTable({{"URL", TFieldType::ftString, 100, ""}}) {
    // One value for the one field; the rows keep the order of the list, so tests can name them by
    // position.
    for (const char* value : AValues) Append({value});
  }
};

TEST(MemTable, AppendCutsTextsAndNormalisesIntegers) {
  struct Case {
    const char* what;
    std::vector<platform::TFieldValue> values;
    std::vector<std::string> expected;
  };
  // Four bytes, one per character. With "xy" added there are six, of which the five of Email keep
  // the first "x", while Name keeps three accented letters.
  const std::string accents = "\xE9\xE8\xE0\xFC";
  const Case cases[] = {
      {"values that fit", {"a@b.c", "Bob", 3}, {"a@b.c", "Bob", "3"}},
      {"longer texts are cut to their size", {"abcdefgh", "Robert", 7}, {"abcde", "Rob", "7"}},
      {"bytes above 0x7F count one each",
       {accents + "xy", accents},
       {accents + "x", "\xE9\xE8\xE0", ""}},
      {"missing values are empty", {"x"}, {"x", "", ""}},
      {"integer from text", {"", "", " +042 "}, {"", "", "42"}},
      {"empty text is no integer value", {"", "", ""}, {"", "", ""}},
      {"negative and 32-bit limits", {"", "", "-2147483648"}, {"", "", "-2147483648"}},
      {"a number in a text field is its decimal text, then cut",
       {123456, 2048},
       {"12345", "204", ""}},
  };
  for (const Case& c : cases) {
    TMemTable table(SmallFields());
    table.Append(c.values);
    ASSERT_EQ(table.RecordCount(), 1u) << c.what;
    for (int f = 0; f < table.FieldCount(); ++f)
      EXPECT_EQ(table.Text(0, f), c.expected[f]) << c.what << ", field " << f;
  }
}

TEST(MemTable, RefusedRowsLeaveTheTableUnchanged) {
  TMemTable table(SmallFields());
  const TRowId first = table.Append({"a"});
  // 2147483648 is one above the largest 32-bit integer and -2147483649 one below the smallest, so
  // both ends are tried, once as text and once as a number.
  const std::vector<std::vector<platform::TFieldValue>> bad = {{"", "", "12x"},
                                                               {"", "", "abc"},
                                                               {"", "", "2147483648"},
                                                               {"", "", std::int64_t{-2147483649}}};
  for (const auto& values : bad)
    EXPECT_THROW(table.Append(values), platform::EConvertError) << values[2].Text();
  EXPECT_THROW(table.Append({"a", "b", 1, "too many"}), platform::Exception);
  EXPECT_EQ(table.RecordCount(), 1u);
  // A refused row takes no id.
  EXPECT_EQ(table.Append({"b"}), first + 1);
}

TEST(MemTable, IntegersReadAsNumbersAndLongTextsSurviveWhole) {
  TMemTable table(
      {{"Body", TFieldType::ftString, 10000, ""}, {"KeywordsCnt", TFieldType::ftInteger, 0, ""}});
  // Exactly the size of the field, so the "cut" appended below is all that gets lost.
  const std::string body(10000, 'b');
  table.Append({body + "cut", -17});
  table.Append({"", ""});
  EXPECT_EQ(table.Text(0, 0), body);
  EXPECT_EQ(table.AsInteger(0, 1), -17);
  // An integer field without a value has empty text but reads as 0 here.
  EXPECT_EQ(table.AsInteger(1, 1), 0);
  // Two rows and two fields: index 2 is the first one out of range in either direction.
  EXPECT_THROW(table.Text(2, 0), std::out_of_range);
  EXPECT_THROW(table.Text(0, 2), std::out_of_range);
}

// A page's body text: sentences long enough to be kept packed.
std::string Body(const std::string& AWord) {
  // Stops at the first sentence that reaches 3000 bytes, so the result is longer than a field of
  // 2000 and fits whole in one of 5000. The same word gives the same text each time, which lets
  // the tests rebuild the expected value.
  std::string text;
  while (text.size() < 3000) text += AWord + " delivers quality products with care. ";
  return text;
}

class LongTexts : public testing::TestWithParam<platform::TLongTexts> {};

TEST_P(LongTexts, ReadSortAndLocateAsTheyWereGiven) {
  TMemTable table({{"URL", TFieldType::ftString, 100, ""},
                   {"Body", TFieldType::ftString, 2000, ""},
                   {"Host", TFieldType::ftString, 100, ""},
                   {"KeywordsCnt", TFieldType::ftInteger, 0, ""}},
                  GetParam());
  table.Append({"u1", Body("Team"), "b.com", 1});
  table.Append({"u2", Body("\xC9quipe"), "a.com", 2});
  table.Append({"u3", Body("staff"), "c.com", 3});
  table.Append({"u4", "short", "d.com", 4});
  // The values after a long one keep their places.
  EXPECT_EQ(table.Text(1, 1), Body("\xC9quipe").substr(0, 2000));
  EXPECT_EQ(table.Text(1, 2), "a.com");
  EXPECT_EQ(table.AsInteger(1, 3), 2);

  // Letter case is ignored, so the order is "short", "staff", "Team", "\xC9quipe", reversed here.
  // By raw bytes "Team" would come before "short", since 'T' is below 's'.
  table.Sort("Body DESC");
  EXPECT_THAT(Column(table), testing::ElementsAre("u2", "u1", "u3", "u4"));
  table.Sort("Body");
  EXPECT_THAT(Column(table), testing::ElementsAre("u4", "u3", "u1", "u2"));
  // The rows now stand as u4, u3, u1, u2, so "Team" is row 2. The sought text is cut to 2000 bytes
  // like the stored one, because Locate compares whole values.
  EXPECT_EQ(table.Locate(1, Body("team").substr(0, 2000), TLocateOption::CaseInsensitive), 2u);
  EXPECT_EQ(table.Locate(1, Body("team").substr(0, 2000)), std::nullopt);
  EXPECT_EQ(table.Locate(1, Body("\xE9quipe").substr(0, 2000), TLocateOption::CaseInsensitive), 3u);
  // Removes u3, which moves "Team" to row 1 and u2 to row 2.
  table.Delete(1);
  EXPECT_EQ(table.Text(1, 1), Body("Team").substr(0, 2000));
  EXPECT_EQ(table.Text(2, 2), "a.com");
}

// Each long field packs against its own first long text; Clear lets the next rows choose anew.
TEST_P(LongTexts, LongTextsOfEveryFieldReadBackAfterClearAndDeletes) {
  TMemTable table(
      {{"Title", TFieldType::ftString, 5000, ""}, {"Body", TFieldType::ftString, 5000, ""}},
      GetParam());
  // Gives both fields long texts that differ within a row, so a mix-up between the fields would
  // show.
  const auto fill = [&table](const std::vector<std::string>& AWords) {
    for (const std::string& word : AWords) table.Append({Body(word + " title"), Body(word)});
  };
  const auto expect = [&table](const std::vector<std::string>& AWords) {
    // A failed assertion leaves only this lambda, which is enough to keep the loop from reading
    // rows that are not there.
    ASSERT_EQ(table.RecordCount(), AWords.size());
    for (size_t row = 0; row < AWords.size(); ++row) {
      EXPECT_EQ(table.Text(row, 0), Body(AWords[row] + " title")) << row;
      EXPECT_EQ(table.Text(row, 1), Body(AWords[row])) << row;
    }
  };
  fill({"Team", "staff", "crew"});
  table.Delete(0);  // the row whose texts were the first ones
  expect({"staff", "crew"});
  table.Clear();
  fill({"Firma", "Leute"});
  expect({"Firma", "Leute"});
}

// Runs each LongTexts test in both modes, so packing must not change any result.
INSTANTIATE_TEST_SUITE_P(MemTable, LongTexts,
                         testing::Values(platform::TLongTexts::Packed,
                                         platform::TLongTexts::Plain));

TEST(MemTable, FieldsAreFoundWithoutRegardToCase) {
  const TMemTable table(SmallFields());
  EXPECT_EQ(table.FindField("keywordscnt"), 2);
  EXPECT_EQ(table.FindField("Phone"), -1);
  EXPECT_EQ(table.FieldByName("EMAIL"), 0);
  // Written out instead of EXPECT_THROW because the wording of the message is checked too.
  try {
    table.FieldByName("Phone");
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Field 'Phone' not found");
  }
  // A field without a label of its own is shown by its name.
  EXPECT_EQ(table.Fields()[0].DisplayLabel(), "Email");
  EXPECT_EQ(table.Fields()[2].DisplayLabel(), "Keywords density");
}

TEST(MemTable, RowIdsFollowTheirRowsAndAreNeverReused) {
  Urls table{"c", "a", "d", "b"};
  const TRowId idA = table.IdAt(1);
  const TRowId idD = table.IdAt(2);
  table.Sort("URL");
  EXPECT_EQ(table.IndexOfId(idA), 0u);
  EXPECT_EQ(table.IndexOfId(idD), 3u);
  // Removes "a"; "b", "c" and "d" remain, so the row of idD moves from 3 to 2.
  table.Delete(0);
  EXPECT_EQ(table.IndexOfId(idA), std::nullopt);
  EXPECT_EQ(table.IndexOfId(idD), 2u);
  EXPECT_EQ(table.Text(*table.IndexOfId(idD), 0), "d");

  // Appends after a sort keep the lookup right.
  const TRowId idE = table.Append({"e"});
  EXPECT_EQ(table.IndexOfId(idE), 3u);
  EXPECT_EQ(table.IdAt(3), idE);

  table.Clear();
  const TRowId idF = table.Append({"f"});
  // Clear does not restart the numbering, so an id kept from before it cannot come to name a new
  // row.
  EXPECT_GT(idF, idE);
  EXPECT_EQ(table.IndexOfId(idD), std::nullopt);
  EXPECT_EQ(table.IndexOfId(idF), 0u);
  EXPECT_EQ(table.IndexOfId(0), std::nullopt);
  EXPECT_EQ(table.IndexOfId(idF + 1), std::nullopt);
}

TEST(MemTable, DeletingARowKeepsTheCursorOnARow) {
  struct Case {
    size_t current, deleted, expected;
  };
  // Five rows a to e; the cursor names the row whose text is expected afterwards.
  const Case cases[] = {
      {3, 1, 2},  // a row before the cursor: the cursor's row moves up
      {1, 3, 1},  // a row after it: no change
      {2, 2, 2},  // the cursor's own row: the next row takes its place
      {4, 4, 3},  // the last row under the cursor: the new last row
  };
  for (const Case& c : cases) {
    Urls table{"a", "b", "c", "d", "e"};
    table.MoveTo(c.current);
    // A copy, since it is compared after Delete has changed the table.
    const std::string before(table.Text(table.Current(), 0));
    table.Delete(c.deleted);
    EXPECT_EQ(table.Current(), c.expected) << c.current << " " << c.deleted;
    if (c.current != c.deleted) {
      EXPECT_EQ(table.Text(table.Current(), 0), before);
    }
  }
  Urls one{"a"};
  one.Delete(0);
  EXPECT_EQ(one.Current(), TMemTable::npos);
  EXPECT_THROW(one.Delete(0), std::out_of_range);
}

TEST(MemTable, DeletesSelectedRowsInOnePass) {
  Urls table{"a", "b", "c", "d", "e"};
  // The ids are out of row order and 999 belongs to no row: neither disturbs the delete.
  const std::vector<TRowId> doomed = {table.IdAt(3), table.IdAt(1), table.IdAt(2), 999};
  table.MoveTo(2);  // "c", deleted: the cursor moves to "e", the next row that stays
  table.Delete(doomed);
  EXPECT_THAT(Column(table), testing::ElementsAre("a", "e"));
  EXPECT_EQ(table.Current(), 1u);

  table.MoveTo(1);
  // The vector type is spelled out to choose the overload that takes ids rather than the one that
  // takes a row position.
  table.Delete(std::vector<TRowId>{table.IdAt(1)});  // the last row: back to the new last
  EXPECT_EQ(table.Current(), 0u);
  table.Delete(std::vector<TRowId>{table.IdAt(0)});
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.Current(), TMemTable::npos);
}

TEST(MemTable, LocateFindsTheWholeValueAndMovesTheCursor) {
  TMemTable table(
      {{"URL", TFieldType::ftString, 100, ""}, {"KeywordsCnt", TFieldType::ftInteger, 0, ""}});
  table.Append({"www.example.com", 1});
  table.Append({"Example.COM", 20});
  table.Append({"example.com", 3});
  table.Append({"\xC9t\xC9.example", 20});
  struct Case {
    int field;
    const char* value;
    TLocateOption option;
    size_t from;
    std::optional<size_t> expected;
  };
  // Row 1 equals the sought host only without regard to case, so Exact passes over it to row 2.
  // The starting row itself is searched, as the third case shows, and "example" finds nothing
  // because part of a value is no match.
  const Case cases[] = {
      {0, "example.com", TLocateOption::Exact, 0, 2},
      {0, "example.com", TLocateOption::CaseInsensitive, 0, 1},
      {0, "example.com", TLocateOption::CaseInsensitive, 2, 2},
      {0, "\xE9t\xE9.EXAMPLE", TLocateOption::CaseInsensitive, 0, 3},
      {0, "\xE9t\xE9.example", TLocateOption::Exact, 0, std::nullopt},
      {0, "example", TLocateOption::CaseInsensitive, 0, std::nullopt},
      {1, "20", TLocateOption::Exact, 2, 3},
  };
  for (const Case& c : cases) {
    // No case expects row 0, so a cursor still at 0 after a failed search proves that Locate left
    // it alone.
    table.MoveTo(0);
    EXPECT_EQ(table.Locate(c.field, c.value, c.option, c.from), c.expected) << c.value;
    EXPECT_EQ(table.Current(), c.expected.value_or(0)) << c.value;
  }
}

TEST(MemTable, SortsStablyByEachSortText) {
  TMemTable table({{"URL", TFieldType::ftString, 100, ""},
                   {"Host", TFieldType::ftString, 100, ""},
                   {"KeywordsCnt", TFieldType::ftInteger, 0, ""}});
  // Rows named by their URL; the host and count decide the orders below.
  table.Append({"u1", "b.com", 10});
  table.Append({"u2", "A.com", 2});
  table.Append({"u3", "a.com", ""});
  // The accented letter sorts after the plain ones, so this host comes last in ascending order.
  table.Append({"u4", "\xC9.com", 2});
  table.Append({"u5", "b.com", -1});
  struct Case {
    const char* sortOrder;
    std::vector<std::string> urls;
  };
  // Each case sorts the table as the previous case left it.
  const Case cases[] = {
      {"Host", {"u2", "u3", "u1", "u5", "u4"}},  // case ignored, equal hosts keep their order
      {"keywordscnt", {"u3", "u5", "u2", "u4", "u1"}},  // numbers by value, no value first
      {"Host DESC", {"u4", "u5", "u1", "u3", "u2"}},    // descending is stable too
      {"URL, KeywordsCnt DESC", {"u1", "u2", "u3", "u4", "u5"}},
      {" KeywordsCnt desc , Host ", {"u1", "u2", "u4", "u5", "u3"}},
  };
  // Since the order carries over, ties show stability: the count sort leaves u5 before u1 and u3
  // before u2, and "Host DESC" keeps both pairs that way. Reversing an ascending result would swap
  // them. By count, 2 comes before 10, which a comparison of texts would turn round.
  for (const Case& c : cases) {
    table.Sort(c.sortOrder);
    EXPECT_EQ(Column(table), c.urls) << c.sortOrder;
  }
  EXPECT_THROW(table.Sort("Title"), platform::Exception);
}

TEST(MemTable, SortingByOneColumnAfterAnotherOrdersByTheLastThenTheFirst) {
  TMemTable table(
      {{"Email", TFieldType::ftString, 100, ""}, {"Host", TFieldType::ftString, 100, ""}});
  table.Append({"z@b", "b"});
  table.Append({"a@b", "b"});
  table.Append({"m@a", "a"});
  table.Append({"b@a", "a"});
  table.MoveTo(2);  // "m@a"
  // Gives a@b, b@a, m@a, z@b. The stable sort by Host then brings the two "a" hosts forward with
  // their emails still in order, and the cursor follows "m@a" from row to row.
  table.Sort("Email");
  table.Sort("Host");
  EXPECT_THAT(Column(table), testing::ElementsAre("b@a", "m@a", "a@b", "z@b"));
  EXPECT_EQ(table.Text(table.Current(), 0), "m@a");
}

class RecordingListener : public platform::TMemTableListener {
 public:
  // Keeps a reference to the table, so the table has to outlive the listener.
  explicit RecordingListener(const TMemTable& ATable) : FTable(ATable) {}
  void BeforeChange(TChange AChange) override { Record("before", AChange); }
  void AfterChange(TChange AChange) override { Record("after", AChange); }
  std::vector<std::string> Events;

 private:
  void Record(const char* AWhen, TChange AChange) {
    // Indexed by the value of the enumerator, so the names must stay in the order of TChange.
    const char* names[] = {"clear", "delete", "sort"};
    // The row count at the time of the call shows that "before" comes while the rows are still
    // there and "after" once they are gone.
    Events.push_back(std::string(AWhen) + " " + names[static_cast<int>(AChange)] + " " +
                     std::to_string(FTable.RecordCount()));
  }
  const TMemTable& FTable;
};

TEST(MemTable, ListenerHearsOfEveryChangeThatMovesOrRemovesRows) {
  Urls table{"b", "a", "c"};
  RecordingListener listener(table);
  table.SetListener(&listener);
  // Leaves no event, as an appended row moves no other; the first one recorded already counts four
  // rows.
  table.Append({"d"});
  table.Sort("URL DESC");
  table.Delete(0);
  // A delete by ids reports one pair of events, like a delete by position.
  table.Delete(std::vector<TRowId>{table.IdAt(0)});
  table.Clear();
  EXPECT_THAT(
      listener.Events,
      testing::ElementsAre("before sort 4", "after sort 4", "before delete 4", "after delete 3",
                           "before delete 3", "after delete 2", "before clear 2", "after clear 0"));
  // The listener is destroyed before the table, being declared later, so the table must drop its
  // pointer first.
  table.SetListener(nullptr);
}

}  // namespace
