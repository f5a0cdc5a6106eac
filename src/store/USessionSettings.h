#pragma once
// The settings of the current session: every setting with its default, the conversions other
// parts ask for, and loading and saving the session's EXTRACTOR_MANAGER row. The settings dialog
// edits an object of this class; the crawl never reads it but a snapshot of it (USettings).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "emailfilter/UEmailFilterOptions.h"
#include "platform/DateTime.h"

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace UAppSettings {
class TAppSettings;
}

namespace USessionSettings {

using TStrings = std::vector<std::string>;
using UEmailFilterOptions::TEmailFilterOptions;

// Where the crawl starts: search-engine result pages per keyword, one site, or a URL-list file.
enum TExtractorMode { emSearchEngine = 0, emSite = 1, emURLList = 2 };
// How a site's crawl is limited: by link depth or by a number of pages.
enum TSpiderInMode { smDepth = 0, smPagesAmount = 1 };
// How sites reached through links to other sites are crawled.
enum TOffsiteMode { omIntelligent = 0, omManual = 1 };

extern const char* const SDefaultSearchEngineCountry;  // "--- USA/International ---"
extern const char* const SDefaultAgent;
extern const char* const SDefaultExtentionsList;
const TStrings& DefaultPhonePrefixes();
const TStrings& DefaultFaxPrefixes();
const TStrings& DefaultCheckDomainList();

// Characters a text column of the session's row holds; a line list is stored with CR LF after
// each line.
constexpr int kTextColumnWidth = 2000;
// Longest password taken: its protected form still fits the 2000-character column.
constexpr size_t kMaxPasswordLength = 1000;

class TSessionSettings {
 public:
  // Every setting at its default; the page date and time are now, the date format the user's.
  TSessionSettings();
  TSessionSettings(const TSessionSettings&) = delete;
  // Every setting of ASource, the e-mail filter's as a new object (references to the old one are no
  // longer valid).
  void AssignSettings(const TSessionSettings& ASource) { *this = ASource; }

  // Fills every setting from the EXTRACTOR_MANAGER row AId. Raises when the row cannot be read
  // (an id without a row reads empty values, and its empty date then fails to convert); what was
  // read before the error stays.
  void Load(int AId);
  // Works out every value first, then writes the row in one statement (an insert when the row is
  // missing, else an update) and commits once. A value that does not convert raises before
  // anything is written.
  void Save(int AId);
  bool Loading() const { return FLoading; }
  // Some setting differs from what the last Load or Save read or wrote (a new object counts as
  // changed until it is saved).
  bool Modified() const;

  // A page size as the result tables show it: bytes, or KBytes with up to three decimals.
  std::string ConvertPageSize(long long ABytes) const;
  // A date formatted with DateFormat (the user's short date format when that is empty).
  std::string ConvertDateToStringFormat(platform::TDateTime ADate) const;

  // The proxy port as typed; raises platform::EConvertError when it is not a whole number.
  int GetProxyPort() const;
  void SetProxyPort(int AValue);
  // The page date and time texts read with the user's formats (month and weekday names allowed in
  // the date fields); raises platform::EConvertError when either is not valid.
  platform::TDateTime GetFilterPageLastModifiedDate() const;
  void SetFilterPageLastModifiedDate(platform::TDateTime AValue);

  TEmailFilterOptions& FilterEmailOptions() { return *FEmailFilter; }
  // A new e-mail filter at its defaults (references to the old one are no longer valid).
  void NewFilterEmailOptions() { FEmailFilter.Renew(); }
  const TEmailFilterOptions& FilterEmailOptions() const { return *FEmailFilter; }

  // Set by the main window; not owned.
  UDtmDatabase::TDtmDatabase* Database = nullptr;
  UAppSettings::TAppSettings* AppSettings = nullptr;
  std::string TempFolder;

