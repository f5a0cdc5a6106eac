#pragma once
// The extraction object of one downloaded page: its visible body text, its meta data and the
// rules that harvest e-mail addresses, phone and fax numbers and links from it. A parser and its
// regular expressions belong to the one crawl thread that created them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/RegExpr.h"

namespace UWebParser {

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

// Where AEntry stands in a result list, or its end (locale case rule).
TStrings::iterator FindSorted(TStrings& AList, std::string_view AEntry);

class TWebParser {
 public:
  explicit TWebParser(std::string APage);
  ~TWebParser();
  TWebParser(const TWebParser&) = delete;
  TWebParser& operator=(const TWebParser&) = delete;

  // Length limits of the outputs; 0 = no limit.
  int TitleSize() const { return FTitleSize; }
  int DescriptionSize() const { return FDescriptionSize; }
  int KeywordSize() const { return FKeywordSize; }
  int BodySize() const { return FBodySize; }
  void SetTitleSize(int AValue) { FTitleSize = AValue; }
  void SetDescriptionSize(int AValue) { FDescriptionSize = AValue; }
  void SetKeywordSize(int AValue) { FKeywordSize = AValue; }
  void SetBodySize(int AValue) { FBodySize = AValue; }

  // The page as the rules see it now (ExtractBody removes comments and scripts from it).
  const std::string& Page() const { return FPage; }

  // The visible text inside the body, entities decoded, blanks collapsed, cut to BodySize. Deletes
  // the page's comments and lower-case scripts first; the body and script state carries over to
  // the next call. Always true.
  bool ExtractBody(std::string& ABodyText);
  // Title, description, keywords and last-modified text from the page's META and TITLE tags.
  // Always true.
  bool ExtractMetaTag(std::string& ATitle, std::string& ADescription, std::string& AKeywords,
                      std::string& ALastModified);
  // Removes every "<script".."</script>" or "<!--".."-->" block from the page.
  void DeleteJavaScript();
  void DeleteComment();

  // Decodes numeric references and the common named entities, turns tabs and line ends into
  // blanks, trims and collapses runs of blanks. Tags stay.
  static std::string GetPlainText(std::string_view AString);

  // Extraction rules. Keyword lists hold regular expressions tested as one pattern, their
  // non-blank entries joined with "|"; an invalid one raises platform::ERegExpr. Result lists
  // come back sorted (locale case rule) without duplicates unless a rule says otherwise.

  // Whether the page holds the keywords: any of them (their match goes to AKeywords1), or with
  // AndCondition every one (each goes to AKeywords1 as written; none when one is missing).
  bool CheckPage(const TStrings& AKeywords, bool AndCondition, TStrings& AKeywords1);
  // True for an empty list, else whether the joined pattern matches (does not match) AString.
  bool StringContainKeywords(std::string_view AString, const TStrings& AKeywords);
  bool StringNotContainKeywords(std::string_view AString, const TStrings& AKeywords);
  // E-mail entries "address,name" of the page as it stands now; the name is the text of a mail
  // link to the address, else the address's part before "@". AList is left in sorted order but
  // unsorted, so that the caller may replace entries in place.
  bool ExtractEmail(const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                    TStrings& AList);
  // Phone and fax entries "number,digits,prefix" of the body text (ExtractBody runs again).
  // The prefix texts are comma-separated prefix words.
  bool ExtractPhone(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                    std::string_view APhonePrefixes, std::string_view AFaxPrefixes);
  bool ExtractFax(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                  std::string_view AFaxPrefixes);
  // The entry of a number found after APrefix: cleaned number, its digits, cleaned prefix.
  static std::string CorrectFoundString(std::string_view AString, std::string_view APrefix);
  // The anchors' http, https and ftp links as "http://" addresses; with ABase their hosts only.
  bool ExtractUrl(bool ABase, TStrings& AList);
  // Image sources whose extension is in the filter AExt ("*.gif;*.jpg"), as absolute addresses:
  // AUrlBase is "http://" and the page's host, AUrl the page's address.
  bool ExtractImageUrl(std::string_view AExt, TStrings& AList, std::string AUrlBase,
                       std::string_view AUrl);
  // ALink without its leading "../", made relative to the folder of AUrl that many levels up
  // (the part of AUrl after ABase); ALink itself when it has none.
  static std::string GetImageLink(std::string_view ABase, std::string_view AUrl,
                                  std::string_view ALink);

 private:
  std::string BodyPlainText() const;
  void OnTag(std::string_view ATag);
  void OnText(std::string_view AText);
  // The value of the first of the META patterns that matches, cut to ALimit; '' when none does.
  std::string MetaValue(std::string_view APattern, int AGroup, int ALimit, bool& AMatched);
  std::string MetaTitle();

  // The tokenizer's state between two tags. The last tag's text counts only through whether it
  // hides the text after it.
  struct TTokenState {
    bool IsBody, IsScript, TagHidesText;
    std::string Tag;
    bool operator==(const TTokenState& other) const {
      return IsBody == other.IsBody && IsScript == other.IsScript &&
             TagHidesText == other.TagHidesText;
    }
  };

  std::string FPage;
  std::unique_ptr<platform::TRegExpr> FRegExpr;
  int FTitleSize = 0;
  int FDescriptionSize = 0;
  int FKeywordSize = 0;
  int FBodySize = 5000;
  std::string FBodyText;
  std::string FTag;
  bool FTagHidesText = false;  // FTag is a style, script or comment tag
  bool IsBody = false;
  bool IsScript = false;
  bool FBlocksDeleted = false;  // the page holds no comment or script block
  // The state before and after the last run over the page; reset when the page changes.
  std::optional<std::pair<TTokenState, TTokenState>> FLastRun;
  // BodyPlainText of the body text for the BodySize it was made with; reset with the body text.
  std::optional<std::pair<int, std::string>> FPlainText;
};

// Position in AText (1-based) of the first ASubstr, case-sensitive, in the window from AStartPos
// up to (not including) AEndPos when AEndPos is positive, else to the end; 0 when none.
int PosEx(std::string_view ASubstr, std::string_view AText, int AStartPos, int AEndPos);
// The next "<script".."</script" block (lower case only, nested openers matched) at or after
// AStartPos, with the one character after its end; an unclosed opener is passed over.
bool ExtractScript(std::string_view AText, int& APos, int AStartPos, int& ALen);
// The same for "<!--".."-->".
bool ExtractComment(std::string_view AText, int& APos, int AStartPos, int& ALen);

// The address inside a search engine's redirect link (the text after its first "*"), else AUrl.
std::string CastUrl(std::string_view AUrl);
// "http://" and the host of AUrl ("http://" alone when it has none).
std::string GetHREFHost(std::string_view AUrl);

// Runs the expression over AText match after match, calling AOnMatch for each; a text that hits
// the engine's limits ends the loop with one log line. There is no pause between matches: the
// crawl threads that run the rules have a lower priority than the main thread, which keeps the
// window responsive without a system call per match.
void ForEachMatch(platform::TRegExpr& ARegExpr, std::string_view AText,
                  const std::function<void()>& AOnMatch);

}  // namespace UWebParser
