#pragma once
// Regular expressions on PCRE2 (8-bit, JIT) in the dialect the page parser writes: Perl-like
// syntax with groups, back references and lazy repeats, "\s" as blank, tab, LF, CR and form feed,
// "\w" as ASCII letters, digits and "_", letter case folded by the Windows-1252 locale rule, CR
// and LF as line ends. A "-" beside a class escape inside brackets ("[\d- ]", "[:-\s]") is a
// literal hyphen. Each pattern is compiled once per process and shared between threads; a
// TRegExpr object itself belongs to one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace platform {

struct TRegExprCode;
struct TRegExprMatch;

// An invalid pattern; the message names the pattern and PCRE2's reason.
class ERegExpr : public Exception {
 public:
  using Exception::Exception;
};

// Rewrites a pattern of our dialect into PCRE2 syntax (hyphens beside class escapes in brackets
// are escaped); everything else passes unchanged.
std::string TranslateRegExpr(std::string_view AExpression);

class TRegExpr {
 public:
  TRegExpr();
  ~TRegExpr();
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  // Modifiers: i case-insensitive, s "." matches line ends, m "^"/"$" at every line, g greedy
  // repeats (off makes every repeat lazy and every lazy one greedy), x extended syntax.
  // A new expression or modifier takes effect at the next Exec.
  bool ModifierI() const { return FModifierI; }
  bool ModifierS() const { return FModifierS; }
  bool ModifierM() const { return FModifierM; }
  bool ModifierG() const { return FModifierG; }
  void SetModifierI(bool AValue);
  void SetModifierS(bool AValue);
  void SetModifierM(bool AValue);
  void SetModifierG(bool AValue);

  const std::string& Expression() const { return FExpression; }
  void SetExpression(std::string_view AValue);
  // Compiles now (otherwise the first Exec does); raises ERegExpr on an invalid pattern.
  void Compile();

  // The text to search. It is not copied: it must stay alive and unchanged while searches run
  // and matches are read.
  void SetInput(std::string_view AInput);
  // Searches AInput (which becomes the text) from its start.
  bool Exec(std::string_view AInput);
  // Searches on after the last match (one character further after an empty match).
  bool ExecNext();
  // Searches from the 1-based AOffset; with AAnchored only a match starting exactly there counts.
  bool ExecPos(size_t AOffset, bool AAnchored = false);

  // Groups of the last match: 0 is the whole match. A group that took no part gives the text ''
  // and the position and length -1; so does every group after a failed search.
  std::string Match(int AIndex) const;
  std::string_view MatchView(int AIndex) const;
  long MatchPos(int AIndex) const;  // 1-based
  long MatchLen(int AIndex) const;

  // Whether the last search stopped at a match, depth or stack limit. The text is then treated
  // as holding no further match until the next Exec.
  bool LimitHit() const { return FLimitHit; }

 private:
  bool Search(size_t AOffset, bool AAnchored);
  void Invalidate();
  uint32_t Options() const;

  bool FModifierI = false;
  bool FModifierS = false;
  bool FModifierM = false;
  bool FModifierG = true;
  std::string FExpression;
  std::shared_ptr<const TRegExprCode> FCompiled;
  // The pattern compiled anchored, made at the first anchored search: unlike a search anchored
  // when it runs, it can run as machine code.
  std::shared_ptr<const TRegExprCode> FAnchored;
  std::unique_ptr<TRegExprMatch> FMatch;
  std::string_view FInput;
  bool FMatched = false;
  bool FLimitHit = false;
};

// A new expression object with the modifiers i, s and m on (g on and x off by default), the
// setting every pattern of the page parser runs with.
std::unique_ptr<TRegExpr> GetRegExpr();

}  // namespace platform
