// The database file made by scripts/createdb against the statements the program runs on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "store/UDtmDatabase.h"
#include "store/USchema.h"
#include "support/FreshDatabase.h"

namespace {

namespace fs = std::filesystem;
using UDtmDatabase::EDatabaseError;
using UDtmDatabase::TDtmDatabase;
using UDtmDatabase::TScopedQuery;
using UDtmDatabase::TSql;
using UDtmDatabase::TSqlValue;

// One expected column. The width doubles as the type: 0 stands for INTEGER, any other value is the
// length of a VARCHAR. The table built from it drives both the contract test and the full-width
// test, so its order must follow the column positions in the database.
struct TColumn {
  const char* name;
  int width;  // 0 for INTEGER
};

// EXTRACTOR_MANAGER after ID, in table order: the settings (NAME to PROXY_PASSWORD), then the
// three columns of the extractor manager.
const TColumn kManagerColumns[] = {
    {"NAME", 100},
    {"MODE", 0},
    {"SEARCH_ENGINE_COUNTRY", 2000},
    {"SEARCH_KEYWORDS", 2000},
    {"SAVE_DATA_FOLDER", 2000},
    {"EXTRACT_META", 0},
    {"EXTRACT_BODY", 0},
    {"EXTRACT_URL", 0},
    {"EXTRACT_URL_INDEX", 0},
    {"EXTRACT_EMAIL", 0},
    {"EXTRACT_PHONE", 0},
    {"EXTRACT_FAX", 0},
    {"SINGLE_URL", 2000},
    {"SPIDER_IN_MODE", 0},
    {"SPIDER_IN_DEPTH", 0},
    {"STAY_FULL_URL", 0},
    {"SPIDER_IN_PAGES", 0},
    {"URL_LIST_FILENAME", 2000},
    {"URL_LIST_LOADED", 0},
    {"FOLLOW_OFFSITE_LINK", 0},
    {"OFFSITE_MODE", 0},
    {"OFFSITE_RECURSIVE", 0},
    {"OFFSITE_SPIDER_IN_MODE", 0},
    {"OFFSITE_FULL_URL", 0},
    {"OFFSITE_SPIDER_DEPTH", 0},
    {"OFFSITE_SPIDER_PAGES", 0},
    {"STOP_ON_EMAIL", 0},
    {"STOP_ON_EMAIL_RULE", 0},
    {"OFFSITE_BASE_URL", 0},
    {"FILTER_PAGE_LAST_MODIFIED", 0},
    {"FILTER_PAGE_LAST_MODIFIED_DATE", 2000},
    {"FILTER_CHECK_DOMAIN", 0},
    {"FILTER_URL_INCLUDE", 2000},
    {"FILTER_URL_EXCLUDE", 2000},
    {"FILTER_CHECK_DOMAIN_LIST", 2000},
    {"FILTER_TEXT_AND_CONDITION", 0},
    {"FILTER_TEXT_KEYWORDS", 2000},
    {"FILTER_DATA_EMAIL_DUP_DOMAINS", 0},
    {"FILTER_DATA_EMAIL_EXCEPT_SRV", 0},
    {"FILTER_DATA_EMAIL_EXCSRV_LST", 2000},
    {"FILTER_DATA_EMAIL_PREFERENCE", 0},
    {"FILTER_DATA_EMAIL_PREF_LST", 2000},
    {"FILTER_DATA_EMAIL_DUP_URL_DOM", 0},
    {"FILTER_DATA_EMAIL_MATCH_DOM", 0},
    {"FILTER_DATA_EMAIL_REMOVE_DOM", 0},
    {"FILTER_DATA_EMAIL_RMV_DOM_LST", 2000},
    {"FILTER_DATA_EMAIL_REMOVE_WRDS", 0},
    {"FILTER_DATA_EMAIL_RMV_WRD_LST", 2000},
    {"FILTER_DATA_EMAIL_INCL_WRDS", 0},
    {"FILTER_DATA_EMAIL_INCL_WRD_LST", 2000},
    {"FILTER_DATA_EMAIL_TITLE_WRDS", 0},
    {"FILTER_DATA_EMAIL_TTL_WRD_LST", 2000},
    {"FILTER_DATA_FAX_INCLUDE", 2000},
    {"FILTER_DATA_PHONE_INCLUDE", 2000},
    {"FILTER_DATA_SITE_EXCLUDE", 2000},
    {"THREAD_TIMEOUT", 0},
    {"SITE_TIMEOUT", 0},
    {"BLACK_HOLE", 0},
    {"AGENT", 100},
    {"EXTENTION_FILTER", 2000},
    {"RECORDS_LIMIT", 0},
    {"TITLE_SIZE", 0},
    {"DESCRIPTION_SIZE", 0},
    {"KEYWORDS_SIZE", 0},
    {"BODY_SIZE", 0},
    {"PAGE_SIZE_FORMAT", 0},
    {"EXTRACT_SEARCH_ENGINE_DATA", 0},
    {"KEYWORDS_DENSITY_PHRASE", 0},
    {"DATE_FORMAT", 2000},
    {"PHONE_PREFIXES", 2000},
    {"FAX_PREFIXES", 2000},
    {"NUMBER_LENGTH", 0},
    {"USER_NAME", 2000},
    {"USER_PASSWORD", 2000},
    {"USE_PROXY", 0},
    {"PROXY_ADDRESS", 2000},
    {"PROXY_PORT", 0},
    {"PROXY_USER_NAME", 2000},
    {"PROXY_PASSWORD", 2000},
    {"IN_PROGRESS", 0},
    {"STOP_QUEUE", 0},
    {"SEARCH_URL_ONLY", 0},
};

// The tables whose rows belong to a project through EXTRACTOR_MANAGER_ID. The deletion test walks
// this list, so a new table of that kind has to be added here and in FillProject.
const char* const kProjectTables[] = {"SESSION",         "DOWNLOAD_ITEM",      "EXTRACTED_META",
                                      "EXTRACTED_EMAIL", "EXTRACTED_PHONE",    "EXTRACTED_FAX_",
                                      "EXTRACTED_URL",   "EXTRACTED_OTHER_URL"};

TSqlValue Int(std::int64_t AValue) {
  return TSqlValue::Int(AValue);
}
// The width is the length the value is cut to: the settings test passes 100 letters followed by
// "overflow" with a width of 100 and expects just the 100 letters back.
TSqlValue Text(const std::string& AValue, int AWidth) {
  return TSqlValue::Text(AValue, AWidth);
}

// Gives each test its own new database file and a connection to it, so the tests can reuse the
// same ids and depend on no order among themselves.
class SchemaTest : public testing::Test {
 protected:
  // The table name is joined into the text because SQL parameters can stand for values but not for
  // identifiers. RecordCount takes the statement from its FROM clause on.
  int Count(const std::string& ATable, int AProject) {
    return db_->RecordCount(
        TSql("FROM " + ATable + " WHERE EXTRACTOR_MANAGER_ID = ?", {Int(AProject)}));
  }
  // Has to run before FillProject for the same id, since rows of an unknown project are refused.
  void AddProject(int AId, const std::string& AName) {
    db_->ExecuteSql(TSql("INSERT INTO EXTRACTOR_MANAGER(ID, NAME) VALUES(?, ?)",
                         {Int(AId), TSqlValue::Text(AName, 2000)}),
                    true);
  }
  // One row in each of the eight tables of a project, ids offset by the project id.
  void FillProject(int AProject) {
    // Project 7 gets id 700 and project 8 would get 800, so two filled projects do not share ids.
    // The same id serves in all eight tables, and tests can compute it.
    const int id = AProject * 100;
    const std::vector<TSql> inserts = {
        TSql(
            "INSERT INTO SESSION(ID, EXTRACTOR_MANAGER_ID, URL, STATE, PAGES_QUEUED, MODE) "
            "VALUES(?, ?, ?, ?, ?, ?)",
            {Int(id), Int(AProject), Text("http://www.example.com/", 200), Int(0), Int(1), Int(0)}),
        TSql("INSERT INTO DOWNLOAD_ITEM(ID, EXTRACTOR_MANAGER_ID, SESSION_ID, PARENT_ID, IS_ROOT, "
             "URL, STATE, LEVEL_, DISPLAY_NAME) VALUES(?, ?, ?, ?,  ?, ?, ?, ?, ?)",
             {Int(id), Int(AProject), Int(id), Int(0), Int(1),
              Text("http://www.example.com/", 2000), Int(0), Int(1), Text("www.example.com", 200)}),
        TSql("INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
             "DESCRIPTION, KEYWORDS, BODY, PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT)  VALUES(?, ?, "
             "?, ?, ?, ?, ?, ?, ?, ?,  ?, ?)",
             {Int(id), Int(AProject), Text("http://www.example.com/", 190),
              Text("www.example.com", 200), Text("com", 200), Text("Title", 4000),
              Text("Description", 4000), Text("k1, k2", 4000), Text("Body", 4000), Int(1234),
              Text("36526000000", 100), Int(2)}),
        TSql("INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, TITLE, "
             "HOST, KEYWORDS_CNT)  VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
             {Int(id), Int(AProject), Text("info@example.com", 100), Text("Info", 100),
              Text("http://www.example.com/", 200), Text("Title", 4000),
              Text("www.example.com", 200), Int(0)}),
        TSql("INSERT INTO EXTRACTED_PHONE (ID, EXTRACTOR_MANAGER_ID, PHONE, SOURCE, TAG, URL, "
             "TITLE, HOST, KEYWORDS_CNT)  VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {Int(id), Int(AProject), Text("1555123", 100), Text("+1 (555) 123", 1000),
              Text("Phone:", 100), Text("http://www.example.com/", 200), Text("Title", 4000),
              Text("www.example.com", 200), Int(0)}),
        TSql("INSERT INTO EXTRACTED_FAX_ (ID, EXTRACTOR_MANAGER_ID, FAX_, SOURCE, TAG, URL, "
             "TITLE, HOST, KEYWORDS_CNT)  VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {Int(id), Int(AProject), Text("1555124", 100), Text("+1 (555) 124", 1000),
              Text("Fax:", 100), Text("http://www.example.com/", 200), Text("Title", 4000),
              Text("www.example.com", 200), Int(0)}),
        TSql("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL)  VALUES(?, ?, ?)",
             {Int(id), Int(AProject), Text("http://www.example.com/a", 190)}),
        TSql("INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL)  VALUES(?, ?, ?)",
             {Int(id), Int(AProject), Text("http://www.example.com/a.pdf", 190)}),
    };
    // The session goes in first because the download item names it in SESSION_ID. A refused insert
    // throws and leaves the rest undone, which the test with an unknown project relies on.
    for (const TSql& insert : inserts) db_->ExecuteSql(insert, true);
  }
  // The duplicate check of harvested URLs, then the insert when the project lacks the URL.
  void StoreUrl(int AProject, int AId, const std::string& AUrl) {
    // The check compares without regard to letter case, so a URL that differs only in case from a
    // stored one is not inserted and its id goes unused.
    if (db_->RecordCount(USchema::UrlDuplicateCheck(AProject, AUrl)) == 0)
      db_->ExecuteSql(
          TSql("INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL)  VALUES(?, ?, ?)",
               {Int(AId), Int(AProject), Text(AUrl, 190)}),
          true);
  }
  // Reads the field from the first row alone. The query is released when the helper returns, so
  // calls can follow one another on the same connection.
  int SingleInt(const TSql& ASql, const char* AField) {
    TScopedQuery query(*db_);
    EXPECT_TRUE(db_->OpenQuery(ASql, query.Ref()));
    return db_->FieldIntValue(query.Get(), AField);
  }

  // Declared before the connection because members are built in this order: the connect string
  // needs the file. Destruction runs the other way, so the connection closes before the file
  // object goes.
  testsupport::FreshDatabase fresh_;
  std::unique_ptr<TDtmDatabase> db_ = TDtmDatabase::CreateDataModule(fresh_.ConnectString());
};

