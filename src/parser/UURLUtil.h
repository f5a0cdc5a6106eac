#pragma once
// The URL record of the page parser and the plain string routines under it: cutting at a position
// or a delimiter, path normalisation, URL decoding and encoding, splitting an address into its
// parts and resolving "/../", "/./" and "//" in a path. Strings are Windows-1252 bytes; positions
// are 1-based and 0 means "not found".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UURLUtil {

enum TLinkState { lsUnchecked = 0, lsBroken = 1, lsGood = 2 };

// What a link points at, by its scheme. kpParent: no scheme, the link is relative to its page.
enum TParseProtocol {
  kpUnused = 0,
  kpHTTP = 1,
  kpHTTPS = 2,
  kpFTP = 3,
  kpFile = 4,
  kpParent = 5,
  kpMail = 6,
  kpJS = 7
};

// What a link points at, by its document's extension. feRoot: a host without a document.
enum TExtentions {
  feUnknown = 0,
  feRoot = 1,
  feHTML = 2,
  feIMG = 3,
  feMEDIA = 4,
  feJava = 5,
  feAX = 6,
  feCSS = 7,
  feScript = 8,
  feASP = 9,
  fePHP = 10,
  fePERL = 11,
  fePDF = 12,
  feTxt = 13
};

// Extension lists: every entry upper case between dots, so ".HTM." never matches in ".SHTML.".
inline constexpr std::string_view ExtStrHTML = ".HTM.HTML.HTA.SHTML.DHTML.PHTML.";
inline constexpr std::string_view ExtStrStyle = ".CSS.";
inline constexpr std::string_view ExtStrScript = ".JS.VBS.";
inline constexpr std::string_view ExtStrImage = ".JPG.JPEG.GIF.TIF.BMP.";
inline constexpr std::string_view ExtStrMedia = ".AVI.MP3.MPEG.WAV.RAM.WMV.SWF.";
inline constexpr std::string_view ExtStrJava = ".JAVA.CLASS.JSP.";
inline constexpr std::string_view ExtStrAX = ".CAB.DLL.OCX.ZIP.EXE.";
inline constexpr std::string_view ExtStrASP = ".ASP.ASPX.";
inline constexpr std::string_view ExtStrPHP = ".PHP.PHP3.PHP4.INC.";
inline constexpr std::string_view ExtStrPERL = ".PL.CGI.";
inline constexpr std::string_view ExtStrPDF = ".PDF.";
inline constexpr std::string_view ExtStrTxt = ".TXT.";
// Schemes whose default port ParseURL knows (those up to TELNET have one).
inline constexpr std::string_view ExtStrProto =
    ":HTTP:HTTPS:NEWS:NNTP:FTP:GOPHER:TELNET:MAILTO:RES:FILE:JAVASCRIPT:";

// Position of the last occurrence of the character in S (exact), 0 when none.
int RPos(char Substr, std::string_view S);
// P = 0: returns '' and leaves S alone. Otherwise returns the first P-1 characters and leaves in S
// the text from position P+Delta on.
std::string LCut(std::string& S, int P, int Delta);
// P = 0: returns '' and leaves S alone. Otherwise returns the text after position P and leaves in
// S its first P-Delta characters.
std::string RCut(std::string& S, int P, int Delta);
// Cuts S at the first (LCutToken) or last (RCutToken) Delim; P receives its position. Without
// CaseSensitive the delimiter is looked for in the ASCII upper-cased S.
std::string LCutToken(std::string& S, char Delim, int& P, bool CaseSensitive);
std::string RCutToken(std::string& S, char Delim, int& P, bool CaseSensitive);

// Trims, turns "\" into "/" and "'" into '"', and collapses each "/./" into "/".
std::string NormalizePath(std::string_view APath);
// Every occurrence of Srch (exact, left to right, no overlap) replaced; an empty Srch changes
// nothing.
std::string ReplaceStr(std::string_view S, std::string_view Srch, std::string_view Replace);
// "+" becomes a blank, "%hh" its byte; a bad or zero escape is dropped.
std::string URLDecode(std::string_view Src);
// Escapes as "%HH" every byte that may not stand in a request line as it is.
std::string URLEncode(std::string_view Src);

