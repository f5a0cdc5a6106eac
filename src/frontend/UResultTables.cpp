/*
 * Keeps a session's results in memory tables and fills them in two ways: page by page during a
 * run, or from the stored rows of a saved session. Both look at the session's record limit. Live
 * rows are built by position and so depend on the field order set here, while loaded rows are
 * matched by field name. Two host lists decide which sites are listed as inactive, and they are
 * cleared separately from the tables. Sorting is a step of its own: title clicks update markers,
 * and a later call applies them to a table.
 */
#include "frontend/UResultTables.h"

#include <algorithm>

#include "Generic/UUtils.h"
#include "frontend/UAppTitle.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Splash.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"
#include "store/USessionSettings.h"
#include "store/UStoredSessions.h"

namespace UfrmMain {

const char* const SLoadingData = "Loading data...";

namespace {

using platform::TFieldDef;
using platform::TFieldType;
using platform::TFieldValue;
using platform::TMemTable;

TFieldDef Str(const char* AName, int ASize, const char* ALabel = "") {
  return {AName, TFieldType::ftString, ASize, ALabel};
}
TFieldDef Int(const char* AName, const char* ALabel) {
  return {AName, TFieldType::ftInteger, 0, ALabel};
}

// ProcessExtractedData fills these fields by position, so a field added, removed or moved here
// needs the same change in its row array. The stored-session mapping finds them by name and does
// not depend on the order.
std::vector<TFieldDef> MetaFields() {
  return {Str("URL", 5000),
          Str("Host", 255),
          Str("Domain", 255),
          Str("Title", 10000),
          Str("Description", 10000),
          Str("Keywords", 10000),
          Str("Body", 10000),
          Str("PageSize", 100, "Page size"),
          Str("LastModified", 100, "Page last modified"),
          Int("KeywordsCnt", "Keywords density"),
          Str("Keywords1", 200, "Keywords on Page")};
}
std::vector<TFieldDef> EmailFields() {
  return {Str("Email", 255),
          Str("Name", 100),
          Str("URL", 5000),
          Str("Title", 5000),
          Str("Host", 200),
          Int("KeywordsCnt", "Keywords density"),
          Str("Keywords1", 100, "Keywords")};
}
// Phones and faxes share one layout and differ just in the name of the first field. AppendNumbers
// relies on that to serve both tables with one row array.
std::vector<TFieldDef> NumberFields(const char* AName) {
  return {Str(AName, 255),
          Str("Source", 255),
          Str("Tag", 255),
          Str("URL", 5000),
          Str("Title", 5000),
          Str("Host", 200),
          Int("KeywordsCnt", "Keywords density"),
          Str("Keywords1", 200, "Keywords on Page")};
}
// The order has to stay that of the merge's working columns, because the merge copies cell k into
// field k.
std::vector<TFieldDef> MergedFields() {
  return {Str("URL", 10000),
          Str("Host", 255),
          Str("Domain", 255),
          Str("Title", 10000),
          Str("Description", 10000),
          Str("Keywords", 10000),
          Str("Email", 255),
          Str("Phone", 255),
          Str("PhoneSource", 255, "Phone source"),
          Str("PhoneTag", 255, "Phone tag"),
          Str("Fax", 255),
          Str("FaxSource", 255, "Fax source"),
          Str("FaxTag", 255, "Fax tag")};
}

bool BelowLimit(const TMemTable& ATable, const USessionSettings::TSessionSettings& ASettings) {
  // A negative limit is raised to 0 before the cast; cast directly, it would become a huge
  // unsigned number and lift the limit. With 0 no live row is shown.
  return ATable.RecordCount() < static_cast<size_t>(std::max(0, ASettings.RecordsLimit));
}

// A live row goes to the visible table while it is below the limit; the data files take their
// rows from the database.
void AppendLive(TMemTable& AVisible, std::span<const TFieldValue> AValues,
                const USessionSettings::TSessionSettings& ASettings) {
  if (BelowLimit(AVisible, ASettings)) AVisible.Append(AValues);
}

std::string LastModifiedText(platform::TDateTime ADate,
                             const USessionSettings::TSessionSettings& ASettings) {
  // A date of 0 or below counts as not known and gives an empty text.
  return ADate > 0 ? ASettings.ConvertDateToStringFormat(ADate) : std::string();
}

// A phone or fax entry: the number as written, its digits, the prefix word.
void AppendNumbers(const std::vector<std::string>& AEntries,
                   const UEngineEvents::TParsedPage& AItem, TMemTable& AVisible,
                   const USessionSettings::TSessionSettings& ASettings) {
  for (const std::string& entry : AEntries) {
    // The first two parts change places: the digits go into the Phone or Fax field and the number
    // as written into Source. An entry "555-0100,5550100,Tel" is stored as 5550100, 555-0100, Tel.
    const TFieldValue row[] = {UUtils::Csv(entry, 1, ","),
                               UUtils::Csv(entry, 0, ","),
                               UUtils::Csv(entry, 2, ","),
                               AItem.Url,
                               AItem.Title,
                               AItem.Host,
                               AItem.SearchKeywordsCnt,
                               AItem.Keywords1};
    AppendLive(AVisible, row, ASettings);
  }
}

}  // namespace

bool THostList::Contains(const std::string& AHost) const {
  // Adding, removing and looking up must upper-case the host in the same way, or a host added in
  // one spelling would not be found in another.
  return FKeys.count(platform::UpperCaseLocale(AHost)) > 0;
}
void THostList::Add(const std::string& AHost) {
  FKeys.insert(platform::UpperCaseLocale(AHost));
}
void THostList::Remove(const std::string& AHost) {
  FKeys.erase(platform::UpperCaseLocale(AHost));
}

// The rows come out in table order, one for each record, with the last member left at its default.
// Field positions are looked up once, ahead of the loop.
std::vector<UEmailFilterTool::TEmailItem> EmailFilterRows(const TMemTable& AEmails) {
  const int email = AEmails.FieldByName("Email");
  const int url = AEmails.FieldByName("URL");
  const int title = AEmails.FieldByName("Title");
  std::vector<UEmailFilterTool::TEmailItem> rows;
  rows.reserve(AEmails.RecordCount());
  for (size_t r = 0; r < AEmails.RecordCount(); ++r) {
    rows.push_back({AEmails.Text(r, email), AEmails.Text(r, url), AEmails.Text(r, title), {}});
  }
  return rows;
}

TResultTables::TResultTables()
    : mtMetaTags(MetaFields()),
      mtEmails(EmailFields()),
      mtPhones(NumberFields("Phone")),
      mtFaxes(NumberFields("Fax")),
      mtMerged(MergedFields()),
      mtURLList({Str("URL", 255)}),
      mtInactiveSites({Str("URL", 10000)}),
      mtOtherUrlList({Str("URL", 255)}) {}

void TResultTables::ProcessExtractedData(const UEngineEvents::TParsedPage& AItem,
                                         const USessionSettings::TSessionSettings& ASettings) {
  // An IntelligentRoot page says nothing about its host: it neither lists nor clears it and adds
  // no meta row. Its e-mails, numbers and URLs are still taken further down.
  const bool counts = !AItem.IntelligentRoot;
  // A host is listed at its first failure and only if no page of it has loaded before, so one
  // broken page does not mark a working site inactive.
  if (AItem.DownloadError && counts && !FInactiveUrls.Contains(AItem.Host) &&
      !FActiveUrls.Contains(AItem.Host)) {
    if (BelowLimit(mtInactiveSites, ASettings)) {
      mtInactiveSites.Append({UUtils::Csv(AItem.Host, 0, " ")});
    }
    // The host is remembered even when the limit kept its row out of the table. That is why the
    // removal below has to allow for a host without a row.
    FInactiveUrls.Add(AItem.Host);
  }
  if (!AItem.DownloadError && counts) {
    if (FInactiveUrls.Contains(AItem.Host)) {
      // Found without regard to case, like the host list: a reachable host never stays listed.
      if (const auto row =
              mtInactiveSites.Locate(0, AItem.Host, platform::TLocateOption::CaseInsensitive)) {
        mtInactiveSites.Delete(*row);
      }
      // Taken off the list so that both host lists never hold the host together; adding it to the
      // active one below then keeps later failures from listing it again.
      FInactiveUrls.Remove(AItem.Host);
    }
    if (!FActiveUrls.Contains(AItem.Host)) FActiveUrls.Add(AItem.Host);
    if (ASettings.ExtractMeta) {
      // Both texts are the same for each row of the page, so they are worked out once before the
      // loop.
      const std::string pageSize = ASettings.ConvertPageSize(AItem.Size);
      const std::string lastModified = LastModifiedText(AItem.LastModified, ASettings);
      // The number of Metas entries sets how many rows are added, each with the page's own values;
      // a page without entries adds none.
      for (size_t i = 0; i < AItem.Metas.size(); ++i) {
        const TFieldValue row[] = {
            AItem.Url,      AItem.Host, AItem.Domain, AItem.Title,  AItem.Description,
            AItem.Keywords, AItem.Body, pageSize,     lastModified, AItem.SearchKeywordsCnt,
            AItem.Keywords1};
        AppendLive(mtMetaTags, row, ASettings);
      }
    }
  }
  for (const std::string& entry : AItem.Emails) {
    // The name is the whole rest after the first comma, as the database stores it.
    const size_t comma = entry.find(',');
    // An entry "x,Sales, North" gives the e-mail "x" and the name "Sales, North". Without a comma
    // the whole entry is the e-mail and the name stays empty.
    const std::string_view email = std::string_view(entry).substr(0, comma);
    const std::string_view name =
        comma == std::string::npos ? std::string_view() : std::string_view(entry).substr(comma + 1);
    const TFieldValue row[] = {
        email, name, AItem.Url, AItem.Title, AItem.Host, AItem.SearchKeywordsCnt, AItem.Keywords1};
    AppendLive(mtEmails, row, ASettings);
  }
  AppendNumbers(AItem.Phones, AItem, mtPhones, ASettings);
  AppendNumbers(AItem.Faxes, AItem, mtFaxes, ASettings);
  for (const std::string& url : AItem.Urls) {
    const TFieldValue row[] = {url};
    AppendLive(mtURLList, row, ASettings);
  }
  for (const std::string& url : AItem.OtherUrls) {
    const TFieldValue row[] = {url};
    AppendLive(mtOtherUrlList, row, ASettings);
  }
}

// Returns false when a cancel is seen between two tables; the rows read by then stay where they
// are. Nothing is cleared first, so loaded rows are added to what the tables already hold.
bool TResultTables::LoadSavedData(UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId,
                                  const USessionSettings::TSessionSettings& ASettings) {
  const int count = UStoredSessions::CountStoredRows(ADatabase, AId);
  // With nothing stored, the load counts as complete and no progress window is opened.
  if (count == 0) return true;
  platform::InvokeSplash(AppTitle, SLoadingData, count, true);
  platform::TSplashGuard splash;
  struct TStep {
    const char* Message;
    TMemTable& Table;
    const char* SqlTable;
    const char* Mapping;
  };
  // Each mapping pairs a field of the memory table with a column of the stored table. Keywords1 is
  // in none of them, so that field stays empty in loaded rows.
  const TStep steps[] = {
      {"Loading Meta tags...", mtMetaTags, "EXTRACTED_META",
       "URL=URL,HOST=HOST,DOMAIN=DOMAIN_,TITLE=TITLE,DESCRIPTION=DESCRIPTION,KEYWORDS=KEYWORDS,"
       "BODY=BODY,PAGESIZE=PAGE_SIZE_,LASTMODIFIED=LAST_MODIFIED,KEYWORDSCNT=KEYWORDS_CNT"},
      {"Loading emails...", mtEmails, "EXTRACTED_EMAIL",
       "EMAIL=EMAIL,URL=URL,TITLE=TITLE,NAME=NAME,HOST=HOST,KEYWORDSCNT=KEYWORDS_CNT"},
      {"Loading phones...", mtPhones, "EXTRACTED_PHONE",
       "PHONE=PHONE,SOURCE=SOURCE,TAG=TAG,URL=URL,TITLE=TITLE,HOST=HOST,KEYWORDSCNT=KEYWORDS_CNT"},
      {"Loading faxes...", mtFaxes, "EXTRACTED_FAX_",
       "FAX=FAX_,SOURCE=SOURCE,TAG=TAG,URL=URL,TITLE=TITLE,HOST=HOST,KEYWORDSCNT=KEYWORDS_CNT"},
      {"Loading urls...", mtURLList, "EXTRACTED_URL", "URL=URL"},
      {"Loading urls...", mtOtherUrlList, "EXTRACTED_OTHER_URL", "URL=URL"},
  };
  const size_t last = std::size(steps) - 1;
  for (size_t i = 0; i <= last; ++i) {
    ProcessTable(steps[i].Message, steps[i].Table, steps[i].SqlTable, steps[i].Mapping, ADatabase,
                 AId, ASettings);
    // Not asked after the last table, when there is nothing left to skip; a cancel during that one
    // still returns true.
    if (i < last && platform::SplashCancelled()) return false;
  }
  return true;
}

void TResultTables::ProcessTable(const std::string& ADataName, TMemTable& AMemTable,
                                 const std::string& ASqlTable, const std::string& AMapping,
                                 UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId,
                                 const USessionSettings::TSessionSettings& ASettings) {
  platform::StepSplash(ADataName, 0);
  struct TPair {
    int Field;
    std::string Column;
    bool LastModified;
  };
  std::vector<TPair> mapping;
  // Field positions are resolved once here, so the row callback does no name lookup in the memory
  // table.
  for (int i = 0, n = UUtils::CsvCount(AMapping, ","); i < n; ++i) {
    const std::string pair = UUtils::Csv(AMapping, i, ",");
    const size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    mapping.push_back(
        {AMemTable.FieldByName(name), pair.substr(equals + 1), name == "LASTMODIFIED"});
  }
  const size_t limit = static_cast<size_t>(std::max(0, ASettings.RecordsLimit));
  std::vector<std::string> texts(static_cast<size_t>(AMemTable.FieldCount()));
  std::vector<TFieldValue> values;
  UStoredSessions::ReadStoredRows(ADatabase, ASqlTable, AId, [&](UDtmDatabase::TDbQuery* ARow) {
    platform::StepSplash(ADataName, 1);
    // Values of the previous row are wiped first, which also keeps fields outside the mapping
    // empty.
    std::fill(texts.begin(), texts.end(), std::string());
    for (const TPair& pair : mapping) {
      std::string value = ADatabase.FieldStrValue(ARow, pair.Column);
      if (pair.LastModified) {
        // The stored text is turned into a date and back, so a loaded row shows it in the
        // session's format just as a live row does.
        value = LastModifiedText(UDbValues::ConvertStrToDate(value), ASettings);
      }
      texts[static_cast<size_t>(pair.Field)] = std::move(value);
    }
    values.assign(texts.begin(), texts.end());
    AMemTable.Append(values);
    // Tested after the row is added: with a limit of 100 and an empty table, the 100th row is kept
    // and then ends the reading. A cancel ends it the same way, with the current row kept.
    return AMemTable.RecordCount() < limit && !platform::SplashCancelled();
  });
}

// The host lists are left as they are. Unless ClearHosts is called too, a host already known as
// inactive does not get a row again when it fails.
void TResultTables::CleanUpGrids() {
  for (TMemTable* table : {&mtInactiveSites, &mtMetaTags, &mtEmails, &mtPhones, &mtFaxes,
                           &mtURLList, &mtOtherUrlList, &mtMerged}) {
    table->Clear();
  }
}

void TResultTables::ClearHosts() {
  FInactiveUrls.Clear();
  FActiveUrls.Clear();
}

// A column goes from unmarked to down, then up; after that a plain click returns to down, while a
// Ctrl click removes the mark. A plain click also unmarks the other columns. Clicking 2, then
// Ctrl-clicking 0, leaves the columns as 2, 0; two more Ctrl clicks on 2 turn it up and then drop
// it, leaving 0.
void TSortMarking::TitleClick(int AColumn, bool ACtrl) {
  if (AColumn < 0) return;
  if (FMarkers.size() <= static_cast<size_t>(AColumn)) {
    FMarkers.resize(static_cast<size_t>(AColumn) + 1, TSortMarker::smNone);
  }
  TSortMarker& marker = FMarkers[static_cast<size_t>(AColumn)];
  switch (marker) {
    case TSortMarker::smNone:
      marker = TSortMarker::smDown;
      break;
    case TSortMarker::smDown:
      marker = TSortMarker::smUp;
      break;
    case TSortMarker::smUp:
      marker = ACtrl ? TSortMarker::smNone : TSortMarker::smDown;
      break;
  }
  if (!ACtrl) {
    for (size_t i = 0; i < FMarkers.size(); ++i) {
      if (i != static_cast<size_t>(AColumn)) FMarkers[i] = TSortMarker::smNone;
    }
  }
  // Runs after the markers are final, since it drops whatever they now show as unmarked.
  FColumns.erase(std::remove_if(FColumns.begin(), FColumns.end(),
                                [this](int c) {
                                  return FMarkers[static_cast<size_t>(c)] == TSortMarker::smNone;
                                }),
                 FColumns.end());
  // A column that just changed direction keeps its place in the order; one that was dropped and is
  // clicked again goes to the end.
  if (marker != TSortMarker::smNone &&
      std::find(FColumns.begin(), FColumns.end(), AColumn) == FColumns.end()) {
    FColumns.push_back(AColumn);
  }
}

TSortMarker TSortMarking::Marker(int AColumn) const {
  // A column beyond the markers has not been clicked yet and counts as unmarked.
  return AColumn >= 0 && static_cast<size_t>(AColumn) < FMarkers.size()
             ? FMarkers[static_cast<size_t>(AColumn)]
             : TSortMarker::smNone;
}

// Sorts once for each marked column, in the order the marking holds: for 2, 0 by field 2 first,
// then by field 0. With no column marked the table keeps its order.
void DoGridSorting(const TSortMarking& AMarking, TMemTable& ATable) {
  for (const int column : AMarking.Columns()) {
    // The marking does not know the table's width, so a column the table lacks is skipped before
    // its name is read.
    if (column >= ATable.FieldCount()) continue;
    const std::string& name = ATable.Fields()[static_cast<size_t>(column)].Name;
    switch (AMarking.Marker(column)) {
      case TSortMarker::smUp:
        ATable.Sort(name);
        break;
      // Down means descending, so the first click on a title puts the largest values on top.
      case TSortMarker::smDown:
        ATable.Sort(name + " DESC");
        break;
      case TSortMarker::smNone:
        break;
    }
  }
}

}  // namespace UfrmMain
