// E-mail addresses, phone and fax numbers, links and images of a page, and the keyword tests.
#include "parser/UExtractionRules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "Generic/UUtils.h"
#include "parser/UPageText.h"
#include "parser/UURLUtil.h"
#include "platform/Cp1252.h"
#include "platform/StringList.h"

namespace UExtractionRules {

using UPageText::CollapseBlanks;
using UPageText::FindNoCase;
using UPageText::ForEachMatch;
using UPageText::LogLimit;
using UPageText::ReplaceAll;

namespace {

// The text up to the end of its last "what" (ASCII letter case ignored, "what" starting with a
// character without case), '' when none: every match of a pattern that ends in that literal lies
// inside it, and a search that cannot succeed does not scan on to the end of a long page from
// every start.
std::string_view UpToLast(std::string_view text, std::string_view what) {
  for (size_t end = text.size(); end >= what.size();) {
    const void* at = memrchr(text.data(), what.front(), end - what.size() + 1);
    if (at == nullptr) break;
    const size_t start = static_cast<const char*>(at) - text.data();
    if (platform::SameTextAscii(text.substr(start, what.size()), what)) {
      return text.substr(0, start + what.size());
    }
    end = start + what.size() - 1;
  }
  return {};
}

// The expression counts its positions from 1, the rules from 0.

// Searches from AFrom on (anchored there with AAnchored).
bool ExecFrom(platform::TRegExpr& ARegExpr, size_t AFrom, bool AAnchored = false) {
  return ARegExpr.ExecPos(AFrom + 1, AAnchored);
}

// Where the last match ends.
size_t MatchEnd(const platform::TRegExpr& ARegExpr) {
  return static_cast<size_t>(ARegExpr.MatchPos(0) - 1) + ARegExpr.MatchView(0).size();
}

// ForEachMatch for a pattern each of whose matches begins with the "<" of a tag and holds AMark
// (ASCII letter case ignored) before that tag's first ">". No match starts before the last ">"
// ahead of the next AMark, so each search starts there instead of trying every tag on the way.
void ForEachTagMatch(platform::TRegExpr& ARegExpr, std::string_view AText, std::string_view AMark,
                     const std::function<void()>& AOnMatch) {
  ARegExpr.SetInput(AText);
  for (size_t from = 0;;) {
    const size_t mark = FindNoCase(AText, AMark, from);
    if (mark == std::string_view::npos) break;
    const void* gt = memrchr(AText.data() + from, '>', mark - from);
    const size_t start = gt == nullptr ? from : static_cast<const char*>(gt) - AText.data() + 1;
    if (!ExecFrom(ARegExpr, start)) break;
    from = MatchEnd(ARegExpr);
    AOnMatch();
  }
  LogLimit(ARegExpr);
}

constexpr std::string_view kEmailPattern =
    R"(([A-Za-z0-9]([A-Za-z0-9._+\-]*[A-Za-z0-9]|()))(@|%40)([A-Za-z0-9]([A-Za-z0-9._\-]*[A-Za-z0-9]|())\.[A-Za-z]+))";
constexpr std::string_view kMailLinkPattern =
    R"(<a[^>]*href=["']?mailto:(.*?@.*?)["']?>((.*?))</a>)";
constexpr std::string_view kUrlPattern =
    R"(<a[^>]*href=(["']?([fh]t[t]?p[s]?://(([^" />]+)[/]?[^" >]*))["']?)[^>]*>?)";
constexpr std::string_view kImagePattern = R"(<img src=["']+((.[^'">& ])*)["']+)";

