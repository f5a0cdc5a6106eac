/*
 * Checks how an address is split into a THREF record and put together again, how THREFList keeps
 * such records, and how the free functions cut, clean, decode and resolve address text. Parts
 * gathers the pieces of a record so that one comparison covers a whole address. The list tests
 * rest on one rule: texts whose trimmed, locale upper-cased forms are equal share one entry, and
 * entries are read in the byte order of those forms. One test keeps a sorted vector by that rule
 * as a model and holds the list against it. Each test builds its own records and lists, so their
 * order does not matter.
 */
#include "parser/UURLUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Generic/UUtils.h"
#include "platform/Cp1252.h"

namespace {

using namespace UURLUtil;

// Every part of a record, for one-line comparisons in the tables below.
struct Parts {
  // PartsOf and the table rows fill these members by position. All are strings, so a swap in one
  // place would compile and compare the wrong parts.
  std::string Protocol, UserName, UserPwd, Host, Port, DefaultPort, UserDir, Path, Document, Ext,
      Arguments, Bookmark;
  bool operator==(const Parts&) const = default;
};

Parts PartsOf(const THREF& h) {
  return {h.Protocol(), h.UserName(), h.UserPwd(),  h.Host(), h.Port(),      h.DefaultPort(),
          h.UserDir(),  h.Path(),     h.Document(), h.Ext(),  h.Arguments(), h.Bookmark()};
}

// Labels each part, so that a failure shows which one is empty or has moved into its neighbour.
std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << "proto=" << p.Protocol << " user=" << p.UserName << " pwd=" << p.UserPwd
            << " host=" << p.Host << " port=" << p.Port << " defport=" << p.DefaultPort
            << " udir=" << p.UserDir << " path=" << p.Path << " doc=" << p.Document
            << " ext=" << p.Ext << " args=" << p.Arguments << " bm=" << p.Bookmark;
}

TEST(THREF, SplitsAnAddressIntoItsParts) {
  struct Case {
    const char* url;
    Parts parts;
    TParseProtocol protocol;
    TExtentions type;
    const char* href;
  };
  const Case cases[] = {
      {"http://user:pw@host:8080/~name/dir/a%20b.html?x=1#top",
       {"http://", "user", "pw", "host", "8080", "80", "/~name", "/dir/", "a b.html", ".html",
        "x=1", "top"},
       kpHTTP,
       feHTML,
       "http://user:pw@host:8080/~name/dir/a b.html?x=1"},
      {"http://name@host/",
       {"http://", "", "", "host", "", "80", "", "/", "", "", "", ""},
       kpHTTP,
       feRoot,
       "http://host/"},
      {"HTTPS://HOST",
       {"HTTPS://", "", "", "HOST", "", "443", "", "", "", "", "", ""},
       kpHTTPS,
       feRoot,
       "HTTPS://HOST"},
      // A scheme without "//" names no host.
      {"mailto:name@host",
       {"mailto:", "", "", "", "", "", "", "", "name@host", "", "", ""},
       kpMail,
       feUnknown,
       "mailto:name@host"},
      {"javascript:void(0)",
       {"javascript:", "", "", "", "", "", "", "", "void(0)", "", "", ""},
       kpJS,
       feUnknown,
       "javascript:void(0)"},
      {"c:/dir/x.htm",
       {"", "", "", "", "", "", "", "c:/dir/", "x.htm", ".htm", "", ""},
       kpParent,
       feHTML,
       "c:/dir/x.htm"},
      {"index.html?u=a:b",
       {"", "", "", "", "", "", "", "", "index.html", ".html", "u=a:b", ""},
       kpParent,
       feHTML,
       "index.html?u=a:b"},
      {"//cdn/x.js",
       {"", "", "", "", "", "", "", "//cdn/", "x.js", ".js", "", ""},
       kpParent,
       feScript,
       "//cdn/x.js"},
      {"#top", {"", "", "", "", "", "", "", "", "", "", "", "top"}, kpParent, feUnknown, ""},
      // A host of fewer than three characters is not taken.
      {"http://ab/x",
       {"http://", "", "", "", "", "80", "", "ab/", "x", "", "", ""},
       kpHTTP,
       feUnknown,
       "http://ab/x"},
      {"a.php?u=http://x/?y",
       {"", "", "", "", "", "", "", "a.php?u=http://x/", "", "", "y", ""},
       kpParent,
       feUnknown,
       "a.php?u=http://x/?y"},
      {"a+b.html",
       {"", "", "", "", "", "", "", "", "a b.html", ".html", "", ""},
       kpParent,
       feHTML,
       "a b.html"},
      {"ftp://files.host:2121/pub/f.zip",
       {"ftp://", "", "", "files.host", "2121", "21", "", "/pub/", "f.zip", ".zip", "", ""},
       kpFTP,
       feAX,
       "ftp://files.host:2121/pub/f.zip"},
      {"file:///c:/x.txt",
       {"file://", "", "", "", "", "", "", "/c:/", "x.txt", ".txt", "", ""},
       kpFile,
       feTxt,
       "file:///c:/x.txt"},
      {"gopher://host/doc.x:y",
       {"gopher://", "", "", "host", "", "70", "", "/", "doc.x:y", "", "", ""},
       kpUnused,
       feUnknown,
       "gopher://host/doc.x:y"},
      // A user folder with an escape that eats the path's last "/" keeps no path.
      {"http://host/~a%/b",
       {"http://", "", "", "host", "", "80", "/~a", "", "b", "", "", ""},
       kpHTTP,
       feUnknown,
       "http://host/~ab"},
  };
  for (const Case& c : cases) {
    const THREF h(c.url);
    EXPECT_EQ(PartsOf(h), c.parts) << c.url;
    EXPECT_EQ(h.GetProtocolType(), c.protocol) << c.url;
    EXPECT_EQ(h.GetFileType(), c.type) << c.url;
    EXPECT_EQ(h.GetHREF(), c.href) << c.url;
  }
}

