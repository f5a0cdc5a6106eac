#include "parser/UURLUtil.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"

namespace UURLUtil {
namespace {

constexpr size_t npos = std::string::npos;

// Copy of S from 1-based position Index, Count characters, clamped like a Pascal copy.
std::string Copy(const std::string& S, long long Index, long long Count) {
  if (Index < 1) {
    Count += Index - 1;
    Index = 1;
  }
  if (Count <= 0 || Index > static_cast<long long>(S.size())) return {};
  return S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks and control bytes trimmed from both ends.
std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

// The offset of the last C in S, npos when none: memrchr reads a word at a time, where rfind
// tests byte after byte.
size_t LastOf(std::string_view S, char C) {
  if (S.empty()) return npos;  // an empty view may have no data at all
  const void* at = memrchr(S.data(), C, S.size());
  return at == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(at) - S.data());
}

// Whether NormalizePath gives the text back as it is: nothing to trim, no "\\", "'" or "/./".
bool IsNormalPath(std::string_view APath) {
  if (TrimBlanks(APath).size() != APath.size()) return false;
  // One test per byte: most are none of the three that need a closer look.
  static constexpr TCharSet look("\\'.");
  const char* const text = APath.data();
  const size_t n = APath.size();
  for (size_t i = 0; i < n; ++i) {
    if (!look.Has(text[i])) continue;
    if (text[i] != '.') return false;
    if (i > 0 && i + 1 < n && text[i - 1] == '/' && text[i + 1] == '/') return false;
  }
  return true;
}

// The locale rule's upper case of every byte.
const std::array<unsigned char, 256>& LocaleUpper() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> upper{};
    for (int c = 0; c < 256; ++c)
      upper[c] = platform::UpperCharLocale(static_cast<unsigned char>(c));
    return upper;
  }();
  return table;
}

// Default port of a scheme (upper case) by its entry in ExtStrProto; '' for a scheme without one.
std::string DefaultPortOf(std::string_view AScheme) {
  static constexpr std::array<std::string_view, 7> ports = {"80", "443", "119", "119",
                                                            "21", "70",  "23"};
  const size_t at = ExtStrProto.find(":" + std::string(AScheme) + ":");
  if (at == npos) return {};
  const size_t entry =
      static_cast<size_t>(std::count(ExtStrProto.begin(), ExtStrProto.begin() + at, ':'));
  return entry < ports.size() ? std::string(ports[entry]) : std::string();
}

// Builds the result of DoAbsolutePath and keeps "//host" out of reach of "/../": once the result
// holds "//", the text up to the host's end is its floor.
class TPathBuilder {
 public:
  void Append(std::string_view S) { FText.append(S); }
  void AppendSlash() {
    if (FHostStart == npos) {
      if (!FText.empty() && FText.back() == '/') FHostStart = FText.size() - 1;
    } else if (FHostEnd == npos) {
      FHostEnd = FText.size();
    }
    FText += '/';
  }
  // Removes the last "/" and what follows it (everything when there is no "/"), but never the
  // host of an address.
  void RemoveLastSegment() {
    if (FHostStart != npos && FHostEnd == npos) return;  // still in the host
    const size_t floor = FHostStart == npos ? 0 : FHostEnd;
    const size_t last = FText.rfind('/');
    if (last == npos) {
      FText.clear();
    } else if (last >= floor) {
      FText.erase(last);
    }
  }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
  size_t FHostStart = npos;  // where "//" stands
  size_t FHostEnd = npos;    // the "/" that ends the host
};

}  // namespace

int RPos(char Substr, std::string_view S) {
  const size_t at = S.rfind(Substr);
  return at == npos ? 0 : static_cast<int>(at) + 1;
}

std::string LCut(std::string& S, int P, int Delta) {
  if (P == 0) return {};
  std::string result = Copy(S, 1, P - 1);
  S = Copy(S, static_cast<long long>(P) + Delta, static_cast<long long>(S.size()) + 1);
  return result;
}

std::string RCut(std::string& S, int P, int Delta) {
  if (P == 0) return {};
  std::string result = Copy(S, static_cast<long long>(P) + 1, static_cast<long long>(S.size()));
  S = Copy(S, 1, static_cast<long long>(P) - Delta);
  return result;
}