// Hosts that put a search result's address behind a "*" in their redirect links.
constexpr std::string_view kRedirectHosts[] = {"rds.yahoo.com", "rd.yahoo.com", "srd.yahoo.com"};
constexpr size_t kRedirectTargetLength = 10240;

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// A character of the part before the "@" of an address ("name+tag" is one mailbox).
bool IsAddressChar(char c) {
  return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-' || c == '+';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The page with the percent escapes of every mail link's address decoded ("mailto:%3Ca@h.com%3E"
// reads "mailto: a@h.com "), so that the address pattern does not take an escape's digits for
// part of an address. A decoded quote, angle bracket, blank or control character becomes a blank:
// it must not end the link's attribute or tag. Empty when no mail link holds an escape.
std::string DecodeMailLinks(std::string_view APage) {
  static constexpr std::string_view kMailTo = "mailto:";
  std::string decoded;
  size_t copied = 0;
  for (size_t at = FindNoCase(APage, kMailTo); at != std::string_view::npos;
       at = FindNoCase(APage, kMailTo, at)) {
    at += kMailTo.size();
    size_t end = at;
    while (end < APage.size() &&
           std::string_view("\"'<> \t\r\n").find(APage[end]) == std::string_view::npos) {
      ++end;
    }
    const std::string_view address = APage.substr(at, end - at);
    if (address.find('%') == std::string_view::npos) continue;
    decoded.append(APage, copied, at - copied);
    for (size_t i = 0; i < address.size(); ++i) {
      const int high = address[i] == '%' && i + 2 < address.size() ? HexValue(address[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(address[i + 2]) : -1;
      if (low < 0) {
        decoded += address[i];
        continue;
      }
      const auto byte = static_cast<unsigned char>(high * 16 + low);
      decoded += byte <= ' ' || byte == '"' || byte == '\'' || byte == '<' || byte == '>'
                     ? ' '
                     : static_cast<char>(byte);
      i += 2;
    }
    copied = end;
    at = end;
  }
  if (copied > 0) decoded.append(APage, copied);
  return decoded;
}

bool IsBlankOrControl(const std::string& text) {
  return UUtils::Trim(text).empty();
}

bool LessLocale(const std::string& A, const std::string& B) {
  return platform::CompareTextLocale(A, B) < 0;
}

// A keyword list tested as one pattern, its entries joined with "|". Blank entries are left out
// (a blank line would match every text), so a list of blank lines is an empty list. Compiled at
// the first test and then reused for every match of the rule.
class TKeywordPattern {
 public:
  explicit TKeywordPattern(const TStrings& AKeywords) {
    for (const std::string& keyword : AKeywords) {
      if (IsBlankOrControl(keyword)) continue;
      if (!FEmpty) FPattern += '|';
      FPattern += keyword;
      FEmpty = false;
    }
  }
  bool Empty() const { return FEmpty; }
  const std::string& Pattern() const { return FPattern; }
  bool Matches(std::string_view AText) {
    if (!FRegExpr) {
      FRegExpr = platform::GetRegExpr();
      FRegExpr->SetExpression(FPattern);
    }
    const bool found = FRegExpr->Exec(AText);
    LogLimit(*FRegExpr);
    return found;
  }
  bool Contained(std::string_view AText) { return FEmpty || Matches(AText); }
  bool NotContained(std::string_view AText) { return FEmpty || !Matches(AText); }

 private:
  std::string FPattern;
  bool FEmpty = true;
  std::unique_ptr<platform::TRegExpr> FRegExpr;
};

// Trimmed, without tabs and line ends, runs of blanks made one.
std::string CleanFound(std::string_view text) {
  std::string clean;
  for (char c : UUtils::Trim(text)) {
    if (c != '\t' && c != '\r' && c != '\n') clean += c;
  }
  return CollapseBlanks(clean);
}

// The prefix words of comma text as alternatives of one group: "(Phone|Tel[.])".
std::string PrefixGroup(std::string_view APrefixes) {
  return "(" + ReplaceAll(UUtils::PrepareForRegExp(APrefixes, true), ",", "|") + ")";
}

// One character that is none of the characters of the fax prefix words, "(", ")" and "|": every
// character escaped, so that prefixes such as "Fax." or "Tel-Fax" stay a valid bracket.
std::string FaxBracket(std::string_view AFaxPrefixes) {
  std::string chars = "()|";
  for (char c : AFaxPrefixes) {
    if (c != '*') chars += c == ',' ? '|' : c;
  }
  std::string bracket = "[^";
  for (unsigned char c : chars) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    bracket += escaped;
  }
  return bracket + "]";
}

// The four number shapes with area code or "+", at least ANumberCount digits, blanks or hyphens
// after the code.
std::string NumberShapes(int ANumberCount) {
  const std::string n = std::to_string(ANumberCount);
  return R"([+]\d+[- ]*[(]\d+[)][\d- ]{)" + n + R"(,}\d|\d+[- ]*[(]\d+[)][\d- ]{)" + n +
         R"(,}\d|[+]\d+[\d-]{)" + n + R"(,}\d|[(]\d+[)][\d-]{)" + n + R"(,}\d)";
}

// Adds the entry of every number that the pattern finds in the body text and the keywords let
// through.
void FindNumbers(platform::TRegExpr& ARegExpr, const std::string& APattern, std::string_view ABody,
                 int ANumberGroup, int APrefixGroup, TKeywordPattern& AKeywords,
                 TResultList& AList) {
  ARegExpr.SetExpression(APattern);
  ForEachMatch(ARegExpr, ABody, [&] {
    std::string entry = CorrectFoundString(
        ARegExpr.MatchView(ANumberGroup),
        APrefixGroup < 0 ? std::string_view() : ARegExpr.MatchView(APrefixGroup));
    if (AKeywords.Contained(entry)) AList.Add(std::move(entry));
  });
}

// Where AEntry stands in a result list, or its end (locale case rule).
TStrings::iterator FindSorted(TStrings& AList, std::string_view AEntry) {
  const auto at = std::lower_bound(AList.begin(), AList.end(), AEntry,
                                   [](const std::string& a, std::string_view b) {
                                     return platform::CompareTextLocale(a, b) < 0;
                                   });
  return at != AList.end() && platform::CompareTextLocale(*at, AEntry) == 0 ? at : AList.end();
}

}  // namespace

size_t TResultList::TFoldedHash::operator()(const std::string& AText) const {
  size_t hash = 14695981039346656037ull;  // FNV-1a over the folded bytes
  for (char c : AText) {
    hash ^= platform::UpperCharLocale(static_cast<unsigned char>(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool TResultList::TFoldedEqual::operator()(const std::string& A, const std::string& B) const {
  return platform::SameTextLocale(A, B);
}

void TResultList::Add(std::string AEntry) {
  FEntries.insert(std::move(AEntry));
}

TStrings TResultList::Take() {
  TStrings list;
  list.reserve(FEntries.size());
  while (!FEntries.empty()) list.push_back(std::move(FEntries.extract(FEntries.begin()).value()));
  // No two entries are equal under the rule, so the order is the one inserting would give.
  std::sort(list.begin(), list.end(), LessLocale);
  return list;
}

std::string CastUrl(std::string_view AUrl) {
  const size_t star = AUrl.find('*');
  if (star != std::string_view::npos) {
    for (std::string_view host : kRedirectHosts) {
      if (AUrl.find(host) != std::string_view::npos)
        return std::string(AUrl.substr(star + 1, kRedirectTargetLength));
    }
  }
  return std::string(AUrl);
}

std::string GetHREFHost(std::string_view AUrl) {
  return UUtils::IncludeHeadingHTTP(UURLUtil::THREF(std::string(AUrl)).Host());
}

bool StringContainKeywords(std::string_view AString, const TStrings& AKeywords) {
  return TKeywordPattern(AKeywords).Contained(AString);
}

bool StringNotContainKeywords(std::string_view AString, const TStrings& AKeywords) {
  return TKeywordPattern(AKeywords).NotContained(AString);
}

bool CheckPage(platform::TRegExpr& ARegExpr, std::string_view APage, const TStrings& AKeywords,
               bool AndCondition, TStrings& AKeywords1) {
  AKeywords1.clear();
  if (!AndCondition) {
    const TKeywordPattern keywords(AKeywords);
    if (keywords.Empty()) return true;
    ARegExpr.SetExpression("(" + keywords.Pattern() + ")");
    const bool found = ARegExpr.Exec(APage);
    LogLimit(ARegExpr);
    if (found) AKeywords1.push_back(ARegExpr.Match(0));
    return found;
  }
  for (const std::string& keyword : AKeywords) {
    if (IsBlankOrControl(keyword)) continue;
    ARegExpr.SetExpression(keyword);
    const bool found = ARegExpr.Exec(APage);
    LogLimit(ARegExpr);
    if (!found) {
      AKeywords1.clear();
      return false;
    }
    AKeywords1.push_back(keyword);
  }
  return true;
}

bool ExtractEmail(platform::TRegExpr& ARegExpr, std::string_view APage,
                  const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                  TStrings& AList) {
  AList.clear();
  TKeywordPattern contain(AContainKeywords), notContain(ANotContainKeywords);
  // Every address has an "@" or "%40" right after a run of address characters, and can only
  // start in that run at its first letter or digit. So the pattern is tried once, anchored there,
  // for each separator: the matches of a search over the whole page, without its cost on long
  // runs of letters.
  const std::string decodedLinks = DecodeMailLinks(APage);
  const std::string_view page = decodedLinks.empty() ? APage : decodedLinks;
  ARegExpr.SetExpression(kEmailPattern);
  ARegExpr.SetInput(page);
  size_t offset = 0, at = page.find('@'), percent = page.find("%40");
  TResultList addresses;
  while (true) {
    if (at < offset) at = page.find('@', offset);
    if (percent < offset) percent = page.find("%40", offset);
    const size_t separator = std::min(at, percent);
    if (separator == std::string_view::npos) break;
    size_t start = separator;
    while (start > offset && IsAddressChar(page[start - 1])) --start;
    while (start < separator && !IsAsciiAlnum(page[start])) ++start;
    if (start < separator && ExecFrom(ARegExpr, start, true)) {
      const std::string_view found = ARegExpr.MatchView(0);
      if (contain.Contained(found) && notContain.NotContained(found)) {
        addresses.Add(ReplaceAll(found, "%40", "@"));
      }
      offset = MatchEnd(ARegExpr);
    } else if (ARegExpr.LimitHit()) {
      break;
    } else {
      offset = separator + 1;
    }
  }
  LogLimit(ARegExpr);
  AList = addresses.Take();

  if (!AList.empty()) {
    // Names from mail links. Every match ends in "</a>": the search stops at the last one. And
    // every match holds "mailto:" inside the tag that its "<a" opens.
    ARegExpr.SetExpression(kMailLinkPattern);
    ForEachTagMatch(ARegExpr, UpToLast(page, "</a>"), "mailto:", [&] {
      // A decoded escape may leave blanks around the address.
      const std::string address = UUtils::Trim(ARegExpr.MatchView(1));
      const auto entry = FindSorted(AList, address);
      if (entry == AList.end()) return;
      std::string link =
          "<body>" + ReplaceAll(ARegExpr.MatchView(2), "mailto:", "", true) + "</body>";
      const std::string name = UPageText::TBodyText().Extract(link, UPageText::kDefaultBodySize);
      if (name.empty() || platform::SameTextLocale(ReplaceAll(name, " ", ""), address)) return;
      // Replaced in place: the entry's address (the same under the case rule) stays its start,
      // and a comma sorts below every character an address goes on with, so the order holds.
      *entry = address + "," + name;
    });
  }

  for (std::string& entry : AList) {
    if (entry.find(',') != std::string::npos) continue;
    const std::string name = UUtils::Csv(entry, 0, "@");
    entry.append(1, ',').append(name);
  }
  return !AList.empty();
}

std::string CorrectFoundString(std::string_view AString, std::string_view APrefix) {
  const std::string number = CleanFound(AString);
  std::string digits;
  for (char c : number) {
    if (c != ' ' && c != '(' && c != ')' && c != '-' && c != '+') digits += c;
  }
  return number + "," + digits + "," + CleanFound(APrefix);
}

bool ExtractPhone(platform::TRegExpr& ARegExpr, std::string_view ABody, int ANumberCount,
                  const TStrings& AKeywords, TStrings& AList, std::string_view APhonePrefixes,
                  std::string_view AFaxPrefixes) {
  AList.clear();
  const std::string phonePrefix =
      ReplaceAll(ReplaceAll(PrefixGroup(APhonePrefixes), " ", R"([\s]+)"), "\"", "");
  TKeywordPattern keywords(AKeywords);
  TResultList numbers;
  FindNumbers(ARegExpr, "(" + NumberShapes(ANumberCount) + R"()|[+]\d+\s*\d+\s*[-]*\s*\d+\s*\d+)",
              ABody, 0, -1, keywords, numbers);
  FindNumbers(ARegExpr, phonePrefix + R"([:-\s]+([(]?\d*[)]?[\s]+[\d- ]{6,}\d))", ABody, 2, 1,
              keywords, numbers);
  FindNumbers(ARegExpr, phonePrefix + FaxBracket(AFaxPrefixes) + R"((\d+[-]?[\d-]{6,}\d))", ABody,
              2, 1, keywords, numbers);
  AList = numbers.Take();
  return !AList.empty();
}

bool ExtractFax(platform::TRegExpr& ARegExpr, std::string_view ABody, int ANumberCount,
                const TStrings& AKeywords, TStrings& AList, std::string_view AFaxPrefixes) {
  AList.clear();
  const std::string faxPrefix = PrefixGroup(AFaxPrefixes);
  TKeywordPattern keywords(AKeywords);
  TResultList numbers;
  FindNumbers(ARegExpr, faxPrefix + R"([:\s-]+()" + NumberShapes(ANumberCount) + ")", ABody, 2, 1,
              keywords, numbers);
  FindNumbers(ARegExpr, faxPrefix + R"([:\s-]+([(]?\d*[)]?[\s]?[\d- ]{6,}\d))", ABody, 2, 1,
              keywords, numbers);
  FindNumbers(ARegExpr, faxPrefix + R"([ ](\d+[-]?[\d-]{6,}\d))", ABody, 2, 1, keywords, numbers);
  AList = numbers.Take();
  return !AList.empty();
}

bool ExtractUrl(platform::TRegExpr& ARegExpr, std::string_view APage, bool ABase, TStrings& AList) {
  TResultList urls;
  // Every match holds "://" inside the tag that its "<a" opens.
  ARegExpr.SetExpression(kUrlPattern);
  ForEachTagMatch(ARegExpr, APage, "://", [&] {
    std::string_view address = ARegExpr.MatchView(3);
    // A link opened with a single quote ends before the next one (the pattern's address part
    // stops only at a double quote, a blank or a ">").
    if (ARegExpr.MatchView(1).starts_with('\'')) address = address.substr(0, address.find('\''));
    std::string entry = UUtils::IncludeHeadingHTTP(UURLUtil::URLDecode(CastUrl(address)));
    urls.Add(ABase ? GetHREFHost(entry) : std::move(entry));
  });
  AList = urls.Take();
  return !AList.empty();
}

std::string GetImageLink(std::string_view ABase, std::string_view AUrl, std::string_view ALink) {
  int count = 0;  // GetBackCount
  while (ALink.starts_with("../")) {
    ALink.remove_prefix(3);
    ++count;
  }
  if (count == 0) return std::string(ALink);
  std::string folder(AUrl.substr(std::min(ABase.size(), AUrl.size())));
  auto dropLast = [&folder] {
    const size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash);
  };
  dropLast();  // the document
  for (int i = 0; i < count; ++i) dropLast();
  return folder.empty() ? std::string(ALink) : folder + "/" + std::string(ALink);
}

bool ExtractImageUrl(platform::TRegExpr& ARegExpr, std::string_view APage, std::string_view AExt,
                     TStrings& AList, std::string AUrlBase, std::string_view AUrl) {
  TStrings extensions;
  if (!AExt.empty()) {
    for (std::string& ext : platform::SetCommaText(ReplaceAll(AExt, ";*", ","))) {
      extensions.push_back(ext.starts_with('*') ? ext.substr(1) : ext);
    }
  }
  if (!AUrlBase.ends_with('/')) AUrlBase += '/';
  TResultList images;
  ARegExpr.SetExpression(kImagePattern);
  ForEachMatch(ARegExpr, APage, [&] {
    std::string_view source = ARegExpr.MatchView(1);
    if (source.starts_with('/')) source.remove_prefix(1);
    const bool wanted = std::any_of(extensions.begin(), extensions.end(),
                                    [&](auto& ext) { return UUtils::EndsOn(source, ext); });
    if (!wanted) return;
    if (UUtils::StartsFrom(source, "htt")) {
      images.Add(std::string(source));
    } else {
      images.Add(AUrlBase + GetImageLink(AUrlBase, AUrl, source));
    }
  });
  AList = images.Take();
  return !AList.empty();
}

}  // namespace UExtractionRules
