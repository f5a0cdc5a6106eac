// Comment and script blocks, found from the places of all their openers and closers taken once.
#include "parser/UPageBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

namespace UPageBlocks {
namespace {

constexpr std::string_view kScriptOpen = "<script", kScriptClose = "</script";
constexpr size_t kScriptTail = 9;  // "</script" and the character after it
constexpr std::string_view kCommentOpen = "<!--", kCommentClose = "-->";
constexpr size_t kCommentTail = 3;

// Position of the first ASubstr (not empty) that lies whole in AText from AFrom up to ATo; npos
// when none.
size_t FindIn(std::string_view AText, std::string_view ASubstr, size_t AFrom, size_t ATo) {
  if (ATo <= AFrom) return std::string_view::npos;
  const void* at = memmem(AText.data() + AFrom, ATo - AFrom, ASubstr.data(), ASubstr.size());
  return at == nullptr ? std::string_view::npos : static_cast<const char*>(at) - AText.data();
}

// Every place of ASubstr in AText.
std::vector<size_t> Occurrences(std::string_view ASubstr, std::string_view AText) {
  std::vector<size_t> found;
  for (size_t at = FindIn(AText, ASubstr, 0, AText.size()); at != std::string_view::npos;
       at = FindIn(AText, ASubstr, at + 1, AText.size())) {
    found.push_back(at);
  }
  return found;
}

// The blocks of one kind over one fixed text, from the places of its openers and closers: a page
// full of blocks costs one scan. Reads the places where they are kept; made and used at once.
class TBlockFinder {
 public:
  TBlockFinder(const TBlockFinder&) = delete;
  TBlockFinder& operator=(const TBlockFinder&) = delete;

  static TBlockFinder Scripts(const TTagMarks& AMarks) {
    return TBlockFinder(AMarks.ScriptOpen, AMarks.ScriptClose, {}, kScriptOpen.size(), kScriptTail);
  }
  // The closers are looked for only when there is an opener.
  static TBlockFinder Comments(std::string_view AText, const TTagMarks& AMarks) {
    return TBlockFinder(
        AMarks.CommentOpen, {},
        AMarks.CommentOpen.empty() ? std::vector<size_t>() : Occurrences(kCommentClose, AText),
        kCommentOpen.size(), kCommentTail);
  }

  // An opener's block ends at the closer that matches it: the first closer after it, moved on
  // by one closer for each further opener that ends before that first closer. An opener without
  // enough closers is passed over.
  std::optional<TBlock> Find(size_t AFrom) const {
    for (auto opener = std::lower_bound(FOpen.begin(), FOpen.end(), AFrom); opener != FOpen.end();
         ++opener) {
      const auto first = std::upper_bound(FClose.begin(), FClose.end(), *opener);
      if (first == FClose.end()) return std::nullopt;  // no later opener has a closer either
      const auto nestedEnd = std::partition_point(
          opener + 1, FOpen.end(), [&](size_t at) { return at + FOpenLength <= *first; });
      const auto nested = nestedEnd - (opener + 1);
      if (FClose.end() - first > nested) return TBlock{*opener, first[nested] - *opener + FTail};
    }
    return std::nullopt;
  }

 private:
  // AClose, or AFoundClose when AClose is empty.
  TBlockFinder(std::span<const size_t> AOpen, std::span<const size_t> AClose,
               std::vector<size_t> AFoundClose, size_t AOpenLength, size_t ATail)
      : FFoundClose(std::move(AFoundClose)),
        FOpen(AOpen),
        FClose(AClose.empty() ? std::span<const size_t>(FFoundClose) : AClose),
        FOpenLength(AOpenLength),
        FTail(ATail) {}

