// Data extraction of a downloaded page: meta data with the keyword density, e-mail addresses,
// phone and fax numbers, URLs and non-HTML URLs, each into its EXTRACTED_* table. Extracting
// gives the rows as writes (TPageRows); they run in the page's unit of work (committed with the
// page's own row), in the order they were found; a row that cannot be stored is skipped.
#include <curl/curl.h>

#include <algorithm>

#include "Generic/UURL.h"
#include "Generic/UUtils.h"
#include "emailfilter/UEmailFilterOptions.h"
#include "engine/UExtractorRules.h"
#include "engine/UExtractorSession.h"
#include "parser/UURLUtil.h"
#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "platform/StringList.h"
#include "store/UDbValues.h"
#include "store/UDtmDatabase.h"
#include "store/USchema.h"

namespace UExtractorSession {
namespace {

using USql::TSqlValue;
using UWebParser::TWebParser;

// Runs one row's work; a failure of the row (its values, the e-mail rule) skips the row. A write
// failure of the database is the page's: it is raised.
template <typename F>
bool IgnoringErrors(F&& AWork) {
  try {
    return AWork();
  } catch (const UDtmDatabase::EDatabaseError& e) {
    if (e.WriteFailure()) throw;
  } catch (...) {
  }
  return false;
}

bool HasText(const TStrings& ALines) {
  return std::any_of(ALines.begin(), ALines.end(),
                     [](const std::string& line) { return !line.empty(); });
}

// Occurrences of ANeedle in AText, overlapping ones counted.
int32_t CountOccurrences(const std::string& AText, const std::string& ANeedle) {
  if (ANeedle.empty()) return 0;
  int32_t count = 0;
  for (size_t at = AText.find(ANeedle); at != std::string::npos; at = AText.find(ANeedle, at + 1))
    ++count;
  return count;
}

// The search keywords on the page; the lines that occur join AFound.
void KeywordDensity(TExtractorItem& AItem, const USettings::TSettings& S, TStrings& AFound) {
  const std::string page = platform::UpperCaseAscii(AItem.ResourceData());
  for (const std::string& line : S.SearchKeywords) {
    int32_t count = 0;
    if (S.KeywordsDensityPhrase) {
      count = CountOccurrences(page, platform::UpperCaseAscii(line));
    } else {
      const int words = UUtils::CsvCount(line, " ");
      for (int i = 0; i < words; ++i)
        count += CountOccurrences(page, platform::UpperCaseAscii(UUtils::Csv(line, i, " ")));
    }
    AItem.Findings().SearchKeywordsCnt += count;
    if (count > 0) AFound.push_back(line);
  }
}

// A date of an HTTP header or a meta tag (GMT) in local time; 0 when it does not read.
platform::TDateTime HttpDate(const std::string& AText) {
  if (AText.empty()) return 0;
  const time_t time = curl_getdate(AText.c_str(), nullptr);
  if (time == -1) return 0;
  const platform::TDateTime date = platform::FromUnixTime(time);
  return date < 1.0 ? 0 : date;
}

// Links lose their tabs and line breaks, as a browser reads them: each URL stays one line of the
// data files.
void KeepOneLine(TStrings& AUrls) {
  for (std::string& url : AUrls) url = UURLUtil::RemoveTabsAndNewlines(url);
}

class TPageData {
 public:
  TPageData(TExtractorSession& ASession, TExtractorItem& AItem, TPageRows& ARows)
      : FSession(ASession),
        FItem(AItem),
        FRows(ARows),
        S(*ASession.Settings()),
        FManager(*ASession.Manager()) {}

  bool Run();

 private:
  void Meta(TWebParser& AParser);
  void Emails(TWebParser& AParser);
  void Numbers(TWebParser& AParser, bool AFaxes);
  void Urls(TWebParser& AParser);
  void Progress(const std::string& AText) {
    FManager.SetProgressText(AText);
    StepWait();
  }
  void StepWait() { FSession.PaceStep(); }
  int32_t Project() const { return FManager.Id(); }
  // A row of ATable whose first value is its id, taken when the row is written; AStored adds the
  // stored row to the page's findings. AKeywords: the row makes the page name its keywords.
  void AddRow(const std::string& ATable, std::string ASql, std::vector<TSqlValue> AValues,
              std::function<void(TExtractorItem&)> AStored, bool AKeywords);

