/*
 * Takes a snapshot of the session settings for the crawl, so that later edits of the session do
 * not reach a running one. Everything is copied once in the constructor except the e-mail filter,
 * which can be replaced afterwards: it is an object never changed once published, and a lock
 * guards the pointer to it. Readers take a shared pointer and keep their filter for as long as
 * they hold it.
 */
#include "store/USettings.h"

namespace USettings {

namespace {

// Copying streams the source, which renumbers its tree: the source cannot be const.
std::shared_ptr<const TEmailFilterOptions> CopyOf(TEmailFilterOptions& AOptions) {
  auto copy = std::make_shared<TEmailFilterOptions>();
  copy->Assign(&AOptions);
  return copy;
}

}  // namespace

// The proxy port and the page date are converted here, so a text such as "80a" raises
// platform::EConvertError and no snapshot comes into being. A setting added to the session reaches
// the crawl only when it is copied here too.
TSettings::TSettings(USessionSettings::TSessionSettings& s)
    : ExtractorMode(s.ExtractorMode),
      SearchEngineCountry(s.SearchEngineCountry),
      SearchKeywords(s.SearchKeywords),
      SingleURL(s.SingleURL),
      URLListFileName(s.URLListFileName),
      URLListLoaded(s.URLListLoaded),
      SpiderInMode(s.SpiderInMode),
      SpiderInDepth(s.SpiderInDepth),
      StayFullURL(s.StayFullURL),
      SpiderInPages(s.SpiderInPages),
      SaveDataFolder(s.SaveDataFolder),
      ExtractMeta(s.ExtractMeta),
      ExtractBody(s.ExtractBody),
      ExtractURL(s.ExtractURL),
      ExtractURLIndex(s.ExtractURLIndex),
      ExtractEmail(s.ExtractEmail),
      ExtractPhone(s.ExtractPhone),
      ExtractFax(s.ExtractFax),
      ThreadTimeout(s.ThreadTimeout),
      SiteTimeout(s.SiteTimeout),
      BlackHole(s.BlackHole),
      AgentStr(s.AgentStr),
      ExtentionFilter(s.ExtentionFilter),
      RecordsLimit(s.RecordsLimit),
      TitleSize(s.TitleSize),
      DescriptionSize(s.DescriptionSize),
      KeywordsSize(s.KeywordsSize),
      BodySize(s.BodySize),
      PageSizeFormat(s.PageSizeFormat),
      ExtractSearchEngineData(s.ExtractSearchEngineData),
      KeywordsDensityPhrase(s.KeywordsDensityPhrase),
      PhonePrefixes(s.PhonePrefixes),
      FaxPrefixes(s.FaxPrefixes),
      NumberLength(s.NumberLength),
      UserName(s.UserName),
      UserPassword(s.UserPassword),
      UseProxy(s.UseProxy),
      ProxyAddress(s.ProxyAddress),
      ProxyPort(s.GetProxyPort()),
      ProxyUserName(s.ProxyUserName),
      ProxyPassword(s.ProxyPassword),
      FollowOffsiteLink(s.FollowOffsiteLink),
      OffsiteMode(s.OffsiteMode),
      OffsiteRecursive(s.OffsiteRecursive),
      OffsiteSpiderInMode(s.OffsiteSpiderInMode),
      OffsiteFullURL(s.OffsiteFullURL),
      OffsiteSpiderDepth(s.OffsiteSpiderDepth),
      OffsiteSpiderPages(s.OffsiteSpiderPages),
      StopOnEmail(s.StopOnEmail),
      StopOnEmailRule(s.StopOnEmailRule),
      OffsiteBaseURL(s.OffsiteBaseURL),
      FilterPageLastModified(s.FilterPageLastModified),
      FilterPageLastModifiedDate(s.GetFilterPageLastModifiedDate()),
      FilterCheckDomain(s.FilterCheckDomain),
      FilterURLInclude(s.FilterURLInclude),
      FilterURLExclude(s.FilterURLExclude),
      FilterCheckDomainList(s.FilterCheckDomainList),
      FilterTextAndCondition(s.FilterTextAndCondition),
      FilterTextKeywords(s.FilterTextKeywords),
      FilterDataFaxInclude(s.FilterDataFaxInclude),
      FilterDataPhoneInclude(s.FilterDataPhoneInclude),
      FilterDataSiteExclude(s.FilterDataSiteExclude),
      FFilterEmailOptions(CopyOf(s.FilterEmailOptions())) {}

// The lock covers only the copying of the pointer. Callers should keep the result while they work
// through one task: a second call may return a different filter.
std::shared_ptr<const TEmailFilterOptions> TSettings::FilterEmailOptions() const {
  std::lock_guard guard(FEmailOptionsLock);
  return FFilterEmailOptions;
}

void TSettings::SetFilterEmailOptions(TEmailFilterOptions& AOptions) {
  // Copied before the lock is taken, so readers do not wait for the streaming, and a copy that
  // raises leaves the current filter in place. The copying alters AOptions, so no other thread may
  // be using it meanwhile.
  std::shared_ptr<const TEmailFilterOptions> copy = CopyOf(AOptions);
  std::lock_guard guard(FEmailOptionsLock);
  // Drops this object's share of the old filter, which lives on until the last reader lets go of
  // it.
  FFilterEmailOptions = std::move(copy);
}

}  // namespace USettings
