#pragma once
// The search engines that keyword sessions query, kept in "SearchEngines.txt" in the program
// folder: one engine a line, as comma text of country group, engine name, URL template with
// "{SEARCH_KEYWORD}" and the use flag ("1" used, anything else not). TSearchEngineList is the
// engine list as its editor works on it; GetSearchEngines hands templates to the crawl.
// Main thread only.
#include <filesystem>
#include <string>
#include <vector>

namespace USearchEngines {

struct TSearchEngine {
  bool Use = true;
  std::string Engine;
  std::string URL;
  std::string Country;
};

// "Cannot save Engines list.\r\n": the start of the message shown when saving fails.
extern const char* const SCantSaveEngines;

class TSearchEngineList {
 public:
  static std::filesystem::path FileName();

  // Reads the file and selects ACountry (without regard to case; the first country when it is
  // not there). A file that cannot be read is logged ("Search engines loading failed: ") and
  // leaves the rows read so far.
  void Load(const std::string& ACountry);
  // Writes every row, of every country, in the current order through a temporary file. On failure
  // the reason is logged ("Engines list save failed: ") and returned in AError.
  bool Save(std::string& AError) const;

  // Distinct countries (the first spelling met), sorted, then those added by AddCountry.
  const std::vector<std::string>& Countries() const { return FCountries; }
  // -1 when there are no countries.
  int SelectedCountry() const { return FSelected; }
  std::string SelectedCountryName() const;
  void SelectCountry(int AIndex);

  std::vector<TSearchEngine>& Rows() { return FRows; }
  const std::vector<TSearchEngine>& Rows() const { return FRows; }
  // Indexes of the rows of the selected country (every row when none is selected).
  std::vector<size_t> VisibleRows() const;

  // "Use all engines" / "Don't use any engine": the visible rows only.
  void SetUseAll(bool AUse);
  // A new row, used, of the selected country; returns its index.
  size_t AddEngine();
  void DeleteEngine(size_t ARow);
  // Deletes the rows of these indexes (in any order, repeats ignored).
  void DeleteEngines(std::vector<size_t> ARows);
  // Orders every row by one column of the editor's grid (0 Use, 1 Engine, 2 URL; texts by the
  // locale case rule), rows that compare equal keeping their order. Save writes this order.
  void Sort(int AColumn, bool ADescending);
  // Appends a country (even one listed already) and selects its first occurrence.
  void AddCountry(const std::string& AName);

 private:
  std::vector<TSearchEngine> FRows;
  std::vector<std::string> FCountries;
  int FSelected = -1;
};

// Appends the URL templates of ACountry's used engines, or with an empty ACountry every template
// of the file, used or not.
void GetSearchEngines(std::vector<std::string>& AList, const std::string& ACountry);

// The hosts of every template of the file, each as "http://" + host, without repeats (compared
// without regard to case), in list order.
std::vector<std::string> GetSearchEngineHosts();

// Writes the list that comes with the program when the program folder has none.
void InstallDefaultList();

}  // namespace USearchEngines
