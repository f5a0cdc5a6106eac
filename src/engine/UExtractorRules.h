#pragma once
// What the link harvest and the data extraction prepare from the settings: the URL filters and
// the masks of files not fetched (once per settings snapshot, not per link), the site-query
// templates of the intelligent search, and the e-mail filter's word lists as literal patterns.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/USettings.h"

namespace UExtractorRules {

using TStrings = std::vector<std::string>;

// The site-query templates, indexed 1 to 3 (index 0 is unused). "{URL_PLACEHOLDER}" stands for
// the site to look into; the texts are used as they stand and URL-encoded when fetched.
extern const std::array<std::string, 4> SIntelligentSpider;
// The template AIndex (1 to 3) with every placeholder replaced by ASite.
std::string SiteQueryUrl(int AIndex, std::string_view ASite);

// The URL filters and extension masks of one settings snapshot.
class TLinkFilters {
 public:
  explicit TLinkFilters(const USettings::TSettings& ASettings);

  // The include, exclude and root-domain filters. The host AOwnSite ("http://" and the host) of
  // the crawl's own site always has a valid root domain: a site addressed by IP address,
  // "localhost" or an intranet name has none, and its own links are not refused for that.
  bool UrlAccepted(std::string_view AUrl, std::string_view AOwnSite) const;
  // The masks of the extension filter, in their order.
  const TStrings& Masks() const { return FMasks; }

 private:
  bool FHasInclude;
  TStrings FInclude;  // trimmed, non-blank, upper case
  TStrings FExclude;  // trimmed, non-blank, upper case
  bool FCheckDomain;
  std::unordered_set<std::string> FDomains;  // upper case, as written
  TStrings FMasks;
};

// The prepared filters of a snapshot, made at its first use and shared while it lives.
std::shared_ptr<const TLinkFilters> FiltersOf(
    const std::shared_ptr<USettings::TSettings>& ASettings);

// Every occurrence of AFrom (ASCII letters without regard to case) replaced by ATo.
std::string ReplaceAllIgnoreCase(std::string_view AText, std::string_view AFrom,
                                 std::string_view ATo);

// Word lists as literal patterns: blank entries left out, every other character of a regular
// expression escaped.
TStrings LiteralWords(const TStrings& AWords);

}  // namespace UExtractorRules
