// The page text (body text, entities, meta data) and the extraction rules of one page.
#include "parser/UWebParser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "Generic/ULog.h"
#include "Generic/UUtils.h"
#include "parser/UURLUtil.h"
#include "parser/kxFastHTMLParser.h"
#include "platform/Cp1252.h"
#include "platform/StringList.h"

namespace UWebParser {
namespace {

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// Position of the first "what" at or after from, ASCII letter case ignored; npos when none.
size_t FindNoCase(std::string_view text, std::string_view what, size_t from = 0) {
  constexpr size_t npos = std::string_view::npos;
  const auto hasCase = [](char c) {
    return platform::LowerCharAscii(static_cast<unsigned char>(c)) !=
           platform::UpperCharAscii(static_cast<unsigned char>(c));
  };
  // The last character without letter case (the ":" of "mailto:") is looked for alone: one
  // memchr finds it, and it is rarer in a page than a letter.
  // A text without letters is looked for as it is.
  if (std::none_of(what.begin(), what.end(), hasCase)) return text.find(what, from);
  size_t anchor = what.size();
  while (anchor > 0 && hasCase(what[anchor - 1])) --anchor;
  if (anchor > 0) {
    const size_t k = anchor - 1;
    for (size_t at = text.find(what[k], from + k); at != npos; at = text.find(what[k], at + 1)) {
      if (at - k + what.size() > text.size()) return npos;
      if (platform::SameTextAscii(text.substr(at - k, what.size()), what)) return at - k;
    }
    return npos;
  }
  const char lower = static_cast<char>(platform::LowerCharAscii(what.front()));
  const char upper = static_cast<char>(platform::UpperCharAscii(what.front()));
  // The next place of each case of the first character, each searched (memchr) only once it is
  // passed: a search for either of two characters would cost a set look-up per byte.
  size_t nextLower = text.find(lower, from);
  size_t nextUpper = text.find(upper, from);
  while (true) {
    const size_t at = std::min(nextLower, nextUpper);
    if (at == npos || at + what.size() > text.size()) return npos;
    if (platform::SameTextAscii(text.substr(at, what.size()), what)) return at;
    if (nextLower == at) nextLower = text.find(lower, at + 1);
    if (nextUpper == at) nextUpper = text.find(upper, at + 1);
  }
}

// Every occurrence of what (exact, or ASCII letter case ignored) replaced, left to right.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with,
                       bool ignoreCase = false) {
  auto find = [&](size_t from) {
    return ignoreCase ? FindNoCase(text, what, from) : text.find(what, from);
  };
  size_t at = find(0);
  if (at == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (; at != std::string_view::npos; at = find(from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  out.append(text, from);
  return out;
}

// The same in place; the text is left alone when it holds no occurrence. True when it held one.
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

// Every run of blanks made one, in place.
void CollapseBlanksInPlace(std::string& text) {
  const auto bothBlank = [](char a, char b) { return a == ' ' && b == ' '; };
  text.erase(std::unique(text.begin(), text.end(), bothBlank), text.end());
}

std::string CollapseBlanks(std::string_view text) {
  std::string out(text);
  CollapseBlanksInPlace(out);
  return out;
}

std::string Cut(std::string text, int limit) {
  if (limit != 0) text.resize(std::min(text.size(), static_cast<size_t>(std::max(limit, 0))));
  return text;
}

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

void LogLimit(const platform::TRegExpr& ARegExpr) {
  if (ARegExpr.LimitHit()) {
    ULog::AppLog().LogMessage("Regular expression gave up at its match limit: " +
                              ARegExpr.Expression());
  }
}

constexpr std::string_view kScriptOpen = "<script", kScriptClose = "</script";
constexpr int kScriptTail = 9;  // "</script" and the character after it
constexpr std::string_view kCommentOpen = "<!--", kCommentClose = "-->";
constexpr int kCommentTail = 3;

// A part of a text that DeleteBlocks keeps: where it begins and ends in the text before.
struct TKept {
  size_t Begin, End;
};

// The places (0-based) of the marks that begin with "<" in one fixed text, taken in one pass
// from "<" to "<" rather than one search per mark: the blocks' openers and closers and the line
// breaks "<br>" in any letter case.
class TTagMarks {
 public:
  explicit TTagMarks(std::string_view AText) { Note(AText, 0, AText.size()); }

  // The marks of ANew, the text that keeps the parts AKept of the text whose marks AOld are: the
  // old marks that lie whole inside a part, moved, and those near a join read again from ANew.
  TTagMarks(const TTagMarks& AOld, const std::vector<TKept>& AKept, size_t AOldSize,
            std::string_view ANew) {
    const std::array<const std::vector<size_t>*, 4> old = {&AOld.CommentOpen, &AOld.ScriptOpen,
                                                           &AOld.ScriptClose, &AOld.Breaks};
    const std::array<std::vector<size_t>*, 4> mine = {&CommentOpen, &ScriptOpen, &ScriptClose,
                                                      &Breaks};
    std::array<size_t, 4> next{};  // of each kind, the first old mark not yet passed
    size_t moved = 0;              // where the part starts in ANew
    for (const TKept& part : AKept) {
      // A part that the text does not end after is joined to another text: a mark that may
      // reach past its end is read again.
      const bool joined = part.End != AOldSize;
      const size_t again =
          joined ? part.End - std::min(part.End - part.Begin, kLongest - 1) : part.End;
      for (size_t kind = 0; kind < old.size(); ++kind) {
        const std::vector<size_t>& marks = *old[kind];
        for (; next[kind] < marks.size() && marks[next[kind]] < part.End; ++next[kind]) {
          const size_t at = marks[next[kind]];
          if (at >= part.Begin && at < again) mine[kind]->push_back(at - part.Begin + moved);
        }
      }
      const size_t length = part.End - part.Begin;
      if (joined) Note(ANew, again - part.Begin + moved, length + moved);
      moved += length;
    }
  }

  std::vector<size_t> CommentOpen, ScriptOpen, ScriptClose, Breaks;

 private:
  static constexpr size_t kLongest = kScriptClose.size();

  // Notes the marks whose "<" stands from AFrom up to ATo.
  void Note(std::string_view AText, size_t AFrom, size_t ATo) {
    const char* const begin = AText.data();
    const char* const end = begin + AText.size();
    const char* const to = begin + ATo;
    for (const char* p = static_cast<const char*>(std::memchr(begin + AFrom, '<', ATo - AFrom));
         p != nullptr; p = static_cast<const char*>(std::memchr(p + 1, '<', to - p - 1))) {
      const std::string_view at(p, static_cast<size_t>(end - p));
      const size_t pos = static_cast<size_t>(p - begin);
      // Most tags are told apart from every mark by their second character alone.
      const char second = at.size() > 1 ? at[1] : '\0';
      if (second == '!' && at.starts_with(kCommentOpen)) {
        CommentOpen.push_back(pos);
      } else if (second == 's' && at.starts_with(kScriptOpen)) {
        ScriptOpen.push_back(pos);
      } else if (second == '/' && at.starts_with(kScriptClose)) {
        ScriptClose.push_back(pos);
      } else if ((second == 'b' || second == 'B') && at.size() >= 4 &&
                 (at[2] == 'r' || at[2] == 'R') && at[3] == '>') {
        Breaks.push_back(pos);
      }
    }
  }
};

// The places counted from 1.
std::vector<int> FromOne(const std::vector<size_t>& APlaces) {
  std::vector<int> places(APlaces.size());
  for (size_t i = 0; i < APlaces.size(); ++i) places[i] = static_cast<int>(APlaces[i]) + 1;
  return places;
}

// Every place (1-based) of sub in text.
std::vector<int> Occurrences(std::string_view sub, std::string_view text) {
  std::vector<int> found;
  for (int p = PosEx(sub, text, 1, 0); p != 0; p = PosEx(sub, text, p + 1, 0)) found.push_back(p);
  return found;
}

// The blocks that DeleteJavaScript and DeleteComment remove, over one fixed text, from the
// places of all openers and closers: a page full of blocks costs one scan.
class TBlockFinder {
 public:
  TBlockFinder(std::vector<int> AOpen, std::vector<int> AClose, int AOpenLength, int ATail)
      : FOpen(std::move(AOpen)),
        FClose(std::move(AClose)),
        FOpenLength(AOpenLength),
        FTail(ATail) {}

  static TBlockFinder Scripts(const TTagMarks& AMarks) {
    return {FromOne(AMarks.ScriptOpen), FromOne(AMarks.ScriptClose),
            static_cast<int>(kScriptOpen.size()), kScriptTail};
  }
  // The closers are looked for only when there is an opener.
  static TBlockFinder Comments(std::string_view AText, const TTagMarks& AMarks) {
    return {FromOne(AMarks.CommentOpen),
            AMarks.CommentOpen.empty() ? std::vector<int>() : Occurrences(kCommentClose, AText),
            static_cast<int>(kCommentOpen.size()), kCommentTail};
  }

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
  std::vector<int> FOpen, FClose;
  int FOpenLength, FTail;
};

// Removes every block from AText (after a block, the search goes on where it began); true when
// anything was removed. AKept receives the parts of the text that are left.
bool DeleteBlocks(std::string& AText, const TBlockFinder& AFinder, std::vector<TKept>& AKept) {
  AKept.clear();
  int pos = 0, len = 0;
  if (!AFinder.Find(1, pos, len)) return false;
  std::string out;
  out.reserve(AText.size());
  size_t kept = 0;  // 0-based start of the text not yet copied
  do {
    AKept.push_back({kept, static_cast<size_t>(pos - 1)});
    out.append(AText, kept, pos - 1 - kept);
    kept = std::min(AText.size(), static_cast<size_t>(pos - 1 + len));
  } while (kept < AText.size() && AFinder.Find(static_cast<int>(kept) + 1, pos, len));
  AKept.push_back({kept, AText.size()});
  out.append(AText, kept);
  AText = std::move(out);
  return true;
}

// DeleteBlocks that leaves in AMarks the marks of the text that is left.
bool DeleteBlocks(std::string& AText, const TBlockFinder& AFinder, TTagMarks& AMarks) {
  std::vector<TKept> kept;
  const size_t size = AText.size();
  if (!DeleteBlocks(AText, AFinder, kept)) return false;
  AMarks = TTagMarks(AMarks, kept, size, AText);
  return true;
}

// Removes the comments, then the scripts of APage, as DeleteComment and DeleteJavaScript do;
// true when either removed a block. AMarks receives the marks of the page that is left.
bool DeleteCommentsAndScripts(std::string& APage, std::optional<TTagMarks>& AMarks) {
  // One scan of the marks serves both kinds of block and the page that is left.
  AMarks.emplace(APage);
  const bool comments = DeleteBlocks(APage, TBlockFinder::Comments(APage, *AMarks), *AMarks);
  const bool scripts = DeleteBlocks(APage, TBlockFinder::Scripts(*AMarks), *AMarks);
  return comments || scripts;
}

// Whether DeleteCommentsAndScripts would remove anything from AText, whose marks AMarks are.
bool HoldsBlocks(std::string_view AText, const TTagMarks& AMarks) {
  int pos = 0, len = 0;
  return TBlockFinder::Comments(AText, AMarks).Find(1, pos, len) ||
         TBlockFinder::Scripts(AMarks).Find(1, pos, len);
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

}  // namespace

void ForEachMatch(platform::TRegExpr& ARegExpr, std::string_view AText,
                  const std::function<void()>& AOnMatch) {
  for (bool found = ARegExpr.Exec(AText); found; found = ARegExpr.ExecNext()) AOnMatch();
  LogLimit(ARegExpr);
}

namespace {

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
    if (!ARegExpr.ExecPos(start + 1)) break;
    from = static_cast<size_t>(ARegExpr.MatchPos(0) - 1) + ARegExpr.MatchView(0).size();
    AOnMatch();
  }
  LogLimit(ARegExpr);
}

}  // namespace

int PosEx(std::string_view ASubstr, std::string_view AText, int AStartPos, int AEndPos) {
  const size_t from = static_cast<size_t>(std::max(AStartPos, 1)) - 1;
  if (ASubstr.empty() || from >= AText.size()) return 0;
  size_t to = AText.size();
  if (AEndPos > 0) to = std::min(to, static_cast<size_t>(std::max(AEndPos - 1, 0)));
  if (to <= from) return 0;
  const void* at = memmem(AText.data() + from, to - from, ASubstr.data(), ASubstr.size());
  return at == nullptr ? 0 : static_cast<int>(static_cast<const char*>(at) - AText.data() + 1);
}

bool ExtractScript(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return TBlockFinder::Scripts(TTagMarks(AText)).Find(AStartPos, APos, ALen);
}

bool ExtractComment(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return TBlockFinder::Comments(AText, TTagMarks(AText)).Find(AStartPos, APos, ALen);
}

TWebParser::TWebParser(std::string APage)
    : FPage(std::move(APage)), FRegExpr(platform::GetRegExpr()) {}

TWebParser::~TWebParser() = default;

void TWebParser::DeleteJavaScript() {
  std::vector<TKept> kept;
  if (DeleteBlocks(FPage, TBlockFinder::Scripts(TTagMarks(FPage)), kept)) FLastRun.reset();
}

void TWebParser::DeleteComment() {
  std::vector<TKept> kept;
  if (DeleteBlocks(FPage, TBlockFinder::Comments(FPage, TTagMarks(FPage)), kept)) {
    FLastRun.reset();
  }
}

std::string TWebParser::GetPlainText(std::string_view AString) {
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

// The body text's plain text cut to BodySize. A long body is decoded from its start only: a
// start that ends in a blank decodes to the start of the whole text's plain text, because no
// reference or entity reaches over a blank and trimming and collapsing work from the left.
std::string TWebParser::BodyPlainText() const {
  const std::string_view body = FBodyText;
  for (size_t length = 2 * static_cast<size_t>(std::max(FBodySize, 0)) + 64;
       FBodySize > 0 && length < body.size(); length *= 2) {
    const size_t blank = body.find(' ', length);
    if (blank == std::string_view::npos) break;
    std::string plain = GetPlainText(body.substr(0, blank + 1));
    if (plain.size() >= static_cast<size_t>(FBodySize)) return Cut(std::move(plain), FBodySize);
  }
  return Cut(GetPlainText(body), FBodySize);
}

namespace {

// Whether AText begins with the literal APrefix; its length known when compiled, the test takes a
// few instructions, not a call.
template <size_t N>
bool BeginsWith(std::string_view AText, const char (&APrefix)[N]) {
  return AText.size() >= N - 1 && std::memcmp(AText.data(), APrefix, N - 1) == 0;
}

}  // namespace

void TWebParser::OnTag(std::string_view ATag) {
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

void TWebParser::OnText(std::string_view AText) {
  if (IsBody && !IsScript && !FTagHidesText) FBodyText += AText;
}

bool TWebParser::ExtractBody(std::string& ABodyText) {
  std::optional<TTagMarks> marks;  // of the page as it stands, once taken
  if (!FBlocksDeleted) {
    if (DeleteCommentsAndScripts(FPage, marks)) FLastRun.reset();
    // A page that a further run would leave as it is (which nothing else changes) holds no
    // block any more.
    FBlocksDeleted = !HoldsBlocks(FPage, *marks);
  }
  // The same page from the same state gives the same text as the last run.
  const TTokenState start{IsBody, IsScript, FTagHidesText, FTag};
  if (FLastRun && FLastRun->first == start) {
    std::tie(IsBody, IsScript, FTagHidesText, FTag) =
        std::tie(FLastRun->second.IsBody, FLastRun->second.IsScript, FLastRun->second.TagHidesText,
                 FLastRun->second.Tag);
    if (!FPlainText || FPlainText->first != FBodySize) {
      FPlainText.emplace(FBodySize, BodyPlainText());
    }
    ABodyText = FPlainText->second;
    return true;
  }
  FBodyText.clear();
  FPlainText.reset();
  if (!marks) marks.emplace(FPage);
  const std::string page =
      marks->Breaks.empty() ? std::string() : ReplaceAt(FPage, marks->Breaks, 4, " ");
  // Only the last tag is kept: it is copied once the run is over, not at every tag.
  std::optional<std::string_view> lastTag;
  kxFastHTMLParser::TkxFastHTMLParser::Tokenize(
      page.empty() ? FPage.c_str() : page.c_str(),
      [this, &lastTag](std::string_view tag) {
        lastTag = tag;
        OnTag(tag);
      },
      [this](std::string_view text) { OnText(text); });
  if (lastTag)
    FTag = kxFastHTMLParser::TkxFastHTMLParser::CopyBuffer(lastTag->data(), lastTag->size());
  FLastRun.emplace(start, TTokenState{IsBody, IsScript, FTagHidesText, FTag});
  FPlainText.emplace(FBodySize, BodyPlainText());
  ABodyText = FPlainText->second;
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
  // The match starts at the first "<title" and ends at the first "</title>" after it.
  const size_t open = FindNoCase(FPage, "<title");
  const size_t close = open == std::string::npos ? open : FindNoCase(FPage, "</title>", open);
  const bool matched =
      close != std::string::npos && FRegExpr->Exec(std::string_view(FPage).substr(0, close + 8));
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

// ---- Extraction rules ----

namespace {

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
    std::string entry = TWebParser::CorrectFoundString(
        ARegExpr.MatchView(ANumberGroup),
        APrefixGroup < 0 ? std::string_view() : ARegExpr.MatchView(APrefixGroup));
    if (AKeywords.Contained(entry)) AList.Add(std::move(entry));
  });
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

TStrings::iterator FindSorted(TStrings& AList, std::string_view AEntry) {
  const auto at = std::lower_bound(AList.begin(), AList.end(), AEntry,
                                   [](const std::string& a, std::string_view b) {
                                     return platform::CompareTextLocale(a, b) < 0;
                                   });
  return at != AList.end() && platform::CompareTextLocale(*at, AEntry) == 0 ? at : AList.end();
}

std::string CastUrl(std::string_view AUrl) {
  const size_t star = AUrl.find('*');
  if (star != std::string_view::npos) {
    for (std::string_view host : kRedirectHosts) {
      if (Contains(AUrl, host)) return std::string(AUrl.substr(star + 1, kRedirectTargetLength));
    }
  }
  return std::string(AUrl);
}

std::string GetHREFHost(std::string_view AUrl) {
  return UUtils::IncludeHeadingHTTP(UURLUtil::THREF(std::string(AUrl)).Host());
}

bool TWebParser::StringContainKeywords(std::string_view AString, const TStrings& AKeywords) {
  return TKeywordPattern(AKeywords).Contained(AString);
}

bool TWebParser::StringNotContainKeywords(std::string_view AString, const TStrings& AKeywords) {
  return TKeywordPattern(AKeywords).NotContained(AString);
}

bool TWebParser::CheckPage(const TStrings& AKeywords, bool AndCondition, TStrings& AKeywords1) {
  AKeywords1.clear();
  if (!AndCondition) {
    const TKeywordPattern keywords(AKeywords);
    if (keywords.Empty()) return true;
    FRegExpr->SetExpression("(" + keywords.Pattern() + ")");
    const bool found = FRegExpr->Exec(FPage);
    LogLimit(*FRegExpr);
    if (found) AKeywords1.push_back(FRegExpr->Match(0));
    return found;
  }
  for (const std::string& keyword : AKeywords) {
    if (IsBlankOrControl(keyword)) continue;
    FRegExpr->SetExpression(keyword);
    const bool found = FRegExpr->Exec(FPage);
    LogLimit(*FRegExpr);
    if (!found) {
      AKeywords1.clear();
      return false;
    }
    AKeywords1.push_back(keyword);
  }
  return true;
}

bool TWebParser::ExtractEmail(const TStrings& AContainKeywords, const TStrings& ANotContainKeywords,
                              TStrings& AList) {
  AList.clear();
  TKeywordPattern contain(AContainKeywords), notContain(ANotContainKeywords);
  // Every address has an "@" or "%40" right after a run of address characters, and can only
  // start in that run at its first letter or digit. So the pattern is tried once, anchored there,
  // for each separator: the matches of a search over the whole page, without its cost on long
  // runs of letters.
  const std::string decodedLinks = DecodeMailLinks(FPage);
  const std::string_view page = decodedLinks.empty() ? std::string_view(FPage) : decodedLinks;
  FRegExpr->SetExpression(kEmailPattern);
  FRegExpr->SetInput(page);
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
    if (start < separator && FRegExpr->ExecPos(start + 1, true)) {
      const std::string_view found = FRegExpr->MatchView(0);
      if (contain.Contained(found) && notContain.NotContained(found)) {
        addresses.Add(ReplaceAll(found, "%40", "@"));
      }
      offset = FRegExpr->MatchPos(0) - 1 + found.size();
    } else if (FRegExpr->LimitHit()) {
      break;
    } else {
      offset = separator + 1;
    }
  }
  LogLimit(*FRegExpr);
  AList = addresses.Take();

  if (!AList.empty()) {
    // Names from mail links. Every match ends in "</a>": the search stops at the last one. And
    // every match holds "mailto:" inside the tag that its "<a" opens.
    FRegExpr->SetExpression(kMailLinkPattern);
    ForEachTagMatch(*FRegExpr, UpToLast(page, "</a>"), "mailto:", [&] {
      // A decoded escape may leave blanks around the address.
      const std::string address = UUtils::Trim(FRegExpr->MatchView(1));
      const auto entry = FindSorted(AList, address);
      if (entry == AList.end()) return;
      TWebParser link("<body>" + ReplaceAll(FRegExpr->MatchView(2), "mailto:", "", true) +
                      "</body>");
      std::string name;
      link.ExtractBody(name);
      if (name.empty() || platform::SameTextLocale(ReplaceAll(name, " ", ""), address)) return;
      // Replaced in place: the entry's address (the same under the case rule) stays its start,
      // and a comma sorts below every character an address goes on with, so the order holds.
      *entry = address + "," + name;
    });
  }

  for (std::string& entry : AList) {
    if (Contains(entry, ",")) continue;
    const std::string name = UUtils::Csv(entry, 0, "@");
    entry.append(1, ',').append(name);
  }
  return !AList.empty();
}

std::string TWebParser::CorrectFoundString(std::string_view AString, std::string_view APrefix) {
  const std::string number = CleanFound(AString);
  std::string digits;
  for (char c : number) {
    if (c != ' ' && c != '(' && c != ')' && c != '-' && c != '+') digits += c;
  }
  return number + "," + digits + "," + CleanFound(APrefix);
}

bool TWebParser::ExtractPhone(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                              std::string_view APhonePrefixes, std::string_view AFaxPrefixes) {
  std::string body;
  ExtractBody(body);
  AList.clear();
  const std::string phonePrefix =
      ReplaceAll(ReplaceAll(PrefixGroup(APhonePrefixes), " ", R"([\s]+)"), "\"", "");
  TKeywordPattern keywords(AKeywords);
  TResultList numbers;
  FindNumbers(*FRegExpr, "(" + NumberShapes(ANumberCount) + R"()|[+]\d+\s*\d+\s*[-]*\s*\d+\s*\d+)",
              body, 0, -1, keywords, numbers);
  FindNumbers(*FRegExpr, phonePrefix + R"([:-\s]+([(]?\d*[)]?[\s]+[\d- ]{6,}\d))", body, 2, 1,
              keywords, numbers);
  FindNumbers(*FRegExpr, phonePrefix + FaxBracket(AFaxPrefixes) + R"((\d+[-]?[\d-]{6,}\d))", body,
              2, 1, keywords, numbers);
  AList = numbers.Take();
  return !AList.empty();
}

bool TWebParser::ExtractFax(int ANumberCount, const TStrings& AKeywords, TStrings& AList,
                            std::string_view AFaxPrefixes) {
  std::string body;
  ExtractBody(body);
  AList.clear();
  const std::string faxPrefix = PrefixGroup(AFaxPrefixes);
  TKeywordPattern keywords(AKeywords);
  TResultList numbers;
  FindNumbers(*FRegExpr, faxPrefix + R"([:\s-]+()" + NumberShapes(ANumberCount) + ")", body, 2, 1,
              keywords, numbers);
  FindNumbers(*FRegExpr, faxPrefix + R"([:\s-]+([(]?\d*[)]?[\s]?[\d- ]{6,}\d))", body, 2, 1,
              keywords, numbers);
  FindNumbers(*FRegExpr, faxPrefix + R"([ ](\d+[-]?[\d-]{6,}\d))", body, 2, 1, keywords, numbers);
  AList = numbers.Take();
  return !AList.empty();
}

bool TWebParser::ExtractUrl(bool ABase, TStrings& AList) {
  TResultList urls;
  // Every match holds "://" inside the tag that its "<a" opens.
  FRegExpr->SetExpression(kUrlPattern);
  ForEachTagMatch(*FRegExpr, FPage, "://", [&] {
    std::string_view address = FRegExpr->MatchView(3);
    // A link opened with a single quote ends before the next one (the pattern's address part
    // stops only at a double quote, a blank or a ">").
    if (FRegExpr->MatchView(1).starts_with('\'')) address = address.substr(0, address.find('\''));
    std::string entry = UUtils::IncludeHeadingHTTP(UURLUtil::URLDecode(CastUrl(address)));
    urls.Add(ABase ? GetHREFHost(entry) : std::move(entry));
  });
  AList = urls.Take();
  return !AList.empty();
}

std::string TWebParser::GetImageLink(std::string_view ABase, std::string_view AUrl,
                                     std::string_view ALink) {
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

bool TWebParser::ExtractImageUrl(std::string_view AExt, TStrings& AList, std::string AUrlBase,
                                 std::string_view AUrl) {
  TStrings extensions;
  if (!AExt.empty()) {
    for (std::string& ext : platform::SetCommaText(ReplaceAll(AExt, ";*", ","))) {
      extensions.push_back(ext.starts_with('*') ? ext.substr(1) : ext);
    }
  }
  if (!AUrlBase.ends_with('/')) AUrlBase += '/';
  TResultList images;
  FRegExpr->SetExpression(kImagePattern);
  ForEachMatch(*FRegExpr, FPage, [&] {
    std::string_view source = FRegExpr->MatchView(1);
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

}  // namespace UWebParser