std::string LCutToken(std::string& S, char Delim, int& P, bool CaseSensitive) {
  const size_t at = CaseSensitive ? S.find(Delim) : platform::UpperCaseAscii(S).find(Delim);
  P = at == npos ? 0 : static_cast<int>(at) + 1;
  return LCut(S, P, 1);
}

std::string RCutToken(std::string& S, char Delim, int& P, bool CaseSensitive) {
  P = CaseSensitive ? RPos(Delim, S) : RPos(Delim, platform::UpperCaseAscii(S));
  return RCut(S, P, 1);
}

std::string NormalizePath(std::string_view APath) {
  if (IsNormalPath(APath)) return std::string(APath);
  const std::string_view text = TrimBlanks(APath);
  std::string result;
  result.reserve(text.size());
  // "/./" is looked for in the text as given, so a "\.\" stays.
  size_t from = 0;
  for (size_t at = text.find("/./"); at != npos; at = text.find("/./", from)) {
    result.append(text.substr(from, at - from));
    result += '/';
    from = at + 3;
  }
  result.append(text.substr(from));
  for (char& c : result) {
    if (c == '\\') c = '/';
    if (c == '\'') c = '"';
  }
  return result;
}

std::string ReplaceStr(std::string_view S, std::string_view Srch, std::string_view Replace) {
  if (Srch.empty()) return std::string(S);
  std::string result;
  result.reserve(S.size());
  size_t from = 0;
  for (size_t at = S.find(Srch); at != npos; at = S.find(Srch, from)) {
    result.append(S.substr(from, at - from));
    result.append(Replace);
    from = at + Srch.size();
  }
  result.append(S.substr(from));
  return result;
}

std::string URLDecode(std::string_view Src) {
  std::string buffer;
  const std::string_view decoded = URLDecode(Src, buffer);
  return decoded.data() == buffer.data() ? std::move(buffer) : std::string(decoded);
}

std::string_view URLDecode(std::string_view Src, std::string& Buffer) {
  // Two searches for one byte each cost less than a test of every byte for either.
  if (Src.find('%') == npos && Src.find('+') == npos) return Src;
  // "+" reads as a blank everywhere, also where it stands as a digit of an escape.
  const auto at = [Src](size_t i) { return Src[i] == '+' ? ' ' : Src[i]; };
  Buffer.clear();
  Buffer.reserve(Src.size());
  for (size_t i = 0; i < Src.size();) {
    if (Src[i] != '%') {
      Buffer += at(i++);
      continue;
    }
    // The "%" and up to two characters after it are consumed whatever they hold.
    const size_t digits = std::min<size_t>(2, Src.size() - i - 1);
    int value = digits > 0 ? 0 : -1;
    for (size_t k = 1; k <= digits && value >= 0; ++k) {
      const int d = HexDigit(at(i + k));
      value = d < 0 ? -1 : value * 16 + d;
    }
    if (value > 0) Buffer += static_cast<char>(value);
    i += 1 + digits;
  }
  return Buffer;
}

std::string URLEncode(std::string_view Src) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(Src.size());
  for (const char ch : Src) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes, the blank, DEL and '"' too: nothing of them may reach a request line.
    const bool escape = c <= ' ' || c >= 0x7F || c == '"' || c == '#' || c == '%' || c == '*' ||
                        c == '+' || c == '<' || c == '>';
    if (escape) {
      result += '%';
      result += hex[c >> 4];
      result += hex[c & 15];
    } else {
      result += ch;
    }
  }
  return result;
}

