/*
 * Checks the export of result tables to text, HTML and worksheet files, and the form that steers
 * it. Most tests run SaveExtractedData over a small in-memory table: a fake view records the form
 * as it was presented, applies the test's choices and answers Save or Cancel, and the file on disk
 * is then compared with the expected bytes. A fake grid supplies the selected rows, and scripted
 * dialogs and a log capture catch the error reports. The form's own rules are tested without a
 * table or a file. The last test has a spreadsheet program read a full worksheet back, because the
 * other worksheet test builds its expected bytes with the UExcel writer.
 */
#include "frontend/USaveExtractedData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ResultTableFields.h"
#include "frontend/SpreadsheetReadBack.h"
#include "frontend/UExcel.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace USaveExtractedData;
using testsupport::MakeResultTable;
using testsupport::ReadFile;
using testsupport::TResultTable;

// Answers the dialog by applying the test's choices to the form.
class FakeView : public ISaveDataView {
 public:
  // Left unset, the form goes back just as the export presented it.
  std::function<void(TSaveExtractedDataForm&)> Choose;
  bool Answer = true;
  std::vector<bool> Busy;
  TSaveExtractedDataForm Shown;

  bool ShowModal(TSaveExtractedDataForm& AForm) override {
    // Copied before Choose runs, so Shown holds the presets and not the test's own choices.
    Shown = AForm;
    if (Choose) Choose(AForm);
    return Answer;
  }
  void SetBusy(bool ABusy) override { Busy.push_back(ABusy); }
};

class FakeGrid : public IExportGrid {
 public:
  std::vector<platform::TRowId> Selected;
  std::vector<platform::TRowId> SelectedRows() const override { return Selected; }
  // Adds to the same list that SelectedRows returns, so a test can see which row the export
  // selected by itself.
  void SelectRow(platform::TRowId ARow) override { Selected.push_back(ARow); }
};

// E-mail rows with a double quote, commas, a line break and a byte above 0x7F.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() {
    // The three rows differ on purpose: the density is 3, empty and 0, so an empty value can be
    // told from a zero, and the addresses are a web address, a script and an ftp address for the
    // link rule of the HTML format.
    table->Append(
        {"a@x.com", "Ann", "http://x.com/?a=1&b=<2>", "Caf\xE9, \"best\"", "x.com", 3, "caf\xE9"});
    table->Append({"b@y.org", "", "javascript:go()", "", "y.org", "", ""});
    table->Append({"c@z.net", "Cy", "ftp://z.net/f", "Line1\r\nLine2", "z.net", 0, "k"});
  }

  // Exports through the dialog with the choices; the fields are given by name, in order.
  std::string Export(int AFormat, int ADelimiter, std::vector<std::string> AFields,
                     const std::string& AOther = ";") {
    // The parameters are captured by value because the function stays in view.Choose after this
    // call has returned.
    view.Choose = [=, this](TSaveExtractedDataForm& AForm) {
      AForm.Format = AFormat;
      AForm.TextSettings = ADelimiter;
      AForm.Delimiter = AOther;
      std::vector<TFieldEntry> chosen;
      for (const std::string& name : AFields)
        chosen.push_back({table->Fields()[table->FieldByName(name)].DisplayLabel(),
                          table->FieldByName(name), true});
      // Replacing the whole list sets the order of the columns as well as their choice.
      AForm.Fields = chosen;
    };
    // Without this a file left by an earlier call could pass for the result of this one.
    fs::remove(file);
    EXPECT_TRUE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
    return ReadFile(file);
  }

  std::unique_ptr<platform::TMemTable> table = MakeResultTable(TResultTable::Emails);
  testsupport::TempFolder temp;
  // The fixture does not create the folder "out"; the export has to make it.
  fs::path file = temp.Path() / "out" / "emails_data.txt";
  FakeView view;
  FakeGrid grid;
};

