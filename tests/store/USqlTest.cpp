/*
 * Checks bound SQL values and RenderSql, which turns a statement with its values into readable
 * text. Markers are filled from left to right, and secrets are shown only as a mask.
 */
#include "store/USql.h"

#include <gtest/gtest.h>

namespace {

using USql::RenderSql;
using USql::TSql;
using USql::TSqlValue;

TEST(TSqlValue, CutsTextToItsWidthWhenBound) {
  EXPECT_EQ(TSqlValue::Text("abcdef", 4).TextValue(), "abcd");
  EXPECT_EQ(TSqlValue::Text("abcdef", 4).Width(), 4u);
  EXPECT_EQ(TSqlValue::Secret("secret", 3).TextValue(), "sec");
  EXPECT_EQ(TSqlValue::Text("abc", 0).TextValue(), "");
  EXPECT_EQ(TSqlValue::Text("abc", 0).Width(), 1u);  // the smallest VARCHAR still binds
}

TEST(RenderSql, FillsMarkersWithLiteralsAndMasksSecrets) {
  // Quotes in a text value are doubled. The mask has eight asterisks for both secrets, though they
  // are 7 and 5 characters long, so it does not give away the length.
  const TSql sql(
      "UPDATE EXTRACTOR_MANAGER SET NAME = ?, USER_PASSWORD = ?, PROXY_PASSWORD = ? WHERE ID = ?",
      {TSqlValue::Text("O'Brien's", 100), TSqlValue::Secret("hunter2", 2000),
       TSqlValue::Secret("pa'ss", 2000), TSqlValue::Int(-42)});
  EXPECT_EQ(RenderSql(sql),
            "UPDATE EXTRACTOR_MANAGER SET NAME = 'O''Brien''s', USER_PASSWORD = '********', "
            "PROXY_PASSWORD = '********' WHERE ID = -42");
}

TEST(RenderSql, LeavesMarkersInsideLiteralsAndQuotedNamesAlone) {
  const TSql sql("SELECT 'a?''b?' \"C?\" FROM T WHERE X = ? AND Y = '?' AND Z = ?",
                 {TSqlValue::Text("http://h:1/?q", 190), TSqlValue::Int(7)});
  // The question mark inside the inserted URL must not be taken for the next marker, or the 7
  // would land there.
  EXPECT_EQ(RenderSql(sql),
            "SELECT 'a?''b?' \"C?\" FROM T WHERE X = 'http://h:1/?q' AND Y = '?' AND Z = 7");
}

TEST(RenderSql, KeepsMarkersThatHaveNoValue) {
  // One value for two markers: the second stays visible as "?".
  EXPECT_EQ(RenderSql(TSql("DELETE FROM T WHERE ID = ? OR ID = ?", {TSqlValue::Int(1)})),
            "DELETE FROM T WHERE ID = 1 OR ID = ?");
  EXPECT_EQ(RenderSql("DELETE FROM EXTRACTOR_MANAGER"), "DELETE FROM EXTRACTOR_MANAGER");
}

}  // namespace
