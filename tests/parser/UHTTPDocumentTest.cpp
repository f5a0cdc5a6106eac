/*
 * Pins down how links are taken out of pages, style sheets, scripts and plain text. A
 * THTTPDocument is given its HTML, and for some tests its own address and its handlers; Parse or
 * ParsePlainText then fills the link list, the title and the meta data, so all of these must be
 * set first. The last group of tests covers the text scanners for attributes, call arguments,
 * blanks and quotes. Several scans stop after 10,000 steps and log it, which the tests read back
 * from a log file.
 */
#include "parser/UHTTPDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Generic/ULog.h"
#include "support/TempFolder.h"

namespace {

using namespace UHTTPDocument;
using namespace UURLUtil;
using Links = std::vector<std::string>;

Links ListOf(const THREFList& list) {
  Links links;
  for (int i = 0; i < list.Count(); ++i) links.push_back(list.Strings(i));
  return links;
}

Links ParsedLinks(const std::string& html) {
  THTTPDocument doc;
  doc.HTML = html;
  doc.Parse();
  return ListOf(doc.HREFList());
}

// Reads the text without looking at tags, whatever the document's address.
Links PlainTextLinks(const std::string& text) {
  THTTPDocument doc;
  doc.HTML = text;
  doc.ParsePlainText();
  return ListOf(doc.HREFList());
}

// Switches the application log on into a file of the test's own and counts lines in it.
class LogCapture {
 public:
  LogCapture() {
    ULog::AppLog().SetFileName(home_.Path() / "test.log");
    ULog::AppLog().Enabled = true;
  }
  // Runs before home_ is destroyed, so the shared log lets go of the file before its folder goes.
  ~LogCapture() {
    ULog::AppLog().Enabled = false;
    ULog::AppLog().SetFileName({});
  }
  int LinesEndingWith(const std::string& text) {
    // Lines still in the log's buffer would be missed by the count.
    ULog::AppLog().FlushBuffer(true);
    std::ifstream in(home_.Path() / "test.log", std::ios::binary);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
      // The file is read as binary, so getline leaves the carriage return of a CR LF pair in the
      // line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Compares the end of the line only, since other text may precede the message. The length
      // test comes first because the subtraction would wrap round on a shorter line.
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), npos, text) == 0)
        ++count;
    }
    return count;
  }

 private:
  static constexpr size_t npos = std::string::npos;
  testsupport::ProgramHome home_;
};

