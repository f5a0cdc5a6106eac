#pragma once
// The link scanner: collects every link of one page into a sorted link list. It is no HTML
// parser: it jumps from "<" to "<", knows a tag by the first word after the "<" (KnownTags), reads
// the one attribute of a known tag that can hold a link, and scans style, script and server-script
// blocks for link keywords. Every loop stops after 10000 steps and logs one line when it does.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "parser/UURLUtil.h"

namespace UHTTPDocument {

class THREFDocument {
 public:
  // Called for every link handed to DoAddHyperlink, with the link as found (not yet decoded).
  using TOnFoundHREF = std::function<void(THREFDocument& Sender, const std::string& Link)>;
  // Called for script and server-script blocks with the tag name and the block's text.
  using TOnFoundScript = std::function<void(THREFDocument& Sender, const std::string& TagName,
                                            const std::string& Text)>;

  THREFDocument() = default;
  virtual ~THREFDocument() = default;

  // Scans HTML by tags, or by keywords when HREFSelf names a style sheet or a script.
  void Parse();
  // Scans HTML for the style-sheet keywords only (" url", ":url").
  void ParsePlainText();

  // Adds the decoded link to HREFList and keeps Raw and Tag in its record; ignores '' and "#".
  void DoAddHyperlink(std::string_view Hyperlink, std::string_view Raw, std::string_view Tag);
  // The first row from 1 on whose name begins with the len characters of Buffer (any case).
  static UURLUtil::TKnownTags CheckCurrentTag(std::string_view Buffer, int len);
  // Takes the link (or the block's links) out of the text of a known tag.
  void AddTag(std::string_view TagName, std::string_view Tag);
  void ParseByTags(std::string_view Buffer);
  void ParseByKeywords(std::string_view Buffer, std::span<const std::string_view> Keywords);
  void ParseAdditionalLinks(std::string_view Code, std::span<const std::string_view> Keywords);

  // Takes the links, HREFSelf, HTML, Title, Keyword and Description of Source.
  void Assign(const THREFDocument& Source);

  UURLUtil::THREFList& HREFList() { return FHREFList; }
  const UURLUtil::THREFList& HREFList() const { return FHREFList; }
  // The page's own address; its file type decides how Parse reads the page.
  UURLUtil::THREF& HREFSelf() { return FHREF; }
  const std::string& Title() const { return FTitle; }
  const std::string& Keyword() const { return FKeyword; }
  const std::string& Description() const { return FDescription; }

  // The page text; Parse reads it line by line, each line ended by CR LF, up to a zero byte.
  std::string HTML;
  TOnFoundHREF OnFoundHyperlink;
  TOnFoundScript OnFoundScript;

 private:
  UURLUtil::THREFList FHREFList;
  UURLUtil::THREF FHREF;
  std::string FTitle;
  std::string FKeyword;
  std::string FDescription;
  // Buffers the scan reuses from link to link: an attribute's value and a decoded link.
  std::string FValue;
  std::string FDecoded;
};

// The document the crawl makes for each page.
class THTTPDocument : public THREFDocument {
 public:
  std::string AcceptTypes = "*/*";
};

}  // namespace UHTTPDocument
