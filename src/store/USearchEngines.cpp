/*
 * Keeps the list of search engines in a text file beside the program and edits it in memory. Load
 * fills the rows and the sorted country names and selects a country; that selection decides which
 * rows are visible and which country a new row gets. Edits reach the file only through Save, which
 * rewrites it whole. The free functions load a list of their own from the file, so they do not see
 * unsaved edits.
 */
#include "store/USearchEngines.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "Generic/ULog.h"
#include "Generic/UStringFileStream.h"
#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/FileStream.h"
#include "platform/Folders.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace USearchEngines {

const char* const SCantSaveEngines = "Cannot save Engines list.\r\n";

namespace {

// The engines whose site queries the crawl also uses, as the list that comes with the program.
const char* const kDefaultList[] = {
    "--- USA/International ---",
    "Google",
    "http://www.google.com/search?q={SEARCH_KEYWORD}&num=100",
    "--- USA/International ---",
    "Yahoo",
    "http://search.yahoo.com/search?p={SEARCH_KEYWORD}&n=100",
    "--- USA/International ---",
    "MSN",
    "http://search.msn.com/results.aspx?q={SEARCH_KEYWORD}",
};

// A field in double quotes; an inner double quote is doubled so that the line reads back.
std::string Quoted(const std::string& AField) {
  // The field say "hi" is written as "say ""hi""".
  std::string out = "\"";
  for (char c : AField) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// The field order country, engine, URL, use flag must match the indexes that Load reads.
std::string LineOf(const TSearchEngine& AEngine) {
  return Quoted(AEngine.Country) + ", " + Quoted(AEngine.Engine) + ", " + Quoted(AEngine.URL) +
         ", " + Quoted(AEngine.Use ? "1" : "0") + ",";
}

// Texts seen so far, without regard to case: the folded form is what SameTextLocale compares, so
// a list of any length is read in linear time.
class TSeenTexts {
 public:
  // True the first time a text is met in any letter case.
  bool Add(const std::string& AText) {
    return FSeen.insert(platform::UpperCaseLocale(AText)).second;
  }

 private:
  std::unordered_set<std::string> FSeen;
};

// Writes the lines through a temporary file beside the list, so a failure keeps the old list.
void WriteLines(const std::vector<std::string>& ALines) {
  // An exception while writing leaves the function before Commit, so the list is replaced only
  // once it is complete.
  UStringFileStream::TFileReplacement file(TSearchEngineList::FileName());
  for (const std::string& line : ALines) file.Stream().WriteString(line);
  file.Commit();
}

}  // namespace

fs::path TSearchEngineList::FileName() {
  return platform::ProgramFolder() / "SearchEngines.txt";
}

// Does not raise on a read failure: the error is logged and the rows read up to then stay in the
// list.
void TSearchEngineList::Load(const std::string& ACountry) {
  FRows.clear();
  FCountries.clear();
  TSeenTexts countries;
  try {
    UStringFileStream::TStringFileStream stream(FileName(),
                                                platform::fmOpenRead | platform::fmShareDenyNone);
    while (!stream.Eof()) {
      const std::vector<std::string> fields = platform::SetCommaText(stream.ReadString());
      if (fields.empty()) continue;
      // The first spelling of a country is the one listed; rows keep their own spelling, which
      // VisibleRows compares without regard to case.
      if (countries.Add(fields[0])) FCountries.push_back(fields[0]);
      // A line with fewer than four fields still adds its country but gives no engine row.
      if (fields.size() < 4) continue;
      FRows.push_back({fields[3] == "1", fields[1], fields[2], fields[0]});
    }
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessage(std::string("Search engines loading failed: ") + e.what());
  }
  std::sort(FCountries.begin(), FCountries.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareTextLocale(a, b) < 0;
  });
  // Searched after the sort, because the selection is an index into the sorted names.
  const auto it = std::find_if(FCountries.begin(), FCountries.end(), [&](const std::string& c) {
    return platform::SameTextLocale(c, ACountry);
  });
  // An unknown country selects the first name; -1, no selection, is left for a list without
  // countries.
  SelectCountry(FCountries.empty()       ? -1
                : it == FCountries.end() ? 0
                                         : static_cast<int>(it - FCountries.begin()));
}

// Countries are written only as the first field of their rows. On failure AError takes the reason
// and the rows in memory are unchanged.
bool TSearchEngineList::Save(std::string& AError) const {
  std::vector<std::string> lines;
  for (const TSearchEngine& engine : FRows) lines.push_back(LineOf(engine));
  try {
    WriteLines(lines);
    return true;
  } catch (const std::exception& e) {
    AError = e.what();
    ULog::AppLog().LogMessage("Engines list save failed: " + AError);
    return false;
  }
}