// Which attribute counts depends on the tag: HREF for A, AREA and LINK, SRC for images and frames,
// BACKGROUND for tables and cells. A PARAM gives its value only when it is named "movie", and a
// lone "#" is no link.
TEST(THREFDocument, TagsGiveTheirLinkAttribute) {
  const struct {
    const char* html;
    Links links;
  } cases[] = {
      {"<a href='x.html'>", {"x.html"}},
      {"<A HREF = 'x.html' >", {"x.html"}},
      {"<a\r\n href=\"x.html\">", {"x.html"}},
      {"<a href=x.html?a=1+2>", {"x.html?a=1 2"}},
      {"<a href='#'><a name='top'>", {}},
      {"<area href='m.html'><link href='s.css'>", {"m.html", "s.css"}},
      {"<img src='a.gif'>", {"a.gif"}},
      {"<frame src='f.html'><iframe src='i.html'>", {"f.html", "i.html"}},
      {"<embed src='m.swf'><bgsound src='s.wav'>", {"m.swf", "s.wav"}},
      {"<object codebase='c.cab'>", {"c.cab"}},
      {"<td background='bg.gif'><table background='t.gif'>", {"bg.gif", "t.gif"}},
      {"<param name='movie' value='m.swf'><param name='x' value='n.swf'>", {"m.swf"}},
      {"<applet code='x.class'>", {}},
      {"<body background='b.gif'>", {"b.gif"}},
      // A tag word is known when it begins a row's name: "T" is TABLE, "LI" is LINK.
      {"<T background='t.gif'><LI href='l.html'><li><br href='no.html'>", {"l.html", "t.gif"}},
      // Unknown tags, closing tags and "/A" are skipped.
      {"<div href='no.html'></a href='no2.html'><frameset src='no3.html'>", {}},
      // A quoted ">" does not end the tag, but one before the attribute hides it.
      {"<a href='q.html' title='a>b'>", {"q.html"}},
      {"<a title='a>b' href='q.html'>", {}},
      // A link is decoded when added; its record decodes path and document once more.
      {"<a href='a%2541.html'>", {"a%41.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsedLinks(c.html), c.links) << c.html;
}

// Inside a block, links follow keywords such as "url(", "include" or "location.replace". A call in
// a script gives its first argument only, so b.gif is not found here, while the onload attribute
// in the next test gives both. An ASP redirect and an XML declaration give nothing, and the tags
// after a closed block are read again.
TEST(THREFDocument, ScriptStyleAndServerBlocksAreScannedForKeywords) {
  const struct {
    const char* html;
    Links links;
  } cases[] = {
      {"<script src='a.js'></script>", {"a.js"}},
      {"<script>window.location.replace('next.html')</script>", {"next.html"}},
      {"<script>MM_preloadImages('a.gif','b.gif')</script>", {"a.gif"}},
      {"<script>MM_preloadImages ('c.gif')</script>", {"c.gif"}},
      // The SRC test reads the whole block, so an "src" inside the script counts.
      {"<script>img.src='a.gif';</script>", {"a.gif"}},
      {"<style>body { background: url(bg.gif) }</style>", {"bg.gif"}},
      {"<style>body { background: url('bg.gif') }</STYLE >", {"bg.gif"}},
      {"<style>p{background:url(a.gif)}</style><a href='b.html'>", {"a.gif", "b.html"}},
      {"<? include('inc/top.php'); ?>", {"inc/top.php"}},
      {"<?php Header('Location: next.php'); ?><a href='after.html'>", {"after.html", "next.php"}},
      {"<?xml version='1.0'?>", {}},
      {"<% Response.Redirect(\"x.asp\") %><a href='y.html'>", {"y.html"}},
      // "<s>" opens a STYLE block; without an end mark it runs to the end of the page.
      {"<s>strike</s><a href='x.html'><p style=\"background: url(bg.gif)\">", {"bg.gif"}},
      {"<s>strike</s><a href='x.html'></style><a href='y.html'>", {"y.html"}},
      {"<title>T</title><a href='t.html'>", {"t.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsedLinks(c.html), c.links) << c.html;
}

// The value of ONLOAD is cut after the opening bracket of the call and split at its commas. A call
// without arguments adds nothing, and a repeated a.gif is listed once.
TEST(THREFDocument, BodyOnLoadGivesEachArgumentOfTheCall) {
  EXPECT_EQ(ParsedLinks("<body onload=\"MM_preloadImages('a.gif','b.gif')\">"),
            (Links{"a.gif", "b.gif"}));
  EXPECT_EQ(ParsedLinks("<body onload='init()'>"), Links{});
  EXPECT_EQ(ParsedLinks("<body background=\"bg.gif\" onload=\"f(a.gif,c.gif,a.gif)\">"),
            (Links{"a.gif", "bg.gif", "c.gif"}));

  THTTPDocument doc;
  doc.HTML = "<body onload=\"pre('a.gif','b.gif')\">";
  doc.Parse();
  ASSERT_EQ(doc.HREFList().Count(), 2);
  // Raw keeps the whole argument text from which the link came: the quotes are gone, the closing
  // bracket is still there.
  EXPECT_EQ(doc.HREFList().HREFs(0).Raw, "a.gif,b.gif)");
  EXPECT_EQ(doc.HREFList().HREFs(0).Tag, "BODY");
}

// A link needs a keyword before it, ":url" or "url(", so the HREF of the A tag is passed over.
// Blanks may stand between the keyword and its bracket. An "=" inside the address is dropped:
// "a.php?id=5" becomes "a.php?id5".
TEST(THREFDocument, PlainTextTakesLinksAfterUrlKeywords) {
  EXPECT_EQ(PlainTextLinks(" :url=http://host/p.html more"), Links{"http://host/p.html"});
  EXPECT_EQ(PlainTextLinks(":url=a.php?id=5"), Links{"a.php?id5"});
  EXPECT_EQ(PlainTextLinks("<a href='x.html'> url(y.gif) :url  ('z.gif')"),
            (Links{"y.gif", "z.gif"}));
}

TEST(THREFDocument, PageTypeOfHREFSelfDecidesTheScan) {
  // One text with a link for each of three scans, so the result tells which scan ran: a.html for
  // tags, b.gif for style sheets, c.gif for scripts.
  const std::string html =
      "<a href='a.html'> body{background:url(b.gif)} MM_preloadImages('c.gif')";
  const struct {
    const char* self;
    Links links;
  } cases[] = {
      {"", {"a.html"}},
      {"http://host/", {"a.html"}},
      {"http://host/p.php", {"a.html"}},
      {"http://host/s.css", {"b.gif"}},
      {"http://host/s.js", {"c.gif"}},
      {"http://host/i.gif", {}},
      {"http://host/i.gif?page=2", {"a.html"}},
      {"http://host/d.pdf", {}},
  };
  for (const auto& c : cases) {
    THTTPDocument doc;
    doc.HTML = html;
    // The page's own address has to be known before Parse, which picks the scan by it. No address
    // or an unknown ending means a page; a query does too, so i.gif is not scanned but
    // i.gif?page=2 is.
    doc.HREFSelf().SetHREF(c.self);
    doc.Parse();
    EXPECT_EQ(ListOf(doc.HREFList()), c.links) << c.self;
  }
}

TEST(THREFDocument, KeepsMetaDataAndReportsScriptsAndLinks) {
  THTTPDocument doc;
  doc.HTML =
      "<title>Home</title><meta name='keywords' content='a,b'>"
      "<META NAME=\"Description\" CONTENT=\"About us\"><meta name='x' content='y>"
      "<script>var a;</script><?php echo 1; ?><a href='l%41.html'>";
  std::vector<std::string> scripts, found;
  // Both handlers are called from within Parse, so they are set before it.
  doc.OnFoundScript = [&](THREFDocument&, const std::string& tag, const std::string& text) {
    scripts.push_back(tag + "|" + text);
  };
  doc.OnFoundHyperlink = [&](THREFDocument&, const std::string& link) { found.push_back(link); };
  doc.Parse();
  EXPECT_EQ(doc.Title(), "Home");
  EXPECT_EQ(doc.Keyword(), "a,b");
  EXPECT_EQ(doc.Description(), "About us");
  // The text of a SCRIPT block ends before its end tag, while that of a PHP block still includes
  // "?>".
  EXPECT_EQ(scripts, (std::vector<std::string>{"SCRIPT|var a;", "?PHP|echo 1; ?>"}));
  // The handler gets the link as written, l%41.html; the list below holds it decoded, lA.html.
  EXPECT_EQ(found, (std::vector<std::string>{"l%41.html"}));
  EXPECT_EQ(ListOf(doc.HREFList()), Links{"lA.html"});
  // Raw starts right after the tag's name, with the blank in front of the attribute.
  EXPECT_EQ(doc.HREFList().HREFs(0).Raw, " href='l%41.html'");
  EXPECT_EQ(doc.HREFList().HREFs(0).Tag, "A");

  THTTPDocument copy;
  // The copy carries the parsed results along, so it needs no Parse of its own.
  copy.Assign(doc);
  EXPECT_EQ(copy.Title(), "Home");
  EXPECT_EQ(copy.HTML, doc.HTML);
  EXPECT_EQ(ListOf(copy.HREFList()), Links{"lA.html"});
}

TEST(THREFDocument, MetaWithAnOpenQuoteEndsAtItsFirstGt) {
  // The open quote would swallow the rest; META alone stops at the next ">".
  EXPECT_EQ(ParsedLinks("<meta content='x><a href='a.html'>"), Links{"a.html"});
  EXPECT_EQ(ParsedLinks("<img alt='x><a href='a.html'>"), Links{});

  // Tags after such a META end where their own quotes let them.
  THTTPDocument doc;
  // The single quote in the image's name stands inside double quotes, so it opens nothing; it is
  // dropped on reading, which gives i.gif.
  doc.HTML =
      "<meta content='x><a href=a.html><meta name=description content=About>"
      "<img src=\"i'.gif\">";
  doc.Parse();
  EXPECT_EQ(ListOf(doc.HREFList()), (Links{"a.html", "i.gif"}));
  EXPECT_EQ(doc.Description(), "About");
}

// The rows are tried in a fixed order, so a short word takes the first one it begins: "b" is
// BGSOUND and it takes "BO" to reach BODY. A word longer than a row's name does not match, so
// FRAMESET is not FRAME. An empty word begins every name but is unknown.
TEST(THREFDocument, CheckCurrentTagMatchesTheFirstRowTheWordBegins) {
  const struct {
    const char* word;
    TKnownTags tag;
  } cases[] = {
      {"S", ktStyle},      {"b", ktBGSound},   {"BO", ktBody},          {"T", ktTable},
      {"LI", ktLink},      {"BR", ktUnknown},  {"FRAMESET", ktUnknown}, {"/A", ktUnknown},
      {"/", ktClosed},     {"?", ktPHP},       {"?p", ktPHP1},          {"%", ktASP},
      {"object", ktEmbed}, {"embed", ktParam}, {"param", ktObject},     {"", ktUnknown},
  };
  for (const auto& c : cases) {
    const std::string word = c.word;
    // The text goes on after the word, so the length passed has to limit what is compared.
    EXPECT_EQ(THREFDocument::CheckCurrentTag(word + " x", static_cast<int>(word.size())), c.tag)
        << c.word;
  }
}

// Marks cut off at any point must neither read past the end nor invent a link.
TEST(THREFDocument, ShortOrOpenBlocksStopAtTheEndOfTheText) {
  for (const char* html :
       {"<?p", "<?", "<%", "<?php", "<script", "<style>", "<title>x", "<", "< ", "<?php\r\n"}) {
    THTTPDocument doc;
    doc.HTML = html;
    doc.Parse();
    EXPECT_EQ(doc.HREFList().Count(), 0) << html;
  }
  // An open quote or an unclosed block runs to the end of the text.
  EXPECT_EQ(ParsedLinks("<a href='x"), Links{"x"});
  EXPECT_EQ(ParsedLinks("<? include('a.php') ?"), Links{"a.php"});
}

TEST(THREFDocument, ZeroByteEndsThePage) {
  // The length is given because a plain literal would end at its zero byte: 15 characters for each
  // tag and 1 between them make 31.
  EXPECT_EQ(ParsedLinks(std::string("<a href=a.html>\0<a href=b.html>", 31)), Links{"a.html"});
}

// One link is taken per step, so l0 to l9999 are kept and l10000 is the first one lost. The links
// found before the stop stay in the list.
TEST(THREFDocument, TagScanStopsAfter10000Steps) {
  LogCapture log;
  std::string html;
  for (int i = 0; i < 10005; ++i) html += "<a href=l" + std::to_string(i) + ".html>";
  THTTPDocument doc;
  doc.HTML = html;
  doc.Parse();
  EXPECT_EQ(doc.HREFList().Count(), 10000);
  EXPECT_EQ(doc.HREFList().IndexOf("l9999.html") >= 0, true);
  EXPECT_EQ(doc.HREFList().IndexOf("l10000.html"), -1);
  EXPECT_EQ(log.LinesEndingWith(" ParseByTag stop count."), 1);
}

TEST(THREFDocument, BlockEndSearchStopsAfter10000Gts) {
  LogCapture log;
  // The block ends at the 10001st ">"; the text after it is no content of it.
  EXPECT_EQ(ParsedLinks("<style>x" + std::string(10005, '>') + " url(a.gif)"), Links{});
  EXPECT_EQ(ParsedLinks("<style>x" + std::string(10000, '>') + " url(a.gif)"), Links{"a.gif"});
  // One line for both pages: exactly 10,000 marks still end without a stop.
  EXPECT_EQ(log.LinesEndingWith(" GetTagEnd stop count."), 1);
}

TEST(THREFDocument, KeywordScansStopAfter10000Steps) {
  LogCapture log;
  std::string text;
  for (int i = 0; i < 10005; ++i) text += ":url=k" + std::to_string(i) + " ";
  // Of the 10,005 keywords the last five are never reached.
  EXPECT_EQ(PlainTextLinks(text).size(), 10000u);
  EXPECT_EQ(log.LinesEndingWith(" ParseByKeywords stop count."), 1);

  // The blanks between a keyword and its value have a limit of their own: 10,001 lose the link,
  // 10,000 do not. Only the first of these two calls logs.
  EXPECT_EQ(PlainTextLinks(":url" + std::string(10001, ' ') + "=x.html"), Links{});
  EXPECT_EQ(PlainTextLinks(":url" + std::string(10000, ' ') + "=x.html"), Links{"x.html"});
  EXPECT_EQ(log.LinesEndingWith(" ParseByKeywords2 stop count."), 1);

  // The same limit holds for the keywords within one style block.
  std::string css = "<style>";
  for (int i = 0; i < 10005; ++i) css += " url(c" + std::to_string(i) + ")";
  EXPECT_EQ(ParsedLinks(css + "</style>").size(), 10000u);
  EXPECT_EQ(log.LinesEndingWith(" ParseAdditionalLinks stop count."), 1);
}

// The name is given in capitals and found in either case. Outside quotes a blank or ">" ends the
// value, inside them a blank is kept. Inner quotes of the other kind are dropped, which is how an
// onload call becomes "f(a.gif,b.gif)".
TEST(UURLUtilScan, AttributeValueIsTheFirstOccurrenceReadWithItsQuotes) {
  const struct {
    const char* tag;
    const char* name;
    const char* value;
  } cases[] = {
      {" href='x.html'", "HREF", "x.html"},
      {" HREF = 'x.html' ", "HREF", "  x.html"},  // blanks before the value are kept
      {" href=x.html?a=1+2", "HREF", "x.html?a=1 2"},
      {" href=a b", "HREF", "a"},
      {" href='a b'", "HREF", "a b"},
      {" href=\"a>b\"", "HREF", "ab"},  // a quoted ">" is dropped
      {" href=a>b", "HREF", "a"},
      {" href==x", "HREF", "=x"},
      {" onload=\"f('a.gif','b.gif')\"", "ONLOAD", "f(a.gif,b.gif)"},
      {"> href=x", "HREF", ""},
      {" data-href=x", "HREF", "x"},  // the first occurrence counts, inside any word
      {" alt='see href' href='y'", "HREF", " y"},
      {" name", "NAME", ""},
      {"", "HREF", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractAttributeValue(c.tag, c.name), c.value) << c.tag;
}

// Arguments count from 0, and a number past the last one gives the last again: 5 on two arguments
// yields b.gif. After "=" a blank or ";" ends the value, while inside brackets both belong to it.
// Empty arguments and a leading "Location:" are skipped. Texts with a zero byte are built with
// their length, and reading stops at that byte.
TEST(UURLUtilScan, ParamReadsOneArgumentAndDropsQuotes) {
  const struct {
    std::string buffer;
    int param;
    const char* value;
  } cases[] = {
      {"('next.html')", 0, "next.html"},
      {"('a.gif','b.gif')", 0, "a.gif"},
      {"('a.gif','b.gif')", 1, "b.gif"},
      {"('a.gif','b.gif')", 5, "b.gif"},
      {"a.gif,b.gif)", 2, "b.gif"},
      {"=http://host/p.html more", 0, "http://host/p.html"},
      {"=a.php?id=5", 0, "a.php?id5"},
      {"('Location: next.php')", 0, "next.php"},
      {"(a;b c)", 0, "a;b c"},
      {"=a;b", 0, "a"},
      {"=\ta\tb c", 0, "ab"},
      {"=a>b", 0, "a"},
      {"='a>b'", 0, "ab"},
      {"('a\"b')", 0, "ab"},
      {"  , ,x", 0, "x"},
      {std::string("=ab\0cd", 6), 0, "ab"},
      // After "<?" the reading jumps past "echo" and two characters; "?>" skips one more.
      {"=<?echo $url?>.html", 0, "urlhtml"},
      {"=a<?echo xyz", 0, "ayz"},
      {"=a<?echo", 0, "a"},  // the jump stops at the end of the text
      {"=a<?"
       "?>b",
       0, "a?"},
      {"=a<?>", 0, "a"},  // and so does the "?>" skip
      {std::string("=a<?echo\0xy", 11), 0, "a"},
      {std::string("=a<?\0echo xy", 12), 0, "a?"},  // an "echo" past a zero byte is no "echo"
      {"=a<b", 0, "a"},
      {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtractParam(c.buffer, c.param), c.value) << c.buffer << " #" << c.param;
}

// ExtractParamList has to give what asking for the arguments one by one gives, whatever the
// quotes, gaps or repeats.
TEST(UURLUtilScan, ExtractParamListReadsLikeOneCallPerArgument) {
  for (const char* buffer : {"a.gif,b.gif)", "'a.gif','b.gif')", ")", "a,a,b", "a,b,a,b,,c",
                             "x,'y,z',w", "'a','b", "Location: a,b", "a,,b", ""}) {
    std::vector<std::string> expected;
    std::string previous;
    for (int n = 0;; ++n) {
      const std::string param = ExtractParam(buffer, n);
      // Past the end the last argument comes back again, so a repeat is taken as the end. For the
      // same reason "a,a,b" yields a single "a": its second argument equals the first.
      if (param == previous || param.empty()) break;
      expected.push_back(param);
      previous = param;
    }
    EXPECT_EQ(ExtractParamList(buffer), expected) << buffer;
  }
}

// StrSkipChar gives the place of the first character outside the set, or the length if there is
// none; a zero byte stops it, as in " \0 a", which gives 1.
TEST(UURLUtilScan, CharacterScannersHonourQuotesAndZeroBytes) {
  const TCharSet blanks(" \r\n");
  EXPECT_EQ(StrSkipChar("  \r\nab", blanks), 4u);
  EXPECT_EQ(StrSkipChar("   ", blanks), 3u);
  EXPECT_EQ(StrSkipChar(std::string(" \0 a", 4), blanks), 1u);
  // Backwards from the given place: 4, 3 and 2 are blanks, so the answer is 1. A text of blanks
  // gives 0, just as one whose first character is the only other one, so callers must tell the two
  // apart themselves.
  EXPECT_EQ(StrSkipCharR("ab  \n", 4, blanks), 1u);
  EXPECT_EQ(StrSkipCharR("ab", 1, blanks), 1u);
  EXPECT_EQ(StrSkipCharR("   ", 2, blanks), 0u);

  const TCharSet blank(" ");
  // The blank at 3 lies inside quotes, so the one at 6 counts. A quote of the other kind inside a
  // quoted part neither opens nor closes anything. With no match the answer is the length, or the
  // place of a zero byte.
  EXPECT_EQ(StrPosUnQuoted("a'b c' d", blank), 6);
  EXPECT_EQ(StrPosUnQuoted("\"it's\" x", blank), 6);
  EXPECT_EQ(StrPosUnQuoted("x'a\"b' c", blank), 6);
  EXPECT_EQ(StrPosUnQuoted("abc", blank), 3);
  EXPECT_EQ(StrPosUnQuoted("", blank), 0);
  EXPECT_EQ(StrPosUnQuoted(std::string("ab\0c d", 6), blank), 2);
}

}  // namespace