namespace {

// ParseURL of the text NormalizePath made of the address.
void ParseNormalizedURL(std::string_view Normalized, std::string& Protocol, std::string& Host,
                        std::string& Document, std::string& Extention, std::string& Argument,
                        std::string& Path, std::string& UserName, std::string& UserPwd,
                        std::string& UserDir, std::string& Port, std::string& DefaultPort,
                        std::string& Bookmark) {
  for (std::string* part : {&Protocol, &Host, &Document, &Extention, &Argument, &Path, &UserName,
                            &UserPwd, &UserDir, &Port, &DefaultPort, &Bookmark})
    part->clear();
  std::string_view rest = Normalized;
  if (rest.empty()) return;

  // The scheme: a ":" before any "#", "." or "/"; one or two letters are a drive, no scheme.
  const size_t colon = rest.find(':');
  const bool hasScheme =
      colon != npos && std::none_of(rest.begin(), rest.begin() + colon,
                                    [](char c) { return c == '#' || c == '.' || c == '/'; });
  if (hasScheme && colon >= 2) {
    Protocol = rest.substr(0, colon + 1);
    DefaultPort = DefaultPortOf(platform::UpperCaseAscii(rest.substr(0, colon)));
    rest.remove_prefix(colon + 1);
  }
  // The host: only after "//" ("mailto:name@host" names no host). A host part shorter than three
  // characters is not taken.
  std::string_view host;
  if (hasScheme && rest.starts_with("//")) {
    Protocol += "//";
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == npos || slash >= 3) {
      host = rest.substr(0, slash);
      rest.remove_prefix(host.size());
    }
  }
  // The user part before "@" counts only with a ":" after a user name.
  if (const size_t at = host.find('@'); at != npos) {
    const std::string_view user = host.substr(0, at);
    host.remove_prefix(at + 1);
    if (const size_t sep = user.find(':'); sep != npos && sep > 0) {
      UserName = user.substr(0, sep);
      UserPwd = user.substr(sep + 1);
    }
  }
  if (const size_t sep = LastOf(host, ':'); sep != npos) {
    Port = host.substr(sep + 1);
    host = host.substr(0, sep);
  }
  Host = host;

  // Fragment after the last "#", then query after the last "?" of what remains.
  if (const size_t hash = LastOf(rest, '#'); hash != npos) {
    Bookmark = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const size_t query = LastOf(rest, '?'); query != npos) {
    Argument = rest.substr(query + 1);
    rest = rest.substr(0, query);
  }
  const size_t slash = LastOf(rest, '/');
  std::string decoded;  // stays unused unless a part holds an escape
  if (slash == npos) {
    Document.assign(URLDecode(rest, decoded));
  } else {
    Document.assign(URLDecode(rest.substr(slash + 1), decoded));
    Path.assign(URLDecode(rest.substr(0, slash + 1), decoded));
  }
  if (Path.starts_with("/~")) {
    const size_t next = Path.find('/', 2);
    UserDir = Path.substr(0, next);
    Path.erase(0, next == npos ? Path.size() : next);
  }
  const size_t dot = LastOf(Document, '.');
  if (dot != npos && Document.find(':', dot) == npos) Extention.assign(Document, dot);
}

}  // namespace

void ParseURL(std::string_view URL, std::string& Protocol, std::string& Host, std::string& Document,
              std::string& Extention, std::string& Argument, std::string& Path,
              std::string& UserName, std::string& UserPwd, std::string& UserDir, std::string& Port,
              std::string& DefaultPort, std::string& Bookmark) {
  // A text NormalizePath would give back unchanged (the usual case: THREF passes its URL
  // normalized already) is read in place, without a copy.
  const bool normal = IsNormalPath(URL);
  const std::string normalized = normal ? std::string() : NormalizePath(URL);
  ParseNormalizedURL(normal ? URL : std::string_view(normalized), Protocol, Host, Document,
                     Extention, Argument, Path, UserName, UserPwd, UserDir, Port, DefaultPort,
                     Bookmark);
}

std::string DoAbsolutePath(std::string_view APath) {
  TPathBuilder result;
  const size_t n = APath.size();
  size_t pos = 0;
  while (pos < n) {
    const size_t i = APath.find('/', pos);
    if (i == npos || i == n - 1) {
      result.Append(APath.substr(pos));
      break;
    }
    result.Append(APath.substr(pos, i - pos));
    if (APath[i + 1] == '/') {  // "//" becomes "/"
      result.AppendSlash();
      pos = i + 2;
    } else if (APath[i + 1] != '.') {
      result.AppendSlash();
      pos = i + 1;
    } else if (i + 2 == n || APath[i + 2] == '/') {  // "/./", and "/." at the end
      result.AppendSlash();
      pos = i + 3;
    } else if (APath[i + 2] != '.') {  // "/.name"
      result.Append("/.");
      pos = i + 2;
    } else if (i + 3 == n || APath[i + 3] == '/') {  // "/../", and "/.." at the end
      result.RemoveLastSegment();
      if (i + 3 == n) result.AppendSlash();
      pos = i + 3;
    } else {  // "/..name" is a name like any other
      result.AppendSlash();
      pos = i + 1;
    }
  }
  return UUtils::Trim(result.Text());
}

