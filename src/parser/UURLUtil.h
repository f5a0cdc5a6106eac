#pragma once
// The URL record of the page parser and the plain string routines under it: cutting at a position
// or a delimiter, path normalisation, URL decoding and encoding, splitting an address into its
// parts and resolving "/../", "/./" and "//" in a path. Strings are Windows-1252 bytes; positions
// are 1-based and 0 means "not found".
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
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
// The same without a copy: Src itself when it holds no "%" or "+", else the text decoded into
// Buffer.
std::string_view URLDecode(std::string_view Src, std::string& Buffer);
// Escapes as "%HH" every byte that may not stand in a request line as it is.
std::string URLEncode(std::string_view Src);

// Splits an address into its parts; every out part is set (empty where the address has none).
void ParseURL(std::string_view URL, std::string& Protocol, std::string& Host, std::string& Document,
              std::string& Extention, std::string& Argument, std::string& Path,
              std::string& UserName, std::string& UserPwd, std::string& UserDir, std::string& Port,
              std::string& DefaultPort, std::string& Bookmark);

// Resolves "//", "/./" and "/../" in a path or an address. "/../" never climbs past the host of
// an address ("http:///host/../x" gives "http://host/x").
std::string DoAbsolutePath(std::string_view APath);

// The address without its ASCII tabs, CRs and LFs, which a browser drops from a link wherever
// they stand: a harvested address is one line of text.
std::string RemoveTabsAndNewlines(std::string_view AUrl);
// The address without the user part of its authority: "http://user:pw@host/x" gives
// "http://host/x". Any other text is returned as it is.
std::string WithoutUserInfo(std::string_view AUrl);
// "http://", the host and, when the address names one, ":" and its port: the host of a page as
// the crawl keeps and shows it ("http://" alone for an address without a host).
std::string HostAddress(std::string_view AUrl);

