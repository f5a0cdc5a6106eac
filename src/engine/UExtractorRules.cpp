/*
 * Turns a run's settings snapshot into ready-made link tests, and builds site-query addresses and
 * search patterns from plain text. FiltersOf supplies one shared TLinkFilters per snapshot, and
 * UrlAccepted then tests an address against it. The constructor upper-cases the lists once and
 * UrlAccepted upper-cases the address the same way, so matching ignores case. The only changing
 * state shared between calls is the cache in FiltersOf, which has its own mutex.
 */
#include "engine/UExtractorRules.h"

#include <mutex>
#include <utility>

#include "Generic/UUtils.h"
#include "parser/UWebParser.h"
#include "platform/Cp1252.h"
#include "platform/StringList.h"

namespace UExtractorRules {

const std::array<std::string, 4> SIntelligentSpider = {
    "",
    "http://www.google.com/search?as_q=&num=20&hl=en&btnG=Google+Search&as_epq=&as_oq=contact "
    "mail email phone fax tel&as_eq=&lr=&as_ft=i&as_filetype=&as_qdr=all&as_occt=any&as_dt=i&"
    "as_sitesearch={URL_PLACEHOLDER}&safe=images",
    "http://search.yahoo.com/search?_adv_prop=web&x=op&ei=UTF-8&fr=fp-top&va_vt=any&vp_vt=any&"
    "vo=contact mail email phone fax tel&vo_vt=any&ve_vt=any&vd=all&vst=on&vs={URL_PLACEHOLDER}&"
    "vf=all&vm=i&fl=0&n=20",
    "http://search.msn.com/results.aspx?q=(contact OR mail OR email OR phone OR fax OR tel) "
    "site:{URL_PLACEHOLDER}&FORM=QBNO",
};

// AIndex is used directly as the array position, and at() throws std::out_of_range for an index
// outside the array, negative ones included.
std::string SiteQueryUrl(int AIndex, std::string_view ASite) {
  std::string url = SIntelligentSpider.at(static_cast<size_t>(AIndex));
  const std::string_view placeholder = "{URL_PLACEHOLDER}";
  // The search resumes behind the inserted site, so text that came from ASite is not itself
  // searched for the placeholder.
  for (size_t at = url.find(placeholder); at != std::string::npos;
       at = url.find(placeholder, at + ASite.size())) {
    url.replace(at, placeholder.size(), ASite);
  }
  return url;
}

namespace {

TStrings TrimmedUpper(const TStrings& ALines) {
  TStrings lines;
  for (const std::string& line : ALines) {
    const std::string trimmed = UUtils::Trim(line);
    // Blank lines must go: an empty string is found in every text, so one blank exclude line would
    // reject every address.
    if (!trimmed.empty()) lines.push_back(platform::UpperCaseLocale(trimmed));
  }
  return lines;
}

bool ContainsAny(const std::string& AUpperText, const TStrings& AUpperLines) {
  for (const std::string& line : AUpperLines)
    if (AUpperText.find(line) != std::string::npos) return true;
  return false;
}

}  // namespace

TLinkFilters::TLinkFilters(const USettings::TSettings& ASettings)
    : FHasInclude(!ASettings.FilterURLInclude.empty()),
      FInclude(TrimmedUpper(ASettings.FilterURLInclude)),
      FExclude(TrimmedUpper(ASettings.FilterURLExclude)),
      FCheckDomain(ASettings.FilterCheckDomain && !ASettings.FilterCheckDomainList.empty()) {
  for (const std::string& line : ASettings.FilterCheckDomainList)
    FDomains.insert(platform::UpperCaseLocale(line));
  // SetCommaText splits at commas, so "*.htm;*.html" is first turned into "*.htm,*.html".
  std::string masks = ASettings.ExtentionFilter;
  for (char& c : masks)
    if (c == ';') c = ',';
  FMasks = platform::SetCommaText(masks);
}

bool TLinkFilters::UrlAccepted(std::string_view AUrl, std::string_view AOwnSite) const {
  const std::string url = platform::UpperCaseLocale(AUrl);
  // A list of blank lines holds nothing an address could contain: it rejects every address.
  if (FHasInclude && !ContainsAny(url, FInclude)) return false;
  if (ContainsAny(url, FExclude)) return false;
  if (FCheckDomain) {
    const std::string host = UWebParser::GetHREFHost(AUrl);
    // Links within the own site pass whatever the domain list holds, but only after the include
    // and exclude tests above.
    if (platform::SameTextAscii(host, AOwnSite)) return true;
    // The compared text starts with a dot, so a domain line matches only when it is written with
    // one.
    const std::string suffix = "." + UUtils::Csv(host, UUtils::CsvCount(host, ".") - 1, ".");
    if (!FDomains.contains(platform::UpperCaseLocale(suffix))) return false;
  }
  return true;
}

std::shared_ptr<const TLinkFilters> FiltersOf(
    const std::shared_ptr<USettings::TSettings>& ASettings) {
  // One entry per living snapshot; entries of freed snapshots go at the next look-up.
  static std::mutex lock;
  static std::vector<
      std::pair<std::weak_ptr<USettings::TSettings>, std::shared_ptr<const TLinkFilters>>>
      cache;
  // Held while the filters are built too, so two threads asking for the same new snapshot get one
  // object.
  std::lock_guard guard(lock);
  // The weak reference lets a snapshot be freed while cached, and a new snapshot at the same
  // address cannot match the old entry.
  std::erase_if(cache, [](const auto& entry) { return entry.first.expired(); });
  for (const auto& [snapshot, filters] : cache)
    if (snapshot.lock() == ASettings) return filters;
  auto filters = std::make_shared<const TLinkFilters>(*ASettings);
  cache.emplace_back(ASettings, filters);
  return filters;
}

std::string ReplaceAllIgnoreCase(std::string_view AText, std::string_view AFrom,
                                 std::string_view ATo) {
  // An empty AFrom would match without moving start forward, and the loop would not end.
  if (AFrom.empty()) return std::string(AText);
  // ASCII upper-casing keeps the length, so positions found in the copy hold in AText. Replacing
  // "foo" by "x" in "Foo foo" matches at 0 and 4 and gives "x x".
  const std::string upperText = platform::UpperCaseAscii(AText);
  const std::string upperFrom = platform::UpperCaseAscii(AFrom);
  std::string result;
  size_t start = 0;
  for (size_t at = upperText.find(upperFrom); at != std::string::npos;
       at = upperText.find(upperFrom, start)) {
    result.append(AText.substr(start, at - start)).append(ATo);
    start = at + AFrom.size();
  }
  result.append(AText.substr(start));
  return result;
}

// Escapes ASCII punctuation and control characters so that each word matches literally as a
// pattern: "c++" becomes "c\+\+". Blank words are dropped, while outer spaces of other words stay.
TStrings LiteralWords(const TStrings& AWords) {
  TStrings patterns;
  for (const std::string& word : AWords) {
    if (UUtils::Trim(word).empty()) continue;
    std::string pattern;
    for (const char c : word) {
      const auto u = static_cast<unsigned char>(c);
      const bool plain = u >= 0x80 || u == ' ' || u == '_' || (u >= '0' && u <= '9') ||
                         (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
      if (!plain) pattern += '\\';
      pattern += c;
    }
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

}  // namespace UExtractorRules
