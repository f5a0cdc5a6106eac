#pragma once
// The text of a page: its visible body text, the decoding of references and entities, its meta
// data, and the text searches and match loops that the extraction rules share.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/RegExpr.h"

namespace UPageText {

// The body text's length limit of a new parser.
constexpr int kDefaultBodySize = 5000;

// Decodes numeric references and the common named entities, turns tabs and line ends into
// blanks, trims and collapses runs of blanks. Tags stay.
std::string GetPlainText(std::string_view AString);

// The visible body text of a page, with the tokenizer's state that carries over from one run to
// the next and the result of the last run, which a run over the same page from the same state
// gives again.
class TBodyText {
 public:
  // The visible text inside the body of APage, entities decoded, blanks collapsed, cut to
  // ABodySize (0 = no limit). Deletes the page's comments and lower-case scripts first. APage is
  // the same page at every call: changed only here, or else followed by PageChanged.
  std::string Extract(std::string& APage, int ABodySize);
  // The page was changed by someone else: the last run no longer stands for it.
  void PageChanged() { FLastRun.reset(); }

 private:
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

  void Tokenize(const std::string& APage, const std::vector<size_t>& ABreaks);
  void OnTag(std::string_view ATag);
  void OnText(std::string_view AText);
  // FBodyText's plain text cut to ABodySize, kept for the size it was made with.
  const std::string& PlainText(int ABodySize);

  std::string FBodyText;
  std::string FTag;
  bool FTagHidesText = false;  // FTag is a style, script or comment tag
  bool IsBody = false;
  bool IsScript = false;
  bool FBlocksDeleted = false;  // the page holds no comment or script block
  // The state before and after the last run over the page; reset when the page changes.
  std::optional<std::pair<TTokenState, TTokenState>> FLastRun;
  // The plain text of the body text for the body size it was made with; reset with the body text.
  std::optional<std::pair<int, std::string>> FPlainText;
};

// The length limits of the meta data; 0 = no limit.
struct TMetaLimits {
  int Title, Description, Keywords;
};
// The meta data of the page's META and TITLE tags, each trimmed; '' for what it does not hold.
struct TMetaData {
  std::string Title, Description, Keywords, LastModified;
};
TMetaData ReadMetaData(platform::TRegExpr& ARegExpr, std::string_view APage,
                       const TMetaLimits& ALimits);

// Position of the first AWhat at or after AFrom, ASCII letter case ignored; npos when none.
size_t FindNoCase(std::string_view AText, std::string_view AWhat, size_t AFrom = 0);
// Every occurrence of AWhat (exact, or ASCII letter case ignored) replaced, left to right.
std::string ReplaceAll(std::string_view AText, std::string_view AWhat, std::string_view AWith,
                       bool AIgnoreCase = false);
// Every run of blanks made one.
std::string CollapseBlanks(std::string_view AText);

// One log line when the expression's last search gave up at its limits.
void LogLimit(const platform::TRegExpr& ARegExpr);
// Runs the expression over AText match after match, calling AOnMatch for each; a text that hits
// the engine's limits ends the loop with one log line. There is no pause between matches: the
// crawl threads that run the rules have a lower priority than the main thread, which keeps the
// window responsive without a system call per match.
void ForEachMatch(platform::TRegExpr& ARegExpr, std::string_view AText,
                  const std::function<void()>& AOnMatch);

}  // namespace UPageText
