#pragma once
// The frozen copy of a session's settings that the crawl reads. It is made on the main thread
// from the session settings when a run starts; afterwards its fields are only read, from any
// thread. The e-mail filter options are the one part that may change during a run: the dialog's
// edits reach the crawl as a new read-only copy swapped in under a lock.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/USessionSettings.h"

namespace USettings {

using USessionSettings::TExtractorMode;
using USessionSettings::TOffsiteMode;
using USessionSettings::TSpiderInMode;
using TStrings = std::vector<std::string>;
using UEmailFilterOptions::TEmailFilterOptions;

class TSettings {
 public:
  // Reads every setting; a proxy port or page date that does not convert raises
  // platform::EConvertError and nothing is made.
  explicit TSettings(USessionSettings::TSessionSettings& ASessionSettings);
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // The e-mail filter options of this run: a copy, never the dialog's object.
  std::shared_ptr<const TEmailFilterOptions> FilterEmailOptions() const;
  // Makes a copy of AOptions the options of this run (main thread; the crawl sees it at its next
  // read).
  void SetFilterEmailOptions(TEmailFilterOptions& AOptions);

  const TExtractorMode ExtractorMode;
  const std::string SearchEngineCountry;
  const TStrings SearchKeywords;
  const std::string SingleURL;
  const std::string URLListFileName;
  const bool URLListLoaded;
  const TSpiderInMode SpiderInMode;
  const int SpiderInDepth;
  const bool StayFullURL;
  const int SpiderInPages;
  const std::string SaveDataFolder;
  const bool ExtractMeta;
  const bool ExtractBody;
  const bool ExtractURL;
  const int ExtractURLIndex;
  const bool ExtractEmail;
  const bool ExtractPhone;
  const bool ExtractFax;
  const int ThreadTimeout;
  const int SiteTimeout;
  const int BlackHole;
  const std::string AgentStr;
  const std::string ExtentionFilter;
  const int RecordsLimit;
  const int TitleSize;
  const int DescriptionSize;
  const int KeywordsSize;
  const int BodySize;
  const int PageSizeFormat;
  const bool ExtractSearchEngineData;
  const bool KeywordsDensityPhrase;
  const TStrings PhonePrefixes;
  const TStrings FaxPrefixes;
  const int NumberLength;
  const std::string UserName;
  const std::string UserPassword;  // the clear password
  const bool UseProxy;
  const std::string ProxyAddress;
  const int ProxyPort;
  const std::string ProxyUserName;
  const std::string ProxyPassword;  // the clear password
  const bool FollowOffsiteLink;
  const TOffsiteMode OffsiteMode;
  const bool OffsiteRecursive;
  const TSpiderInMode OffsiteSpiderInMode;
  const bool OffsiteFullURL;
  const int OffsiteSpiderDepth;
  const int OffsiteSpiderPages;
  const bool StopOnEmail;
  const int StopOnEmailRule;
  const bool OffsiteBaseURL;
  const bool FilterPageLastModified;
  const platform::TDateTime FilterPageLastModifiedDate;
  const bool FilterCheckDomain;
  const TStrings FilterURLInclude;
  const TStrings FilterURLExclude;
  const TStrings FilterCheckDomainList;
  const bool FilterTextAndCondition;
  const TStrings FilterTextKeywords;
  const TStrings FilterDataFaxInclude;
  const TStrings FilterDataPhoneInclude;
  const TStrings FilterDataSiteExclude;

 private:
  mutable std::mutex FEmailOptionsLock;
  std::shared_ptr<const TEmailFilterOptions> FFilterEmailOptions;
};

}  // namespace USettings