std::string RemoveTabsAndNewlines(std::string_view AUrl) {
  std::string result(AUrl);
  std::erase_if(result, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
  return result;
}

namespace {

// Where the authority of an address stands: the user part from Start to Host (empty when it has
// none), then host and port up to End. None for a text whose "://" does not follow a scheme, as
// in "a.php?u=http://x@y/".
struct TAuthority {
  size_t Start, Host, End;
};

std::optional<TAuthority> AuthorityOf(std::string_view AUrl) {
  const size_t scheme = AUrl.find("://");
  if (scheme == npos || AUrl.substr(0, scheme).find_first_of("/?#\\") != npos) return {};
  const size_t start = scheme + 3;
  const size_t end = std::min(AUrl.find_first_of("/?#\\", start), AUrl.size());
  const size_t at = AUrl.substr(start, end - start).rfind('@');
  return TAuthority{start, at == npos ? start : start + at + 1, end};
}

}  // namespace

std::string WithoutUserInfo(std::string_view AUrl) {
  const std::optional<TAuthority> authority = AuthorityOf(AUrl);
  if (!authority) return std::string(AUrl);
  return std::string(AUrl.substr(0, authority->Start)).append(AUrl.substr(authority->Host));
}

std::string HostAddress(std::string_view AUrl) {
  const std::optional<TAuthority> authority = AuthorityOf(AUrl);
  if (!authority) return "http://";
  return "http://" + std::string(AUrl.substr(authority->Host, authority->End - authority->Host));
}

size_t StrSkipChar(std::string_view Str, const TCharSet& Chars) {
  size_t i = 0;
  while (i < Str.size() && Str[i] != '\0' && Chars.Has(Str[i])) ++i;
  return i;
}

size_t StrSkipCharR(std::string_view Str, size_t From, const TCharSet& Chars) {
  size_t i = std::min(From, Str.empty() ? 0 : Str.size() - 1);
  while (i > 0 && Str[i] != '\0' && Chars.Has(Str[i])) --i;
  return i;
}

int StrPosUnQuoted(std::string_view Str, const TCharSet& Delim) {
  const size_t n = Str.size();
  size_t i = 0;
  while (i < n) {
    const char c = Str[i];
    if (c == '\0' || Delim.Has(c)) break;
    if (c == '"' || c == '\'') {
      // Inside quotes only the same quote counts: it closes them.
      const size_t close = Str.find(c, i + 1);
      const size_t zero = Str.substr(0, close).find('\0', i + 1);
      if (zero != npos) return static_cast<int>(zero);
      if (close == npos) return static_cast<int>(n);
      i = close;
    }
    ++i;
  }
  return static_cast<int>(i);
}

// The characters with a meaning of their own inside a tag's attribute value.
constexpr TCharSet AttributeSigns("=\"'+<> ");

std::string ExtractAttributeValue(std::string_view Str, std::string_view AttrName) {
  std::string value;
  ExtractAttributeValue(Str, AttrName, value);
  return value;
}

void ExtractAttributeValue(std::string_view Str, std::string_view AttrName, std::string& Value) {
  Value.clear();
  if (Str.empty() || AttrName.empty()) return;
  const auto sameAscii = [](char a, char b) {
    return platform::UpperCharAscii(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  const auto found =
      std::search(Str.begin(), Str.end(), AttrName.begin(), AttrName.end(), sameAscii);
  if (found == Str.end()) return;
  const size_t at = static_cast<size_t>(found - Str.begin());
  if (Str.substr(0, at).find('>') != npos) return;

  bool started1 = false, started2 = false, isQuoted = false;
  char currentQuote = 0;
  for (size_t i = at + AttrName.size(); i < Str.size(); ++i) {
    const char c = Str[i];
    switch (c) {
      case '=':
        if (started1) Value += c;
        started1 = true;
        break;
      case '"':
      case '\'':
        if (!started1) break;
        if (!isQuoted) {
          currentQuote = c;
          isQuoted = started2 = true;
        } else if (c == currentQuote) {
          return;
        } else {
          started2 = true;
        }
        break;
      case '+':
        if (started2) Value += ' ';
        break;
      case '<':
      case '>':
        if (!isQuoted) return;
        break;
      case ' ':
        if (started2 && !isQuoted) return;
        Value += ' ';
        break;
      default:
        if (started1) {
          // The run of plain characters from here is taken at once.
          size_t end = i + 1;
          while (end < Str.size() && !AttributeSigns.Has(Str[end])) ++end;
          started2 = true;
          Value.append(Str.substr(i, end - i));
          i = end - 1;
        }
    }
  }
}

size_t TParamReader::ZeroAt(size_t From) {
  if (FZeroFrom == npos || From < FZeroFrom || From > FZeroAt) {
    FZeroFrom = From;
    FZeroAt = std::min(FText.find('\0', From), FText.size());
  }
  return FZeroAt;
}

size_t TParamReader::EchoAt(size_t From) {
  // A look from further on finds the same "echo" while it still lies ahead, and none while the
  // text before the zero byte that ended the last look still lies ahead.
  const bool known = FEchoFrom != npos && From >= FEchoFrom &&
                     (FEchoAt != npos ? From <= FEchoAt : From < FEchoLimit);
  if (!known) {
    FEchoFrom = From;
    FEchoLimit = ZeroAt(From);
    FEchoAt = FText.substr(0, FEchoLimit).find("echo", From);
  }
  return FEchoAt;
}

std::string TParamReader::Scan(size_t From, int ParamNum, std::vector<std::string>* Ended) {
  const std::string_view text = FText;
  const size_t n = text.size();
  const auto at = [&](size_t k) { return k < n ? text[k] : '\0'; };
  // Position k, or the end of the text when a zero byte stands before it.
  const auto jumpTo = [&](size_t k) { return k <= ZeroAt(From) ? std::min(k, n) : n; };
  bool started = false, breketed = false, quoted = false, php = false;
  char currentQuote = 0;
  int x = 0;
  std::string result;
  size_t i = From;
  while (i < n && text[i] != '\0') {
    const char c = text[i];
    switch (c) {
      case '\t':
        break;
      case ' ':
        if (!started) break;
        if (!breketed && !quoted) return result;
        result += c;
        break;
      case '"':
      case '\'':
        if (!started) break;
        if (!quoted) {
          currentQuote = c;
          quoted = true;
        } else if (c == currentQuote) {
          if (ParamNum == 0) return result;
          quoted = false;
        }
        break;
      case '(':
      case ')':
        if (quoted) {
          result += c;
          break;
        }
        started = true;
        if (breketed) return result;
        breketed = true;
        break;
      case ',':
        if (!started) break;
        if (quoted) {
          result += c;
          break;
        }
        if (++x > ParamNum && Ended == nullptr) return result;
        if (Ended != nullptr) Ended->push_back(result);
        result.clear();
        break;
      case ';':
        if (!quoted && !breketed) return result;
        result += c;
        break;
      case '<':
        if (at(i + 1) != '?') return result;
        php = true;
        if (const size_t echo = EchoAt(i); echo != npos) {
          i = jumpTo(echo + 6);  // past "echo" and the two characters after it
          continue;
        }
        break;
      case '=':
        if (quoted)
          result += c;
        else
          started = true;
        break;
      case '>':
        if (!quoted) return result;
        break;
      case '?':
        if (php && at(i + 1) == '>') {
          php = false;
          i = jumpTo(i + 3);  // "?", ">" and the character after them
          continue;
        }
        result += c;
        break;
      default:
        started = true;
        result += c;
    }
    ++i;
  }
  return result;
}

namespace {

// 'Location: x.html' gives 'x.html'.
std::string CutLocation(std::string param) {
  const size_t at = platform::UpperCaseAscii(param).find("LOCATION:");
  if (at == npos) return param;
  return at + 10 < param.size() ? param.substr(at + 10) : std::string();
}

}  // namespace

std::string TParamReader::Extract(size_t From, int ParamNum) {
  return CutLocation(Scan(From, ParamNum, nullptr));
}

std::vector<std::string> TParamReader::ExtractList() {
  // Beyond argument 0 the readings differ only in where a comma ends them: one reading that goes
  // on through every comma gives them all, and its last argument stands for every higher number.
  std::vector<std::string> ended;
  const std::string last = Scan(0, 1, &ended);
  std::vector<std::string> params;
  std::string previous;
  for (size_t n = 0;; ++n) {
    std::string param = n == 0             ? Extract(0, 0)
                        : n < ended.size() ? CutLocation(ended[n])
                                           : CutLocation(last);
    if (param == previous || param.empty()) break;
    params.push_back(param);
    previous = std::move(param);
  }
  return params;
}

std::string ExtractParam(std::string_view Buffer, int ParamNum) {
  return TParamReader(Buffer).Extract(0, ParamNum);
}

std::vector<std::string> ExtractParamList(std::string_view Buffer) {
  return TParamReader(Buffer).ExtractList();
}

THREF::THREF(const std::string& A) {
  if (!A.empty()) SetHREF(A);
}

void THREF::SetHREF(const std::string& Value) {
  // A normal address is its own URL and is parsed as it is; any other is normalized once here
  // and once more by ParseURL.
  if (IsNormalPath(Value)) {
    FURL = Value;
    ParseNormalizedURL(FURL, FProtocol, FHost, FDocument, FExt, FArguments, FPath, FUserName,
                       FUserPwd, FUserDir, FPort, FDefaultPort, FBookmark);
  } else {
    FURL = NormalizePath(Value);
    ParseURL(FURL, FProtocol, FHost, FDocument, FExt, FArguments, FPath, FUserName, FUserPwd,
             FUserDir, FPort, FDefaultPort, FBookmark);
  }
  FUExt = FExt;
  for (char& c : FUExt)
    c = static_cast<char>(platform::UpperCharAscii(static_cast<unsigned char>(c)));
  FUExt += '.';
}

std::string THREF::GetDocumentURL() const {
  std::string result = FProtocol;
  if (!FUserName.empty()) {
    result += FUserName;
    if (!FUserPwd.empty()) result += ":" + FUserPwd;
    result += "@";
  }
  result += FHost;
  if (!FPort.empty()) result += ":" + FPort;
  result += FUserDir;
  result += FPath;
  result += FDocument;
  return result;
}

std::string THREF::GetHREF() const {
  std::string result = GetDocumentURL();
  if (!FArguments.empty()) result += "?" + FArguments;
  if (UseBookmark && !FBookmark.empty()) result += "#" + FBookmark;
  return result;
}

bool THREF::CheckExt(std::string_view ExtList) const {
  return !FUExt.empty() && FUExt != "." && ExtList.find(FUExt) != npos;
}

TExtentions THREF::GetFileType() const {
  if (!FHost.empty() && FDocument.empty()) return feRoot;
  static constexpr std::pair<std::string_view, TExtentions> order[] = {
      {ExtStrHTML, feHTML},   {ExtStrScript, feScript}, {ExtStrStyle, feCSS}, {ExtStrImage, feIMG},
      {ExtStrMedia, feMEDIA}, {ExtStrPHP, fePHP},       {ExtStrASP, feASP},   {ExtStrPERL, fePERL},
      {ExtStrJava, feJava},   {ExtStrAX, feAX},         {ExtStrPDF, fePDF},   {ExtStrTxt, feTxt}};
  for (const auto& [list, type] : order)
    if (CheckExt(list)) return type;
  return feUnknown;
}

TParseProtocol THREF::GetProtocolType() const {
  const std::string p = platform::UpperCaseAscii(FProtocol);
  const auto has = [&p](std::string_view s) { return p.find(s) != npos; };
  if (has("FILE") || (p.size() >= 2 && p[1] == ':')) return kpFile;
  if (p.empty()) return kpParent;
  if (has("HTTPS")) return kpHTTPS;
  if (has("HTTP")) return kpHTTP;
  if (has("FTP")) return kpFTP;
  if (has("MAILTO:")) return kpMail;
  if (has("JAVASCRIPT:")) return kpJS;
  return kpUnused;
}

void THREF::Assign(const THREF& AHREF) {
  SetHREF(AHREF.GetHREF());
  State = AHREF.State;
  Data = AHREF.Data;
  Level = AHREF.Level;
}

THREFList::THREFList(const THREFList& Other) {
  *this = Other;
}

THREFList& THREFList::operator=(const THREFList& Other) {
  if (this == &Other) return *this;
  Other.Sort();
  THREFList copy;
  std::vector<TItem>& block = copy.FStore.emplace_back();
  block.reserve(Other.FItems.size());
  for (const TItem* item : Other.FItems) copy.FItems.push_back(&block.emplace_back(*item));
  copy.FKeys = Other.FKeys;
  copy.FSortedCount = copy.FItems.size();
  copy.Rehash();
  return *this = std::move(copy);
}

THREFList::THREFList(THREFList&& Other) noexcept {
  *this = std::move(Other);
}

THREFList& THREFList::operator=(THREFList&& Other) noexcept {
  if (this == &Other) return *this;
  // Moving the blocks leaves every item where it is, so the pointers stay good.
  FStore = std::move(Other.FStore);
  FItems = std::move(Other.FItems);
  FSlots = std::move(Other.FSlots);
  FKeys = std::move(Other.FKeys);
  FSortedCount = std::exchange(Other.FSortedCount, 0);
  Other.Clear();
  return *this;
}

void THREFList::Clear() {
  FSlots.clear();
  FKeys.clear();
  FItems.clear();
  FStore.clear();
  FSortedCount = 0;
}

THREFList::TItem& THREFList::NewItem() {
  if (FStore.empty() || FStore.back().size() == FStore.back().capacity()) {
    // Blocks grow with the list: a page of few links costs little, one of many few blocks.
    FStore.emplace_back().reserve(std::max<size_t>(16, 2 * FItems.size()));
  }
  return FStore.back().emplace_back();
}

size_t THREFList::FoldKey(std::string_view Text) const {
  const unsigned char* const upper = LocaleUpper().data();
  FKey.resize(Text.size());
  char* const key = FKey.data();
  const char* const text = Text.data();
  for (size_t i = 0; i < Text.size(); ++i)
    key[i] = static_cast<char>(upper[static_cast<unsigned char>(text[i])]);
  return std::hash<std::string_view>()(FKey);
}

size_t THREFList::SlotOf(size_t Hash) const {
  const size_t mask = FSlots.size() - 1;
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    const TSlot& slot = FSlots[i];
    if (slot.Item == nullptr || (slot.Hash == Hash && KeyOf(*slot.Item) == FKey)) return i;
  }
}

void THREFList::Rehash() {
  std::vector<TSlot> slots(std::max<size_t>(64, std::bit_ceil(4 * FItems.size())));
  const size_t mask = slots.size() - 1;
  const std::hash<std::string_view> hash;
  for (TItem* item : FItems) {
    const size_t h = hash(KeyOf(*item));
    size_t i = h & mask;
    while (slots[i].Item != nullptr) i = (i + 1) & mask;
    slots[i] = {h, item};
  }
  FSlots = std::move(slots);
}

void THREFList::Sort() const {
  if (FSortedCount == FItems.size()) return;
  const auto byKey = [this](const TItem* a, const TItem* b) { return KeyOf(*a) < KeyOf(*b); };
  const auto tail = FItems.begin() + static_cast<std::ptrdiff_t>(FSortedCount);
  std::sort(tail, FItems.end(), byKey);
  std::inplace_merge(FItems.begin(), tail, FItems.end(), byKey);
  FSortedCount = FItems.size();
}

int THREFList::Find(std::string_view Text) const {
  if (FSlots.empty() || FSlots[SlotOf(FoldKey(Text))].Item == nullptr) return -1;
  Sort();
  const auto found = std::lower_bound(
      FItems.begin(), FItems.end(), std::string_view(FKey),
      [this](const TItem* item, std::string_view key) { return KeyOf(*item) < key; });
  return static_cast<int>(found - FItems.begin());
}

THREF* THREFList::AddLink(std::string_view S) {
  const std::string_view text = TrimBlanks(S);
  if (text.empty()) return nullptr;
  if (FSlots.empty()) Rehash();
  const size_t hash = FoldKey(text);
  // Looked up first: a duplicate text gets no record.
  TSlot& slot = FSlots[SlotOf(hash)];
  if (slot.Item != nullptr) return &slot.Item->HREF;
  TItem& item = NewItem();
  item.Text = text;
  item.KeyAt = FKeys.size();
  FKeys += FKey;
  item.HREF.SetHREF(item.Text);
  slot = {hash, &item};
  FItems.push_back(&item);
  if (2 * FItems.size() > FSlots.size()) Rehash();
  return &item.HREF;
}

int THREFList::AddHREF(std::string_view S) {
  return AddLink(S) != nullptr ? Find(TrimBlanks(S)) : -1;
}

int THREFList::IndexOf(std::string_view S) const {
  return Find(S);
}

THREFList::TItem& THREFList::Item(int Index) const {
  if (Index < 0 || Index >= Count())
    throw platform::Exception("List index out of bounds (" + std::to_string(Index) + ")");
  Sort();
  return *FItems[static_cast<size_t>(Index)];
}

const std::string& THREFList::Strings(int Index) const {
  return Item(Index).Text;
}

THREF& THREFList::HREFs(int Index) {
  return Item(Index).HREF;
}

const THREF& THREFList::HREFs(int Index) const {
  return Item(Index).HREF;
}

}  // namespace UURLUtil