// Builds two maps from table name to a list of "NAME TYPE" texts in column order, one from the
// literals here and one from the system tables. Comparing the whole maps also catches an extra
// table, a surplus column or a changed order.
TEST_F(SchemaTest, TablesColumnsTypesAndWidthsAreTheContract) {
  std::map<std::string, std::vector<std::string>> expected;
  // The reference stays valid while further tables are added, as a std::map does not move its
  // elements.
  auto& manager = expected["EXTRACTOR_MANAGER"];
  manager.push_back("ID INTEGER");
  // {"NAME", 100} becomes "NAME VARCHAR(100)" and {"MODE", 0} becomes "MODE INTEGER".
  for (const TColumn& column : kManagerColumns)
    manager.push_back(
        std::string(column.name) +
        (column.width == 0 ? " INTEGER" : " VARCHAR(" + std::to_string(column.width) + ")"));
  expected["SESSION"] = {"ID INTEGER",    "EXTRACTOR_MANAGER_ID INTEGER", "URL VARCHAR(2000)",
                         "STATE INTEGER", "PAGES_QUEUED INTEGER",         "MODE INTEGER"};
  expected["DOWNLOAD_ITEM"] = {"ID INTEGER",
                               "EXTRACTOR_MANAGER_ID INTEGER",
                               "SESSION_ID INTEGER",
                               "PARENT_ID INTEGER",
                               "IS_ROOT INTEGER",
                               "URL VARCHAR(2000)",
                               "STATE INTEGER",
                               "LEVEL_ INTEGER",
                               "DISPLAY_NAME VARCHAR(200)"};
  expected["EXTRACTED_META"] = {"ID INTEGER",
                                "EXTRACTOR_MANAGER_ID INTEGER",
                                "URL VARCHAR(190)",
                                "HOST VARCHAR(200)",
                                "DOMAIN_ VARCHAR(200)",
                                "TITLE VARCHAR(4000)",
                                "DESCRIPTION VARCHAR(4000)",
                                "KEYWORDS VARCHAR(4000)",
                                "BODY VARCHAR(4000)",
                                "PAGE_SIZE_ INTEGER",
                                "LAST_MODIFIED VARCHAR(100)",
                                "KEYWORDS_CNT INTEGER"};
  expected["EXTRACTED_EMAIL"] = {"ID INTEGER",         "EXTRACTOR_MANAGER_ID INTEGER",
                                 "EMAIL VARCHAR(100)", "NAME VARCHAR(100)",
                                 "URL VARCHAR(200)",   "TITLE VARCHAR(4000)",
                                 "HOST VARCHAR(200)",  "KEYWORDS_CNT INTEGER"};
  // The two tables differ only in their name and their number column, and that column bears the
  // same name as the table's suffix: EXTRACTED_FAX_ holds FAX_.
  for (const char* number : {"PHONE", "FAX_"})
    expected[std::string("EXTRACTED_") + (number[0] == 'P' ? "PHONE" : "FAX_")] = {
        "ID INTEGER",
        "EXTRACTOR_MANAGER_ID INTEGER",
        std::string(number) + " VARCHAR(100)",
        "SOURCE VARCHAR(1000)",
        "TAG VARCHAR(100)",
        "URL VARCHAR(200)",
        "TITLE VARCHAR(4000)",
        "HOST VARCHAR(200)",
        "KEYWORDS_CNT INTEGER"};
  for (const char* table : {"EXTRACTED_URL", "EXTRACTED_OTHER_URL"})
    expected[table] = {"ID INTEGER", "EXTRACTOR_MANAGER_ID INTEGER", "URL VARCHAR(190)"};

  std::map<std::string, std::vector<std::string>> actual;
  TScopedQuery query(*db_);
  // Firebird pads the names in its system tables with blanks, hence the TRIM. The system flag of 0
  // keeps its own relations out, and the sort by position makes the lists come out in column
  // order.
  ASSERT_TRUE(db_->OpenQuery(
      "SELECT TRIM(rf.RDB$RELATION_NAME) T, TRIM(rf.RDB$FIELD_NAME) C, f.RDB$FIELD_TYPE TY, "
      "f.RDB$CHARACTER_LENGTH W FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
      "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$SYSTEM_FLAG = 0 ORDER BY 1, "
      "rf.RDB$FIELD_POSITION",
      query.Ref()));
  for (; !db_->Eof(query.Get()); db_->Next(query.Get())) {
    const int type = db_->FieldIntValue(query.Get(), "TY");
    std::string column = db_->FieldStrValue(query.Get(), "C");
    // Firebird's field type codes: 8 is INTEGER and 37 is VARCHAR. Any other code is written out
    // as " type N", which matches no expected text and shows the code in the failure message.
    column += type == 8    ? " INTEGER"
              : type == 37 ? " VARCHAR(" + db_->FieldStrValue(query.Get(), "W") + ")"
                           : " type " + std::to_string(type);
    actual[db_->FieldStrValue(query.Get(), "T")].push_back(column);
  }
  EXPECT_EQ(actual, expected);
  // RDB$DATABASE has exactly one row, so the count is 1 when the default character set is WIN1252
  // and 0 otherwise.
  EXPECT_EQ(SingleInt("SELECT COUNT(1) CNT FROM RDB$DATABASE WHERE "
                      "TRIM(RDB$CHARACTER_SET_NAME) = 'WIN1252'",
                      "CNT"),
            1);
}

