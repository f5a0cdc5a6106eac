#pragma once
// The extraction rules that harvest e-mail addresses, phone and fax numbers, links and images
// from a page, the keyword tests, and the result lists they fill. Each rule runs on the
// expression it is handed (the parser's own) and leaves it set to its last pattern.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/RegExpr.h"

namespace UExtractionRules {

using TStrings = std::vector<std::string>;

// A result list in the making: entries without duplicates under the locale case rule (of entries
// that differ only in letter case the first one added stays), sorted once when taken. Adding
// costs a hash look-up instead of an insert into the middle of a sorted list.
class TResultList {
 public:
  void Add(std::string AEntry);
  // The entries sorted under the locale case rule; the collection is left empty.
  TStrings Take();

 private:
  struct TFoldedHash {
    size_t operator()(const std::string& AText) const;
  };
  struct TFoldedEqual {
    bool operator()(const std::string& A, const std::string& B) const;
  };
  std::unordered_set<std::string, TFoldedHash, TFoldedEqual> FEntries;
};

// Keyword lists hold regular expressions tested as one pattern, their non-blank entries joined
// with "|"; an invalid one raises platform::ERegExpr. Result lists come back sorted (locale case
// rule) without duplicates unless a rule says otherwise. Each rule's result is whether its list
// holds anything.

// True for an empty list, else whether the joined pattern matches (does not match) AString.
bool StringContainKeywords(std::string_view AString, const TStrings& AKeywords);
bool StringNotContainKeywords(std::string_view AString, const TStrings& AKeywords);
// Whether APage holds the keywords: any of them (their match goes to AKeywords1), or with
// AndCondition every one (each goes to AKeywords1 as written; none when one is missing).
bool CheckPage(platform::TRegExpr& ARegExpr, std::string_view APage, const TStrings& AKeywords,
               bool AndCondition, TStrings& AKeywords1);
// E-mail entries "address,name" of APage; the name is the text of a mail link to the address,
// else the address's part before "@". AList is left in sorted order but unsorted, so that the
// caller may replace entries in place.
bool ExtractEmail(platform::TRegExpr& ARegExpr, std::string_view APage,
                  const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                  TStrings& AList);
// Phone and fax entries "number,digits,prefix" of ABody, the page's body text. The prefix texts
// are comma-separated prefix words.
bool ExtractPhone(platform::TRegExpr& ARegExpr, std::string_view ABody, int ANumberCount,
                  const TStrings& AKeywords, TStrings& AList, std::string_view APhonePrefixes,
                  std::string_view AFaxPrefixes);
bool ExtractFax(platform::TRegExpr& ARegExpr, std::string_view ABody, int ANumberCount,
                const TStrings& AKeywords, TStrings& AList, std::string_view AFaxPrefixes);
// The entry of a number found after APrefix: cleaned number, its digits, cleaned prefix.
std::string CorrectFoundString(std::string_view AString, std::string_view APrefix);
// The anchors' http, https and ftp links of APage as "http://" addresses; with ABase their hosts
// only.
bool ExtractUrl(platform::TRegExpr& ARegExpr, std::string_view APage, bool ABase, TStrings& AList);
// Image sources of APage whose extension is in the filter AExt ("*.gif;*.jpg"), as absolute
// addresses: AUrlBase is "http://" and the page's host, AUrl the page's address.
bool ExtractImageUrl(platform::TRegExpr& ARegExpr, std::string_view APage, std::string_view AExt,
                     TStrings& AList, std::string AUrlBase, std::string_view AUrl);
// ALink without its leading "../", made relative to the folder of AUrl that many levels up
// (the part of AUrl after ABase); ALink itself when it has none.
std::string GetImageLink(std::string_view ABase, std::string_view AUrl, std::string_view ALink);

// The address inside a search engine's redirect link (the text after its first "*"), else AUrl.
std::string CastUrl(std::string_view AUrl);
// "http://" and the host of AUrl ("http://" alone when it has none).
std::string GetHREFHost(std::string_view AUrl);

}  // namespace UExtractionRules