TEST(THREF, RecordNeverSetIsUnknownAndParent) {
  const THREF h;
  // An empty record is feUnknown and not feRoot: the root type in the table above goes to
  // addresses with a host and nothing beyond "/".
  EXPECT_EQ(h.GetFileType(), feUnknown);
  EXPECT_EQ(h.GetProtocolType(), kpParent);
  EXPECT_EQ(h.State, lsUnchecked);
  EXPECT_EQ(h.Level, 0);
  EXPECT_FALSE(h.UseBookmark);
  EXPECT_EQ(h.GetHREF(), "");
}

TEST(THREF, FileTypeFollowsTheListOrderAndWholeEntries) {
  const struct {
    const char* doc;
    TExtentions type;
  } cases[] = {
      {"a.SHTML", feHTML},      {"a.hta", feHTML},   {"a.vbs", feScript}, {"a.css", feCSS},
      {"a.jpeg", feIMG},        {"a.swf", feMEDIA},  {"a.inc", fePHP},    {"a.aspx", feASP},
      {"a.cgi", fePERL},        {"a.jsp", feJava},   {"a.ocx", feAX},     {"a.pdf", fePDF},
      {"a.TXT", feTxt},         {"a.ht", feUnknown}, {"a.", feUnknown},   {"a", feUnknown},
      {"a.html.gz", feUnknown}, {"a.php3", fePHP},
  };
  for (const auto& c : cases) EXPECT_EQ(THREF(c.doc).GetFileType(), c.type) << c.doc;
}

TEST(THREF, BookmarkOnlyWithUseBookmark) {
  THREF h("http://host/a.html?q#frag");
  EXPECT_EQ(h.GetHREF(), "http://host/a.html?q");
  // The flag is read when the address is put together, so it can change after parsing.
  // GetDocumentURL leaves out arguments and fragment even while it is set.
  h.UseBookmark = true;
  EXPECT_EQ(h.GetHREF(), "http://host/a.html?q#frag");
  EXPECT_EQ(h.GetDocumentURL(), "http://host/a.html");
}

TEST(THREF, SettingAgainLeavesNoPartOfTheOldAddress) {
  THREF h("http://u:p@host:81/~me/a.html?q#f");
  // The new address fills only Document and Ext. The other ten parts, the default port among them,
  // must be cleared or they would leak into the rebuilt address.
  h.SetHREF("b.html");
  EXPECT_EQ(PartsOf(h), (Parts{"", "", "", "", "", "", "", "", "b.html", ".html", "", ""}));
}

TEST(THREF, AssignTakesAddressStateDataAndLevel) {
  int marker = 0;
  THREF source("http://host/a.html?x=1#f");
  source.State = lsGood;
  source.Data = &marker;
  source.Level = 3;
  source.Raw = "raw";
  THREF target("http://other/b.html");
  // The address travels as the source's GetHREF text, which has no fragment while UseBookmark is
  // off. Data is copied as a pointer, so both records then point to the same object. Raw is not
  // taken over.
  target.Assign(source);
  EXPECT_EQ(target.GetHREF(), "http://host/a.html?x=1");
  EXPECT_EQ(target.Bookmark(), "");  // the fragment is not part of the text taken over
  EXPECT_EQ(target.State, lsGood);
  EXPECT_EQ(target.Data, &marker);
  EXPECT_EQ(target.Level, 3);
  EXPECT_EQ(target.Raw, "");
}

