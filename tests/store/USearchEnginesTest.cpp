/*
 * Checks the search engine list against a small SearchEngines.txt written into a temporary program
 * folder. The free functions and TSearchEngineList read that same file, so a test edits through
 * the class, saves, and then reads the text or loads a second list to see what reached the disk.
 * The editing tests depend on call order: Load picks the selected country, and later edits and
 * visible rows refer to it. Row numbers are plain indexes into Rows(), so a sort or a delete
 * changes what they mean.
 */
#include "store/USearchEngines.h"

#include <gtest/gtest.h>

#include "Generic/UUtils.h"
#include "support/TempFolder.h"

using USearchEngines::TSearchEngineList;

namespace {

// Each line holds country, engine name, URL template and use flag. The Brazil line stops after two
// fields: it gives no row, yet its country is still listed, which is why the tests expect six rows
// but four countries. Germany appears in two spellings, and the flags " 1" and "yes" are near
// misses of "1".
const char* const kList =
    "\"Germany\", \"E1\", \"http://e1.de/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
    "\"--- USA/International ---\", \"E2\", \"http://e2.com/?q={SEARCH_KEYWORD}\", \"0\",\r\n"
    "\"--- USA/International ---\", \"E3\", \"http://e3.com/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
    "\"germany\", \"E4\", \"http://e4.de/?q={SEARCH_KEYWORD}\", \"1\",\r\n"
    "\"Austria\", \"E5\", \"http://e5.at/?q={SEARCH_KEYWORD}\", \" 1\",\r\n"
    "\"Austria\", \"E6\", \"http://e6.at/?q={SEARCH_KEYWORD}\", \"yes\",\r\n"
    "\"Brazil\", \"short line\"\r\n"
    "\r\n";

class SearchEngines : public ::testing::Test {
 protected:
  // home_ is a member, so it is already constructed when this body writes the list into it.
  SearchEngines() { home_.Write("SearchEngines.txt", kList); }
  std::vector<std::string> Engines(const std::string& country) {
    std::vector<std::string> list;
    USearchEngines::GetSearchEngines(list, country);
    return list;
  }
  testsupport::ProgramHome home_;
};

// An empty country skips the use flag as well: E2 is returned although its flag is "0".
TEST_F(SearchEngines, AnEmptyCountryGivesEveryTemplateInFileOrder) {
  EXPECT_EQ(Engines("").size(), 6u);
  EXPECT_EQ(Engines("")[1], "http://e2.com/?q={SEARCH_KEYWORD}");
}

// Country names match without regard to case, so "GERMANY" collects E1 from "Germany" and E4 from
// "germany". E2 drops out of its country's result because its flag is "0".
TEST_F(SearchEngines, ACountryGivesItsUsedEnginesOfEverySpelling) {
  EXPECT_EQ(Engines("GERMANY"), (std::vector<std::string>{"http://e1.de/?q={SEARCH_KEYWORD}",
                                                          "http://e4.de/?q={SEARCH_KEYWORD}"}));
  EXPECT_EQ(Engines("--- USA/International ---"),
            (std::vector<std::string>{"http://e3.com/?q={SEARCH_KEYWORD}"}));
  EXPECT_TRUE(Engines("Austria").empty());  // " 1" and "yes" are not "1"
  // An unknown country selects the first in alphabetical order.
  EXPECT_EQ(Engines("Nowhere"), Engines("--- USA/International ---"));
}

TEST_F(SearchEngines, CountriesAreDistinctSortedAndKeepTheirFirstSpelling) {
  TSearchEngineList list;
  // The name is matched without regard to case, and the selection then reports the spelling from
  // the file.
  list.Load("brazil");
  EXPECT_EQ(list.Countries(), (std::vector<std::string>{"--- USA/International ---", "Austria",
                                                        "Brazil", "Germany"}));
  EXPECT_EQ(list.SelectedCountryName(), "Brazil");
  EXPECT_TRUE(list.VisibleRows().empty());
  EXPECT_EQ(list.Rows().size(), 6u);
}

TEST_F(SearchEngines, EditingAffectsTheSelectedCountryAndSaveWritesEveryRow) {
  TSearchEngineList list;
  list.Load("Austria");
  // This switches on E5 and E6 of Austria. E2 belongs to another country and must still be saved
  // with "0", as the text check below shows.
  list.SetUseAll(true);
  // The returned value is an index into Rows(), not into VisibleRows(), and it is valid only until
  // a row before it goes away.
  const size_t added = list.AddEngine();
  EXPECT_EQ(list.Rows()[added].Country, "Austria");
  EXPECT_TRUE(list.Rows()[added].Use);
  list.Rows()[added].Engine = "Say \"hi\"";
  list.Rows()[added].URL = "http://x.at/?q={SEARCH_KEYWORD}";
  // Removes E1, so E2 becomes the first line of the saved file. The total is 6 + 1 - 1 = 6 rows.
  list.DeleteEngine(0);
  list.AddCountry("Canada");
  // Adding the same country twice must not create a second entry. The four loaded countries take
  // indexes 0 to 3 and Canada goes behind them at 4, not into its alphabetical place.
  list.AddCountry("Canada");
  EXPECT_EQ(list.SelectedCountryName(), "Canada");
  EXPECT_EQ(list.SelectedCountry(), 4);
  std::string error;
  ASSERT_TRUE(list.Save(error));

  const std::string text = UUtils::LoadFromFile(TSearchEngineList::FileName(), 0);
  EXPECT_TRUE(text.starts_with(
      "\"--- USA/International ---\", \"E2\", \"http://e2.com/?q={SEARCH_KEYWORD}\", \"0\",\r\n"));
  // Quotes inside a field are doubled in the file, and loading must turn them back into single
  // ones.
  EXPECT_NE(
      text.find("\"Austria\", \"Say \"\"hi\"\"\", \"http://x.at/?q={SEARCH_KEYWORD}\", \"1\","),
      std::string::npos);
  TSearchEngineList back;
  back.Load("Austria");
  EXPECT_EQ(back.Rows().size(), 6u);
  EXPECT_EQ(back.Rows().back().Engine, "Say \"hi\"");
  // The three rows are E5, E6 and the added engine, all switched on before the save.
  EXPECT_EQ(back.VisibleRows().size(), 3u);
  for (size_t row : back.VisibleRows()) EXPECT_TRUE(back.Rows()[row].Use);
}

TEST_F(SearchEngines, SortOrdersEveryRowByOneColumnAndDeleteTakesSeveral) {
  TSearchEngineList list;
  list.Load("Germany");
  // The list is captured by reference, so each call reads the order left by the latest sort.
  const auto names = [&list] {
    std::string text;
    for (size_t row : list.VisibleRows()) text += list.Rows()[row].Engine + " ";
    return text;
  };
  // Rows 0 and 3 are E1 and E4, the two German rows, so only they show up in names().
  list.Rows()[0].Engine = "b-engine";
  list.Rows()[3].Engine = "A-engine";
  // Column 1 is the engine name and column 0 the use flag; the second argument asks for descending
  // order.
  list.Sort(1, false);
  EXPECT_EQ(names(), "A-engine b-engine ");
  list.Sort(1, true);
  EXPECT_EQ(names(), "b-engine A-engine ");
  // Unused rows first; equal keys keep their order (E6, E5, E2 as the last sort left them).
  list.Sort(0, false);
  EXPECT_EQ(list.Rows()[0].Engine, "E6");
  EXPECT_EQ(list.Rows()[1].Engine, "E5");
  EXPECT_EQ(list.Rows()[2].Engine, "E2");
  // The indexes refer to the rows as they stood before the call, in any order and with repeats.
  // Rows 0 and 2 (E6 and E2) go, and the repeated 2 must not take a further row, so 6 - 2 = 4
  // remain with E5 in front.
  list.DeleteEngines({2, 0, 2});
  EXPECT_EQ(list.Rows().size(), 4u);
  EXPECT_EQ(list.Rows()[0].Engine, "E5");
  std::string error;
  ASSERT_TRUE(list.Save(error)) << error;
  TSearchEngineList again;
  again.Load("");
  EXPECT_EQ(again.Rows().size(), 4u);
  EXPECT_EQ(again.Rows()[0].Engine, "E5");
}

TEST_F(SearchEngines, HostsOfEveryTemplateOnceEach) {
  home_.Write("SearchEngines.txt",
              "\"A\", \"1\", \"http://Search.example.com/?q={SEARCH_KEYWORD}\", \"0\",\r\n"
              "\"B\", \"2\", \"search.EXAMPLE.com/find?q={SEARCH_KEYWORD}\", \"1\",\r\n"
              "\"B\", \"3\", \"http://other.example.org/q={SEARCH_KEYWORD}\", \"1\",\r\n"
              "\"B\", \"4\", \"http://m\xDCller.example/q={SEARCH_KEYWORD}\", \"1\",\r\n"
              "\"C\", \"5\", \"http://SEARCH.example.com/q={SEARCH_KEYWORD}\", \"1\",\r\n"
              "\"C\", \"6\", \"http://M\xFCLLER.example/q={SEARCH_KEYWORD}\", \"1\",\r\n");
  // Letters beyond ASCII fold by the Windows-1252 rule, as everywhere else in the list.
  EXPECT_EQ(USearchEngines::GetSearchEngineHosts(),
            (std::vector<std::string>{"http://Search.example.com", "http://other.example.org",
                                      "http://m\xDCller.example"}));
}

// Uses no fixture, because the fixture would already have written a list.
TEST(SearchEngineDefaults, AMissingListGetsTheOneThatComesWithTheProgram) {
  testsupport::ProgramHome home;
  std::vector<std::string> none;
  USearchEngines::GetSearchEngines(none, "");
  // Reading without a list file yields an empty result and no exception.
  EXPECT_TRUE(none.empty());
  USearchEngines::InstallDefaultList();
  std::vector<std::string> engines;
  USearchEngines::GetSearchEngines(engines, "--- USA/International ---");
  EXPECT_EQ(engines.size(), 3u);
  for (const std::string& url : engines) EXPECT_NE(url.find("{SEARCH_KEYWORD}"), std::string::npos);
  home.Write("SearchEngines.txt", "\"mine\", \"a\", \"b\", \"1\",\r\n");
  USearchEngines::InstallDefaultList();  // an existing list is never replaced
  EXPECT_EQ(UUtils::LoadFromFile(TSearchEngineList::FileName(), 0),
            "\"mine\", \"a\", \"b\", \"1\",\r\n");
}

}  // namespace
