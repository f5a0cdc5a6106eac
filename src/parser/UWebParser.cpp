// Page text: body text, entities and meta data of one page.
#include "parser/UWebParser.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "parser/kxFastHTMLParser.h"
#include "platform/Cp1252.h"

namespace UWebParser {
namespace {

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// Every occurrence of what (exact, or ASCII letter case ignored) replaced, left to right.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with,
                       bool ignoreCase = false) {
  std::string out;
  size_t from = 0;
  while (from + what.size() <= text.size()) {
    size_t at = std::string_view::npos;
    if (!ignoreCase) {
      at = text.find(what, from);
    } else {
      for (size_t i = from; i + what.size() <= text.size(); ++i) {
        if (platform::SameTextAscii(text.substr(i, what.size()), what)) {
          at = i;
          break;
        }
      }
    }
    if (at == std::string_view::npos) break;
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  if (from == 0) return std::string(text);
  out.append(text, from);
  return out;
}

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// The character of a decimal reference: its code when from 32 to 255, else a blank.
char ReferenceChar(std::string_view digits) {
  unsigned value = 0;
  for (char d : digits) {
    value = value * 10 + (d - '0');
    if (value > 255) return ' ';
  }
  return value >= 32 ? static_cast<char>(value) : ' ';
}

// Decodes "&#digits;" (ASemicolon) or "&#digits" references with the result of replacing the
// leftmost reference again and again from the text's start, where a decoded character can form a
// new reference with the text around it ('&#38;#65;' gives 'A'), in one pass: each character is
// appended to the output, which tracks where an unfinished reference ("&", "&#", "&#12") began.
std::string DecodeNumericReferences(std::string_view text, bool ASemicolon) {
  std::string out;
  std::vector<int> open;  // open[k]: start of the unfinished reference that out[0..k] ends in
  out.reserve(text.size());
  open.reserve(text.size());
  // Characters since the start of the unfinished reference, 0 when there is none.
  auto openLength = [&] { return open.empty() || open.back() < 0 ? 0 : out.size() - open.back(); };
  auto withDigits = [&] { return openLength() >= 3; };
  auto reduce = [&] {
    const char c = ReferenceChar(std::string_view(out).substr(open.back() + 2));
    out.resize(open.back());
    open.resize(out.size());
    return c;
  };
  std::vector<int> pending;  // characters still to append, the next one last; -1 = end of text
  size_t next = 0;
  while (true) {
    if (pending.empty()) {
      if (next < text.size()) {
        pending.push_back(static_cast<unsigned char>(text[next++]));
      } else if (next == text.size()) {
        pending.push_back(-1);
        ++next;
      } else {
        break;
      }
    }
    const int c = pending.back();
    if (ASemicolon ? c == ';' && withDigits() : !IsDigit(c) && withDigits()) {
      if (ASemicolon) pending.pop_back();
      pending.push_back(static_cast<unsigned char>(reduce()));
      continue;
    }
    pending.pop_back();
    if (c < 0) continue;
    int start = -1;
    if (c == '&') {
      start = static_cast<int>(out.size());
    } else if ((c == '#' && openLength() == 1) || (IsDigit(c) && openLength() >= 2)) {
      start = open.back();
    }
    out += static_cast<char>(c);
    open.push_back(start);
  }
  return out;
}

struct TEntity {
  std::string_view Found, Replaced;
};
// Applied in this order, each to every occurrence, case-sensitive.
constexpr TEntity kEntities[] = {
    {"\"", "'"},          {"&quot;", "'"},      {"&amp;", "&"},       {"&lt;", "<"},
    {"&gt;", ">"},        {"&nbsp;", " "},      {"&nbsp", " "},       {"&iexcl;", "\xA1"},
    {"&cent;", "\xA2"},   {"&pound;", "\xA3"},  {"&copy;", "\xA9"},   {"&raquo;", "\xBB"},
    {"&laquo;", "\xAB"},  {"&reg;", "\xAE"},    {"&Ntilde;", "\xD1"}, {"&ntilde;", "\xF1"},
    {"&ndash;", "\x96"},  {"&ouml;", "\xD6"},   {"&Aacute;", "\xC1"}, {"&aacute;", "\xE1"},
    {"&Ccedil;", "\xC7"}, {"&ccedil;", "\xE7"}, {"&Eacute;", "\xC9"}, {"&eacute;", "\xE9"},
    {"&Uuml;", "\xDC"},   {"&uuml;", "\xFC"},   {"&Ocirc;", "\xD4"},  {"&ocirc;", "\xF4"},
    {"&rsaquo;", ">"},    {"&lsaquo;", "<"},    {"&rsquo;", "\x92"},  {"&lsquo;", "\x91"},
    {"&ldquo;", "\x93"},  {"&rdquo;", "\x94"},  {"&trade;", "\x99"},  {"&middot;", "\xB7"},
    {"&#xD;", " "},       {"&mdash;", "\x97"},  {"\t", " "},          {"\r", " "},
    {"\n", " "},
};

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  }
  return out;
}