TEST(THREFList, KeepsTheFirstOfTextsThatDifferInCase) {
  THREFList list;
  const int first = list.AddHREF("http://host/X.html");
  // Blanks are trimmed and case is folded before the lookup, so this add returns the index of the
  // existing entry, whose text and record keep the first spelling.
  EXPECT_EQ(list.AddHREF("  http://host/x.html "), first);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "http://host/X.html");
  EXPECT_EQ(list.HREFs(0).Document(), "X.html");
  // Text that is empty after trimming adds nothing and returns -1.
  EXPECT_EQ(list.AddHREF(" \t "), -1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(THREFList, SortsByTheLocaleFoldThenByteOrder) {
  THREFList list;
  // Seven adds leave six entries: "\xC9t\xE9" and "\xE9T\xC9" both fold to the bytes C9 54 C9, and
  // the earlier spelling stays.
  for (const char* s : {"b", "\xE9", "A", "\xC9t\xE9", "_", "a1", "\xE9T\xC9"}) list.AddHREF(s);
  // 0xE9 folds to 0xC9, above every ASCII byte; "_" (0x5F) sorts after the letters' upper case.
  const std::vector<std::string> expected = {"A", "a1", "b", "_", "\xE9", "\xC9t\xE9"};
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Strings(i), expected[i]) << i;
  EXPECT_EQ(list.IndexOf("\xE9t\xE9"), 5);
  EXPECT_EQ(list.IndexOf("zz"), -1);
  // Six entries have the indexes 0 to 5, so 6 is the first one that must throw.
  EXPECT_THROW(list.HREFs(6), std::exception);
}

// Links added one by one come out as the list that kept itself sorted at every add made them,
// and every add gives the index that list gave.
TEST(THREFList, CollectedLinksMatchTheListSortedAtEveryAdd) {
  // Ten characters and at most three of them per text give no more than 1111 different texts, so
  // 5000 adds are bound to repeat. The blank tests trimming, and the two high bytes test the
  // locale fold.
  static const std::string kChars = "aAbB\xE9\xC9/._ ";
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(9);
  THREFList list;
  std::vector<std::pair<std::string, std::string>> sorted;  // key, first text
  for (int i = 0; i < 5000; ++i) {
    std::string text = "http://h/";
    for (size_t n = rng() % 4; n > 0; --n) text += kChars[rng() % kChars.size()];
    const std::string trimmed = UUtils::Trim(text);
    std::string key = platform::UpperCaseLocale(trimmed);
    auto at =
        std::lower_bound(sorted.begin(), sorted.end(), key,
                         [](const auto& entry, const std::string& k) { return entry.first < k; });
    // lower_bound gives the first key not below the new one, which is either the same key or the
    // place to insert. The iterator must be taken from insert, since inserting invalidates the old
    // one. An existing key keeps its first text.
    if (at == sorted.end() || at->first != key) at = sorted.insert(at, {key, trimmed});
    // Every third add asks for an index, which must already count the links added through AddLink
    // since the last one.
    if (i % 3 == 0) {
      EXPECT_EQ(list.AddHREF(text), at - sorted.begin()) << text;
    } else {
      ASSERT_NE(list.AddLink(text), nullptr);
    }
  }
  ASSERT_EQ(list.Count(), static_cast<int>(sorted.size()));
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Strings(i), sorted[static_cast<size_t>(i)].second);
    EXPECT_EQ(list.HREFs(i).GetHREF(), THREF(sorted[static_cast<size_t>(i)].second).GetHREF());
    EXPECT_EQ(list.IndexOf(platform::LowerCaseLocale(sorted[static_cast<size_t>(i)].second)), i);
  }
}

// The standard promises only a valid, unspecified state for most moved-from library objects, so an
// empty, usable list is a promise of its own. The last lookup shows that no key of the old entries
// is left behind.
TEST(THREFList, MovedListLeavesAnEmptyOneBehind) {
  THREFList list;
  list.AddLink("http://host/b.html");
  list.AddLink("http://host/a.html");
  THREFList moved = std::move(list);
  EXPECT_EQ(moved.Strings(0), "http://host/a.html");
  EXPECT_EQ(list.Count(), 0);  // a moved-from list is empty and usable
  list.AddLink("http://host/c.html");
  EXPECT_EQ(list.Strings(0), "http://host/c.html");
  EXPECT_EQ(list.IndexOf("http://host/a.html"), -1);
}

