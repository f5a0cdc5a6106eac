#include "parser/UHTTPDocument.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Generic/ULog.h"
#include "platform/Cp1252.h"

namespace UHTTPDocument {

using namespace UURLUtil;

namespace {

constexpr size_t npos = std::string_view::npos;
// Every scanning loop stops after this many steps.
constexpr int MaxSteps = 10000;

constexpr TCharSet TagWordEnd("\n\r <>");
constexpr TCharSet TagEnd(">");
constexpr TCharSet Blanks(" \r\n");
constexpr TCharSet BlanksAndGt(" \r\n>");

void LogStop(std::string_view AMessage) {
  ULog::AppLog().LogMessage(AMessage);
}

// The text as a string list gives it back: up to a zero byte, each line (ended by CR LF, CR or
// LF) followed by CR LF.
std::string LinesText(std::string_view Text) {
  Text = Text.substr(0, Text.find('\0'));
  const char* const data = Text.data();
  const size_t n = Text.size();
  std::string result;
  result.reserve(n + n / 32 + 2);
  size_t start = 0;
  while (start < n) {
    const auto* lf = static_cast<const char*>(std::memchr(data + start, '\n', n - start));
    const size_t lineEnd = lf ? static_cast<size_t>(lf - data) : n;
    const auto* cr = static_cast<const char*>(std::memchr(data + start, '\r', lineEnd - start));
    size_t end = lineEnd, next = lineEnd + 1;
    if (cr) {
      end = static_cast<size_t>(cr - data);
      next = end + 1 < n && data[end + 1] == '\n' ? end + 2 : end + 1;
    }
    result.append(data + start, end - start);
    result += "\r\n";
    start = next;
  }
  return result;
}

// Where a block ends: the start of its end tag and the end tag's ">" (both the text's end when
// the block runs to it); Closed tells whether a ">" ends it.
struct TTagEnd {
  size_t ContentEnd;
  size_t CloseAt;
  bool Closed;
};

// Finds the first ">" from From whose text before it (blanks, CR, LF and ">" skipped) ends with
// the end mark CTag, any case.
TTagEnd GetTagEnd(std::string_view Buffer, size_t From, std::string_view CTag) {
  const size_t elen = CTag.size();
  size_t previousGt = npos, previousLast = 0;
  int steps = 0;
  for (size_t gt = Buffer.find('>', From); gt != npos; gt = Buffer.find('>', gt + 1)) {
    if (++steps > MaxSteps) {
      LogStop("GetTagEnd stop count.");
      return {gt, gt, true};
    }
    // The last character before this ">"; a run back to the ">" before gives what that one gave.
    size_t last = gt == 0 ? 0 : gt - 1;
    while (last > 0 && BlanksAndGt.Has(Buffer[last])) {
      if (last == previousGt) {
        last = previousLast;
        break;
      }
      --last;
    }
    previousGt = gt;
    previousLast = last;
    if (last + 1 >= elen && platform::SameTextAscii(Buffer.substr(last + 1 - elen, elen), CTag)) {
      const size_t markStart = last + 1 - elen;
      const size_t tagStart = markStart == 0 ? 0 : StrSkipCharR(Buffer, markStart - 1, Blanks);
      return {tagStart, gt, true};
    }
  }
  return {Buffer.size(), Buffer.size(), false};
}

// Where the attributes of a tag end: at the first ">" outside quotes, else at the end of the text.
// Once one tag's quotes have run to the end, the ends of all later tags come from a table made in
// one backward pass: a page of META tags whose quotes never close costs no rescan per tag.
class TTagEnds {
 public:
  explicit TTagEnds(std::string_view Buffer) : FBuffer(Buffer) {}

  size_t From(size_t Pos) {
    if (!FEnds.empty() && Pos >= FBase) return FEnds[Pos - FBase];
    const size_t end = Pos + static_cast<size_t>(StrPosUnQuoted(FBuffer.substr(Pos), TagEnd));
    if (end == FBuffer.size()) Build(Pos);
    return end;
  }