std::string Cut(std::string text, int limit) {
  if (limit != 0) text.resize(std::min(text.size(), static_cast<size_t>(std::max(limit, 0))));
  return text;
}

// The text up to the end of its last "what" (ASCII letter case ignored), '' when none: every match
// of a pattern that ends in that literal lies inside it, and a search that cannot succeed does
// not scan on to the end of a long page from every start.
std::string_view UpToLast(std::string_view text, std::string_view what) {
  for (size_t i = text.size(); i >= what.size(); --i) {
    if (platform::SameTextAscii(text.substr(i - what.size(), what.size()), what)) {
      return text.substr(0, i);
    }
  }
  return {};
}

void LogLimit(const platform::TRegExpr& ARegExpr) {
  if (ARegExpr.LimitHit()) {
    ULog::AppLog().LogMessage("Regular expression gave up at its match limit: " +
                              ARegExpr.Expression());
  }
}

// The blocks that DeleteJavaScript and DeleteComment remove, over one fixed text. The positions
// of all openers and closers are taken once, so a page full of blocks costs one scan.
class TBlockFinder {
 public:
  TBlockFinder(std::string_view AText, std::string_view AOpen, std::string_view AClose, int ATail)
      : FOpen(Occurrences(AOpen, AText)),
        FClose(Occurrences(AClose, AText)),
        FOpenLength(static_cast<int>(AOpen.size())),
        FTail(ATail) {}

  // An opener's block ends at the closer that matches it: the first closer after it, moved on
  // by one closer for each further opener that ends before that first closer. An opener without
  // enough closers is passed over.
  bool Find(int AStartPos, int& APos, int& ALen) const {
    for (auto opener = std::lower_bound(FOpen.begin(), FOpen.end(), AStartPos);
         opener != FOpen.end(); ++opener) {
      const auto first = std::upper_bound(FClose.begin(), FClose.end(), *opener);
      if (first == FClose.end()) return false;  // no later opener has a closer either
      const auto nestedEnd = std::upper_bound(opener + 1, FOpen.end(), *first - FOpenLength);
      const long nested = std::max(0L, static_cast<long>(nestedEnd - (opener + 1)));
      if (FClose.end() - first > nested) {
        APos = *opener;
        ALen = first[nested] - *opener + FTail;
        return true;
      }
    }
    return false;
  }

 private:
  static std::vector<int> Occurrences(std::string_view sub, std::string_view text) {
    std::vector<int> found;
    for (int p = PosEx(sub, text, 1, 0); p != 0; p = PosEx(sub, text, p + 1, 0)) {
      found.push_back(p);
    }
    return found;
  }

  std::vector<int> FOpen, FClose;
  int FOpenLength, FTail;
};

constexpr std::string_view kScriptOpen = "<script", kScriptClose = "</script";
constexpr int kScriptTail = 9;  // "</script" and the character after it
constexpr std::string_view kCommentOpen = "<!--", kCommentClose = "-->";
constexpr int kCommentTail = 3;

