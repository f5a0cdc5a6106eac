/*
 * Drives the filter tool without a window, from parsing single lines to loading, filtering,
 * copying, sorting and column widths. A load fills the input list, Filter divides it into the
 * filtered and skipped lists, and CopyFiltered turns the filtered list into the next input. Long
 * loops report to a fake progress object, which can cancel them or call back into the tool while
 * they run. The options object is shared both ways: rules are set in it before filtering, and the
 * tool writes the last folder and the column widths back to it.
 */
#include "emailfilter/UEmailFilterTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Generic/UUtils.h"
#include "emailfilter/UEmailFilterSave.h"
#include "platform/FormatSettings.h"
#include "support/TempFolder.h"

using UEmailFilterOptions::TEmailFilterOptions;
using UEmailFilterTool::ECancel;
using UEmailFilterTool::ParseEmailLine;
using UEmailFilterTool::TEmailItem;
using UEmailFilterTool::TEmailList;
using UEmailFilterTool::TFrmEmailFilterMain;

namespace {

// Records what the window would show and can press Cancel from inside a loop.
class FakeProgress : public UEmailFilterTool::IEmailFilterProgress {
 public:
  // Registers itself with the tool and keeps a reference to it, so it must be created after the
  // tool, and no loop may run once it is gone.
  explicit FakeProgress(TFrmEmailFilterMain& ATool) : tool(ATool) { tool.SetProgress(this); }

  void StartProcess(int AMax) override {
    ++starts;
    max = AMax;
    // The state is sampled here because it is back to idle by the time a test can look at it.
    runningAtStart = tool.Running();
    canFilterAtStart = tool.CanFilter();
  }
  void SetPosition(int APosition) override {
    positions.push_back(APosition);
    // Compares with >= because positions may jump over the exact value.
    if (cancelAt >= 0 && APosition >= cancelAt) tool.Cancel();
  }
  void ProcessMessages() override {
    ++messages;
    // Runs in the middle of a tool loop, so the hook sees half-finished lists and can call the
    // tool again from inside its own loop.
    if (onMessages) onMessages();
  }
  void StopProcess() override { ++stops; }