// Callers may hold on to the pointer from AddLink: it must survive 2000 more adds and a move of
// the list. Records stored by value in a growing vector would fail here. Adding the same address
// in other case returns the same record, with its Level untouched.
TEST(THREFList, RecordsStayWhereTheyAreWhileTheListGrowsAndMoves) {
  THREFList list;
  THREF* first = list.AddLink("http://host/first.html");
  ASSERT_NE(first, nullptr);
  first->Level = 3;
  for (int i = 0; i < 2000; ++i) list.AddLink("http://host/p" + std::to_string(i) + ".html");
  EXPECT_EQ(list.AddLink("HTTP://HOST/FIRST.HTML"), first);
  THREFList moved = std::move(list);
  const int at = moved.IndexOf("http://host/first.html");
  ASSERT_GE(at, 0);
  EXPECT_EQ(&moved.HREFs(at), first);
  EXPECT_EQ(first->Level, 3);
  EXPECT_EQ(first->Document(), "first.html");
  THREFList copy = moved;
  ASSERT_EQ(copy.Count(), 2001);
  for (int i = 0; i < copy.Count(); ++i) EXPECT_EQ(copy.Strings(i), moved.Strings(i));
  EXPECT_EQ(copy.HREFs(at).Level, 3);
  // The copy needs a working lookup of its own: a known address returns its index and the count
  // stays at 2001, the first link and the 2000 after it.
  EXPECT_EQ(copy.AddHREF("http://host/P17.html"), copy.IndexOf("http://host/p17.html"));
  EXPECT_EQ(copy.Count(), 2001);
}

TEST(THREFList, CopyHoldsRecordsOfItsOwn) {
  THREFList list;
  list.AddHREF("http://host/a.html");
  THREFList copy = list;
  // Changing or clearing one list must not reach the other, so a copy cannot share the records.
  copy.HREFs(0).Level = 7;
  EXPECT_EQ(list.HREFs(0).Level, 0);
  EXPECT_EQ(copy.Strings(0), "http://host/a.html");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(copy.HREFs(0).Host(), "host");
}

TEST(UURLUtil, CutsAtPositionsAndTokens) {
  std::string s = "abc:def:ghi";
  // Positions are 1-based and 0 stands for "not found", which is also why a cut at 0 returns
  // nothing and leaves the text whole.
  EXPECT_EQ(RPos(':', s), 8);
  EXPECT_EQ(RPos('x', s), 0);
  EXPECT_EQ(LCut(s, 0, 1), "");
  EXPECT_EQ(s, "abc:def:ghi");
  int p = 0;
  EXPECT_EQ(LCutToken(s, ':', p, true), "abc");
  // The position refers to the text before the cut. It also tells an empty token from a missing
  // delimiter, since both return an empty string.
  EXPECT_EQ(p, 4);
  EXPECT_EQ(s, "def:ghi");
  EXPECT_EQ(RCutToken(s, ':', p, true), "ghi");
  EXPECT_EQ(p, 4);
  EXPECT_EQ(s, "def");
  EXPECT_EQ(RCutToken(s, ':', p, true), "");
  EXPECT_EQ(p, 0);
  EXPECT_EQ(s, "def");

  std::string t = "abXcdXef";
  // Returns the characters before position 3 and keeps the text from position 3 + 2 = 5 on, so "X"
  // and "c" are both lost. RCut with Delta 0 loses nothing: "dXef" splits into "dX" and "ef".
  EXPECT_EQ(LCut(t, 3, 2), "ab");  // Delta 2 drops the character after the cut too
  EXPECT_EQ(t, "dXef");
  EXPECT_EQ(RCut(t, 2, 0), "ef");
  EXPECT_EQ(t, "dX");
  // Without case sensitivity the text is searched upper-cased; the delimiter is taken as given.
  std::string u = "axbXc";
  // The search runs over "AXBXC", so the lower-case "x" at position 2 matches, while the remaining
  // text keeps its own case. A lower-case delimiter can never match, as the next case shows.
  EXPECT_EQ(LCutToken(u, 'X', p, false), "a");
  EXPECT_EQ(u, "bXc");
  std::string v = "axb";
  EXPECT_EQ(LCutToken(v, 'x', p, false), "");
  EXPECT_EQ(p, 0);
}