// Removes every block from AText: after a block, the search goes on where it began.
void DeleteBlocks(std::string& AText, const TBlockFinder& AFinder) {
  std::string out;
  size_t kept = 0;  // 0-based start of the text not yet copied
  int pos = 0, len = 0;
  while (kept < AText.size() && AFinder.Find(static_cast<int>(kept) + 1, pos, len)) {
    out.append(AText, kept, pos - 1 - kept);
    kept = std::min(AText.size(), static_cast<size_t>(pos - 1 + len));
  }
  if (kept == 0) return;
  out.append(AText, kept);
  AText = std::move(out);
}

}  // namespace

void MatchPause() {
  const int ms = CFG_MatchPauseMs.load(std::memory_order_relaxed);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ForEachMatch(platform::TRegExpr& ARegExpr, std::string_view AText,
                  const std::function<void()>& AOnMatch) {
  for (bool found = ARegExpr.Exec(AText); found; found = ARegExpr.ExecNext()) {
    AOnMatch();
    MatchPause();
  }
  LogLimit(ARegExpr);
}

int PosEx(std::string_view ASubstr, std::string_view AText, int AStartPos, int AEndPos) {
  const size_t from = static_cast<size_t>(std::max(AStartPos, 1)) - 1;
  if (ASubstr.empty() || from >= AText.size()) return 0;
  size_t to = AText.size();
  if (AEndPos > 0) to = std::min(to, static_cast<size_t>(std::max(AEndPos - 1, 0)));
  if (to <= from) return 0;
  const size_t at = AText.substr(from, to - from).find(ASubstr);
  return at == std::string_view::npos ? 0 : static_cast<int>(from + at + 1);
}

bool ExtractScript(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return TBlockFinder(AText, kScriptOpen, kScriptClose, kScriptTail).Find(AStartPos, APos, ALen);
}

bool ExtractComment(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return TBlockFinder(AText, kCommentOpen, kCommentClose, kCommentTail).Find(AStartPos, APos, ALen);
}

TWebParser::TWebParser(std::string APage)
    : FPage(std::move(APage)), FRegExpr(platform::GetRegExpr()) {}

TWebParser::~TWebParser() = default;

void TWebParser::DeleteJavaScript() {
  DeleteBlocks(FPage, TBlockFinder(FPage, kScriptOpen, kScriptClose, kScriptTail));
}

void TWebParser::DeleteComment() {
  DeleteBlocks(FPage, TBlockFinder(FPage, kCommentOpen, kCommentClose, kCommentTail));
}

std::string TWebParser::GetPlainText(std::string_view AString) {
  std::string text = DecodeNumericReferences(AString, true);
  MatchPause();
  text = DecodeNumericReferences(text, false);
  MatchPause();
  for (const TEntity& entity : kEntities) text = ReplaceAll(text, entity.Found, entity.Replaced);
  text = UUtils::Trim(text);
  MatchPause();
  return Contains(text, "  ") ? CollapseBlanks(text) : text;
}

void TWebParser::OnTag(const std::string& ATag) {
  FTag = ATag;
  if (Contains(ATag, "<body") || Contains(ATag, "<BODY")) IsBody = true;
  if (Contains(ATag, "</body") || Contains(ATag, "</BODY")) IsBody = false;
  if (Contains(ATag, "<script") || Contains(ATag, "<SCRIPT")) IsScript = true;
  if (Contains(ATag, "</script") || Contains(ATag, "</SCRIPT")) IsScript = false;
}

void TWebParser::OnText(const std::string& AText) {
  static constexpr std::string_view kHidingTags[] = {"<style",  "<STYLE",  "<!--style", "<!--STYLE",
                                                     "<script", "<SCRIPT", "<!--",      "<\\/A>"};
  if (!IsBody || IsScript) return;
  for (std::string_view hiding : kHidingTags) {
    if (Contains(FTag, hiding)) return;
  }
  FBodyText += AText;
}

bool TWebParser::ExtractBody(std::string& ABodyText) {
  DeleteComment();
  DeleteJavaScript();
  FBodyText.clear();
  const std::string page = ReplaceAll(FPage, "<br>", " ", true);
  kxFastHTMLParser::TkxFastHTMLParser tokenizer(page.c_str());
  tokenizer.OnFoundTag = [this](kxFastHTMLParser::TkxFastHTMLParser*, const std::string& tag) {
    OnTag(tag);
  };
  tokenizer.OnFoundText = [this](kxFastHTMLParser::TkxFastHTMLParser*, const std::string& text) {
    OnText(text);
  };
  tokenizer.Execute();
  ABodyText = Cut(GetPlainText(FBodyText), FBodySize);
  return true;
}

std::string TWebParser::MetaValue(std::string_view APattern, int AGroup, int ALimit,
                                  bool& AMatched) {
  FRegExpr->SetExpression(APattern);
  AMatched = FRegExpr->Exec(FPage);
  LogLimit(*FRegExpr);
  return AMatched ? Cut(GetPlainText(FRegExpr->MatchView(AGroup)), ALimit) : std::string();
}

// The TITLE element's text: the group holds the rest of the opening tag too, cut off here.
std::string TWebParser::MetaTitle() {
  FRegExpr->SetModifierG(false);
  FRegExpr->SetExpression("<title(.*)</title>");
  const bool matched = FRegExpr->Exec(UpToLast(FPage, "</title>"));
  LogLimit(*FRegExpr);
  std::string title = matched ? GetPlainText(FRegExpr->MatchView(1)) : std::string();
  FRegExpr->SetModifierG(true);
  if (!matched) return title;
  title.erase(0, title.find('>') + 1);  // nothing when there is no ">"
  return FTitleSize == 0 ? GetPlainText(title) : Cut(title, FTitleSize);
}

bool TWebParser::ExtractMetaTag(std::string& ATitle, std::string& ADescription,
                                std::string& AKeywords, std::string& ALastModified) {
  // A META tag with NAME before CONTENT, one with CONTENT before NAME, one with an ID first.
  auto nameFirst = [](std::string_view name) {
    return R"(<META\s+NAME\s*=\s*("?))" + std::string(name) +
           R"(\1\s+CONTENT\s*=\s*("?)([^">]+)\2)";
  };
  auto contentFirst = [](std::string_view name) {
    return R"(<META\s+CONTENT\s*=\s*("?)([^">]*)\1\s+NAME\s*=\s*("?))" + std::string(name) +
           R"(\3)";
  };
  auto idFirst = [](std::string_view name) {
    return R"(<META\s+ID\s*=\s*("?)[^">]+\1\s+NAME\s*=\s*("?))" + std::string(name) +
           R"(\2\s+CONTENT\s*=\s*("?)([^">]+)\3)";
  };
  bool matched = false;
  // Title, description and keywords: NAME first, else CONTENT first; then the fallback.
  ATitle = MetaValue(nameFirst("TITLE"), 3, FTitleSize, matched);
  if (!matched) ATitle = MetaValue(contentFirst("TITLE"), 2, FTitleSize, matched);
  if (!matched) ATitle = MetaTitle();

  struct TMetaOutput {
    std::string_view Name;
    int Limit;
    std::string& Value;
  };
  for (const TMetaOutput& out : {TMetaOutput{"DESCRIPTION", FDescriptionSize, ADescription},
                                 TMetaOutput{"KEYWORDS", FKeywordSize, AKeywords}}) {
    out.Value = MetaValue(nameFirst(out.Name), 3, out.Limit, matched);
    if (!matched) out.Value = MetaValue(contentFirst(out.Name), 2, out.Limit, matched);
    if (out.Value.empty()) out.Value = MetaValue(idFirst(out.Name), 4, out.Limit, matched);
  }

  ALastModified = MetaValue(nameFirst("UPDATED"), 3, 0, matched);
  if (!matched) ALastModified = MetaValue(contentFirst("UPDATED"), 2, 0, matched);

  for (std::string* value : {&ATitle, &ADescription, &AKeywords, &ALastModified}) {
    *value = UUtils::Trim(*value);
  }
  return true;
}

}  // namespace UWebParser
