#pragma once
// The result tables behind the main window's grids, the host bookkeeping
// behind "Inactive sites" and the column sorting. No widgets: the grids' models read the tables.
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "emailfilter/UEmailFilterTool.h"
#include "engine/UEngineEvents.h"
#include "platform/MemTable.h"

namespace UDtmDatabase {
class TDtmDatabase;
}
namespace USessionSettings {
class TSessionSettings;
}

namespace UfrmMain {

extern const char* const SLoadingData;  // "Loading data..."

// Host names compared without regard to case (the locale rule).
class THostList {
 public:
  bool Contains(const std::string& AHost) const;
  void Add(const std::string& AHost);
  void Remove(const std::string& AHost);
  void Clear() { FKeys.clear(); }
  size_t Count() const { return FKeys.size(); }

 private:
  std::unordered_set<std::string> FKeys;
};

class TResultTables {
 public:
  TResultTables();

  // Turns one processed page into rows: the visible tables take a row while they hold fewer than
  // the record limit. (The data files take the page's rows from the database.) Raises on a failure;
  // the rows appended before it stay.
  void ProcessExtractedData(const UEngineEvents::TParsedPage& AItem,
                            const USessionSettings::TSessionSettings& ASettings);
  // Appends the stored rows of session AId to the visible tables under the progress window.
  // False when the user cancelled between tables; a failure is passed on (the rows copied so far
  // stay).
  bool LoadSavedData(UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId,
                     const USessionSettings::TSessionSettings& ASettings);
  // Empties the eight visible tables; the host lists stay.
  void CleanUpGrids();
  // Forgets the hosts (the session reset).
  void ClearHosts();

  // Visible tables, each with a grid but the non-HTML URLs.
  platform::TMemTable mtMetaTags, mtEmails, mtPhones, mtFaxes, mtMerged, mtURLList, mtInactiveSites,
      mtOtherUrlList;
  THostList FInactiveUrls, FActiveUrls;

 private:
  void ProcessTable(const std::string& ADataName, platform::TMemTable& AMemTable,
                    const std::string& ASqlTable, const std::string& AMapping,
                    UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId,
                    const USessionSettings::TSessionSettings& ASettings);
};

// The rows the e-mail filtering tool starts from: the address, URL and title of each row of the
// e-mail table, in the table's order.
std::vector<UEmailFilterTool::TEmailItem> EmailFilterRows(const platform::TMemTable& AEmails);

// A grid's sort markers: a title click steps its column none, down, up, down, ...; without Ctrl
// the other columns lose theirs, with Ctrl they keep theirs and a marker at up goes back to none.
enum class TSortMarker { smNone, smDown, smUp };

class TSortMarking {
 public:
  void TitleClick(int AColumn, bool ACtrl);
  TSortMarker Marker(int AColumn) const;
  // The marked columns in the order they were marked.
  const std::vector<int>& Columns() const { return FColumns; }

 private:
  std::vector<int> FColumns;
  std::vector<TSortMarker> FMarkers;
};

// Sorts ATable by each marked column in turn, each sort by that column alone (up ascending, down
// descending); the sort is stable, so the last column decides first.
void DoGridSorting(const TSortMarking& AMarking, platform::TMemTable& ATable);

}  // namespace UfrmMain
