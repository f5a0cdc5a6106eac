// The result grids' find: from the row after the current one, round past the end, by the
// dialog's options.
#include "frontend/UGridFind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::TMemTable;
using UGridFind::FindNext;
using UGridFind::TFindOptions;

class GridFindTest : public ::testing::Test {
 protected:
  GridFindTest()
      : table({{"Email", platform::TFieldType::ftString, 255, ""},
               {"URL", platform::TFieldType::ftString, 255, ""}}) {
    table.Append({"info@shop.example", "http://shop.example/contact"});
    table.Append({"sales@SHOP.example", "http://shop.example/"});
    table.Append({"\xC9t\xE9@caf\xE9.example", "http://caf\xE9.example/"});  // cp1252 accents
    table.Append({"shop", "http://other.example/"});
  }
  TMemTable table;
};

TEST_F(GridFindTest, FindsFromTheNextRowAndWrapsRound) {
  TFindOptions find;
  find.Text = "shop";
  EXPECT_EQ(FindNext(table, TMemTable::npos, find), 0u);
  EXPECT_EQ(FindNext(table, 0, find), 1u);
  EXPECT_EQ(FindNext(table, 1, find), 3u);
  EXPECT_EQ(FindNext(table, 3, find), 0u) << "round past the end";
  find.Backward = true;
  EXPECT_EQ(FindNext(table, 0, find), 3u);
  EXPECT_EQ(FindNext(table, TMemTable::npos, find), 3u);
  find.Text = "nowhere";
  EXPECT_EQ(FindNext(table, 0, find), std::nullopt);
  find.Text.clear();
  EXPECT_EQ(FindNext(table, 0, find), std::nullopt);
}

TEST_F(GridFindTest, OptionsNarrowTheMatch) {
  const struct {
    const char* Text;
    int Field;
    bool MatchCase, WholeField;
    size_t From;
    std::optional<size_t> Found;
  } cases[] = {
      {"SHOP", -1, true, false, 0, 1},                      // only row 1 has it in capitals
      {"shop", -1, false, true, 0, 3},                      // the whole value
      {"shop", 1, false, false, 1, 0},                      // URL column: row 3's URL has no shop
      {"\xC9T\xC9", -1, false, false, TMemTable::npos, 2},  // locale case rule: accents fold
      {"\xE9t\xE9", -1, true, false, TMemTable::npos, std::nullopt},
      {"http://shop.example/", 1, false, true, 1, 1},  // the only row: found last
  };
  for (const auto& c : cases) {
    TFindOptions find;
    find.Text = c.Text;
    find.Field = c.Field;
    find.MatchCase = c.MatchCase;
    find.WholeField = c.WholeField;
    EXPECT_EQ(FindNext(table, c.From, find), c.Found) << c.Text;
  }
}

// A page's body text is long (the table keeps it packed): a word at its very end is found, and
// the whole-field match takes the whole text.
TEST(GridFind, FindsWithinLongTexts) {
  TMemTable pages({{"Body", platform::TFieldType::ftString, 10000, ""}});
  std::string prose;
  while (prose.size() < 9000) prose += "Our team delivers quality products with care. ";
  pages.Append({prose + "alpha"});
  pages.Append({prose + "omega"});
  TFindOptions find;
  find.Text = "OMEGA";
  EXPECT_EQ(FindNext(pages, 0, find), 1u);
  find.Text = prose + "alpha";
  find.WholeField = true;
  EXPECT_EQ(FindNext(pages, 1, find), 0u);
  find.Text = prose;
  EXPECT_EQ(FindNext(pages, 1, find), std::nullopt);
}

}  // namespace