TEST(UURLUtil, NormalizePathAndReplaceStr) {
  EXPECT_EQ(NormalizePath(" a\\b/./c "), "a/b/c");
  EXPECT_EQ(NormalizePath("it's"), "it\"s");
  EXPECT_EQ(NormalizePath("\t\r\n"), "");
  EXPECT_EQ(NormalizePath("a/././b"), "a/./b");  // one pass: the skipped "/" is not read again
  EXPECT_EQ(NormalizePath("a\\.\\b"), "a/./b");  // "/./" is looked for in the text as given

  // Matches are taken from the left without overlap: the first two letters become "b" and the last
  // "a" stays. An empty search text leaves the input as it is.
  EXPECT_EQ(ReplaceStr("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceStr("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceStr("a.b.c", ".", "::"), "a::b::c");
}

// In the first row "+" gives a blank and "%41" an "A", while "%zz" and "%00" vanish, so no zero
// byte comes out of an escape. A single digit at the end of the text still counts: "%4" gives
// 0x04. In "%%41" the first "%" takes "%4" with it and leaves "1".
TEST(UURLUtil, URLDecodeDropsBadEscapes) {
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"a+b%41%zz%00c", "a bAc"},
      {"%2B", "+"},
      {"%e4", "\xE4"},
      {"x%4", "x\x04"},
      {"x%", "x"},
      {"%4g1", "1"},  // "%" and two characters are eaten even when the second is no digit
      {"%%41", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(URLDecode(c.in), c.out) << c.in;
}

TEST(UURLUtil, URLEncodeEscapesWhatMayNotReachARequestLine) {
  EXPECT_EQ(URLEncode(std::string("a b#") + '\xE4'), "a%20b%23%E4");
  EXPECT_EQ(URLEncode("%*+<>\""), "%25%2A%2B%3C%3E%22");
  // The length of 6 is needed because the literal holds a zero byte, at which a plain C string
  // would end.
  EXPECT_EQ(URLEncode(std::string("\r\n\t\x7F\0x", 6)), "%0D%0A%09%7F%00x");
  EXPECT_EQ(URLEncode("/a?b=c&d~"), "/a?b=c&d~");
}

TEST(UURLUtil, LinkAddressesAsTheCrawlKeepsThem) {
  // A browser drops tabs and line breaks anywhere in a link: an address stays one line.
  EXPECT_EQ(RemoveTabsAndNewlines("http://a.com/x\r\n=HYPERLINK(\"h\")\t.html"),
            "http://a.com/x=HYPERLINK(\"h\").html");
  EXPECT_EQ(RemoveTabsAndNewlines("http://a.com/ b"), "http://a.com/ b");

  const struct {
    const char *in, *withoutLogIn, *host;
  } cases[] = {
      {"http://ann:pw@127.0.0.1:28489/a@b", "http://127.0.0.1:28489/a@b", "http://127.0.0.1:28489"},
      {"https://ann@www.example.com", "https://www.example.com", "http://www.example.com"},
      {"http://a@b@host/x", "http://host/x", "http://host"},
      {"http://www.example.com/images/p.jpg", "http://www.example.com/images/p.jpg",
       "http://www.example.com"},
      {"http://localhost:8080?q=u:p@x", "http://localhost:8080?q=u:p@x", "http://localhost:8080"},
      {"a.php?u=http://u:p@x/", "a.php?u=http://u:p@x/", "http://"},
      {"page.html", "page.html", "http://"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithoutUserInfo(c.in), c.withoutLogIn) << c.in;
    EXPECT_EQ(HostAddress(c.in), c.host) << c.in;
  }
}

TEST(UURLUtil, DoAbsolutePathResolvesDotSegments) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http:///host/a/b/../c/./d.html", "http://host/a/c/d.html"},
      {"a//b/", "a/b/"},
      {"/.htaccess", "/.htaccess"},
      {"", ""},
      {"a/../b", "/b"},
      {"/a/../../b", "/b"},
      {"a/b/", "a/b/"},
      // "/../" never climbs into the host of an address.
      {"http:///host/../x", "http://host/x"},
      {"http:///host/a/../../../x", "http://host/x"},
      {"http:///host/..//evil.com/x", "http://host/evil.com/x"},
      {"http:///host/~me/../../x", "http://host/x"},
      // A path ending in "/." or "/.." resolves like any other dot segment.
      {"a/b/.", "a/b/"},
      {"a/b/..", "a/"},
      {"http:///host/..", "http://host/"},
      // "..name" is a name, not a step up (and never joins the host).
      {"http:///host/..evil.com/x", "http://host/..evil.com/x"},
      {"/a/..b/c", "/a/..b/c"},
      {" /a ", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoAbsolutePath(c.in), c.out) << c.in;
}

}  // namespace
