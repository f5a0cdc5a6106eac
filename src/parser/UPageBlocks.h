#pragma once
// The comment and script blocks of a page and the tag marks they are found from. Positions are
// 0-based; only PosEx, ExtractScript and ExtractComment count from 1, as their callers do.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UPageBlocks {

// A part of a text that a deletion keeps: where it begins and ends in the text before.
struct TKept {
  size_t Begin, End;
};

// The places of the marks that begin with "<" in one fixed text, taken in one pass from "<" to
// "<" rather than one search per mark: the blocks' openers and closers and the line breaks "<br>"
// in any letter case.
class TTagMarks {
 public:
  explicit TTagMarks(std::string_view AText);
  // The marks of ANew, the text that keeps the parts AKept of the text whose marks AOld are: the
  // old marks that lie whole inside a part, moved, and those near a join read again from ANew.
  TTagMarks(const TTagMarks& AOld, const std::vector<TKept>& AKept, size_t AOldSize,
            std::string_view ANew);

  std::vector<size_t> CommentOpen, ScriptOpen, ScriptClose, Breaks;

 private:
  // Notes the marks whose "<" stands from AFrom up to ATo.
  void Note(std::string_view AText, size_t AFrom, size_t ATo);
};

// A block: where it starts and how many characters it takes (the closer and the one character
// after it, which may reach past the text's end).
struct TBlock {
  size_t Pos, Len;
};

// The next "<script".."</script" block (lower case only, nested openers matched) at or after
// AFrom; an unclosed opener is passed over.
std::optional<TBlock> FindScript(std::string_view AText, size_t AFrom);
// The same for "<!--".."-->".
std::optional<TBlock> FindComment(std::string_view AText, size_t AFrom);

// Remove every script block, or every comment block, from AText (after a block the search goes
// on where it began); true when anything was removed.
bool DeleteScripts(std::string& AText);
bool DeleteComments(std::string& AText);
// Removes the comments, then the scripts of APage; true when either removed a block. AMarks
// receives the marks of the page that is left.
bool DeleteCommentsAndScripts(std::string& APage, std::optional<TTagMarks>& AMarks);
// Whether DeleteCommentsAndScripts would remove anything from AText, whose marks AMarks are.
bool HoldsBlocks(std::string_view AText, const TTagMarks& AMarks);

// Position in AText (1-based) of the first ASubstr, case-sensitive, in the window from AStartPos
// up to (not including) AEndPos when AEndPos is positive, else to the end; 0 when none.
int PosEx(std::string_view ASubstr, std::string_view AText, int AStartPos, int AEndPos);
// FindScript and FindComment from AStartPos (1-based): APos is 1-based, ALen the block's length.
bool ExtractScript(std::string_view AText, int& APos, int AStartPos, int& ALen);
bool ExtractComment(std::string_view AText, int& APos, int AStartPos, int& ALen);

}  // namespace UPageBlocks