  std::string SessionName;  // at most 100 characters are stored
  TExtractorMode ExtractorMode = emSite;
  std::string SearchEngineCountry = SDefaultSearchEngineCountry;
  TStrings SearchKeywords;
  std::string SingleURL = "http://";
  std::string URLListFileName;
  bool URLListLoaded = false;
  TSpiderInMode SpiderInMode = smDepth;
  int SpiderInDepth = 0;
  bool StayFullURL = false;
  int SpiderInPages = 1;
  std::string SaveDataFolder;
  bool ExtractMeta = false;
  bool ExtractBody = false;
  bool ExtractURL = false;
  int ExtractURLIndex = 0;  // 0 base URL, 1 full URL, 2 full html/non-html URL
  bool ExtractEmail = false;
  bool ExtractPhone = false;
  bool ExtractFax = false;
  int ThreadTimeout = 60;  // seconds without activity before a download is aborted
  int SiteTimeout = 0;     // seconds after which a site stops being spidered, 0 unlimited
  int BlackHole = 5000;    // pages after which a site is stopped
  std::string AgentStr = SDefaultAgent;
  std::string ExtentionFilter = SDefaultExtentionsList;  // ";"-separated masks not loaded
  int RecordsLimit = 10000;
  int TitleSize = 0;  // characters, 0 for the maximum
  int DescriptionSize = 0;
  int KeywordsSize = 0;
  int BodySize = 0;
  int PageSizeFormat = 0;  // 0 bytes, 1 KBytes
  bool ExtractSearchEngineData = false;
  bool KeywordsDensityPhrase = true;
  std::string DateFormat;
  TStrings PhonePrefixes = DefaultPhonePrefixes();
  TStrings FaxPrefixes = DefaultFaxPrefixes();
  int NumberLength = 9;
  std::string UserName;
  std::string UserPassword;  // clear text in memory only; stored protected
  bool UseProxy = false;
  std::string ProxyAddress;
  std::string ProxyPortText = "0";
  std::string ProxyUserName;
  std::string ProxyPassword;  // clear text in memory only; stored protected
  bool FollowOffsiteLink = false;
  TOffsiteMode OffsiteMode = omIntelligent;
  bool OffsiteRecursive = false;
  TSpiderInMode OffsiteSpiderInMode = smPagesAmount;
  bool OffsiteFullURL = false;
  int OffsiteSpiderDepth = 0;
  int OffsiteSpiderPages = 1;
  bool StopOnEmail = false;
  int StopOnEmailRule = 0;  // 0 stop the site at once, 1 when its active downloads are done
  bool OffsiteBaseURL = false;
  bool FilterPageLastModified = false;
  std::string PageDateText;  // the page date and time as the user typed them
  std::string PageTimeText;
  bool FilterCheckDomain = true;
  TStrings FilterURLInclude;
  TStrings FilterURLExclude;
  TStrings FilterCheckDomainList = DefaultCheckDomainList();
  bool FilterTextAndCondition = false;
  TStrings FilterTextKeywords;
  TStrings FilterDataFaxInclude;
  TStrings FilterDataPhoneInclude;
  TStrings FilterDataSiteExclude;

 private:
  UDtmDatabase::TDtmDatabase& Db() const;
  // Every column value as one text, passwords clear; compared by Modified.
  std::string Image() const;

  // The settings' e-mail filter. Assigning makes a new object with the source's values: a copy
  // into a fresh object is complete, as streaming leaves out empty texts and lists.
  class TFilterHolder {
   public:
    TFilterHolder() : FFilter(std::make_unique<TEmailFilterOptions>()) {}
    TFilterHolder(const TFilterHolder&) = delete;
    TFilterHolder& operator=(const TFilterHolder& ASource) {
      auto copy = std::make_unique<TEmailFilterOptions>();
      copy->Assign(ASource.FFilter.get());
      FFilter = std::move(copy);
      return *this;
    }
    void Renew() { FFilter = std::make_unique<TEmailFilterOptions>(); }
    TEmailFilterOptions& operator*() const { return *FFilter; }

   private:
    std::unique_ptr<TEmailFilterOptions> FFilter;
  };

  TSessionSettings& operator=(const TSessionSettings&) = default;

  bool FLoading = false;
  std::string FSavedImage;
  TFilterHolder FEmailFilter;
};

}  // namespace USessionSettings
