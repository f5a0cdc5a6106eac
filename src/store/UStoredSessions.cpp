/*
 * Runs the session statements and hands their rows back as plain values or through a callback. The
 * reading functions share one path: open a scoped query, raise if it cannot be opened, then read
 * fields by name. A query that opens without rows is no error for the list, the look-up or the row
 * reader. The deletions go straight to ExecuteSql and need no query object.
 */
#include "store/UStoredSessions.h"

#include <algorithm>
#include <iterator>

#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "store/UDtmDatabase.h"

namespace UStoredSessions {

using USql::TSqlValue;

namespace {

// The tables whose rows a session's run harvests; a name from elsewhere is never put in SQL.
constexpr const char* kResultTables[] = {"EXTRACTED_META",  "EXTRACTED_EMAIL",
                                         "EXTRACTED_PHONE", "EXTRACTED_FAX_",
                                         "EXTRACTED_URL",   "EXTRACTED_OTHER_URL"};

}  // namespace

// A row whose NAME is null is left out too, because an SQL comparison with null is not true.
std::vector<TStoredSession> ListStoredSessions(UDtmDatabase::TDtmDatabase& ADatabase,
                                               int32_t ACurrentId) {
  std::vector<TStoredSession> sessions;
  UDtmDatabase::TScopedQuery query(ADatabase);
  if (!ADatabase.OpenQuery({"SELECT ID, NAME FROM EXTRACTOR_MANAGER WHERE NAME <> '' AND ID <> ? "
                            "ORDER BY ID DESC",
                            {TSqlValue::Int(ACurrentId)}},
                           query.Ref())) {
    throw platform::Exception("Cannot read the stored sessions");
  }
  // Eof is tested before each read, so an empty result gives an empty list.
  for (; !ADatabase.Eof(query.Get()); ADatabase.Next(query.Get()))
    sessions.push_back(
        {ADatabase.FieldIntValue(query.Get(), "ID"), ADatabase.FieldStrValue(query.Get(), "NAME")});
  return sessions;
}

int32_t FindStoredSession(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& AName) {
  UDtmDatabase::TScopedQuery query(ADatabase);
  // Both sides are in upper case: the name is converted here, the column by the database. The name
  // is cut to 100 bytes before the comparison. If several sessions match, the first row returned
  // counts, and the statement sets no order.
  if (!ADatabase.OpenQuery({"SELECT ID FROM EXTRACTOR_MANAGER WHERE UPPER(NAME) = ?",
                            {TSqlValue::Text(platform::UpperCaseLocale(AName), 100)}},
                           query.Ref())) {
    throw platform::Exception("Cannot read the stored sessions");
  }
  if (ADatabase.Eof(query.Get())) return -1;
  return ADatabase.FieldIntValue(query.Get(), "ID");
}

void DeleteAllSessions(UDtmDatabase::TDtmDatabase& ADatabase) {
  // Only the parent table is named here, so removing the dependent rows is left to the database.
  ADatabase.ExecuteSql("DELETE FROM EXTRACTOR_MANAGER", true);
}

void DeleteUnusedAutosaves(UDtmDatabase::TDtmDatabase& ADatabase) {
  // The pattern finds the word anywhere in the name. The inner count ties each candidate to its
  // own session rows, so an autosave with even one such row stays.
  ADatabase.ExecuteSql(
      "DELETE FROM EXTRACTOR_MANAGER e WHERE NAME LIKE '%Autosave%' AND (select count(1) from "
      "session where extractor_manager_id = e.id) = 0",
      true);
}

int CountStoredRows(UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId) {
  // Six ids go to the inner counts and the seventh to the outer WHERE. A table added to the sum
  // needs one more.
  std::vector<TSqlValue> ids(7, TSqlValue::Int(AId));
  UDtmDatabase::TScopedQuery query(ADatabase);
  // Each table is counted in its own subselect and the counts are added, since a join would
  // multiply them: 3 e-mails and 2 phones give 5, not 6.
  if (!ADatabase.OpenQuery(
          {"select (select count(*) from extracted_fax_ where extractor_manager_id = ?) + (select "
           "count(*) from extracted_email where extractor_manager_id = ?) + (select count(*) from "
           "extracted_meta where extractor_manager_id = ?) + (select count(*) from "
           "extracted_phone where extractor_manager_id = ?) + (select count(*) from extracted_url "
           "where extractor_manager_id = ?) + (select count(*) from extracted_other_url where "
           "extractor_manager_id = ?) cnt from extractor_manager where id = ?",
           std::move(ids)},
          query.Ref())) {
    throw platform::Exception("Cannot count the stored rows of the session");
  }
  return ADatabase.FieldIntValue(query.Get(), "cnt");
}

void ReadStoredRows(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& ATable, int32_t AId,
                    const std::function<bool(UDtmDatabase::TDbQuery*)>& ARow) {
  // A table name cannot be bound to a marker, so it is joined into the text below, and this check
  // must come first. The match is exact, including case: extracted_email is refused.
  if (std::find(std::begin(kResultTables), std::end(kResultTables), ATable) ==
      std::end(kResultTables)) {
    throw platform::Exception("Not a result table: " + ATable);
  }
  UDtmDatabase::TScopedQuery query(ADatabase);
  if (!ADatabase.OpenQuery(
          {"SELECT * FROM " + ATable + " WHERE EXTRACTOR_MANAGER_ID = ?", {TSqlValue::Int(AId)}},
          query.Ref())) {
    throw platform::Exception("Cannot read " + ATable);
  }
  // The loop does the advancing, so ARow should only read the current row. A false result stops
  // before the next row is fetched.
  for (; !ADatabase.Eof(query.Get()); ADatabase.Next(query.Get()))
    if (!ARow(query.Get())) break;
}

}  // namespace UStoredSessions