  const std::vector<size_t> FFoundClose;  // before FClose, which may read it
  const std::span<const size_t> FOpen, FClose;
  const size_t FOpenLength, FTail;
};

// Removes every block from AText (after a block, the search goes on where it began); true when
// anything was removed. AKept receives the parts of the text that are left.
bool DeleteBlocks(std::string& AText, const TBlockFinder& AFinder, std::vector<TKept>& AKept) {
  AKept.clear();
  std::optional<TBlock> block = AFinder.Find(0);
  if (!block) return false;
  std::string out;
  out.reserve(AText.size());
  size_t kept = 0;  // start of the text not yet copied
  do {
    AKept.push_back({kept, block->Pos});
    out.append(AText, kept, block->Pos - kept);
    kept = std::min(AText.size(), block->Pos + block->Len);
  } while (kept < AText.size() && (block = AFinder.Find(kept)));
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

// A 1-based start position as an index; positions before the text count as its start.
size_t FromOne(int APos) {
  return static_cast<size_t>(std::max(APos, 1)) - 1;
}

// A block in the 1-based form.
bool ToOne(const std::optional<TBlock>& ABlock, int& APos, int& ALen) {
  if (!ABlock) return false;
  APos = static_cast<int>(ABlock->Pos) + 1;
  ALen = static_cast<int>(ABlock->Len);
  return true;
}

}  // namespace

TTagMarks::TTagMarks(std::string_view AText) {
  Note(AText, 0, AText.size());
}

TTagMarks::TTagMarks(const TTagMarks& AOld, const std::vector<TKept>& AKept, size_t AOldSize,
                     std::string_view ANew) {
  // The longest mark: one that starts this far before a join may reach past it.
  constexpr size_t kLongest = kScriptClose.size();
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

void TTagMarks::Note(std::string_view AText, size_t AFrom, size_t ATo) {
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

std::optional<TBlock> FindScript(std::string_view AText, size_t AFrom) {
  const TTagMarks marks(AText);
  return TBlockFinder::Scripts(marks).Find(AFrom);
}

std::optional<TBlock> FindComment(std::string_view AText, size_t AFrom) {
  const TTagMarks marks(AText);
  return TBlockFinder::Comments(AText, marks).Find(AFrom);
}

bool DeleteScripts(std::string& AText) {
  const TTagMarks marks(AText);
  std::vector<TKept> kept;
  return DeleteBlocks(AText, TBlockFinder::Scripts(marks), kept);
}

bool DeleteComments(std::string& AText) {
  const TTagMarks marks(AText);
  std::vector<TKept> kept;
  return DeleteBlocks(AText, TBlockFinder::Comments(AText, marks), kept);
}

bool DeleteCommentsAndScripts(std::string& APage, std::optional<TTagMarks>& AMarks) {
  // One scan of the marks serves both kinds of block and the page that is left.
  AMarks.emplace(APage);
  const bool comments = DeleteBlocks(APage, TBlockFinder::Comments(APage, *AMarks), *AMarks);
  const bool scripts = DeleteBlocks(APage, TBlockFinder::Scripts(*AMarks), *AMarks);
  return comments || scripts;
}

bool HoldsBlocks(std::string_view AText, const TTagMarks& AMarks) {
  return TBlockFinder::Comments(AText, AMarks).Find(0) || TBlockFinder::Scripts(AMarks).Find(0);
}

int PosEx(std::string_view ASubstr, std::string_view AText, int AStartPos, int AEndPos) {
  const size_t from = FromOne(AStartPos);
  if (ASubstr.empty() || from >= AText.size()) return 0;
  const size_t to = AEndPos > 0 ? std::min(AText.size(), FromOne(AEndPos)) : AText.size();
  const size_t at = FindIn(AText, ASubstr, from, to);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool ExtractScript(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return ToOne(FindScript(AText, FromOne(AStartPos)), APos, ALen);
}

bool ExtractComment(std::string_view AText, int& APos, int AStartPos, int& ALen) {
  return ToOne(FindComment(AText, FromOne(AStartPos)), APos, ALen);
}

}  // namespace UPageBlocks
