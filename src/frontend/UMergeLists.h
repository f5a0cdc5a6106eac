#pragma once
// The merged list: the meta tags, e-mails, faxes and phones of each URL joined into rows of one
// table. Each URL gets a chain of working rows: the first holds its page data, and a further row
// (a copy of the first) is made for each further value of a kind that every row of the chain
// already holds. The working rows are built first and copied into the merged table at the end, so
// a cancelled merge leaves that table empty. Main thread only.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/MemTable.h"

namespace UMergeLists {

constexpr int kMergedColumns = 13;
// The working list's column captions; column k takes field k of the merged table.
extern const std::array<const char*, kMergedColumns> MergedListColumns;
extern const char* const SMergingStopped;  // "Merging has been stopped."

// A row of the working list: its cells and the next row of its URL's chain (-1: none).
struct TMergeItem {
  std::array<std::string, kMergedColumns> Cells;
  int Next = -1;
};

class TMergeLists {
 public:
  // The four source tables and the merged table, which the merge rebuilds. AProcessMessages lets
  // queued user input run after each source row (the progress window's Cancel).
  TMergeLists(const platform::TMemTable& mtMetaTags, const platform::TMemTable& mtEmails,
              const platform::TMemTable& mtFaxes, const platform::TMemTable& mtPhones,
              platform::TMemTable& mtMerged, std::function<void()> AProcessMessages);

  // The merge command: MergeLists; a cancelled or failed merge ends without a message. The merged
  // table's first row becomes current.
  void actMergeListsExecute();
  // Rebuilds the merged table under the progress window. Cancel raises SMergingStopped; the
  // merged table then stays empty and the working list keeps the rows built so far.
  void MergeLists();
  // One pass: every row of ATable joins the chain of its URL. AKeyColumn names the working-list
  // column that marks a row as holding a value of the table's kind; AColumnsMapping is comma text
  // of source field=merged field pairs.
  void MergeList(const platform::TMemTable& ATable, std::string_view AKeyColumn,
                 std::string_view AColumnsMapping);

  // The working list, in the order its rows were made.
  const std::vector<TMergeItem>& Items() const { return FItems; }

 private:
  // Starts the chain of a new URL with the current source row.
  void AddMergeItem(const std::string& AURL, const platform::TMemTable& ATable, size_t ARow,
                    int AKeyColumn, const std::vector<int>& AMapList);
  // Puts source row ARow into the chain that starts at AListItem.
  void MergeItem(int AListItem, const platform::TMemTable& ATable, size_t ARow, int AKeyColumn,
                 const std::vector<int>& AMapList);

  const platform::TMemTable& FMetaTags;
  const platform::TMemTable& FEmails;
  const platform::TMemTable& FFaxes;
  const platform::TMemTable& FPhones;
  platform::TMemTable& FMerged;
  std::function<void()> FProcessMessages;
  std::vector<TMergeItem> FItems;
  // The URL index of one merge: the head row of each URL, keyed without regard to case.
  std::unordered_map<std::string, int> FMergedList;
};

// The index of the working-list column captioned AName (without regard to case), else -1.
int ColumnByName(std::string_view AName);

}  // namespace UMergeLists