TEST_F(ExportTest, TextFormatsAndDelimitersWriteTheirBytes) {
  struct Case {
    int Format, Delimiter;
    std::string Other;
    std::vector<std::string> Fields;
    std::string Expected;
  };
  const Case cases[] = {
      {TextCSVFormat,
       CSVDelimiter,
       "",
       {"Email", "Title"},
       "\"Email\",\"Title\"\r\n\"a@x.com\",\"Caf\xE9, \"\"best\"\"\"\r\n\"b@y.org\",\"\"\r\n"
       "\"c@z.net\",\"Line1\r\nLine2\"\r\n"},
      {TextCSVFormat,
       TabDelimiter,
       "",
       {"Email", "KeywordsCnt"},
       "Email\tKeywords density\r\na@x.com\t3\r\nb@y.org\t\r\nc@z.net\t0\r\n"},
      {TextCSVFormat,
       OtherDelimiter,
       ";;",
       {"Email", "Name"},
       "Email;;Name\r\na@x.com;;Ann\r\nb@y.org;;\r\nc@z.net;;Cy\r\n"},
      {TextCSVFormat,
       OtherDelimiter,
       "",
       {"Email", "Name"},
       "EmailName\r\na@x.comAnn\r\nb@y.org\r\nc@z.netCy\r\n"},
      {TextCSVFormat,
       LineDelimiter,
       "",
       {"Email", "Name"},
       "a@x.com\r\nAnn\r\n\r\nb@y.org\r\n\r\n\r\nc@z.net\r\nCy\r\n\r\n"},
      {TextCSVFormat, LineDelimiter, "", {"Email"}, "a@x.com\r\nb@y.org\r\nc@z.net\r\n"},
      {TextLineFormat,
       CSVDelimiter,
       "",
       {"Email", "Title"},
       "\"a@x.com\",\"Caf\xE9, \"\"best\"\"\",\"b@y.org\",\"\",\"c@z.net\",\"Line1\r\nLine2\","
       "\r\n"},
      {TextLineFormat,
       LineDelimiter,
       "",
       {"Email", "Name"},
       "a@x.com\r\nAnn\r\n b@y.org\r\n\r\n c@z.net\r\nCy\r\n \r\n"},
      {TextLineFormat,
       TabDelimiter,
       "",
       {"Name", "Email"},
       "Ann\ta@x.com\t\tb@y.org\tCy\tc@z.net\t\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Export(c.Format, c.Delimiter, c.Fields, c.Other), c.Expected)
        << "format " << c.Format << ", delimiter " << c.Delimiter << ", fields " << c.Fields.size();
}

// A spreadsheet runs a cell that starts with "=", "+", "-" or "@": free text gets a "'" in front,
// addresses and numbers stay as they are.
TEST_F(ExportTest, FreeTextThatWouldRunAsAFormulaIsWrittenAsText) {
  // The fixture's rows go, so the expected text is the header and this one record.
  table->Clear();
  table->Append({"=a@x.com", "+cmd|' /C calc'!A0", "=http://x.com/", "=HYPERLINK(\"h\")", "-x.com",
                 -1, "@k"});
  // The guard is the same with each of the three delimiters. In the comma format it sits inside
  // the quotes: =HYPERLINK("h") becomes "'=HYPERLINK(""h"")". The e-mail and the URL also start
  // with "=" but come out unchanged.
  const struct {
    int Delimiter;
    std::string Expected;
  } cases[] = {
      {CSVDelimiter,
       "\"Email\",\"Name\",\"URL\",\"Title\"\r\n\"=a@x.com\",\"'+cmd|' /C calc'!A0\","
       "\"=http://x.com/\",\"'=HYPERLINK(\"\"h\"\")\"\r\n"},
      {TabDelimiter,
       "Email\tName\tURL\tTitle\r\n=a@x.com\t'+cmd|' /C calc'!A0\t=http://x.com/\t"
       "'=HYPERLINK(\"h\")\r\n"},
      {OtherDelimiter,
       "Email;Name;URL;Title\r\n=a@x.com;'+cmd|' /C "
       "calc'!A0;=http://x.com/;'=HYPERLINK(\"h\")\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Export(TextCSVFormat, c.Delimiter, {"Email", "Name", "URL", "Title"}), c.Expected)
        << c.Delimiter;
  // A host and a count may begin with a minus. The count has to stay -1, since an apostrophe would
  // turn the number into text.
  EXPECT_EQ(Export(TextCSVFormat, TabDelimiter, {"Host", "KeywordsCnt", "Keywords1"}),
            "Host\tKeywords density\tKeywords\r\n-x.com\t-1\t@k\r\n");
}

// Harvested data is the user's alone: the export's file is 0600 and the folder it makes 0700.
TEST_F(ExportTest, ExportIsPrivate) {
  // Under this mask default creation modes would give 0644 and 0755, so the test passes only if
  // the export narrows the rights itself. The mask belongs to the whole process and is put back
  // before the checks.
  const mode_t old = ::umask(022);
  Export(TextCSVFormat, CSVDelimiter, {"Email"});
  ::umask(old);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
}

TEST_F(ExportTest, HtmlEscapesValuesAndLinksOnlyWebAddresses) {
  file.replace_extension(".html");
  const std::string page = Export(HTMLFormat, LineDelimiter, {"Host", "Title", "URL", "Email"});
  // Title and URL form the head of a record wherever they stand in the field list; Host and Email
  // follow as labelled lines in the chosen order. Escaping applies inside the link target too:
  // "a=1&b=<2>" becomes "a=1&amp;b=&lt;2&gt;". The line break inside a title is left as it is, and
  // an ftp address counts as one to link.
  const std::string expected =
      std::string(SMeta) + "\r\n" + STitle + "\r\n" +
      "<p><a href=\"http://x.com/?a=1&amp;b=&lt;2&gt;\">Caf\xE9, &quot;best&quot;</a><br>"
      "<font color=\"#008000\" size=\"2\">http://x.com/?a=1&amp;b=&lt;2&gt;</font><br>"
      "Host: <font size=\"2\">x.com</font><br>Email: <font size=\"2\">a@x.com</font><br>"
      "</p><br>\r\n"
      // No title: the address stands in for it, and only a web address is linked.
      "<p>javascript:go()<br><font color=\"#008000\" size=\"2\">javascript:go()</font><br>"
      "Host: <font size=\"2\">y.org</font><br>Email: <font size=\"2\">b@y.org</font><br>"
      "</p><br>\r\n"
      "<p><a href=\"ftp://z.net/f\">Line1\r\nLine2</a><br>"
      "<font color=\"#008000\" size=\"2\">ftp://z.net/f</font><br>"
      "Host: <font size=\"2\">z.net</font><br>Email: <font size=\"2\">c@z.net</font><br>"
      "</p><br>\r\n" +
      STrailer + "\r\n";
  EXPECT_EQ(page, expected);
}

TEST_F(ExportTest, HtmlWithOneOtherFieldLeavesNoPlaceholder) {
  auto meta = MakeResultTable(TResultTable::MetaTags);
  // The description is itself spelled like a field name in brackets. It has to come out as plain
  // text, with only its angle brackets escaped.
  meta->Append({"http://x.com/", "x.com", "x.com", "T", "[URL] <d>"});
  view.Choose = [](TSaveExtractedDataForm& AForm) {
    AForm.Format = HTMLFormat;
    // Works on the presented list, so exactly one field stays ticked and neither Title nor URL is
    // there to form a head.
    for (TFieldEntry& e : AForm.Fields) e.Checked = e.Label == "Description";
  };
  ASSERT_TRUE(SaveExtractedData("Meta tags", nullptr, *meta, file, false, false, &view));
  const std::string page = ReadFile(file);
  // The line breaks on both sides pin the whole paragraph: a label or an empty head left in the
  // record would break the match.
  EXPECT_NE(page.find("\r\n<p><font size=\"3\">[URL] &lt;d&gt;</font><br></p><br>\r\n"),
            std::string::npos)
      << page;
}

// A page's long texts, which the table keeps packed, are written whole, a formula guarded too.
TEST_F(ExportTest, LongPageTextsAreWrittenWhole) {
  // The sentence has 43 characters, so the loop ends after 210 rounds with 9030. The escaped twin
  // grows in step and is what the HTML page must contain.
  std::string prose, escaped;
  while (prose.size() < 9000) {
    prose += "Our team delivers quality products & care. ";
    escaped += "Our team delivers quality products &amp; care. ";
  }
  const std::string url = "http://x.com/" + std::string(400, 'p');
  auto meta = MakeResultTable(TResultTable::MetaTags);
  // Only the description starts with "=", so it alone gets the apostrophe; title and body begin
  // with a letter.
  meta->Append({url, "x.com", "x.com", "T " + prose, "=" + prose, "", "B " + prose});
  const auto save = [&](int AFormat, std::vector<std::string> AFields) {
    // Ticks fields by label and leaves their order alone, so the columns follow the table and not
    // AFields.
    view.Choose = [=](TSaveExtractedDataForm& AForm) {
      AForm.Format = AFormat;
      AForm.TextSettings = TabDelimiter;
      for (TFieldEntry& e : AForm.Fields)
        e.Checked = std::find(AFields.begin(), AFields.end(), e.Label) != AFields.end();
    };
    fs::remove(file);
    EXPECT_TRUE(SaveExtractedData("Meta tags", nullptr, *meta, file, false, false, &view));
    return ReadFile(file);
  };
  EXPECT_EQ(save(TextCSVFormat, {"URL", "Description", "Body"}),
            "URL\tDescription\tBody\r\n" + url + "\t'=" + prose + "\tB " + prose + "\r\n");
  const std::string page = save(HTMLFormat, {"URL", "Title"});
  EXPECT_NE(page.find("<p><a href=\"" + url + "\">T " + escaped + "</a><br>"), std::string::npos);
}

// The worksheet a table should give: each record's values in their own cells.
std::string Sheet(const std::vector<std::vector<std::string>>& ARows) {
  // The expected bytes come from the UExcel writer, so a comparison checks which value lands in
  // which cell and not the file format itself. SpreadsheetProgramReadsTheExport covers the format.
  std::ostringstream out;
  UExcel::XlsBeginStream(out, 0);
  // Cells go out row by row and empty ones are written too. Both matter, because the files are
  // compared byte for byte.
  for (size_t r = 0; r < ARows.size(); ++r)
    for (size_t c = 0; c < ARows[r].size(); ++c)
      UExcel::XlsWriteCellLabel(out, static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(r),
                                UExcel::xlsbNone, ARows[r][c]);
  UExcel::XlsEndStream(out);
  return out.str();
}

TEST_F(ExportTest, WorksheetPutsEachValueInItsCellCutTo255) {
  // The address has 300 characters, of which the cell keeps 255. The fields not given here stay
  // empty.
  table->Append({"d@w.com", "", std::string(300, 'u')});
  file.replace_extension(".xls");
  EXPECT_EQ(Export(ExcelFormat, CSVDelimiter, {"Email", "Title", "URL"}),
            Sheet({{"Email", "Title", "URL"},
                   {"a@x.com", "Caf\xE9, \"best\"", "http://x.com/?a=1&b=<2>"},
                   {"b@y.org", "", "javascript:go()"},
                   {"c@z.net", "Line1\r\nLine2", "ftp://z.net/f"},
                   {"d@w.com", "", std::string(255, 'u')}}));
}

TEST_F(ExportTest, WorksheetPastItsLastRowFailsBeforeTouchingTheFile) {
  testsupport::ScriptedDialogs dialogs;
  testsupport::LogCapture log;
  table->Clear();
  // 65536 records and the header need 65537 rows, one more than the sheet's 65536.
  for (int i = 0; i < 65536; ++i) table->Append({"e" + std::to_string(i)});
  file.replace_extension(".xls");
  fs::create_directories(file.parent_path());
  // This content must survive: the row count has to be checked before the file is opened for
  // writing, or a failed export would destroy an earlier one.
  std::ofstream(file) << "old";
  view.Choose = [](TSaveExtractedDataForm& AForm) { AForm.Format = ExcelFormat; };
  EXPECT_FALSE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  // A match at position 0 is a prefix test, so the message may go on after this text.
  EXPECT_EQ(dialogs.Asked[0].rfind("Cannot save data.\r\nRange check error", 0), 0u)
      << dialogs.Asked[0];
  EXPECT_TRUE(log.Contains("GenerateExcelFile failed: Range check error"));
  EXPECT_EQ(ReadFile(file), "old");
}

TEST_F(ExportTest, HeaderGoesToANewFileOnlyInAutomaticMode) {
  const std::string header =
      "\"Email\",\"Name\",\"URL\",\"Title\",\"Host\",\"Keywords density\",\"Keywords\"\r\n";
  const std::string row0 =
      "\"a@x.com\",\"Ann\",\"http://x.com/?a=1&b=<2>\",\"Caf\xE9, \"\"best\"\"\",\"x.com\",\"3\","
      "\"caf\xE9\"\r\n";
  // Automatic mode needs neither grid nor view and exports all seven fields with the comma
  // delimiter.
  ASSERT_TRUE(SaveExtractedData("Emails", nullptr, *table, file, true, false, nullptr, 2));
  const std::string first = ReadFile(file);
  EXPECT_EQ(first.rfind(header, 0), 0u);
  ASSERT_TRUE(SaveExtractedData("Emails", nullptr, *table, file, true, false));
  // The second export must begin exactly where the first one ended, and with a record instead of a
  // header.
  EXPECT_EQ(ReadFile(file).substr(first.size(), row0.size()), row0);
  // The search starts at 1 to pass over the header at position 0.
  EXPECT_EQ(ReadFile(file).find(header, 1), std::string::npos);
  EXPECT_TRUE(view.Busy.empty());

  // Through the dialog with "Append to file", every export appends its header.
  fs::remove(file);
  view.Choose = [](TSaveExtractedDataForm& AForm) {
    AForm.TextSettings = TabDelimiter;
    AForm.Append = true;
    // Field 0 keeps its preset tick, which leaves Email as the only column.
    for (size_t i = 1; i < AForm.Fields.size(); ++i) AForm.Fields[i].Checked = false;
  };
  ASSERT_TRUE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  ASSERT_TRUE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  const std::string once = "Email\r\na@x.com\r\nb@y.org\r\nc@z.net\r\n";
  EXPECT_EQ(ReadFile(file), once + once);
  // Each export through the dialog turns the busy state on and off again, so two exports give two
  // pairs.
  EXPECT_EQ(view.Busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ExportTest, ScopeFollowsTheGridSelection) {
  // One selected row presets all rows; two preset the selection, exported in the grid's order.
  grid.Selected = {table->IdAt(1)};
  Export(TextCSVFormat, LineDelimiter, {"Email"});
  EXPECT_EQ(view.Shown.Scope, AllRowsScope);
  EXPECT_EQ(view.Shown.Caption, "Save Emails");
  // The selection names the third row before the first. The output keeps that order, so the export
  // must not sort the rows back into table order.
  grid.Selected = {table->IdAt(2), table->IdAt(0)};
  EXPECT_EQ(Export(TextCSVFormat, LineDelimiter, {"Email"}), "c@z.net\r\na@x.com\r\n");
  EXPECT_EQ(view.Shown.Scope, SelectedRowsScope);

  // No selection: the current row is exported and stays selected.
  grid.Selected.clear();
  table->MoveTo(1);
  auto choose = view.Choose;
  // The helper leaves the scope as preset, so this case sets it by hand: "selected rows" with
  // nothing selected falls back to the table's current row.
  view.Choose = [](TSaveExtractedDataForm& AForm) {
    AForm.Scope = SelectedRowsScope;
    AForm.TextSettings = LineDelimiter;
    for (size_t i = 1; i < AForm.Fields.size(); ++i) AForm.Fields[i].Checked = false;
  };
  // The file of the previous export is still there. Append is off, so it is replaced and only one
  // address remains.
  ASSERT_TRUE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  EXPECT_EQ(ReadFile(file), "b@y.org\r\n");
  EXPECT_EQ(grid.Selected, (std::vector<platform::TRowId>{table->IdAt(1)}));
}

TEST_F(ExportTest, DialogStartsFromItsDefaultsAndListModeTicksTheFirstField) {
  // Cancel makes the export return false, yet Shown still holds the complete presets.
  view.Answer = false;
  EXPECT_FALSE(SaveExtractedData("Emails", &grid, *table, file, false, true, &view));
  const TSaveExtractedDataForm& shown = view.Shown;
  EXPECT_EQ(shown.FileName, file.string());
  EXPECT_EQ(shown.Format, TextCSVFormat);
  EXPECT_EQ(shown.TextSettings, LineDelimiter);
  EXPECT_EQ(shown.Delimiter, ";");
  EXPECT_FALSE(shown.Append);
  // Stops the test here if the count differs, since the lines below index into the list.
  ASSERT_EQ(shown.Fields.size(), 7u);
  EXPECT_EQ(shown.Fields[5].Label, "Keywords density");
  EXPECT_TRUE(shown.Fields[0].Checked);
  EXPECT_FALSE(shown.Fields[1].Checked);
  EXPECT_TRUE(shown.FieldsEnabled);
  // Cancelled: the folder was made, no file written.
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
  EXPECT_FALSE(fs::exists(file));

  auto urls = MakeResultTable(TResultTable::URLList);
  EXPECT_FALSE(SaveExtractedData("Urls list", &grid, *urls, file, false, false, &view));
  EXPECT_FALSE(view.Shown.FieldsEnabled);
  // An empty table writes nothing, also after Save.
  view.Answer = true;
  EXPECT_FALSE(SaveExtractedData("Urls list", &grid, *urls, file, false, false, &view));
  // Automatic mode reports false for an empty table as well, so the caller cannot take it for a
  // written file.
  EXPECT_FALSE(SaveExtractedData("Urls list", nullptr, *urls, file, true, true));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ExportTest, WriterErrorShowsAndLogsUnlessSilent) {
  testsupport::ScriptedDialogs dialogs;
  testsupport::LogCapture log;
  // Opening a folder for writing fails for any user, while removed write permissions would not
  // stop root.
  fs::create_directories(file);  // a folder where the file should be
  view.Choose = [](TSaveExtractedDataForm&) {};
  EXPECT_FALSE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  ASSERT_EQ(dialogs.Asked.size(), 1u);
  EXPECT_EQ(dialogs.Asked[0].rfind("Cannot save data.\r\nCannot create file", 0), 0u);
  EXPECT_TRUE(log.Contains("GenerateTextFile failed: Cannot create file"));

  // The same failure in automatic mode is told only by the return value; the count of dialogs
  // stays at one.
  EXPECT_FALSE(SaveExtractedData("Emails", nullptr, *table, file, true, false));
  EXPECT_EQ(dialogs.Asked.size(), 1u);

  // The new extension gives a new path, so that one needs a folder in its way too.
  file.replace_extension(".html");
  fs::create_directories(file);
  view.Choose = [](TSaveExtractedDataForm& AForm) { AForm.Format = HTMLFormat; };
  EXPECT_FALSE(SaveExtractedData("Emails", &grid, *table, file, false, false, &view));
  EXPECT_TRUE(log.Contains("GenerateHTMLFile failed: "));
}

TEST(SaveExtractedDataForm, EnablingRulesFollowTheChoices) {
  TSaveExtractedDataForm form;
  form.FileName = "/d/emails_data.txt";
  // Each entry holds the label, the index of the field in the table and the tick mark.
  form.Fields = {{"Email", 0, true}, {"Name", 1, false}, {"URL", 2, true}};
  EXPECT_TRUE(form.SaveEnabled());
  EXPECT_TRUE(form.TextSettingsEnabled());
  EXPECT_TRUE(form.AppendEnabled());
  EXPECT_FALSE(form.DelimiterEnabled());
  // The delimiter box depends on two choices at once: a text format and OtherDelimiter.
  form.TextSettings = OtherDelimiter;
  EXPECT_TRUE(form.DelimiterEnabled());
  form.Format = HTMLFormat;
  EXPECT_FALSE(form.TextSettingsEnabled());
  EXPECT_FALSE(form.AppendEnabled());
  EXPECT_FALSE(form.DelimiterEnabled());
  // OtherDelimiter is still set from above, so the return to a text format is enough to enable the
  // box again.
  form.Format = TextLineFormat;
  EXPECT_TRUE(form.DelimiterEnabled());

  form.FileName.clear();
  EXPECT_FALSE(form.SaveEnabled());
  form.FileName = "x";
  // Saving needs a file name and at least one ticked field; either gap alone disables it.
  for (TFieldEntry& e : form.Fields) e.Checked = false;
  EXPECT_FALSE(form.SaveEnabled());

  // No entry is picked yet, so there is nothing to move.
  EXPECT_FALSE(form.UpEnabled() || form.DownEnabled());
  form.ItemIndex = 0;
  EXPECT_FALSE(form.UpEnabled());
  EXPECT_TRUE(form.DownEnabled());
  form.ItemIndex = 2;
  EXPECT_TRUE(form.UpEnabled());
  EXPECT_FALSE(form.DownEnabled());
  // A single entry is first and last at once, so it can move neither way.
  form.Fields.resize(1);
  form.ItemIndex = 0;
  EXPECT_FALSE(form.UpEnabled() || form.DownEnabled());
}

TEST(SaveExtractedDataForm, FormatClickGivesTheFileItsExtension) {
  TSaveExtractedDataForm form;
  // The folder name contains a dot as well. Only the extension of the last path part may change,
  // so "s.1" has to stay.
  form.FileName = "/data/s.1/emails_data.txt";
  form.Format = ExcelFormat;
  form.rgScopeClick();
  EXPECT_EQ(form.FileName, "/data/s.1/emails_data.xls");
  form.Format = HTMLFormat;
  form.rgScopeClick();
  EXPECT_EQ(form.FileName, "/data/s.1/emails_data.html");
  // A name without an extension gets one added.
  form.FileName = "/data/s.1/noext";
  form.Format = TextLineFormat;
  form.rgScopeClick();
  EXPECT_EQ(form.FileName, "/data/s.1/noext.txt");

  // rgScopeClick is not called this time: SaveDialogSetup brings the extension into line itself,
  // so "noext.txt" is proposed as "noext.xls".
  form.Format = ExcelFormat;
  const auto setup = form.SaveDialogSetup();
  EXPECT_EQ(setup.DefaultExt, "*.xls");
  EXPECT_EQ(setup.Filter, "Excel file|*.xls");
  EXPECT_EQ(setup.FileName, "/data/s.1/noext.xls");
  EXPECT_EQ(setup.InitialDir, "/data/s.1");
}

TEST(SaveExtractedDataForm, UpAndDownMoveTheEntryWithItsMark) {
  TSaveExtractedDataForm form;
  form.Fields = {{"Email", 0, true}, {"Name", 1, false}, {"URL", 2, true}};
  // URL moves from place 2 to 1 and then to 0, and ItemIndex moves along, so repeated clicks carry
  // the same entry.
  form.ItemIndex = 2;
  form.btnUpClick();
  form.btnUpClick();
  EXPECT_EQ(form.ItemIndex, 0);
  EXPECT_EQ(form.Fields[0].Label, "URL");
  // ChosenFields gives table indices of ticked entries in list order. The list is now URL, Email,
  // Name, and Name is not ticked: 2, then 0.
  EXPECT_EQ(form.ChosenFields(), (std::vector<int>{2, 0}));
  form.btnUpClick();  // already first
  EXPECT_EQ(form.Fields[0].Label, "URL");
  form.btnDownClick();
  EXPECT_EQ(form.Fields[1].Label, "URL");
  EXPECT_EQ(form.ChosenFields(), (std::vector<int>{0, 2}));
}

// ---- The worksheet read back by the spreadsheet program ----

TEST(ExportWorksheet, SpreadsheetProgramReadsTheExport) {
  testsupport::TempFolder folder;
  auto table = MakeResultTable(TResultTable::Emails);
  table->Append({"caf\xE9@x.com", "A, \"quoted\" name", std::string(300, 'u')});
  // The loop adds 65534 records to the one above; with the header that fills all 65536 rows. The
  // number in each address is its row in the sheet, so the last row must read e65535.
  for (int i = 2; i < 65536; ++i) table->Append({"e" + std::to_string(i) + "@x.com"});
  const fs::path sheet = folder.Path() / "emails.xls";
  FakeView view;
  view.Choose = [](TSaveExtractedDataForm& AForm) {
    AForm.Format = ExcelFormat;
    // Keeps the first three fields: Email, Name and URL.
    AForm.Fields.resize(3);
  };
  ASSERT_TRUE(SaveExtractedData("Emails", nullptr, *table, sheet, false, false, &view));

  const auto rows = testsupport::ReadBackWorksheet(sheet, folder.Path());
  ASSERT_EQ(rows.size(), 65536u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Email", "Name", "URL"}));
  ASSERT_EQ(rows[1].size(), 3u);
  // The single byte E9 comes back as the two UTF-8 bytes C3 A9, so the program read it as the
  // accented letter.
  EXPECT_EQ(rows[1][0], "caf\xC3\xA9@x.com");
  EXPECT_EQ(rows[1][1], "A, \"quoted\" name");
  EXPECT_EQ(rows[1][2], std::string(255, 'u'));
  ASSERT_FALSE(rows[65535].empty());
  EXPECT_EQ(rows[65535][0], "e65535@x.com");
}

}  // namespace
