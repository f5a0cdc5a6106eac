// The extraction object of one page: its page, limits, expression and body state, handed to the
// units that do the work.
#include "parser/UWebParser.h"

#include "parser/UPageBlocks.h"

namespace UWebParser {

// APage is taken by value and moved into FPage, so a caller that passes a temporary or moves its
// string in pays for no copy of the page.
TWebParser::TWebParser(std::string APage)
    : FPage(std::move(APage)), FRegExpr(platform::GetRegExpr()) {}

TWebParser::~TWebParser() = default;

bool TWebParser::ExtractBody(std::string& ABodyText) {
  // FBodySize is read at each call, so a new limit takes effect on the next run. Since the run
  // also strips FPage, call order matters: ExtractEmail finds an address inside a comment before
  // this call but not after it.
  ABodyText = FBody.Extract(FPage, FBodySize);
  return true;
}

bool TWebParser::ExtractMetaTag(std::string& ATitle, std::string& ADescription,
                                std::string& AKeywords, std::string& ALastModified) {
  // The limits go in by position as title, description, keywords; swapping two would still
  // compile. The last-modified text gets no limit.
  UPageText::TMetaData meta =
      UPageText::ReadMetaData(*FRegExpr, FPage, {FTitleSize, FDescriptionSize, FKeywordSize});
  ATitle = std::move(meta.Title);
  ADescription = std::move(meta.Description);
  AKeywords = std::move(meta.Keywords);
  ALastModified = std::move(meta.LastModified);
  return true;
}

void TWebParser::DeleteJavaScript() {
  // FBody keeps state from one run to the next, so it must be told when the page text changes
  // outside its own Extract.
  if (UPageBlocks::DeleteScripts(FPage)) FBody.PageChanged();
}

void TWebParser::DeleteComment() {
  if (UPageBlocks::DeleteComments(FPage)) FBody.PageChanged();
}

std::string TWebParser::GetPlainText(std::string_view AString) {
  return UPageText::GetPlainText(AString);
}

bool TWebParser::CheckPage(const TStrings& AKeywords, bool AndCondition, TStrings& AKeywords1) {
  return UExtractionRules::CheckPage(*FRegExpr, FPage, AKeywords, AndCondition, AKeywords1);
}

bool TWebParser::ExtractEmail(const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                              TStrings& AList) {
  return UExtractionRules::ExtractEmail(*FRegExpr, FPage, AContainKeywords, ANotContainKeywords,
                                        AList);
}

bool TWebParser::ExtractPhone(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                              std::string_view APhonePrefixes, std::string_view AFaxPrefixes) {
  std::string body;
  // The rule sees only text within BodySize: with a limit of 1000, a number starting at character
  // 1200 is missed. FPage loses its comments and scripts here too.
  ExtractBody(body);
  return UExtractionRules::ExtractPhone(*FRegExpr, body, ANumberCount, AKeywords, AList,
                                        APhonePrefixes, AFaxPrefixes);
}

bool TWebParser::ExtractFax(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                            std::string_view AFaxPrefixes) {
  // The body is extracted afresh even right after ExtractPhone, because neither method keeps its
  // copy.
  std::string body;
  ExtractBody(body);
  return UExtractionRules::ExtractFax(*FRegExpr, body, ANumberCount, AKeywords, AList,
                                      AFaxPrefixes);
}

bool TWebParser::ExtractUrl(bool ABase, TStrings& AList) {
  return UExtractionRules::ExtractUrl(*FRegExpr, FPage, ABase, AList);
}

bool TWebParser::ExtractImageUrl(std::string_view AExt, TStrings& AList, std::string AUrlBase,
                                 std::string_view AUrl) {
  return UExtractionRules::ExtractImageUrl(*FRegExpr, FPage, AExt, AList, std::move(AUrlBase),
                                           AUrl);
}

}  // namespace UWebParser