// The mask drops the set-id and sticky bits; what remains must equal 0600 exactly, so a missing
// owner right fails as well as an extra one for the group.
TEST_F(SchemaTest, TheFileIsReadableAndWritableByItsOwnerOnly) {
  // It holds harvested personal data.
  EXPECT_EQ(fs::status(fresh_.File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Updates all settings in one statement with a distinct value per column, then reads the row back.
// Text goes in longer than its column to show that it is cut to the full width, neither shorter
// nor refused.
TEST_F(SchemaTest, TheSettingsRowTakesEveryColumnAtItsFullWidth) {
  AddProject(1, "");
  std::string update = "UPDATE EXTRACTOR_MANAGER SET ";
  std::vector<TSqlValue> values;
  std::map<std::string, std::string> written;
  int number = 0;
  for (const TColumn& column : kManagerColumns) {
    // The list of values is still empty at the first column, which therefore gets no comma before
    // it.
    update += std::string(values.empty() ? "" : ", ") + column.name + " = ?";
    // A running number makes the values differ between neighbours, so exchanged columns show up.
    // NAME gets 100 times 'a' and moves the number to 1, MODE raises it to 2 and stores "2", and
    // SEARCH_ENGINE_COUNTRY gets 2000 times 'c'. After 26 the letters start again.
    const std::string value =
        column.width == 0 ? std::to_string(++number)
                          : std::string(column.width, static_cast<char>('a' + number++ % 26));
    // For an INTEGER column the line above has already raised the number, so the bound value
    // equals the text kept for the comparison.
    values.push_back(column.width == 0 ? Int(number) : Text(value + "overflow", column.width));
    written[column.name] = value;
  }
  db_->ExecuteSql(TSql(update + " WHERE ID = ?",
                       [&] {
                         // The id goes in last because parameters are matched by position and the
                         // WHERE clause follows all the assignments.
                         values.push_back(Int(1));
                         return values;
                       }()),
                  true);
  TScopedQuery query(*db_);
  ASSERT_TRUE(
      db_->OpenQuery(TSql("SELECT * FROM EXTRACTOR_MANAGER WHERE ID = ?", {Int(1)}), query.Ref()));
  // Integers are compared as decimal text too, so one loop serves both types.
  for (const auto& [name, value] : written)
    EXPECT_EQ(db_->FieldStrValue(query.Get(), name), value) << name;
}

// Runs in stages that build on each other: two projects, the rows of project 7, further writes,
// reads, highest ids and deletions. Changing a write therefore shifts the values expected further
// down.
TEST_F(SchemaTest, EveryStatementOfTheProgramRunsOnAFreshFile) {
  // Writes, in the order a crawl makes them.
  AddProject(7, "Autosave (16/12/2026 23:00:00)");
  // Project 8 never gets a session, so the deletion of automatic names later in the test has
  // something to find.
  AddProject(8, "Autosave (without crawl sessions)");
  // These change the rows that FillProject(7) makes, so they are only prepared here and run after
  // it. They leave session 700 in state 4 with 3 pages, item 700 in state 3, a child item 701, and
  // two other URLs that share id 700.
  const std::vector<TSql> writes = {
      TSql("UPDATE EXTRACTOR_MANAGER SET NAME = ?, IN_PROGRESS = ?, STOP_QUEUE = ?, "
           "SEARCH_URL_ONLY = ? WHERE ID = ?",
           {Text("My project", 100), Int(1), Int(0), Int(1), Int(7)}),
      TSql("UPDATE SESSION SET STATE = ?, PAGES_QUEUED = ? WHERE ID = ? AND "
           "(STATE IS DISTINCT FROM ? OR PAGES_QUEUED IS DISTINCT FROM ?)",
           {Int(4), Int(3), Int(700), Int(4), Int(3)}),
      TSql("INSERT INTO DOWNLOAD_ITEM(ID, EXTRACTOR_MANAGER_ID, SESSION_ID, PARENT_ID, IS_ROOT, "
           "URL, STATE, LEVEL_, DISPLAY_NAME) VALUES(?, ?, ?, ?,  ?, ?, ?, ?, ?)",
           {Int(701), Int(7), Int(700), Int(700), Int(0), Text("http://www.example.com/b", 2000),
            Int(0), Int(2), Text("b", 200)}),
      TSql("UPDATE DOWNLOAD_ITEM SET STATE = ? WHERE id = ?", {Int(3), Int(700)}),
      TSql("INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL)  VALUES(?, ?, ?)",
           {Int(700), Int(7), Text("http://www.example.com/same-id.pdf", 190)}),
  };
  FillProject(7);
  for (const TSql& write : writes) db_->ExecuteSql(write, true);

  // Reads, each with the value it must give.
  struct TRead {
    TSql sql;
    const char* field;
    // Compared with the field in the first row of the result.
    int value;
  };
  // The values follow from the writes. Item 700 is in state 3 and drops out of the third-state
  // filter, so 701 comes first there. The big sum is 1 for each of five tables plus 2 other URLs,
  // which makes 7. Phone and fax numbers are stored as text and converted on reading. Firebird
  // turns the unquoted alias finished_cnt into upper case, hence the field name FINISHED_CNT.
  const std::vector<TRead> reads = {
      {TSql("SELECT ID FROM EXTRACTOR_MANAGER WHERE ID = ?", {Int(7)}), "ID", 7},
      {TSql("SELECT * FROM EXTRACTOR_MANAGER WHERE ID = ?", {Int(7)}), "SEARCH_URL_ONLY", 1},
      {TSql("SELECT ID FROM EXTRACTOR_MANAGER WHERE UPPER(NAME) = ?", {Text("MY PROJECT", 100)}),
       "ID", 7},
      {TSql("SELECT ID, NAME FROM EXTRACTOR_MANAGER WHERE NAME <> '' AND ID <> ? ORDER BY ID ASC",
            {Int(7)}),
       "ID", 8},
      {TSql("SELECT * FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ? AND STATE <> ?",
            {Int(7), Int(0)}),
       "PAGES_QUEUED", 3},
      {TSql("SELECT sum(case when state = ? then 1 else 0 end) finished_cnt, count(1) total_cnt "
            "FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ?",
            {Int(4), Int(7)}),
       "FINISHED_CNT", 1},
      {TSql("SELECT * FROM DOWNLOAD_ITEM WHERE SESSION_ID = ? AND STATE <> ? AND STATE <> ? "
            "ORDER BY IS_ROOT DESC, LEVEL_ ASC",
            {Int(700), Int(3), Int(6)}),
       "ID", 701},
      {TSql("SELECT * FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}), "IS_ROOT", 1},
      {TSql("SELECT * FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}),
       "KEYWORDS_CNT", 0},
      {TSql("SELECT * FROM EXTRACTED_META WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}), "PAGE_SIZE_",
       1234},
      {TSql("SELECT * FROM EXTRACTED_PHONE WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}), "PHONE",
       1555123},
      {TSql("SELECT * FROM EXTRACTED_FAX_ WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}), "FAX_",
       1555124},
      {TSql("SELECT * FROM EXTRACTED_URL WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)}), "ID", 700},
      {TSql("SELECT COUNT(1) CNT FROM EXTRACTED_OTHER_URL WHERE EXTRACTOR_MANAGER_ID = ?",
            {Int(7)}),
       "CNT", 2},
      {TSql("SELECT (SELECT COUNT(1) FROM EXTRACTED_META WHERE EXTRACTOR_MANAGER_ID = ?) + "
            "(SELECT COUNT(1) FROM EXTRACTED_EMAIL WHERE EXTRACTOR_MANAGER_ID = ?) + "
            "(SELECT COUNT(1) FROM EXTRACTED_PHONE WHERE EXTRACTOR_MANAGER_ID = ?) + "
            "(SELECT COUNT(1) FROM EXTRACTED_FAX_ WHERE EXTRACTOR_MANAGER_ID = ?) + "
            "(SELECT COUNT(1) FROM EXTRACTED_URL WHERE EXTRACTOR_MANAGER_ID = ?) + "
            "(SELECT COUNT(1) FROM EXTRACTED_OTHER_URL WHERE EXTRACTOR_MANAGER_ID = ?) CNT "
            "FROM RDB$DATABASE",
            {Int(7), Int(7), Int(7), Int(7), Int(7), Int(7)}),
       "CNT", 7},
  };
  for (const TRead& read : reads)
    EXPECT_EQ(SingleInt(read.sql, read.field), read.value) << read.sql.Text;
  // Items 700 and 701.
  EXPECT_EQ(db_->RecordCount(TSql("FROM DOWNLOAD_ITEM WHERE EXTRACTOR_MANAGER_ID = ?", {Int(7)})),
            2);

  // The highest ids at this point: project 8, the child item 701, and 700 wherever FillProject
  // made the sole row.
  const std::map<std::string, int> max_ids = {{"EXTRACTOR_MANAGER", 8}, {"SESSION", 700},
                                              {"DOWNLOAD_ITEM", 701},   {"EXTRACTED_META", 700},
                                              {"EXTRACTED_EMAIL", 700}, {"EXTRACTED_PHONE", 700},
                                              {"EXTRACTED_FAX_", 700},  {"EXTRACTED_URL", 700}};
  for (const auto& [table, max_id] : max_ids)
    EXPECT_EQ(SingleInt("SELECT MAX(ID) M FROM " + table, "M"), max_id) << table;

  // Deletions: automatic names without crawl sessions, one project, all projects.
  db_->ExecuteSql(
      "DELETE FROM EXTRACTOR_MANAGER e WHERE NAME LIKE '%Autosave%' AND (select count(1) from "
      "session where extractor_manager_id = e.id) = 0",
      true);
  // Project 8 matched both conditions. Project 7 was renamed to "My project" by the first write
  // and has a session, so it stays.
  EXPECT_EQ(db_->RecordCount("FROM EXTRACTOR_MANAGER"), 1);
  db_->ExecuteSql(TSql("DELETE FROM EXTRACTOR_MANAGER WHERE ID = ?", {Int(7)}), true);
  // Deleting project 7 emptied the table; without a new row the statement for all projects would
  // have nothing to delete.
  AddProject(9, "last");
  db_->ExecuteSql("DELETE FROM EXTRACTOR_MANAGER", true);
  EXPECT_EQ(db_->RecordCount("FROM EXTRACTOR_MANAGER"), 0);
  // MAX over an empty table still returns one row, holding NULL. A caller that derives the next id
  // from it has to test for NULL. The result also shows that session 700 went away with its
  // project.
  TScopedQuery empty_max(*db_);
  ASSERT_TRUE(db_->OpenQuery("SELECT MAX(ID) M FROM SESSION", empty_max.Ref()));
  EXPECT_TRUE(db_->FieldIsNull(empty_max.Get(), "M"));
}

TEST_F(SchemaTest, DeletingAProjectDeletesItsRowsInEveryTable) {
  AddProject(1, "one");
  AddProject(2, "two");
  FillProject(1);
  FillProject(2);
  // The statement names the project's row alone, so removing the rows in the eight other tables is
  // left to the database. Project 2 is the control: its rows must survive.
  db_->ExecuteSql(TSql("DELETE FROM EXTRACTOR_MANAGER WHERE ID = ?", {Int(1)}), true);
  for (const char* table : kProjectTables) {
    EXPECT_EQ(Count(table, 1), 0) << table;
    EXPECT_EQ(Count(table, 2), 1) << table;
  }
  AddProject(1, "one again");  // a new project that receives the same id starts empty
  // Rows left behind under id 1 would now appear to belong to the new project.
  for (const char* table : kProjectTables) EXPECT_EQ(Count(table, 1), 0) << table;
}

// Offers each project five spellings of two URLs. The bytes E9 and C9 are the small and capital e
// with acute accent in WIN1252, so the comparison has to fold accented letters as well as ASCII
// ones.
TEST_F(SchemaTest, AUrlIsStoredOncePerProjectWhateverItsLetterCase) {
  AddProject(1, "one");
  AddProject(2, "two");
  // The ids run on across both projects, from 1 to 10. Those stored are 1 and 4 for the first
  // project and 6 and 9 for the second; having the URL in project 1 does not keep it out of
  // project 2.
  int id = 0;
  for (int project : {1, 2})
    for (const char* url :
         {"http://Www.Example.com/Page", "HTTP://WWW.EXAMPLE.COM/PAGE",
          "http://www.example.com/page", "http://\xE9t\xE9.example/", "http://\xC9T\xC9.EXAMPLE/"})
      StoreUrl(project, ++id, url);
  EXPECT_EQ(Count("EXTRACTED_URL", 1), 2);
  EXPECT_EQ(Count("EXTRACTED_URL", 2), 2);
}

// isql's plan of each hot statement on the fresh file, values filled in as literals.
TEST_F(SchemaTest, HotStatementsUseTheirIndexes) {
  // Closes the fixture's connection before isql opens the same file. The rest of the test must not
  // use db_.
  db_.reset();
  struct TCase {
    TSql sql;
    // A part of the plan that isql's line must contain. The plain "INDEX" accepts whichever index
    // the optimizer picks.
    const char* plan;
  };
  const std::vector<TCase> cases = {
      {[] {
         // The check's text begins at FROM, as RecordCount expects it; isql needs a complete
         // statement, so the SELECT is put in front.
         TSql check = USchema::UrlDuplicateCheck(1, "http://www.example.com/");
         check.Text = "SELECT COUNT(1) cnt " + check.Text;
         return check;
       }(),
       "PLAN (EXTRACTED_URL INDEX (IX_EXTRACTED_URL_UPPER_URL))"},
      {TSql("SELECT * FROM DOWNLOAD_ITEM WHERE SESSION_ID = ? AND STATE <> ? AND STATE <> ? "
            "ORDER BY IS_ROOT DESC, LEVEL_ ASC",
            {Int(1), Int(3), Int(6)}),
       "PLAN SORT (DOWNLOAD_ITEM INDEX (IX_DOWNLOAD_ITEM_SESSION_STATE))"},
      {TSql("SELECT * FROM SESSION WHERE EXTRACTOR_MANAGER_ID = ? AND STATE <> ?",
            {Int(1), Int(4)}),
       "INDEX"},
      {TSql("SELECT MAX(ID) M FROM SESSION"), "PLAN (SESSION ORDER IX_SESSION_ID_DESC)"},
  };
  const fs::path script = fresh_.Path() / "plans.sql";
  {
    // The block closes the stream, so the script is fully written before isql reads it.
    std::ofstream out(script);
    // With PLANONLY isql prepares each statement and prints its plan without running it.
    out << "SET PLANONLY ON;\n";
    // A script has no way to bind parameters, so the values are written into the text.
    for (const TCase& c : cases) out << USql::RenderSql(c.sql) << ";\n";
  }
  // Error output is merged into the pipe, so a message from isql lands among the plans and upsets
  // their count instead of being lost.
  const std::string command =
      "isql-fb -q -u iuuels -i '" + script.string() + "' '" + fresh_.File().string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> plans;
  char buffer[1024];
  // A read takes at most 1023 characters, so a plan must fit in that length or it would count as
  // two lines.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // isql puts blank lines between plans; dropping them leaves one entry per statement.
    if (!line.empty()) plans.push_back(line);
  }
  // Waits for isql to end and checks its exit status before the output is judged.
  ASSERT_EQ(::pclose(pipe), 0);
  // Plans and cases are paired by position below, so the counts have to agree first; with a plan
  // missing, the indexing would run past the end.
  ASSERT_EQ(plans.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(plans[i].find(cases[i].plan), std::string::npos) << plans[i];
    // NATURAL is Firebird's word for reading a table from end to end, which none of these
    // statements may do.
    EXPECT_EQ(plans[i].find("NATURAL"), std::string::npos) << plans[i];
  }
}

// Inserts the same row twice, so neither the id nor the URL may be unique in this table. The
// statement test depends on this too, when it adds a second row with id 700.
TEST_F(SchemaTest, OtherUrlsAcceptARepeatedId) {
  AddProject(1, "one");
  for (int i = 0; i < 2; ++i)
    db_->ExecuteSql(
        TSql("INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL)  VALUES(?, ?, ?)",
             {Int(5), Int(1), Text("http://www.example.com/a.pdf", 190)}),
        true);
  EXPECT_EQ(Count("EXTRACTED_OTHER_URL", 1), 2);
}

// Project 3 was never added, so an insert that refers to it has to fail in the database and
// surface as EDatabaseError.
TEST_F(SchemaTest, RowsOfAnUnknownProjectAreRefused) {
  EXPECT_THROW(FillProject(3), EDatabaseError);
}

}  // namespace
