#pragma once
// The extraction object of one downloaded page: its visible body text, its meta data and the
// rules that harvest e-mail addresses, phone and fax numbers and links from it. A parser and its
// regular expressions belong to the one crawl thread that created them.
#include <memory>
#include <string>
#include <string_view>

#include "parser/UExtractionRules.h"
#include "parser/UPageText.h"
#include "platform/RegExpr.h"

namespace UWebParser {

// The names of the parser's units that its callers use with it.
using UExtractionRules::CastUrl;
using UExtractionRules::GetHREFHost;
using UExtractionRules::TResultList;
using UExtractionRules::TStrings;

// One page and what the parser's units keep for it: UPageBlocks finds the comment and script
// blocks, UPageText reads the body text and meta data, UExtractionRules runs the rules.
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

  // UPageText::GetPlainText, as the callers of the parser name it.
  static std::string GetPlainText(std::string_view AString);

  // The rules of UExtractionRules.h on this page with the parser's own expression: the e-mail,
  // link and keyword rules read the page as it stands now, the phone and fax rules its body text
  // (ExtractBody runs again).
  bool CheckPage(const TStrings& AKeywords, bool AndCondition, TStrings& AKeywords1);
  bool ExtractEmail(const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                    TStrings& AList);
  bool ExtractPhone(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                    std::string_view APhonePrefixes, std::string_view AFaxPrefixes);
  bool ExtractFax(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                  std::string_view AFaxPrefixes);
  bool ExtractUrl(bool ABase, TStrings& AList);
  bool ExtractImageUrl(std::string_view AExt, TStrings& AList, std::string AUrlBase,
                       std::string_view AUrl);

 private:
  std::string FPage;
  std::unique_ptr<platform::TRegExpr> FRegExpr;
  int FTitleSize = 0;
  int FDescriptionSize = 0;
  int FKeywordSize = 0;
  int FBodySize = UPageText::kDefaultBodySize;
  UPageText::TBodyText
      FBody;  // the body text and the tokenizer's state, which carry over between runs
};

}  // namespace UWebParser