  TExtractorSession& FSession;
  TExtractorItem& FItem;
  TPageRows& FRows;
  const USettings::TSettings& S;
  TExtractorManager& FManager;
  TStrings FFound;  // the filter texts and search keywords found on the page
  TStrings FList;   // the result list of the step in work
};

void TPageData::AddRow(const std::string& ATable, std::string ASql, std::vector<TSqlValue> AValues,
                       std::function<void(TExtractorItem&)> AStored, bool AKeywords) {
  AValues.insert(AValues.begin(), TSqlValue::Int(0));
  FRows.Add([&manager = FManager, table = ATable, sql = std::move(ASql),
             values = std::move(AValues), stored = std::move(AStored),
             AKeywords](TExtractorItem& AItem) {
    return IgnoringErrors([&] {
      std::vector<TSqlValue> row = values;
      row[0] = TSqlValue::Int(manager.GetNextId(table));
      manager.Database()->ExecuteSql({sql, std::move(row)}, true);
      stored(AItem);
      return AKeywords;
    });
  });
}

bool TPageData::Run() {
  for (const std::string& line : S.FilterDataSiteExclude)
    if (platform::SameTextLocale(line, FItem.Host())) return false;
  TWebParser parser(FItem.ResourceData());
  parser.SetTitleSize(S.TitleSize);
  parser.SetDescriptionSize(S.DescriptionSize);
  parser.SetKeywordSize(S.KeywordsSize);
  parser.SetBodySize(S.BodySize);
  if (HasText(S.FilterTextKeywords) &&
      !parser.CheckPage(S.FilterTextKeywords, S.FilterTextAndCondition, FFound)) {
    return false;
  }
  // The result page of a site query gives no meta data.
  if (!(FSession.Mode() == UExtractorManager::esmIntelligentSearch && &FItem == FSession.Root())) {
    Meta(parser);
  }
  if (S.ExtractEmail) Emails(parser);
  if (S.ExtractPhone) Numbers(parser, false);
  if (S.ExtractFax) Numbers(parser, true);
  if (S.ExtractURL) Urls(parser);
  FRows.Keywords1 = platform::GetCommaText(FFound);
  return true;
}

void TPageData::Meta(TWebParser& AParser) {
  TFindings& found = FItem.Findings();
  found.Title.clear();
  found.Description.clear();
  found.Keywords.clear();
  if (S.ExtractorMode == USessionSettings::emSearchEngine) {
    FManager.SetProgressText("Calculating keywords density");
    KeywordDensity(FItem, S, FFound);
  }
  StepWait();
  std::string lastModified;
  AParser.ExtractMetaTag(found.Title, found.Description, found.Keywords, lastModified);
  if (FItem.LastModified() == 0) FItem.SetLastModified(HttpDate(lastModified));
  if (!found.Title.empty()) found.Title = TWebParser::GetPlainText(found.Title);
  StepWait();
  if (!S.ExtractMeta) return;
  if (!found.Description.empty()) found.Description = TWebParser::GetPlainText(found.Description);
  if (!found.Keywords.empty()) found.Keywords = TWebParser::GetPlainText(found.Keywords);
  if (S.ExtractBody) {
    FManager.SetProgressText("Extracting body");
    AParser.ExtractBody(found.Body);
    StepWait();
  }
  AddRow(
      "EXTRACTED_META",
      "INSERT INTO EXTRACTED_META (ID, EXTRACTOR_MANAGER_ID, URL, HOST, DOMAIN_, TITLE, "
      "DESCRIPTION, KEYWORDS, BODY, PAGE_SIZE_, LAST_MODIFIED, KEYWORDS_CNT) "
      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {TSqlValue::Int(Project()), TSqlValue::Text(FItem.Url(), 190),
       TSqlValue::Text(FItem.Host(), 200), TSqlValue::Text(FItem.Domain(), 200),
       TSqlValue::Text(found.Title, 4000), TSqlValue::Text(found.Description, 4000),
       TSqlValue::Text(found.Keywords, 4000), TSqlValue::Text(found.Body, 4000),
       TSqlValue::Int(FItem.Size()),
       TSqlValue::Text(UDbValues::ConvertDateToStr(FItem.LastModified()), 100),
       TSqlValue::Int(found.SearchKeywordsCnt)},
      [](TExtractorItem& AItem) { AItem.Findings().Metas.push_back(AItem.Url()); }, true);
}

void TPageData::Emails(TWebParser& AParser) {
  Progress("Extracting emails");
  const auto options = S.FilterEmailOptions();
  // The filter's words are words, not patterns.
  const TStrings include = options->IncludeWords()
                               ? UExtractorRules::LiteralWords(options->IncludeWordsList())
                               : TStrings();
  const TStrings remove = options->RemoveWords()
                              ? UExtractorRules::LiteralWords(options->RemoveWordsList())
                              : TStrings();
  AParser.ExtractEmail(include, remove, FList);
  // The e-mail rule takes the bare host, as the replay of a stored session does.
  const std::string host = UURL::TURL(FItem.Url()).Host;
  for (const std::string& entry : FList) {
    // The rule decides now, so the next pages see its lists as they will be once this page is
    // stored.
    IgnoringErrors([&] {
      const size_t comma = entry.find(',');
      const std::string address = entry.substr(0, comma);
      const std::string name = comma == std::string::npos ? "" : entry.substr(comma + 1);
      int referenceIdx = -1;
      bool replaceEmail = false;
      std::string replaceName;
      // A site's own addresses stand on most of its pages: dropped as duplicates on each.
      if (UEmailFilterOptions::EmailSkipReason(
              *options, address, host, FItem.Findings().Title, FManager.UniqueEmails(),
              FManager.UniqueURLDomains(), FManager.UniqueDomains(), FManager.DomainEmails(),
              referenceIdx, replaceEmail, replaceName) != nullptr) {
        return false;
      }
      AddRow(
          "EXTRACTED_EMAIL",
          "INSERT INTO EXTRACTED_EMAIL (ID, EXTRACTOR_MANAGER_ID, EMAIL, NAME, URL, TITLE, "
          "HOST, KEYWORDS_CNT) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
          {TSqlValue::Int(Project()), TSqlValue::Text(address, 100), TSqlValue::Text(name, 100),
           TSqlValue::Text(FItem.Url(), 200), TSqlValue::Text(FItem.Findings().Title, 4000),
           TSqlValue::Text(FItem.Host(), 200), TSqlValue::Int(FItem.Findings().SearchKeywordsCnt)},
          [entry, &session = FSession](TExtractorItem& AItem) {
            AItem.Findings().Emails.push_back(entry);
            session.SetEmailFound(true);
          },
          true);
      return true;
    });
  }
}

void TPageData::Numbers(TWebParser& AParser, bool AFaxes) {
  if (AFaxes) {
    Progress("Extracting faxes");
    AParser.ExtractFax(S.NumberLength, S.FilterDataFaxInclude, FList,
                       platform::GetCommaText(S.FaxPrefixes));
  } else {
    Progress("Extracting phones");
    AParser.ExtractPhone(S.NumberLength, S.FilterDataPhoneInclude, FList,
                         platform::GetCommaText(S.PhonePrefixes),
                         platform::GetCommaText(S.FaxPrefixes));
  }
  const std::string table = AFaxes ? "EXTRACTED_FAX_" : "EXTRACTED_PHONE";
  const std::string column = AFaxes ? "FAX_" : "PHONE";
  for (const std::string& entry : FList) {
    AddRow(
        table,
        "INSERT INTO " + table + " (ID, EXTRACTOR_MANAGER_ID, " + column +
            ", SOURCE, TAG, URL, TITLE, HOST, KEYWORDS_CNT) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {TSqlValue::Int(Project()), TSqlValue::Text(UUtils::Csv(entry, 1, ","), 100),
         TSqlValue::Text(UUtils::Csv(entry, 0, ","), 1000),
         TSqlValue::Text(UUtils::Csv(entry, 2, ","), 100), TSqlValue::Text(FItem.Url(), 200),
         TSqlValue::Text(FItem.Findings().Title, 4000), TSqlValue::Text(FItem.Host(), 200),
         TSqlValue::Int(FItem.Findings().SearchKeywordsCnt)},
        [entry, AFaxes](TExtractorItem& AItem) {
          (AFaxes ? AItem.Findings().Faxes : AItem.Findings().Phones).push_back(entry);
        },
        true);
  }
}

void TPageData::Urls(TWebParser& AParser) {
  Progress("Extracting URLs");
  AParser.ExtractUrl(S.ExtractURLIndex == 0, FList);
  KeepOneLine(FList);
  // From the last entry to the first, those of the extension filter move to the other URLs.
  TStrings otherUrls;
  std::vector<bool> restricted(FList.size());
  for (size_t i = FList.size(); i-- > 0;) {
    restricted[i] = FSession.RestrictedExt(FList[i]);
    if (restricted[i]) otherUrls.push_back(std::move(FList[i]));
  }
  size_t kept = 0;
  for (size_t i = 0; i < FList.size(); ++i) {
    if (restricted[i]) continue;
    if (kept != i) FList[kept] = std::move(FList[i]);
    ++kept;
  }
  FList.resize(kept);
  for (const std::string& entry : FList) {
    // A URL stored for the project before, in any letter case, is neither stored nor listed. It
    // is looked up when the row is written: a page stored before this one may have stored it.
    FRows.Add([&manager = FManager, entry](TExtractorItem& AItem) {
      return IgnoringErrors([&] {
        UDtmDatabase::TDtmDatabase& db = *manager.Database();
        if (db.RecordCount(USchema::UrlDuplicateCheck(manager.Id(), entry)) != 0) return false;
        db.ExecuteSql({"INSERT INTO EXTRACTED_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES(?, ?, ?)",
                       {TSqlValue::Int(manager.GetNextId("EXTRACTED_URL")),
                        TSqlValue::Int(manager.Id()), TSqlValue::Text(entry, 190)}},
                      true);
        AItem.Findings().Urls.push_back(entry);
        return false;
      });
    });
  }
  if (S.ExtractURLIndex != 2) return;
  StepWait();
  AParser.ExtractImageUrl(S.ExtentionFilter, FList, FItem.Host(), FItem.Url());
  KeepOneLine(FList);
  UWebParser::TResultList others;
  for (std::string& url : FList) others.Add(std::move(url));
  for (std::string& url : otherUrls) others.Add(std::move(url));
  for (const std::string& entry : others.Take()) {
    AddRow(
        "EXTRACTED_OTHER_URL",
        "INSERT INTO EXTRACTED_OTHER_URL (ID, EXTRACTOR_MANAGER_ID, URL) VALUES(?, ?, ?)",
        {TSqlValue::Int(Project()), TSqlValue::Text(entry, 190)},
        [entry](TExtractorItem& AItem) { AItem.Findings().OtherUrls.push_back(entry); }, false);
  }
}

}  // namespace

void TPageRows::Write(TExtractorItem& AItem) {
  bool keywords = false;
  for (const TWrite& write : FWrites) keywords = write(AItem) || keywords;
  if (keywords) AItem.Findings().Keywords1 = Keywords1;
}

TPageRows TExtractorSession::ExtractData(TExtractorItem* AItem) {
  TPageRows rows;
  rows.Extracted = TPageData(*this, *AItem, rows).Run();
  return rows;
}

bool TExtractorSession::ParseData(TExtractorItem* AItem) {
  TPageRows rows = ExtractData(AItem);
  Rest();
  rows.Write(*AItem);
  return rows.Extracted;
}

}  // namespace UExtractorSession
