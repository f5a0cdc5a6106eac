#include "platform/RegExpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <locale.h>
#include <pcre2.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Cp1252.h"

namespace platform {

// A compiled pattern, shared by every object that sets the same expression and modifiers.
struct TRegExprCode {
  TRegExprCode(pcre2_code* code, bool jit) : Code(code), Jit(jit) {}
  ~TRegExprCode() { pcre2_code_free(Code); }
  TRegExprCode(const TRegExprCode&) = delete;
  TRegExprCode& operator=(const TRegExprCode&) = delete;
  pcre2_code* Code;
  bool Jit;  // machine code was made: unanchored searches call it directly
};

struct TRegExprMatch {
  explicit TRegExprMatch(const pcre2_code* code)
      : Data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~TRegExprMatch() { pcre2_match_data_free(Data); }
  TRegExprMatch(const TRegExprMatch&) = delete;
  TRegExprMatch& operator=(const TRegExprMatch&) = delete;
  pcre2_match_data* Data;
};

namespace {

// Page text is outside input: these bound the work of one search, so that a pattern that
// backtracks badly on some page gives up instead of hanging the crawl thread.
constexpr uint32_t kMatchLimit = 1000000;  // per start position
constexpr uint32_t kDepthLimit = 100000;   // backtracking frames (interpreter)
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
// Compiled patterns kept at most; the cache starts over when full.
constexpr size_t kCacheLimit = 512;

// PCRE2's character tables: lower case (256 bytes), flipped case (256), class bitmaps (320, the
// white-space map first) and character types (256, bit 0x01 white space). The layout has been
// the same since the first PCRE versions.
constexpr size_t kTablesLength = 1088;
constexpr size_t kFccOffset = 256;
constexpr size_t kCbitsSpaceOffset = 512;
constexpr size_t kCtypesOffset = 832;
constexpr uint8_t kCtypeSpace = 0x01;
constexpr unsigned char kVerticalTab = 0x0B;

// Tables of the "C" locale (ASCII classes, whatever locale the process runs in), with letter case
// folded by the Windows-1252 locale rule and the vertical tab taken out of "\s".
const uint8_t* CharacterTables() {
  static const std::array<uint8_t, kTablesLength> tables = [] {
    std::array<uint8_t, kTablesLength> t{};
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(c_locale);
    const uint8_t* made = pcre2_maketables(nullptr);
    uselocale(previous);
    freelocale(c_locale);
    std::memcpy(t.data(), made, kTablesLength);
    pcre2_maketables_free(nullptr, made);
    for (int c = 0; c < 256; ++c) {
      const unsigned char upper = UpperCharLocale(c), lower = LowerCharLocale(c);
      t[c] = lower;
      t[kFccOffset + c] = upper != c ? upper : lower;
    }
    t[kCbitsSpaceOffset + kVerticalTab / 8] &= ~(1u << (kVerticalTab % 8));
    t[kCtypesOffset + kVerticalTab] &= ~kCtypeSpace;
    return t;
  }();
  return tables.data();
}

// One JIT stack per thread; a compiled pattern may run on many threads at once.
pcre2_jit_stack* ThreadJitStack(void*) {
  thread_local const std::unique_ptr<pcre2_jit_stack, void (*)(pcre2_jit_stack*)> stack(
      pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr), pcre2_jit_stack_free);
  return stack.get();
}

pcre2_match_context* MatchContext() {
  // Never freed: compiled patterns and threads may outlive any static owner.
  static pcre2_match_context* const context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, kMatchLimit);
    pcre2_set_depth_limit(c, kDepthLimit);
    pcre2_jit_stack_assign(c, ThreadJitStack, nullptr);
    return c;
  }();
  return context;
}

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

std::shared_ptr<const TRegExprCode> CompilePattern(const std::string& expression,
                                                   uint32_t options) {
  const std::string pattern = TranslateRegExpr(expression);
  std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> context(
      pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
  pcre2_set_character_tables(context.get(), CharacterTables());
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error, &offset, context.get());
  if (code == nullptr) {
    throw ERegExpr("Invalid regular expression \"" + expression + "\": " + ErrorText(error) +
                   " at offset " + std::to_string(offset));
  }
  // Without JIT (not built, or refused by the system) the interpreter runs the pattern.
  const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  return std::make_shared<const TRegExprCode>(code, jit);
}