std::string TSearchEngineList::SelectedCountryName() const {
  return FSelected < 0 ? std::string() : FCountries[static_cast<size_t>(FSelected)];
}

void TSearchEngineList::SelectCountry(int AIndex) {
  // An index past the end becomes -1, which keeps the later lookup in FCountries within range.
  if (AIndex >= static_cast<int>(FCountries.size())) AIndex = -1;
  FSelected = AIndex;
}

// Returns positions in FRows, not copies, so they hold only until rows are sorted, deleted or
// loaded again. Without a selected country all rows are visible.
std::vector<size_t> TSearchEngineList::VisibleRows() const {
  const std::string country = SelectedCountryName();
  std::vector<size_t> rows;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FSelected < 0 || platform::SameTextLocale(FRows[i].Country, country)) rows.push_back(i);
  return rows;
}

void TSearchEngineList::SetUseAll(bool AUse) {
  for (size_t row : VisibleRows()) FRows[row].Use = AUse;
}

// The new row takes the selected country, so it is visible at once; its country is empty when none
// is selected.
size_t TSearchEngineList::AddEngine() {
  FRows.push_back({true, "", "", SelectedCountryName()});
  return FRows.size() - 1;
}

void TSearchEngineList::DeleteEngine(size_t ARow) {
  if (ARow < FRows.size()) FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(ARow));
}

// Deletes from the highest index down, since each erase shifts the rows behind it: for 1 and 3,
// erasing 1 first would move row 3 to 2. Duplicates are removed first, or the second erase would
// hit a neighbour.
void TSearchEngineList::DeleteEngines(std::vector<size_t> ARows) {
  std::sort(ARows.begin(), ARows.end());
  ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
  for (auto row = ARows.rbegin(); row != ARows.rend(); ++row) DeleteEngine(*row);
}

// Reorders all rows, hidden ones included. Column 0 ascending puts unused engines first, as 0 - 1
// is negative.
void TSearchEngineList::Sort(int AColumn, bool ADescending) {
  const auto compare = [AColumn](const TSearchEngine& A, const TSearchEngine& B) {
    switch (AColumn) {
      case 0:
        return int(A.Use) - int(B.Use);
      case 1:
        return platform::CompareTextLocale(A.Engine, B.Engine);
      default:
        return platform::CompareTextLocale(A.URL, B.URL);
    }
  };
  std::stable_sort(FRows.begin(), FRows.end(),
                   [&compare, ADescending](const TSearchEngine& A, const TSearchEngine& B) {
                     const int order = compare(A, B);
                     // Descending turns the test round instead of reversing the result, so rows
                     // that compare equal keep their order either way.
                     return ADescending ? order > 0 : order < 0;
                   });
}

// Adds at the end, since only Load sorts the names, and selects the name so that AddEngine uses it
// for the next row.
void TSearchEngineList::AddCountry(const std::string& AName) {
  if (AName.empty()) return;
  FCountries.push_back(AName);
  const auto first = std::find(FCountries.begin(), FCountries.end(), AName);
  SelectCountry(static_cast<int>(first - FCountries.begin()));
}

// Appends to AList without clearing it. An empty country gives the URL of every row, whatever its
// use flag; otherwise only the rows in use of the country that Load selected, which is the first
// one when ACountry is unknown.
void GetSearchEngines(std::vector<std::string>& AList, const std::string& ACountry) {
  TSearchEngineList list;
  list.Load(ACountry);
  if (ACountry.empty()) {
    for (const TSearchEngine& engine : list.Rows()) AList.push_back(engine.URL);
    return;
  }
  for (size_t row : list.VisibleRows())
    if (list.Rows()[row].Use) AList.push_back(list.Rows()[row].URL);
}

// Passes an empty country, so engines switched off count too. Duplicates are tested on the
// finished host text, and hosts keep the order of their first row.
std::vector<std::string> GetSearchEngineHosts() {
  std::vector<std::string> templates, hosts;
  GetSearchEngines(templates, "");
  TSeenTexts seen;
  for (const std::string& url : templates) {
    std::string host = UUtils::IncludeHeadingHTTP(UUtils::GetHostOnly(url));
    if (seen.Add(host)) hosts.push_back(std::move(host));
  }
  return hosts;
}

// An existing list is never overwritten. Unlike Save, a write failure here is passed on to the
// caller.
void InstallDefaultList() {
  if (fs::exists(TSearchEngineList::FileName())) return;
  std::vector<std::string> lines;
  // Each engine takes three entries: country, name, URL. With nine entries i runs through 0, 3 and
  // 6, and all are written as in use.
  for (size_t i = 0; i + 2 < std::size(kDefaultList); i += 3)
    lines.push_back(LineOf({true, kDefaultList[i + 1], kDefaultList[i + 2], kDefaultList[i]}));
  WriteLines(lines);
}

}  // namespace USearchEngines