 private:
  // For each position from Base on: where a reading that starts there outside quotes stops.
  void Build(size_t Base) {
    const size_t n = FBuffer.size();
    FBase = Base;
    FEnds.assign(n - Base + 1, n);
    size_t outside = n, inDouble = n, inSingle = n;  // where a reading from the next position stops
    for (size_t i = n; i-- > Base;) {
      switch (FBuffer[i]) {
        case '>':
          outside = i;
          break;
        case '"':
          std::swap(outside, inDouble);
          break;
        case '\'':
          std::swap(outside, inSingle);
          break;
      }
      FEnds[i - Base] = outside;
    }
  }

  std::string_view FBuffer;
  size_t FBase = 0;
  std::vector<size_t> FEnds;
};

// For each byte, the rows from 1 on whose name begins with it in either letter case (one bit each).
const std::array<uint32_t, 256>& RowsByFirstChar() {
  static const std::array<uint32_t, 256> rows = [] {
    std::array<uint32_t, 256> table{};
    for (size_t row = 1; row < KnownTags.size(); ++row) {
      const auto first = static_cast<unsigned char>(KnownTags[row].NTag[0]);
      table[first] |= 1u << row;
      table[platform::LowerCharAscii(first)] |= 1u << row;
    }
    return table;
  }();
  return rows;
}

// Whether a tag word that begins with the byte may name a tag whose text is read: a word that
// cannot moves the scan on as an unknown tag does, without its length or row being needed.
bool MayNameReadTag(char First) {
  static const uint32_t read = [] {
    uint32_t rows = 0;
    for (size_t row = 1; row < KnownTags.size(); ++row)
      if (KnownTags[row].TTag != ttOthers && KnownTags[row].TTag != ttJScript) rows |= 1u << row;
    return rows;
  }();
  return (RowsByFirstChar()[static_cast<unsigned char>(First)] & read) != 0;
}

bool IsOneOf(std::string_view Name, std::initializer_list<std::string_view> Names) {
  return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

}  // namespace

void THREFDocument::Parse() {
  const std::string buffer = LinesText(HTML);
  switch (FHREF.GetFileType()) {
    case feCSS:
      ParseByKeywords(buffer, KeywordsCSS);
      break;
    case feScript:
      ParseByKeywords(buffer, KeywordsJS);
      break;
    case feIMG:
    case feMEDIA:
    case feJava:
    case feAX:
    case fePDF:
    case feTxt:
      // A file that is no page is read only when a query may have made it one.
      if (!FHREF.Arguments().empty()) ParseByTags(buffer);
      break;
    default:
      ParseByTags(buffer);
  }
}

void THREFDocument::ParsePlainText() {
  ParseByKeywords(LinesText(HTML), KeywordsCSS);
}

void THREFDocument::DoAddHyperlink(std::string_view Hyperlink, std::string_view Raw,
                                   std::string_view Tag) {
  if (Hyperlink.empty() || Hyperlink == "#") return;
  if (THREF* href = FHREFList.AddLink(URLDecode(Hyperlink, FDecoded))) {
    href->Raw = Raw;
    href->Tag = Tag;
  }
  if (OnFoundHyperlink) OnFoundHyperlink(*this, std::string(Hyperlink));
}

TKnownTags THREFDocument::CheckCurrentTag(std::string_view Buffer, int len) {
  if (Buffer.empty() || len <= 0) return ktUnknown;
  const std::string_view word = Buffer.substr(0, static_cast<size_t>(len));
  const auto begins = [word](std::string_view name) {
    if (word.size() > name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (platform::UpperCharAscii(static_cast<unsigned char>(word[i])) !=
          static_cast<unsigned char>(name[i]))
        return false;
    return true;
  };
  // Only rows whose name begins with the word's first letter can match.
  for (uint32_t rows = RowsByFirstChar()[static_cast<unsigned char>(word[0])]; rows != 0;
       rows &= rows - 1) {
    const int row = std::countr_zero(rows);
    if (begins(KnownTags[static_cast<size_t>(row)].NTag)) return static_cast<TKnownTags>(row);
  }
  return ktUnknown;
}

void THREFDocument::AddTag(std::string_view TagName, std::string_view Tag) {
  const auto attribute = [&Tag](std::string_view name) { return ExtractAttributeValue(Tag, name); };
  // The link goes into FValue, whose buffer serves every tag of the page.
  std::string& link = FValue;
  link.clear();
  if (IsOneOf(TagName, {"A", "AREA", "LINK"})) {
    ExtractAttributeValue(Tag, "HREF", link);
  } else if (IsOneOf(TagName, {"IMG", "FRAME", "IFRAME", "BGSOUND", "EMBED"})) {
    ExtractAttributeValue(Tag, "SRC", link);
  } else if (TagName == "OBJECT") {
    ExtractAttributeValue(Tag, "CODEBASE", link);
  } else if (IsOneOf(TagName, {"TD", "TABLE"})) {
    ExtractAttributeValue(Tag, "BACKGROUND", link);
  } else if (TagName == "BODY") {
    ExtractAttributeValue(Tag, "BACKGROUND", link);
    const std::string onLoad = attribute("ONLOAD");
    if (!onLoad.empty()) {
      DoAddHyperlink(link, link, TagName);
      // The arguments of the call: the text after the first "(", at most 10240 characters.
      const size_t paren = onLoad.find('(');
      const std::string call = onLoad.substr(paren == npos ? 0 : paren + 1, 10240);
      for (const std::string& param : ExtractParamList(call)) DoAddHyperlink(param, call, TagName);
      link.clear();
    }
  } else if (TagName == "PARAM") {
    if (platform::UpperCaseAscii(attribute("NAME")) == "MOVIE")
      ExtractAttributeValue(Tag, "VALUE", link);
  } else if (TagName == "STYLE") {
    ParseAdditionalLinks(Tag, KeywordsCSS);
  } else if (TagName == "META") {
    const std::string name = platform::UpperCaseAscii(attribute("NAME"));
    if (name == "KEYWORD" || name == "KEYWORDS") FKeyword = attribute("CONTENT");
    if (name == "DESCRIPTION") FDescription = attribute("CONTENT");
  } else if (TagName == "TITLE") {
    FTitle.assign(Tag);
  } else if (TagName == "SCRIPT") {
    ExtractAttributeValue(Tag, "SRC", link);
    if (link.empty()) {
      ParseByKeywords(Tag, KeywordsJS);
      if (OnFoundScript) OnFoundScript(*this, "SCRIPT", std::string(Tag));
    }
  } else if (IsOneOf(TagName, {"?", "?PHP"})) {
    ParseAdditionalLinks(Tag, KeywordsPHP);
    if (OnFoundScript) OnFoundScript(*this, std::string(TagName), std::string(Tag));
  } else if (TagName.find('%') != npos) {
    if (OnFoundScript) OnFoundScript(*this, std::string(TagName), std::string(Tag));
  }
  DoAddHyperlink(link, Tag, TagName);
}

void THREFDocument::ParseByTags(std::string_view Buffer) {
  Buffer = Buffer.substr(0, Buffer.find('\0'));
  const size_t n = Buffer.size();
  TTagEnds tagEnds(Buffer);
  size_t pp = 0;
  int steps = 0;
  while (pp < n) {
    if (++steps > MaxSteps) {
      LogStop("ParseByTag stop count.");
      return;
    }
    const size_t lt = Buffer.find('<', pp);
    if (lt == npos) return;
    pp = lt + 1;
    pp += StrSkipChar(Buffer.substr(pp), Blanks);
    if (pp >= n) return;
    if (!MayNameReadTag(Buffer[pp])) {
      ++pp;
      continue;
    }
    const int wordLen = StrPosUnQuoted(Buffer.substr(pp), TagWordEnd);
    const TKnownTags row = CheckCurrentTag(Buffer.substr(pp), wordLen);
    const TTagRec& tag = KnownTags[row];
    // Length of the text handed to AddTag, and how far the scan then moves on.
    std::ptrdiff_t body = 0, skip = 1;
    switch (tag.TTag) {
      case ttSingle:
      case ttTD:
        pp += static_cast<size_t>(wordLen);
        body = skip = static_cast<std::ptrdiff_t>(tagEnds.From(pp) - pp);
        // A META tag with a quote left open ends at its first ">" all the same.
        if (row == ktMeta && pp + static_cast<size_t>(body) == n) {
          const size_t gt = Buffer.find('>', pp);
          if (gt != npos) body = skip = static_cast<std::ptrdiff_t>(gt - pp);
        }
        break;
      case ttClosed: {
        pp += static_cast<size_t>(wordLen);
        pp += StrSkipChar(Buffer.substr(pp), BlanksAndGt);
        const TTagEnd end = GetTagEnd(Buffer, pp, tag.CTag);
        body = static_cast<std::ptrdiff_t>(end.ContentEnd) - static_cast<std::ptrdiff_t>(pp);
        skip = static_cast<std::ptrdiff_t>(end.CloseAt - pp);
        break;
      }
      case ttPScript:
      case ttAScript: {
        // The row's length may reach past a short tag word, never past the text.
        pp = std::min(pp + static_cast<size_t>(tag.len), n);
        pp += StrSkipChar(Buffer.substr(pp), BlanksAndGt);
        const TTagEnd end = GetTagEnd(Buffer, pp, tag.CTag);
        body = skip = static_cast<std::ptrdiff_t>(end.Closed ? end.CloseAt + 1 - pp : n - pp);
        break;
      }
      case ttJScript:
      case ttOthers:
        break;
    }
    if (pp >= n) return;
    if (body > 0) AddTag(tag.NTag, Buffer.substr(pp, static_cast<size_t>(body)));
    pp += static_cast<size_t>(skip);
  }
}

void THREFDocument::ParseByKeywords(std::string_view Buffer,
                                    std::span<const std::string_view> Keywords) {
  if (Buffer.empty()) return;
  TParamReader reader(Buffer);
  for (const std::string_view keyword : Keywords) {
    size_t pos = 0;
    for (int steps = 1;; ++steps) {
      if (steps > MaxSteps) {
        LogStop("ParseByKeywords stop count.");
        break;
      }
      const size_t found = Buffer.find(keyword, pos);
      if (found == npos) break;
      pos = found + keyword.size();
      for (int blanks = 1; pos < Buffer.size() && Buffer[pos] == ' '; ++blanks, ++pos) {
        if (blanks > MaxSteps) {
          LogStop("ParseByKeywords2 stop count.");
          break;
        }
      }
      if (pos < Buffer.size() && (Buffer[pos] == '(' || Buffer[pos] == '=')) {
        const std::string link = reader.Extract(pos, 0);
        DoAddHyperlink(link, link, "");
        pos += link.size() + 1;
      }
    }
  }
}

void THREFDocument::ParseAdditionalLinks(std::string_view Code,
                                         std::span<const std::string_view> Keywords) {
  TParamReader reader(Code);
  for (const std::string_view keyword : Keywords) {
    size_t pos = 0;
    for (int steps = 1;; ++steps) {
      if (steps > MaxSteps) {
        LogStop("ParseAdditionalLinks stop count.");
        break;
      }
      const size_t found = Code.find(keyword, pos);
      if (found == npos) break;
      pos = found + keyword.size();
      const bool call = pos < Code.size() &&
                        (Code[pos] == '(' || (pos + 1 < Code.size() && Code[pos + 1] == '('));
      if (call) {
        const std::string link = reader.Extract(pos, 0);
        DoAddHyperlink(link, link, "");
        pos = Code.find(')', pos);
        if (pos == npos) break;
      }
    }
  }
}

void THREFDocument::Assign(const THREFDocument& Source) {
  FHREFList = Source.FHREFList;
  FHREF.Assign(Source.FHREF);
  HTML = Source.HTML;
  FTitle = Source.FTitle;
  FKeyword = Source.FKeyword;
  FDescription = Source.FDescription;
}

}  // namespace UHTTPDocument