// Orders the cache's keys (pattern text, options) and lets a look-up use a view of the text, so
// that a hit copies nothing: every page's expressions are looked up again.
struct TPatternOrder {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& AKey, const B& BKey) const {
    if (AKey.second != BKey.second) return AKey.second < BKey.second;
    return std::string_view(AKey.first) < std::string_view(BKey.first);
  }
};

std::shared_ptr<const TRegExprCode> CachedPattern(const std::string& expression, uint32_t options) {
  static std::mutex lock;
  static std::map<std::pair<std::string, uint32_t>, std::shared_ptr<const TRegExprCode>,
                  TPatternOrder>
      cache;
  std::lock_guard guard(lock);
  const std::pair<std::string_view, uint32_t> key(expression, options);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto compiled = CompilePattern(expression, options);
  if (cache.size() >= kCacheLimit) cache.clear();
  cache.emplace(std::make_pair(expression, options), compiled);
  return compiled;
}

bool IsClassEscape(char c) {
  return c != '\0' && std::strchr("dDsSwWhHvV", c) != nullptr;
}

struct TClassItem {
  std::string_view Text;
  bool ClassEscape = false;
};

// Copies the bracket expression that starts at p[start] == '['; returns the index after it.
size_t TranslateClass(std::string_view p, size_t start, std::string& out) {
  size_t j = start + 1;
  std::string head = "[";
  if (j < p.size() && p[j] == '^') head += p[j++];
  std::vector<TClassItem> items;
  while (j < p.size() && (p[j] != ']' || items.empty())) {
    if (p[j] == '\\' && j + 1 < p.size()) {
      items.push_back({p.substr(j, 2), IsClassEscape(p[j + 1])});
      j += 2;
    } else if (p[j] == '[' && j + 1 < p.size() && p[j + 1] == ':' &&
               p.find(":]", j + 2) != std::string_view::npos) {
      const size_t end = p.find(":]", j + 2) + 2;  // a POSIX class such as [:alpha:]
      items.push_back({p.substr(j, end - j), true});
      j = end;
    } else {
      items.push_back({p.substr(j, 1), false});
      ++j;
    }
  }
  out += head;
  for (size_t k = 0; k < items.size(); ++k) {
    const bool besideEscape =
        (k > 0 && items[k - 1].ClassEscape) || (k + 1 < items.size() && items[k + 1].ClassEscape);
    out += items[k].Text == "-" && besideEscape ? std::string_view("\\-") : items[k].Text;
  }
  if (j < p.size()) out += p[j++];  // the closing bracket; without it PCRE2 reports the error
  return j;
}

}  // namespace

