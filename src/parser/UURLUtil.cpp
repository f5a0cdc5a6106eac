#include "parser/UURLUtil.h"

#include <algorithm>
#include <array>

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

// Default port of a scheme (upper case) by its entry in ExtStrProto; '' for a scheme without one.
std::string DefaultPortOf(const std::string& AScheme) {
  static constexpr std::array<std::string_view, 7> ports = {"80", "443", "119", "119",
                                                            "21", "70",  "23"};
  const size_t at = ExtStrProto.find(":" + AScheme + ":");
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
  const std::string text = UUtils::Trim(APath);
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '/' && text.compare(i, 3, "/./") == 0) {
      result += '/';
      i += 3;
      continue;
    }
    result += c == '\\' ? '/' : c == '\'' ? '"' : c;
    ++i;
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
  const std::string text = ReplaceStr(Src, "+", " ");
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      result += text[i++];
      continue;
    }
    // The "%" and up to two characters after it are consumed whatever they hold.
    const size_t digits = std::min<size_t>(2, text.size() - i - 1);
    int value = digits > 0 ? 0 : -1;
    for (size_t k = 1; k <= digits && value >= 0; ++k) {
      const int d = HexDigit(text[i + k]);
      value = d < 0 ? -1 : value * 16 + d;
    }
    if (value > 0) result += static_cast<char>(value);
    i += 1 + digits;
  }
  return result;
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

void ParseURL(std::string URL, std::string& Protocol, std::string& Host, std::string& Document,
              std::string& Extention, std::string& Argument, std::string& Path,
              std::string& UserName, std::string& UserPwd, std::string& UserDir, std::string& Port,
              std::string& DefaultPort, std::string& Bookmark) {
  for (std::string* part : {&Protocol, &Host, &Document, &Extention, &Argument, &Path, &UserName,
                            &UserPwd, &UserDir, &Port, &DefaultPort, &Bookmark})
    part->clear();
  URL = NormalizePath(URL);
  if (URL.empty()) return;

  // The scheme: a ":" before any "#", "." or "/"; one or two letters are a drive, no scheme.
  const size_t colon = URL.find(':');
  const bool hasScheme = colon != npos && URL.find_first_of("#./") > colon;
  if (hasScheme && colon >= 2) {
    Protocol = URL.substr(0, colon + 1);
    DefaultPort = DefaultPortOf(platform::UpperCaseAscii(URL.substr(0, colon)));
    URL.erase(0, colon + 1);
  }
  // The host: only after "//" ("mailto:name@host" names no host). A host part shorter than three
  // characters is not taken.
  if (hasScheme && URL.compare(0, 2, "//") == 0) {
    Protocol += "//";
    URL.erase(0, 2);
    const size_t slash = URL.find('/');
    if (slash == npos) {
      Host = std::move(URL);
      URL.clear();
    } else if (slash >= 3) {
      Host = URL.substr(0, slash);
      URL.erase(0, slash);
    }
  }
  int P = 0;
  UserPwd = LCutToken(Host, '@', P, true);
  UserName = LCutToken(UserPwd, ':', P, true);
  if (UserName.empty()) UserPwd.clear();
  Port = RCutToken(Host, ':', P, true);

  Bookmark = RCutToken(URL, '#', P, true);
  Argument = RCutToken(URL, '?', P, true);
  const size_t slash = URL.rfind('/');
  if (slash == npos) {
    Document = URLDecode(URL);
  } else {
    Document = URLDecode(std::string_view(URL).substr(slash + 1));
    Path = URLDecode(std::string_view(URL).substr(0, slash + 1));
  }
  if (Path.compare(0, 2, "/~") == 0) {
    const size_t next = Path.find('/', 2);
    UserDir = next == npos ? Path : Path.substr(0, next);
    Path = next == npos ? std::string() : Path.substr(next);
  }
  const size_t dot = Document.rfind('.');
  if (dot != npos && Document.find(':', dot) == npos) Extention = Document.substr(dot);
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

THREF::THREF(const std::string& A) {
  if (!A.empty()) SetHREF(A);
}

void THREF::SetHREF(const std::string& Value) {
  FURL = NormalizePath(Value);
  ParseURL(FURL, FProtocol, FHost, FDocument, FExt, FArguments, FPath, FUserName, FUserPwd,
           FUserDir, FPort, FDefaultPort, FBookmark);
  FUExt = platform::UpperCaseAscii(FExt) + ".";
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
  std::vector<TItem> items;
  items.reserve(Other.FItems.size());
  for (const TItem& item : Other.FItems)
    items.push_back(TItem{item.Text, item.Key, std::make_unique<THREF>(*item.HREF)});
  FItems = std::move(items);
  return *this;
}

size_t THREFList::LowerBound(std::string_view Key) const {
  const auto at = std::lower_bound(
      FItems.begin(), FItems.end(), Key,
      [](const TItem& item, std::string_view key) { return std::string_view(item.Key) < key; });
  return static_cast<size_t>(at - FItems.begin());
}

int THREFList::AddHREF(const std::string& S) {
  std::string text = UUtils::Trim(S);
  if (text.empty()) return -1;
  std::string key = platform::UpperCaseLocale(text);
  const size_t at = LowerBound(key);
  // Looked up first: a duplicate text gets no record.
  if (at < FItems.size() && FItems[at].Key == key) return static_cast<int>(at);
  auto href = std::make_unique<THREF>(text);
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at),
                TItem{std::move(text), std::move(key), std::move(href)});
  return static_cast<int>(at);
}

int THREFList::IndexOf(std::string_view S) const {
  const std::string key = platform::UpperCaseLocale(S);
  const size_t at = LowerBound(key);
  return at < FItems.size() && FItems[at].Key == key ? static_cast<int>(at) : -1;
}

const THREFList::TItem& THREFList::Item(int Index) const {
  if (Index < 0 || Index >= Count())
    throw platform::Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

const std::string& THREFList::Strings(int Index) const {
  return Item(Index).Text;
}

THREF& THREFList::HREFs(int Index) {
  return *Item(Index).HREF;
}

const THREF& THREFList::HREFs(int Index) const {
  return *Item(Index).HREF;
}

}  // namespace UURLUtil