// Splits an address into its parts; every out part is set (empty where the address has none).
void ParseURL(std::string URL, std::string& Protocol, std::string& Host, std::string& Document,
              std::string& Extention, std::string& Argument, std::string& Path,
              std::string& UserName, std::string& UserPwd, std::string& UserDir, std::string& Port,
              std::string& DefaultPort, std::string& Bookmark);

// Resolves "//", "/./" and "/../" in a path or an address. "/../" never climbs past the host of
// an address ("http:///host/../x" gives "http://host/x").
std::string DoAbsolutePath(std::string_view APath);

// One URL split into its parts.
class THREF {
 public:
  explicit THREF(const std::string& A = {});

  // Normalises Value and splits it into the parts below.
  void SetHREF(const std::string& Value);
  // The document address, then "?" and the query; the fragment only with UseBookmark.
  std::string GetHREF() const;
  // Protocol, user part, host, port, user folder, path and document.
  std::string GetDocumentURL() const;
  // Whether the extension, upper case between dots, is one entry of ExtList.
  bool CheckExt(std::string_view ExtList) const;
  TExtentions GetFileType() const;
  TParseProtocol GetProtocolType() const;
  // Takes AHREF's address and its State, Data and Level.
  void Assign(const THREF& AHREF);

  const std::string& URL() const { return FURL; }
  const std::string& Protocol() const { return FProtocol; }  // "http://", "mailto:"
  const std::string& UserName() const { return FUserName; }
  const std::string& UserPwd() const { return FUserPwd; }
  const std::string& Host() const { return FHost; }
  const std::string& Port() const { return FPort; }
  const std::string& DefaultPort() const { return FDefaultPort; }
  const std::string& UserDir() const { return FUserDir; }    // "/~name"
  const std::string& Path() const { return FPath; }          // "/dir/sub/", decoded
  const std::string& Document() const { return FDocument; }  // decoded
  const std::string& Ext() const { return FExt; }            // ".html"
  const std::string& Arguments() const { return FArguments; }
  const std::string& Bookmark() const { return FBookmark; }

  TLinkState State = lsUnchecked;
  void* Data = nullptr;  // for the caller's use
  int Level = 0;
  bool UseBookmark = false;
  std::string Raw;  // text of the tag the link was found in
  std::string Tag;  // name of that tag

 private:
  std::string FUserName;
  std::string FUserDir;
  std::string FUserPwd;
  std::string FDocument;
  std::string FExt;
  std::string FUExt;  // FExt upper case followed by "." (".HTML."), "." without an extension
  std::string FArguments;
  std::string FProtocol;
  std::string FURL;
  std::string FPort;
  std::string FDefaultPort;
  std::string FPath;
  std::string FHost;
  std::string FBookmark;
};

// The links of one page, sorted by their text without regard to letter case (locale rule), each
// with its record. Of texts that differ only in case the first one found stays.
class THREFList {
 public:
  THREFList() = default;
  THREFList(const THREFList& Other);
  THREFList& operator=(const THREFList& Other);
  THREFList(THREFList&&) noexcept = default;
  THREFList& operator=(THREFList&&) noexcept = default;

  // Adds the trimmed S with a record made from it; returns the index of the new entry or of the
  // entry already holding that text, -1 for an empty text.
  int AddHREF(const std::string& S);
  // Index of the entry holding S (any letter case), -1 when none.
  int IndexOf(std::string_view S) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const;
  THREF& HREFs(int Index);
  const THREF& HREFs(int Index) const;
  void Clear() { FItems.clear(); }

 private:
  struct TItem {
    std::string Text;
    std::string Key;  // Text folded to upper case, the sort key
    std::unique_ptr<THREF> HREF;
  };
  // First index whose key is not below Key.
  size_t LowerBound(std::string_view Key) const;
  const TItem& Item(int Index) const;

  std::vector<TItem> FItems;
};

}  // namespace UURLUtil