std::string TranslateRegExpr(std::string_view AExpression) {
  std::string out;
  out.reserve(AExpression.size() + 8);
  size_t i = 0;
  while (i < AExpression.size()) {
    const char c = AExpression[i];
    if (c == '\\') {
      out += AExpression.substr(i, 2);
      i += 2;
    } else if (c == '[') {
      i = TranslateClass(AExpression, i, out);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

TRegExpr::TRegExpr() = default;
TRegExpr::~TRegExpr() = default;

void TRegExpr::Invalidate() {
  FCompiled.reset();
  FAnchored.reset();
  FMatch.reset();
  FMatched = false;
}

void TRegExpr::SetModifierI(bool AValue) {
  if (FModifierI != AValue) Invalidate();
  FModifierI = AValue;
}
void TRegExpr::SetModifierS(bool AValue) {
  if (FModifierS != AValue) Invalidate();
  FModifierS = AValue;
}
void TRegExpr::SetModifierM(bool AValue) {
  if (FModifierM != AValue) Invalidate();
  FModifierM = AValue;
}
void TRegExpr::SetModifierG(bool AValue) {
  if (FModifierG != AValue) Invalidate();
  FModifierG = AValue;
}

void TRegExpr::SetExpression(std::string_view AValue) {
  if (FExpression == AValue) return;
  Invalidate();
  FExpression = AValue;
}

uint32_t TRegExpr::Options() const {
  return (FModifierI ? PCRE2_CASELESS : 0) | (FModifierS ? PCRE2_DOTALL : 0) |
         (FModifierM ? PCRE2_MULTILINE : 0) | (FModifierG ? 0 : PCRE2_UNGREEDY);
}

void TRegExpr::Compile() {
  if (FCompiled) return;
  FCompiled = CachedPattern(FExpression, Options());
  FMatch = std::make_unique<TRegExprMatch>(FCompiled->Code);
  if (FMatch->Data == nullptr) throw std::bad_alloc();
}

void TRegExpr::SetInput(std::string_view AInput) {
  FInput = AInput;
  FMatched = false;
  FLimitHit = false;
}

bool TRegExpr::Exec(std::string_view AInput) {
  Compile();
  SetInput(AInput);
  return Search(0, false);
}

bool TRegExpr::ExecNext() {
  if (!FMatched) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FMatch->Data);
  const size_t end = ovector[1];
  return Search(end == ovector[0] ? end + 1 : end, false);
}

bool TRegExpr::ExecPos(size_t AOffset, bool AAnchored) {
  Compile();
  return Search(AOffset == 0 ? 0 : AOffset - 1, AAnchored);
}

bool TRegExpr::Search(size_t AOffset, bool AAnchored) {
  FMatched = false;
  if (FLimitHit || AOffset > FInput.size()) return false;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(FInput.data());
  // The machine code takes no ANCHORED option: an anchored search runs the pattern compiled
  // anchored, whose groups are those of the pattern, so the match data serves both.
  if (AAnchored && !FAnchored) FAnchored = CachedPattern(FExpression, Options() | PCRE2_ANCHORED);
  const TRegExprCode& code = AAnchored ? *FAnchored : *FCompiled;
  // The machine code skips pcre2_match's checks, which cost a share of every short search.
  const int rc = code.Jit ? pcre2_jit_match(code.Code, subject, FInput.size(), AOffset, 0,
                                            FMatch->Data, MatchContext())
                          : pcre2_match(code.Code, subject, FInput.size(), AOffset, 0, FMatch->Data,
                                        MatchContext());
  if (rc > 0) return FMatched = true;
  switch (rc) {
    case PCRE2_ERROR_NOMATCH:
      return false;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
      FLimitHit = true;
      return false;
    default:
      throw ERegExpr("Regular expression \"" + FExpression + "\" failed: " + ErrorText(rc));
  }
}

std::string_view TRegExpr::MatchView(int AIndex) const {
  if (!FMatched || AIndex < 0 ||
      static_cast<uint32_t>(AIndex) >= pcre2_get_ovector_count(FMatch->Data)) {
    return {};
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(FMatch->Data);
  if (ovector[2 * AIndex] == PCRE2_UNSET) return {};
  return FInput.substr(ovector[2 * AIndex], ovector[2 * AIndex + 1] - ovector[2 * AIndex]);
}

std::string TRegExpr::Match(int AIndex) const {
  return std::string(MatchView(AIndex));
}

long TRegExpr::MatchPos(int AIndex) const {
  if (!FMatched || AIndex < 0 ||
      static_cast<uint32_t>(AIndex) >= pcre2_get_ovector_count(FMatch->Data)) {
    return -1;
  }
  const PCRE2_SIZE start = pcre2_get_ovector_pointer(FMatch->Data)[2 * AIndex];
  return start == PCRE2_UNSET ? -1 : static_cast<long>(start) + 1;
}

long TRegExpr::MatchLen(int AIndex) const {
  return MatchPos(AIndex) < 0 ? -1 : static_cast<long>(MatchView(AIndex).size());
}

std::unique_ptr<TRegExpr> GetRegExpr() {
  auto result = std::make_unique<TRegExpr>();
  result->SetModifierI(true);
  result->SetModifierS(true);
  result->SetModifierM(true);
  return result;
}

}  // namespace platform
