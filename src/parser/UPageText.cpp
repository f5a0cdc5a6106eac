// Body text, references and entities, meta data, and the searches the rules share.
#include "parser/UPageText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "parser/UPageBlocks.h"
#include "parser/kxFastHTMLParser.h"
#include "platform/Cp1252.h"

namespace UPageText {

using UPageBlocks::TTagMarks;

namespace {

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// ReplaceAll in place; the text is left alone when it holds no occurrence. True when it held one.
bool Replace(std::string& text, std::string_view what, std::string_view with) {
  if (text.find(what) == std::string::npos) return false;
  text = ReplaceAll(text, what, with);
  return true;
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
// new reference with the text around it ('&#38;#65;' gives 'A'), in one pass. The output keeps the
// starts of its unfinished references ("&", "&#", "&#12"): a "&" puts the one before it aside,
// and decoding that "&" brings it back; any other character that does not continue the last one
// ends them all.
std::string DecodeNumericReferences(std::string_view text, bool ASemicolon) {
  if (text.find("&#") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::vector<size_t> open;
  auto openLength = [&] { return open.empty() ? 0 : out.size() - open.back(); };
  std::vector<int> pending;  // characters still to append, the next one last; -1 = end of text
  size_t next = 0;
  while (true) {
    if (pending.empty()) {
      if (open.empty() && next < text.size() && text[next] != '&') {
        const size_t amp = std::min(text.find('&', next), text.size());
        out.append(text, next, amp - next);
        next = amp;
        continue;
      }
      if (next > text.size()) break;
      pending.push_back(next < text.size() ? static_cast<unsigned char>(text[next]) : -1);
      ++next;
    }
    const int c = pending.back();
    if (openLength() >= 3 && (ASemicolon ? c == ';' : !IsDigit(c))) {
      const char decoded = ReferenceChar(std::string_view(out).substr(open.back() + 2));
      out.resize(open.back());
      open.pop_back();
      if (ASemicolon) pending.pop_back();  // the ";" belongs to the reference
      pending.push_back(static_cast<unsigned char>(decoded));
      continue;
    }
    pending.pop_back();
    if (c < 0) continue;
    if (c == '&') {
      open.push_back(out.size());
    } else if (!(c == '#' && openLength() == 1) && !(IsDigit(c) && openLength() >= 2)) {
      open.clear();
    }
    out += static_cast<char>(c);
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
static_assert(std::all_of(std::begin(kEntities), std::end(kEntities), [](const TEntity& e) {
  return (e.Found.size() == 1 && e.Replaced.size() == 1) || e.Found.front() == '&';
}));
// Each byte after the one-character entries of kEntities.
constexpr auto kSingleCharEntities = [] {
  std::array<char, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<char>(c);
  for (const TEntity& e : kEntities) {
    if (e.Found.size() == 1) map[static_cast<unsigned char>(e.Found[0])] = e.Replaced[0];
  }
  return map;
}();

std::string Cut(std::string text, int limit) {
  if (limit != 0) text.resize(std::min(text.size(), static_cast<size_t>(std::max(limit, 0))));
  return text;
}

// AText with the ALength characters at each of the places AAt (ascending, apart) replaced by
// AWith.
std::string ReplaceAt(std::string_view AText, const std::vector<size_t>& AAt, size_t ALength,
                      std::string_view AWith) {
  std::string out;
  out.reserve(AText.size());
  size_t from = 0;
  for (const size_t at : AAt) {
    out.append(AText.substr(from, at - from));
    out.append(AWith);
    from = at + ALength;
  }
  out.append(AText.substr(from));
  return out;
}

// Whether AText begins with the literal APrefix; its length known when compiled, the test takes a
// few instructions, not a call.
template <size_t N>
bool BeginsWith(std::string_view AText, const char (&APrefix)[N]) {
  return AText.size() >= N - 1 && std::memcmp(AText.data(), APrefix, N - 1) == 0;
}

// AText's plain text cut to ALimit. A long text is decoded from its start only: a start that
// ends in a blank decodes to the start of the whole text's plain text, because no reference or
// entity reaches over a blank and trimming and collapsing work from the left.
std::string PlainTextStart(std::string_view AText, int ALimit) {
  for (size_t length = 2 * static_cast<size_t>(std::max(ALimit, 0)) + 64;
       ALimit > 0 && length < AText.size(); length *= 2) {
    const size_t blank = AText.find(' ', length);
    if (blank == std::string_view::npos) break;
    std::string plain = GetPlainText(AText.substr(0, blank + 1));
    if (plain.size() >= static_cast<size_t>(ALimit)) return Cut(std::move(plain), ALimit);
  }
  return Cut(GetPlainText(AText), ALimit);
}

// The value of the first of the META patterns that matches, cut to ALimit; '' when none does.
std::string MetaValue(platform::TRegExpr& ARegExpr, std::string_view APage,
                      std::string_view APattern, int AGroup, int ALimit, bool& AMatched) {
  ARegExpr.SetExpression(APattern);
  AMatched = ARegExpr.Exec(APage);
  LogLimit(ARegExpr);
  return AMatched ? Cut(GetPlainText(ARegExpr.MatchView(AGroup)), ALimit) : std::string();
}

// The TITLE element's text: the group holds the rest of the opening tag too, cut off here.
std::string MetaTitle(platform::TRegExpr& ARegExpr, std::string_view APage, int ALimit) {
  ARegExpr.SetModifierG(false);
  ARegExpr.SetExpression("<title(.*)</title>");
  // The match starts at the first "<title" and ends at the first "</title>" after it.
  const size_t open = FindNoCase(APage, "<title");
  const size_t close = open == std::string::npos ? open : FindNoCase(APage, "</title>", open);
  const bool matched = close != std::string::npos && ARegExpr.Exec(APage.substr(0, close + 8));
  LogLimit(ARegExpr);
  std::string title = matched ? GetPlainText(ARegExpr.MatchView(1)) : std::string();
  ARegExpr.SetModifierG(true);
  if (!matched) return title;
  title.erase(0, title.find('>') + 1);  // nothing when there is no ">"
  return ALimit == 0 ? GetPlainText(title) : Cut(title, ALimit);
}

}  // namespace

size_t FindNoCase(std::string_view AText, std::string_view AWhat, size_t AFrom) {
  constexpr size_t npos = std::string_view::npos;
  const auto hasCase = [](char c) {
    return platform::LowerCharAscii(static_cast<unsigned char>(c)) !=
           platform::UpperCharAscii(static_cast<unsigned char>(c));
  };
  // The last character without letter case (the ":" of "mailto:") is looked for alone: one
  // memchr finds it, and it is rarer in a page than a letter.
  // A text without letters is looked for as it is.
  if (std::none_of(AWhat.begin(), AWhat.end(), hasCase)) return AText.find(AWhat, AFrom);
  size_t anchor = AWhat.size();
  while (anchor > 0 && hasCase(AWhat[anchor - 1])) --anchor;
  if (anchor > 0) {
    const size_t k = anchor - 1;
    for (size_t at = AText.find(AWhat[k], AFrom + k); at != npos;
         at = AText.find(AWhat[k], at + 1)) {
      if (at - k + AWhat.size() > AText.size()) return npos;
      if (platform::SameTextAscii(AText.substr(at - k, AWhat.size()), AWhat)) return at - k;
    }
    return npos;
  }
  const char lower = static_cast<char>(platform::LowerCharAscii(AWhat.front()));
  const char upper = static_cast<char>(platform::UpperCharAscii(AWhat.front()));
  // The next place of each case of the first character, each searched (memchr) only once it is
  // passed: a search for either of two characters would cost a set look-up per byte.
  size_t nextLower = AText.find(lower, AFrom);
  size_t nextUpper = AText.find(upper, AFrom);
  while (true) {
    const size_t at = std::min(nextLower, nextUpper);
    if (at == npos || at + AWhat.size() > AText.size()) return npos;
    if (platform::SameTextAscii(AText.substr(at, AWhat.size()), AWhat)) return at;
    if (nextLower == at) nextLower = AText.find(lower, at + 1);
    if (nextUpper == at) nextUpper = AText.find(upper, at + 1);
  }
}

std::string ReplaceAll(std::string_view AText, std::string_view AWhat, std::string_view AWith,
                       bool AIgnoreCase) {
  auto find = [&](size_t from) {
    return AIgnoreCase ? FindNoCase(AText, AWhat, from) : AText.find(AWhat, from);
  };
  size_t at = find(0);
  if (at == std::string_view::npos) return std::string(AText);
  std::string out;
  out.reserve(AText.size());
  size_t from = 0;
  for (; at != std::string_view::npos; at = find(from)) {
    out.append(AText, from, at - from);
    out += AWith;
    from = at + AWhat.size();
  }
  out.append(AText, from);
  return out;
}

std::string CollapseBlanks(std::string_view AText) {
  std::string out(AText);
  const auto bothBlank = [](char a, char b) { return a == ' ' && b == ' '; };
  out.erase(std::unique(out.begin(), out.end(), bothBlank), out.end());
  return out;
}

void LogLimit(const platform::TRegExpr& ARegExpr) {
  if (ARegExpr.LimitHit()) {
    ULog::AppLog().LogMessage("Regular expression gave up at its match limit: " +
                              ARegExpr.Expression());
  }
}

void ForEachMatch(platform::TRegExpr& ARegExpr, std::string_view AText,
                  const std::function<void()>& AOnMatch) {
  for (bool found = ARegExpr.Exec(AText); found; found = ARegExpr.ExecNext()) AOnMatch();
  LogLimit(ARegExpr);
}

std::string GetPlainText(std::string_view AString) {
  std::string text = DecodeNumericReferences(AString, true);
  if (Contains(text, "&#")) text = DecodeNumericReferences(text, false);
  // Every entity of more than one character starts with "&": once the text holds none, the rest
  // are skipped. The one-character ones (quote, tab, line ends) meet no other entity's text, so
  // they are swapped in one pass.
  bool hasAmpersand = Contains(text, "&");
  for (const TEntity& entity : kEntities) {
    if (entity.Found.size() > 1 && hasAmpersand && Replace(text, entity.Found, entity.Replaced)) {
      hasAmpersand = Contains(text, "&");
    }
  }
  // Swapping, collapsing runs of blanks and trimming in one pass: collapsing before trimming
  // gives what collapsing after it does, as trimming takes every blank at the ends.
  // Written without a branch per character: blanks and words alternate too often to guess.
  char* const chars = text.data();
  size_t kept = 0;
  bool blank = false;  // the last character kept is a blank
  for (size_t i = 0; i < text.size(); ++i) {
    const char swapped = kSingleCharEntities[static_cast<unsigned char>(chars[i])];
    const bool isBlank = swapped == ' ';
    chars[kept] = swapped;
    kept += !(isBlank && blank);
    blank = isBlank;
  }
  text.resize(kept);
  return UUtils::Trim(text);
}

std::string TBodyText::Extract(std::string& APage, int ABodySize) {
  std::optional<TTagMarks> marks;  // of the page as it stands, once taken
  if (!FBlocksDeleted) {
    if (UPageBlocks::DeleteCommentsAndScripts(APage, marks)) FLastRun.reset();
    // A page that a further run would leave as it is (which nothing else changes) holds no
    // block any more.
    FBlocksDeleted = !UPageBlocks::HoldsBlocks(APage, *marks);
  }
  // The same page from the same state gives the same text as the last run.
  const TTokenState start{IsBody, IsScript, FTagHidesText, FTag};
  if (FLastRun && FLastRun->first == start) {
    std::tie(IsBody, IsScript, FTagHidesText, FTag) =
        std::tie(FLastRun->second.IsBody, FLastRun->second.IsScript, FLastRun->second.TagHidesText,
                 FLastRun->second.Tag);
    return PlainText(ABodySize);
  }
  FBodyText.clear();
  FBodyText.reserve(APage.size());  // the text is part of the page: one allocation, not a dozen
  FPlainText.reset();
  if (!marks) marks.emplace(APage);
  Tokenize(APage, marks->Breaks);
  FLastRun.emplace(start, TTokenState{IsBody, IsScript, FTagHidesText, FTag});
  return PlainText(ABodySize);
}

// Runs the tokenizer over APage with every line break "<br>" (at ABreaks) a blank.
void TBodyText::Tokenize(const std::string& APage, const std::vector<size_t>& ABreaks) {
  const std::string page = ABreaks.empty() ? std::string() : ReplaceAt(APage, ABreaks, 4, " ");
  // Only the last tag is kept: it is copied once the run is over, not at every tag.
  std::optional<std::string_view> lastTag;
  kxFastHTMLParser::TkxFastHTMLParser::Tokenize(
      page.empty() ? APage.c_str() : page.c_str(),
      [this, &lastTag](std::string_view tag) {
        lastTag = tag;
        OnTag(tag);
      },
      [this](std::string_view text) { OnText(text); });
  if (lastTag)
    FTag = kxFastHTMLParser::TkxFastHTMLParser::CopyBuffer(lastTag->data(), lastTag->size());
}

void TBodyText::OnTag(std::string_view ATag) {
  // Every marker begins with "<": test the markers at each "<" of the tag, by its second
  // character. Hiding tags: "<style", "<script" (each in lower or upper case), "<!--" and "<\/A>".
  bool opensBody = false, closesBody = false, opensScript = false, closesScript = false;
  FTagHidesText = false;
  // The tokenizer's tags begin with their "<": the first one needs no search.
  const size_t first = ATag.starts_with('<') ? 0 : ATag.find('<');
  for (size_t i = first; i != std::string_view::npos; i = ATag.find('<', i + 1)) {
    const std::string_view at = ATag.substr(i);
    if (at.size() < 2) continue;
    switch (at[1]) {
      case 'b':
        opensBody = opensBody || BeginsWith(at, "<body");
        break;
      case 'B':
        opensBody = opensBody || BeginsWith(at, "<BODY");
        break;
      case '/':
        closesBody = closesBody || BeginsWith(at, "</body") || BeginsWith(at, "</BODY");
        closesScript = closesScript || BeginsWith(at, "</script") || BeginsWith(at, "</SCRIPT");
        break;
      case 's':
        opensScript = opensScript || BeginsWith(at, "<script");
        FTagHidesText = FTagHidesText || BeginsWith(at, "<style") || BeginsWith(at, "<script");
        break;
      case 'S':
        opensScript = opensScript || BeginsWith(at, "<SCRIPT");
        FTagHidesText = FTagHidesText || BeginsWith(at, "<STYLE") || BeginsWith(at, "<SCRIPT");
        break;
      case '!':
        FTagHidesText = FTagHidesText || BeginsWith(at, "<!--");
        break;
      case '\\':
        FTagHidesText = FTagHidesText || BeginsWith(at, "<\\/A>");
        break;
    }
  }
  if (opensBody) IsBody = true;
  if (closesBody) IsBody = false;
  if (opensScript) IsScript = true;
  if (closesScript) IsScript = false;
}

void TBodyText::OnText(std::string_view AText) {
  if (IsBody && !IsScript && !FTagHidesText) FBodyText += AText;
}

const std::string& TBodyText::PlainText(int ABodySize) {
  if (!FPlainText || FPlainText->first != ABodySize) {
    FPlainText.emplace(ABodySize, PlainTextStart(FBodyText, ABodySize));
  }
  return FPlainText->second;
}

TMetaData ReadMetaData(platform::TRegExpr& ARegExpr, std::string_view APage,
                       const TMetaLimits& ALimits) {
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
  auto value = [&](const std::string& pattern, int group, int limit, bool& matched) {
    return MetaValue(ARegExpr, APage, pattern, group, limit, matched);
  };
  TMetaData meta;
  bool matched = false;
  // Title, description and keywords: NAME first, else CONTENT first; then the fallback.
  meta.Title = value(nameFirst("TITLE"), 3, ALimits.Title, matched);
  if (!matched) meta.Title = value(contentFirst("TITLE"), 2, ALimits.Title, matched);
  if (!matched) meta.Title = MetaTitle(ARegExpr, APage, ALimits.Title);

  struct TMetaOutput {
    std::string_view Name;
    int Limit;
    std::string& Value;
  };
  for (const TMetaOutput& out : {TMetaOutput{"DESCRIPTION", ALimits.Description, meta.Description},
                                 TMetaOutput{"KEYWORDS", ALimits.Keywords, meta.Keywords}}) {
    out.Value = value(nameFirst(out.Name), 3, out.Limit, matched);
    if (!matched) out.Value = value(contentFirst(out.Name), 2, out.Limit, matched);
    if (out.Value.empty()) out.Value = value(idFirst(out.Name), 4, out.Limit, matched);
  }

  meta.LastModified = value(nameFirst("UPDATED"), 3, 0, matched);
  if (!matched) meta.LastModified = value(contentFirst("UPDATED"), 2, 0, matched);

  for (std::string* text : {&meta.Title, &meta.Description, &meta.Keywords, &meta.LastModified}) {
    *text = UUtils::Trim(*text);
  }
  return meta;
}

}  // namespace UPageText