  TFrmEmailFilterMain& tool;
  // Position from which Cancel is pressed; a negative value never cancels.
  int cancelAt = -1;
  std::function<void()> onMessages;
  int starts = 0, stops = 0, messages = 0, max = -1;
  // Both flags start opposite to what the load test expects, so a StartProcess that was never
  // called would fail it.
  bool runningAtStart = false, canFilterAtStart = true;
  std::vector<int> positions;
};

std::vector<std::string> Emails(const std::vector<TEmailItem>& AItems) {
  std::vector<std::string> out;
  for (const TEmailItem& item : AItems) out.push_back(item.Email);
  return out;
}

std::vector<std::string> Reasons(const std::vector<TEmailItem>& AItems) {
  std::vector<std::string> out;
  for (const TEmailItem& item : AItems) out.push_back(item.Email + ": " + item.Reason);
  return out;
}

struct ParseCase {
  const char* Name;
  std::string Line;
  bool HasAddress;
  // Compared only when HasAddress is true; what a rejected line leaves in the item is not checked.
  TEmailItem Item;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.Name;
}

class ParseEmailLines : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseEmailLines, SplitsAddressURLAndTitle) {
  const ParseCase& c = GetParam();
  // Every field starts with old text, so a parser that left one untouched, the reason included,
  // would fail the comparison.
  TEmailItem item{"stale", "stale", "stale", "stale"};
  ASSERT_EQ(ParseEmailLine(c.Line, item), c.HasAddress);
  if (c.HasAddress) {
    EXPECT_EQ(item, c.Item);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseEmailLines,
    ::testing::Values(
        ParseCase{"QuotedCsv",
                  R"("a@x.com","http://www.x.com/c.html","Our, ""best"" shop")",
                  true,
                  {"a@x.com", "http://www.x.com/c.html", "Our, \"best\" shop", ""}},
        ParseCase{"UnquotedBlankSplitsTheTitle",
                  "a@x.com,John Smith",
                  true,
                  {"a@x.com", "", "John;Smith", ""}},
        ParseCase{"SecondAddressWins", "a@x.com,b@y.com", true, {"b@y.com", "", "", ""}},
        ParseCase{"WwwAndFtpWithoutSchemeAreURLs",
                  "WWW.x.com,ftp.y.com,c@z.com",
                  true,
                  {"c@z.com", "ftp.y.com", "", ""}},
        ParseCase{"TitlePartWithSemicolonIsQuoted",
                  R"(a@x.com,"one","two;three")",
                  true,
                  {"a@x.com", "", "one;\"two;three\"", ""}},
        ParseCase{"BytesPassThrough",
                  "\"Caf\xE9 M\xC3\xBCller\",a@x.com",
                  true,
                  {"a@x.com", "", "Caf\xE9 M\xC3\xBCller", ""}},
        // "Name <address>", as mail programs write it.
        ParseCase{"QuotedNameBeforeAngleAddress",
                  R"("Carl Ito" <carl.ito1@mail.example.net>)",
                  true,
                  {"carl.ito1@mail.example.net", "", "Carl Ito", ""}},
        ParseCase{"QuotedNameWithACommaIsOneTitlePart",
                  R"("Ito, Carl" <CARL@X.COM>,http://x.com/,Shop)",
                  true,
                  {"CARL@X.COM", "http://x.com/", "Ito, Carl;Shop", ""}},
        ParseCase{"UnquotedNameKeepsItsBlanks",
                  "Shop,Carl  Ito <carl@x.com> Sales",
                  true,
                  {"carl@x.com", "", "Shop;Carl Ito;Sales", ""}},
        ParseCase{"NameAndAddressInOneCsvField",
                  R"("""Carl Ito"" <carl@x.com>",www.x.com)",
                  true,
                  {"carl@x.com", "www.x.com", "Carl Ito", ""}},
        ParseCase{"AngleAddressAlone", "<carl@x.com>", true, {"carl@x.com", "", "", ""}},
        ParseCase{
            "AnglesWithoutAnAtAreTitleText", "<none> a@x.com", true, {"a@x.com", "", "<none>", ""}},
        ParseCase{"HeaderLineHasNoAddress", "email,URL,Title", false, {}},
        ParseCase{"BlankLine", "   ", false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EmailFilterTool, LoadsAFileWithMixedLineEndsAndSkipsLinesWithoutAddress) {
  testsupport::TempFolder folder;
  const auto file = folder.Write("list.csv",
                                 "email,URL,Title\r\n"
                                 "\"a@x.com\",\"http://www.x.com/\",\"Shop, main\"\r\n"
                                 "b@y.com\n\n"
                                 "no address here\r"
                                 "c@z.com www.z.com Title words\r\n"
                                 "a@x.com");
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  EXPECT_EQ(tool.TabCaption(TEmailList::elInput), "Input");  // no count before the first loop
  tool.LoadFile(file);
  EXPECT_EQ(Emails(tool.Items(TEmailList::elInput)),
            (std::vector<std::string>{"a@x.com", "b@y.com", "c@z.com", "a@x.com"}));
  EXPECT_EQ(tool.Items(TEmailList::elInput)[0].Title, "Shop, main");
  EXPECT_EQ(tool.Items(TEmailList::elInput)[2].URL, "www.z.com");
  EXPECT_EQ(tool.Items(TEmailList::elInput)[2].Title, "Title;words");
  // The folder is stored with a trailing slash.
  EXPECT_EQ(options.LastLoadFolder(), folder.Path().string() + "/");
  // A file load counts on a scale of 100, not in lines, and has to finish on exactly 100.
  EXPECT_EQ(progress.max, 100);
  EXPECT_TRUE(progress.runningAtStart);
  EXPECT_FALSE(progress.canFilterAtStart);
  EXPECT_EQ(progress.stops, 1);
  EXPECT_EQ(progress.positions.back(), 100);
  EXPECT_FALSE(tool.Running());
  EXPECT_EQ(tool.TabCaption(TEmailList::elInput), "Input (4)");
  // Once a loop has run, the caption shows a count even for a list that is empty.
  EXPECT_EQ(tool.TabCaption(TEmailList::elSkipped), "Skipped (0)");
}

TEST(EmailFilterTool, AListOfMailProgramEntriesIsSavedAsAddressesWithTheirNames) {
  testsupport::TempFolder folder;
  // The parser accepts user@ and x@y as addresses, so they reach the input list. It is Filter that
  // rejects them, which keeps them visible in the skipped list with a reason.
  const auto file = folder.Write("list.txt",
                                 "\"Carl Ito\" <carl.ito1@mail.example.net>\r\n"
                                 "user@\r\n"
                                 "\"Ito, Carl\" <x@y>\r\n"
                                 "Ann Lee <ANN@EXAMPLE.ORG>\r\n");
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  tool.LoadFile(file);
  tool.Filter();
  UEmailFilterSave::TfrmEmailFilterSave dialog("Filtered");
  dialog.SetFileName(folder.Path() / "filtered.txt");
  dialog.SetFormat(UEmailFilterSave::sfAllFields);
  ASSERT_TRUE(dialog.SaveToFile(tool.Items(TEmailList::elFiltered),
                                TFrmEmailFilterMain::ColumnCount(TEmailList::elFiltered)));
  EXPECT_EQ(UUtils::LoadFromFile(dialog.FileName(), 0),
            "carl.ito1@mail.example.net,,\"Carl Ito\"\r\nANN@EXAMPLE.ORG,,\"Ann Lee\"\r\n");
  // The same dialog is used again with another format, so the file is read through FileName()
  // after each save.
  dialog.SetFormat(UEmailFilterSave::sfEmailsSemicolon);
  ASSERT_TRUE(dialog.SaveToFile(tool.Items(TEmailList::elFiltered), 3));
  EXPECT_EQ(UUtils::LoadFromFile(dialog.FileName(), 0),
            "carl.ito1@mail.example.net;ANN@EXAMPLE.ORG\r\n");
  EXPECT_EQ(tool.Items(TEmailList::elSkipped),
            (std::vector<TEmailItem>{{"user@", "", "", "No domain"},
                                     {"x@y", "", "Ito, Carl", "Domain without dot"}}));
}

TEST(EmailFilterTool, AFileThatCannotBeOpenedLeavesTheInputAsItWas) {
  testsupport::TempFolder folder;
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  tool.LoadFromTable({{"a@x.com", "", "", ""}});
  // Opening has to fail before the input is cleared and before progress starts. The list therefore
  // keeps its row, and starts stays 0, which also shows that loading from a table reports no
  // progress.
  EXPECT_THROW(tool.LoadFile(folder.Path() / "missing.txt"), platform::EFOpenError);
  EXPECT_EQ(Emails(tool.Items(TEmailList::elInput)), std::vector<std::string>{"a@x.com"});
  EXPECT_EQ(progress.starts, 0);
}

TEST(EmailFilterTool, CancelDuringALoadKeepsTheLinesReadSoFar) {
  testsupport::TempFolder folder;
  std::string text;
  // Numbered addresses let the last item tell how many lines were read without a gap.
  for (int i = 0; i < 1000; ++i) text += "user" + std::to_string(i) + "@x.com\r\n";
  const auto file = folder.Write("big.txt", text);
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  progress.cancelAt = 30;
  try {
    tool.LoadFromFile(file);
    FAIL() << "the load was not cancelled";
  } catch (const ECancel& e) {
    EXPECT_STREQ(e.what(), "Cancelled");
  }
  const int loaded = tool.Count(TEmailList::elInput);
  EXPECT_GT(loaded, 250);
  EXPECT_LT(loaded, 400);
  EXPECT_EQ(tool.Items(TEmailList::elInput).back().Email,
            "user" + std::to_string(loaded - 1) + "@x.com");
  EXPECT_EQ(progress.stops, 1);
  EXPECT_FALSE(tool.Running());
  // The next loop starts uncancelled.
  progress.cancelAt = -1;
  tool.LoadFromFile(file);
  // Exactly 1000, because a new load replaces the partial list and does not add to it.
  EXPECT_EQ(tool.Count(TEmailList::elInput), 1000);
}

struct RuleCase {
  const char* Name;
  // Changes a fresh options object, so a case depends on the defaults plus what it sets. Removal
  // of duplicate addresses is on by default, as the case with an empty setup relies on.
  std::function<void(TEmailFilterOptions&)> Setup;
  std::vector<TEmailItem> Input;
  std::vector<std::string> Filtered;
  std::vector<std::string> Skipped;  // "address: reason"
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.Name;
}

class FilterRules : public ::testing::TestWithParam<RuleCase> {};

// Each rule reached through the tool: the host comes from the item's URL, the title from its
// title column, and the reason lands beside the skipped item.
TEST_P(FilterRules, SortsEachItemIntoFilteredOrSkippedWithTheReason) {
  const RuleCase& c = GetParam();
  TEmailFilterOptions options;
  c.Setup(options);
  TFrmEmailFilterMain tool(options);
  tool.LoadFromTable(c.Input);
  tool.Filter();
  // The comparison covers order too: both lists follow the order in which the items were put
  // there.
  EXPECT_EQ(Emails(tool.Items(TEmailList::elFiltered)), c.Filtered);
  EXPECT_EQ(Reasons(tool.Items(TEmailList::elSkipped)), c.Skipped);
  // A second run starts from fresh bookkeeping.
  tool.Filter();
  EXPECT_EQ(Emails(tool.Items(TEmailList::elFiltered)), c.Filtered);
  EXPECT_EQ(Reasons(tool.Items(TEmailList::elSkipped)), c.Skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FilterRules,
    ::testing::Values(
        RuleCase{"DuplicateEmail",
                 [](TEmailFilterOptions&) {},
                 {{"a@x.com", "", "", ""}, {"A@X.com", "", "", ""}, {"", "http://e.com", "", ""}},
                 {"a@x.com"},
                 {"A@X.com: Duplicate e-mail"}},
        // Whatever the switches: strings that are no address, each with its own reason.
        RuleCase{"NoAddress",
                 [](TEmailFilterOptions& o) { o.SetRemoveDuplicates(false); },
                 {{"user@", "", "", ""},
                  {"@x.com", "", "", ""},
                  {"x@y", "", "", ""},
                  {"a@x.com.", "", "", ""},
                  {"name@2x.png", "", "", ""},
                  {"info@photo.jpg.example.com", "", "", ""}},
                 {"info@photo.jpg.example.com"},
                 {"user@: No domain", "@x.com: No local part", "x@y: Domain without dot",
                  "a@x.com.: Misplaced dot in domain", "name@2x.png: File name, not an e-mail"}},
        RuleCase{"RemoveDomains",
                 [](TEmailFilterOptions& o) {
                   // An entry need not be a whole domain: .edu is enough to catch uni.edu.
                   o.SetRemoveDomains(true);
                   o.SetRemoveDomainsList({".edu"});
                 },
                 {{"a@uni.edu", "", "", ""}, {"b@x.com", "", "", ""}},
                 {"b@x.com"},
                 {"a@uni.edu: Domain from remove list"}},
        RuleCase{"RemoveWords",
                 [](TEmailFilterOptions& o) {
                   // The word is looked for in the address, where abuse is the part before the @.
                   o.SetRemoveWords(true);
                   o.SetRemoveWordsList({"abuse"});
                 },
                 {{"abuse@x.com", "", "", ""}, {"b@x.com", "", "", ""}},
                 {"b@x.com"},
                 {"abuse@x.com: Exists word from remove list"}},
        RuleCase{"IncludeWords",
                 [](TEmailFilterOptions& o) {
                   o.SetIncludeWords(true);
                   o.SetIncludeWordsList({"sales"});
                 },
                 {{"sales@x.com", "", "", ""}, {"b@x.com", "", "", ""}},
                 {"sales@x.com"},
                 {"b@x.com: Does not contain include words"}},
        RuleCase{"TitleIncludeWords",
                 [](TEmailFilterOptions& o) {
                   // The title is searched without regard to case, so shop finds Our Shop.
                   o.SetTitleIncludeWords(true);
                   o.SetTitleIncludeWordsList({"shop"});
                 },
                 {{"a@x.com", "", "Our Shop", ""}, {"b@x.com", "", "News", ""}},
                 {"a@x.com"},
                 {"b@x.com: Title page does not contain include words"}},
        RuleCase{"MatchEmailAndDomain",
                 [](TEmailFilterOptions& o) { o.SetMatchEmailAndDomain(true); },
                 {{"a@x.com", "http://www.x.com/contact.html", "", ""},
                  {"b@y.com", "http://www.x.com/", "", ""},
                  {"c@z.com", "", "", ""}},
                 {"a@x.com", "c@z.com"},
                 {"b@y.com: Domain not match"}},
        RuleCase{"NoDuplicateURLDomains",
                 [](TEmailFilterOptions& o) { o.SetNoDuplicateURLDomains(true); },
                 {{"a@x.com", "http://www.x.com/a", "", ""},
                  {"b@x.com", "http://x.com/b", "", ""},
                  {"c@z.com", "", "", ""},
                  {"d@z.com", "", "", ""}},
                 {"a@x.com", "c@z.com"},
                 {"b@x.com: Duplicate URL domain", "d@z.com: Duplicate URL domain"}},
        RuleCase{"NoDuplicateDomains",
                 [](TEmailFilterOptions& o) { o.SetNoDuplicateDomains(true); },
                 {{"a@x.com", "", "", ""}, {"b@x.com", "", "", ""}, {"c@y.com", "", "", ""}},
                 {"a@x.com", "c@y.com"},
                 {"b@x.com: Duplicate domain"}},
        RuleCase{
            "PreferredAddressReplacesTheKeptOne",
            [](TEmailFilterOptions& o) {
              o.SetNoDuplicateDomains(true);
              o.SetPreference(true);
              o.SetPreferencesList({"info", "sales"});
            },
            {{"joe@x.com", "", "", ""},
             {"m@y.com", "", "", ""},
             {"sales@x.com", "", "", ""},
             {"info@x.com", "", "", ""},
             {"sales2@x.com", "", "", ""}},
            {"m@y.com", "info@x.com"},
            {"joe@x.com: Found preferenced (sales@x.com)",
             "sales@x.com: Found preferenced (info@x.com)", "sales2@x.com: Duplicate domain"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(EmailFilterTool, AReplacedAddressKeepsItsURLAndTitleInTheSkippedList) {
  TEmailFilterOptions options;
  options.SetNoDuplicateDomains(true);
  options.SetPreference(true);
  options.SetPreferencesList({"info"});
  TFrmEmailFilterMain tool(options);
  tool.LoadFromTable({{"joe@x.com", "http://x.com/a", "Joe's page", ""},
                      {"info@x.com", "http://x.com/b", "Info page", ""}});
  tool.Filter();
  // The replaced item moves over whole, with its own URL and title, and the reason names the
  // address that took its place.
  EXPECT_EQ(tool.Items(TEmailList::elSkipped),
            (std::vector<TEmailItem>{
                {"joe@x.com", "http://x.com/a", "Joe's page", "Found preferenced (info@x.com)"}}));
  EXPECT_EQ(tool.Items(TEmailList::elFiltered),
            (std::vector<TEmailItem>{{"info@x.com", "http://x.com/b", "Info page", ""}}));
}

TEST(EmailFilterTool, FilterCopyAndFilterAgainPassesEveryAddress) {
  TEmailFilterOptions options;
  options.SetNoDuplicateDomains(true);
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  tool.LoadFromTable({{"a@x.com", "u", "t", ""}, {"b@x.com", "", "", ""}, {"c@y.com", "", "", ""}});
  tool.Filter();
  EXPECT_TRUE(tool.CanCopy());
  tool.CopyFiltered();
  // Whole items are compared, so the URL and title must be copied along with the address.
  EXPECT_EQ(tool.Items(TEmailList::elInput), tool.Items(TEmailList::elFiltered));
  tool.Filter();
  EXPECT_EQ(Emails(tool.Items(TEmailList::elFiltered)),
            (std::vector<std::string>{"a@x.com", "c@y.com"}));
  EXPECT_TRUE(tool.Items(TEmailList::elSkipped).empty());
  // The three loops are Filter, CopyFiltered and Filter again; LoadFromTable does not count as
  // one.
  EXPECT_EQ(progress.starts, 3);
  EXPECT_EQ(progress.stops, 3);
  EXPECT_EQ(progress.messages, 3 + 2 + 2);  // once per item of each loop
}

TEST(EmailFilterTool, CancelDuringAFilterRunDropsReplacedItemsAndKeepsTheRest) {
  TEmailFilterOptions options;
  options.SetNoDuplicateDomains(true);
  options.SetPreference(true);
  options.SetPreferencesList({"info"});
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  tool.LoadFromTable({{"joe@x.com", "", "", ""},
                      {"info@x.com", "", "", ""},
                      {"c@y.com", "", "", ""},
                      {"d@z.com", "", "", ""}});
  progress.onMessages = [&] {
    EXPECT_FALSE(tool.CanFilter());
    if (tool.Count(TEmailList::elSkipped) == 1) {
      EXPECT_EQ(tool.Count(TEmailList::elFiltered), 1);  // the replaced one no longer counts
      tool.Cancel();
    }
  };
  EXPECT_THROW(tool.Filter(), ECancel);
  EXPECT_EQ(Emails(tool.Items(TEmailList::elFiltered)), std::vector<std::string>{"info@x.com"});
  EXPECT_EQ(Emails(tool.Items(TEmailList::elSkipped)), std::vector<std::string>{"joe@x.com"});
  EXPECT_EQ(tool.TabCaption(TEmailList::elFiltered), "Filtered (1)");
  // The tool must leave its running state even when the loop ends with an exception, or no further
  // run could be started.
  EXPECT_TRUE(tool.CanFilter());
}

TEST(EmailFilterTool, NoOtherLoopOrSortStartsWhileOneRuns) {
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  FakeProgress progress(tool);
  tool.LoadFromTable({{"b@x.com", "", "", ""}, {"a@x.com", "", "", ""}});
  progress.onMessages = [&] {
    tool.CopyFiltered();
    tool.LoadFromTable({});
    tool.Sort(TEmailList::elInput, 0);
  };
  tool.Filter();
  EXPECT_EQ(Emails(tool.Items(TEmailList::elInput)),
            (std::vector<std::string>{"b@x.com", "a@x.com"}));
  EXPECT_EQ(tool.Count(TEmailList::elFiltered), 2);
  // Only the outer Filter was announced; the refused copy did not start a loop of its own.
  EXPECT_EQ(progress.starts, 1);
}

TEST(EmailFilterTool, SortsByAColumnIgnoringAsciiCaseAndKeepsTheOrderOfEqualItems) {
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  tool.LoadFromTable({{"c@x.com", "", "beta", ""},
                      {"B@x.com", "", "Alpha", ""},
                      {"a@x.com", "", "alpha", ""},
                      {"\xC9@x.com", "", "", ""}});
  tool.Sort(TEmailList::elInput, 0);
  // Only ASCII letters are folded, so B falls between a and c. The byte C9 has to sort as 201,
  // after the letters; read as a signed char it would be negative and come first.
  EXPECT_EQ(Emails(tool.Items(TEmailList::elInput)),
            (std::vector<std::string>{"a@x.com", "B@x.com", "c@x.com", "\xC9@x.com"}));
  tool.Sort(TEmailList::elInput, 2);
  EXPECT_EQ(Emails(tool.Items(TEmailList::elInput)),
            (std::vector<std::string>{"\xC9@x.com", "a@x.com", "B@x.com", "c@x.com"}));
  EXPECT_EQ(tool.ColumnSortIndex(), 2);
}

TEST(EmailFilterTool, ButtonsFollowTheListsAndCaptionsUseTheThousandsSeparator) {
  platform::FormatSettings formats = platform::CurrentFormats();
  // The formats are global to the process, so they are put back at the end, and nothing in between
  // may leave the test early.
  const platform::FormatSettings saved = formats;
  formats.ThousandSeparator = '.';
  platform::SetCurrentFormats(formats);
  TEmailFilterOptions options;
  TFrmEmailFilterMain tool(options);
  EXPECT_FALSE(tool.CanFilter());
  EXPECT_FALSE(tool.CanSave(TEmailList::elInput));
  // More than 999 rows are needed for the separator to show in the caption.
  std::vector<TEmailItem> rows(1234, TEmailItem{"a@x.com", "", "", ""});
  tool.LoadFromTable(rows);
  EXPECT_TRUE(tool.CanFilter());
  EXPECT_TRUE(tool.CanSave(TEmailList::elInput));
  // Copying depends on the filtered list, which stays empty until Filter has run.
  EXPECT_FALSE(tool.CanCopy());
  tool.CopyFiltered();  // an empty filtered list empties the input
  tool.LoadFromTable(rows);
  EXPECT_EQ(tool.TabCaption(TEmailList::elInput), "Input (1.234)");
  // The prefix is the caption without its count, so it can be used in a file name.
  EXPECT_EQ(tool.FilePrefix(TEmailList::elInput), "Input");
  EXPECT_EQ(tool.FilePrefix(TEmailList::elSkipped), "Skipped");
  platform::SetCurrentFormats(saved);
}

TEST(EmailFilterTool, ColumnWidthsLiveInTheOptionsAsNameValueLines) {
  TEmailFilterOptions options;
  // Names are matched without regard to case, so the second line gives the Email width. The value
  // abc is no number, and the URL column therefore falls back to the default passed in, as a
  // column with no line does.
  options.SetListColumnSIzes({"LvwInput_URL=abc", "lvwinput_email=120"});
  TFrmEmailFilterMain tool(options);
  EXPECT_EQ(tool.ColumnWidth("LvwInput", "Email", 100), 120);
  EXPECT_EQ(tool.ColumnWidth("LvwInput", "URL", 100), 100);
  EXPECT_EQ(tool.ColumnWidth("LvwSkipped", "Reason", 100), 100);
  tool.SetColumnWidth("LvwInput", "Email", 80);
  tool.SetColumnWidth("LvwSkipped", "Reason", 150);
  // A changed width replaces its line in place, with the name now spelled as the caller gave it,
  // and a new column goes to the end. The unreadable URL line is left as it was.
  EXPECT_EQ(options.ListColumnSizes(),
            (UStoredComponent::TStrings{"LvwInput_URL=abc", "LvwInput_Email=80",
                                        "LvwSkipped_Reason=150"}));
  // A second tool on the same options finds the width, so it is held there and not in the tool.
  TFrmEmailFilterMain reopened(options);
  EXPECT_EQ(reopened.ColumnWidth("LvwSkipped", "Reason", 100), 150);
}

TEST(EmailFilterTool, InvokeFillsTheInputFromTheTableRows) {
  TEmailFilterOptions options;
  std::vector<TEmailItem> shown;
  // The callback stands in for showing the window. It copies the list, because this test can reach
  // the tool only while the callback runs.
  UEmailFilterTool::InvokeEmailFiltering(
      {{"a@x.com", "http://x.com/", "X", ""}, {"", "http://y.com/", "", ""}}, options,
      [&](TFrmEmailFilterMain& tool) { shown = tool.Items(TEmailList::elInput); });
  // The row without an address counts here, unlike a line without one in a file: a table goes into
  // the input as it is.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Title, "X");
}

}  // namespace