// A set of byte values for the scanners below.
class TCharSet {
 public:
  constexpr explicit TCharSet(std::string_view Chars) {
    for (const char c : Chars) FIn[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Has(char c) const { return FIn[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> FIn{};
};

// The scanners read a text up to its end or up to a zero byte, whichever comes first.
// Offset of the first character of Str that is not in Chars (the end's offset when all are).
size_t StrSkipChar(std::string_view Str, const TCharSet& Chars);
// Moving back from offset From: the offset of the first character not in Chars; stops at a zero
// byte and at the start of Str.
size_t StrSkipCharR(std::string_view Str, size_t From, const TCharSet& Chars);
// Number of characters before the first character of Delim that stands outside quotes, or the
// length of the text without one. A quote inside a part quoted with the other one is text.
int StrPosUnQuoted(std::string_view Str, const TCharSet& Delim);
// The value of the attribute AttrName (upper case) in the text of a tag: the first occurrence of
// the name counts, anywhere before the tag's first ">"; "+" reads as a blank.
std::string ExtractAttributeValue(std::string_view Str, std::string_view AttrName);
// The same into Value, whose buffer a scanner reuses from tag to tag.
void ExtractAttributeValue(std::string_view Str, std::string_view AttrName, std::string& Value);
// Argument ParamNum (from 0) of a call or assignment that Buffer begins with; quotes are dropped
// and a "Location: " prefix is cut off.
std::string ExtractParam(std::string_view Buffer, int ParamNum);
// ExtractParam for the numbers 0, 1, 2, ... until an argument is empty or repeats the one before.
std::vector<std::string> ExtractParamList(std::string_view Buffer);

// Reads arguments as ExtractParam does, at any offset of one text. It remembers where "echo" and
// the zero byte stand, so that many readings of one text look for them once.
class TParamReader {
 public:
  explicit TParamReader(std::string_view Text) : FText(Text) {}
  // ExtractParam of the text from offset From.
  std::string Extract(size_t From, int ParamNum);
  // ExtractParamList of the whole text.
  std::vector<std::string> ExtractList();

 private:
  // Reads from From. With Ended it reads on through every comma outside quotes and collects there
  // the argument that the comma ends.
  std::string Scan(size_t From, int ParamNum, std::vector<std::string>* Ended);
  // The first zero byte at or after From (the text's length when none).
  size_t ZeroAt(size_t From);
  // The first "echo" at or after From before a zero byte, npos when none.
  size_t EchoAt(size_t From);

  std::string_view FText;
  size_t FZeroFrom = std::string_view::npos, FZeroAt = 0;
  size_t FEchoFrom = std::string_view::npos, FEchoAt = 0, FEchoLimit = 0;
};

// How the link scanner reads a known tag.
enum TTagType {
  ttSingle = 0,   // attributes up to ">"
  ttJScript = 1,  // not read
  ttPScript = 2,  // a server-script block "<? ... ?>"
  ttAScript = 3,  // a server-script block "<% ... %>"
  ttClosed = 4,   // a block up to its end tag
  ttOthers = 5,   // not read
  ttTD = 6        // like ttSingle
};

// Rows of KnownTags. Rows 13 to 15 hold "OBJECT", "EMBED" and "PARAM" in that order.
enum TKnownTags {
  ktUnknown = 0,
  ktClosed,
  ktTable,
  ktTD,
  ktTR,
  ktP,
  ktA,
  ktArea,
  ktImg,
  ktFrame,
  ktLink,
  ktIFrame,
  ktApplet,
  ktEmbed,
  ktParam,
  ktObject,
  ktBGSound,
  ktBody,
  ktMeta,
  ktStyle,
  ktTitle,
  ktSctript,
  ktPHP,
  ktPHP1,
  ktASP
};

struct TTagRec {
  std::string_view NTag;  // tag name, upper case
  TTagType TTag;
  std::string_view CTag;  // end mark of a block
  int len;                // characters skipped before a server-script block's content
};

inline constexpr std::array<TTagRec, 25> KnownTags = {{
    {"", ttOthers, "", 0},
    {"/", ttOthers, "", 1},
    {"TABLE", ttTD, "", 2},
    {"TD", ttTD, "", 2},
    {"TR", ttOthers, "", 2},
    {"P", ttOthers, "", 1},
    {"A", ttSingle, "", 1},
    {"AREA", ttSingle, "", 4},
    {"IMG", ttSingle, "", 3},
    {"FRAME", ttSingle, "", 5},
    {"LINK", ttSingle, "", 4},
    {"IFRAME", ttSingle, "", 6},
    {"APPLET", ttSingle, "", 6},
    {"OBJECT", ttSingle, "", 6},
    {"EMBED", ttSingle, "", 5},
    {"PARAM", ttSingle, "", 5},
    {"BGSOUND", ttSingle, "", 6},
    {"BODY", ttSingle, "", 4},
    {"META", ttSingle, "", 4},
    {"STYLE", ttClosed, "/STYLE", 5},
    {"TITLE", ttClosed, "/TITLE", 5},
    {"SCRIPT", ttClosed, "/SCRIPT", 6},
    {"?", ttPScript, "?", 1},
    {"?PHP", ttPScript, "?", 4},
    {"%", ttAScript, "%", 1},
}};

// Link keywords of server scripts, style sheets and client scripts; searched case-sensitively,
// leading blanks included.
inline constexpr std::array<std::string_view, 26> KeywordsPHP = {
    "include",      "require_once", "require",    " dl",       "imageload", "imagecreatefrom",
    "getimagesize", "gzopen",       "fopen",      "fdf_open",  "readfile",  "_save",
    "Header",       "dbase_create", "dbase_open", "dbmcreate", "dbmopen",   "get_meta_tags",
    "file",         "chgrp",        "chmod",      "lookup",    "stat",      "touch",
    "unlink",       "pdf_get_info"};
inline constexpr std::array<std::string_view, 2> KeywordsCSS = {" url", ":url"};
inline constexpr std::array<std::string_view, 2> KeywordsJS = {"window.location.replace",
                                                               "MM_preloadImages"};

// One URL split into its parts.
class THREF {
 public:
  THREF() = default;
  explicit THREF(const std::string& A);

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
// with its record. Of texts that differ only in case the first one found stays. Links are
// collected through a hash of their texts and sorted once when the list is read by index, so a
// page with very many links costs n log n, not an insert into the middle per link.
class THREFList {
 public:
  THREFList() = default;
  THREFList(const THREFList& Other);
  THREFList& operator=(const THREFList& Other);
  THREFList(THREFList&& Other) noexcept;
  THREFList& operator=(THREFList&& Other) noexcept;

  // Adds the trimmed S with a record made from it; returns the index of the new entry or of the
  // entry already holding that text, -1 for an empty text.
  int AddHREF(std::string_view S);
  // The same, returning the entry's record (null for an empty text) without putting the list in
  // order: the scanner's way of adding while it reads a page.
  THREF* AddLink(std::string_view S);
  // Index of the entry holding S (any letter case), -1 when none.
  int IndexOf(std::string_view S) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const;
  THREF& HREFs(int Index);
  const THREF& HREFs(int Index) const;
  void Clear();

 private:
  struct TItem {
    std::string Text;
    size_t KeyAt = 0;  // where in FKeys the sort key starts: Text folded to upper case
    THREF HREF;
  };
  // A place in the open hash of the keys; a null Item marks a free one.
  struct TSlot {
    size_t Hash = 0;
    TItem* Item = nullptr;
  };
  // Folds Text into FKey and returns the key's hash.
  size_t FoldKey(std::string_view Text) const;
  std::string_view KeyOf(const TItem& AItem) const {
    return std::string_view(FKeys).substr(AItem.KeyAt, AItem.Text.size());
  }
  // Index of the slot of the key in FKey: the one holding it, else the free one where it goes.
  size_t SlotOf(size_t Hash) const;
  // Index of the entry holding Text, else -1.
  int Find(std::string_view Text) const;
  TItem& Item(int Index) const;
  // A new item, at an address that stays while the list lives.
  TItem& NewItem();
  // Puts every item into a hash of twice the size.
  void Rehash();
  // Puts the entries added since the last sort in their places.
  void Sort() const;

  // The items, in blocks filled only up to the capacity they were made with, so that no item
  // moves: one allocation serves many links.
  std::vector<std::vector<TItem>> FStore;
  // Sorted by key up to FSortedCount, then in the order added.
  mutable std::vector<TItem*> FItems;
  mutable size_t FSortedCount = 0;
  std::vector<TSlot> FSlots;  // a power of two in size, at most half full
  std::string FKeys;          // the keys of all items, one after the other
  mutable std::string FKey;   // the key of the last look-up
};

}  // namespace UURLUtil
