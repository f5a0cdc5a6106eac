/*
 * Joins four source tables into one merged table, keeping the working rows in memory until the
 * passes are done. Each pass takes its rows in order, looks up the chain of the row's URL in an
 * index, and either starts a chain or puts the values into the one it found. The working rows sit
 * in one vector and link to each other by position, so growth of the vector breaks no link. The
 * pass order matters: page data comes first, and later passes fill or copy the rows already made.
 */
#include "frontend/UMergeLists.h"

#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Splash.h"
#include "platform/StringList.h"

namespace UMergeLists {

using platform::TMemTable;

// The order must match the merged table's fields, since a field index found there is used directly
// as a cell index. A caption used as key column must also name the key field of its source table,
// because MergeItem looks that field up by it.
const std::array<const char*, kMergedColumns> MergedListColumns = {
    "URL",   "Host",        "Domain",   "Title", "Description", "Keywords", "EMail",
    "Phone", "PhoneSource", "PhoneTag", "Fax",   "FaxSource",   "FaxTag"};
const char* const SMergingStopped = "Merging has been stopped.";

namespace {

constexpr const char* kMergeCaption = "Data merge";
constexpr const char* kMergeText = "Merging data. Please wait";

struct TMergePass {
  const TMemTable& Table;
  const char* KeyColumn;
  const char* Mapping;
};

// For each field of ATable, the field of AMerged that takes its value (-1: none), by the mapping's
// source=merged pairs; names compare without regard to case.
std::vector<int> BuildMapList(const TMemTable& ATable, const TMemTable& AMerged,
                              std::string_view AColumnsMapping) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& item : platform::SetCommaText(AColumnsMapping)) {
    const size_t equals = item.find('=');
    if (equals != std::string::npos)
      pairs.emplace_back(item.substr(0, equals), item.substr(equals + 1));
  }
  // For the phone fields Phone, Source, Tag, URL, Title, Host, KeywordsCnt and Keywords1 the list
  // comes out as 7, 8, 9, 0, 3, -1, -1, -1.
  std::vector<int> mapList;
  for (const platform::TFieldDef& field : ATable.Fields()) {
    const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& APair) {
      return platform::SameTextLocale(APair.first, field.Name);
    });
    const int target = pair == pairs.end() ? -1 : AMerged.FindField(pair->second);
    // An index past the working columns becomes -1 here, as MergeItem skips negative targets but
    // does not check the upper bound.
    mapList.push_back(target < kMergedColumns ? target : -1);
  }
  return mapList;
}

}  // namespace

int ColumnByName(std::string_view AName) {
  for (int column = 0; column < kMergedColumns; ++column) {
    if (platform::SameTextLocale(MergedListColumns[column], AName)) return column;
  }
  return -1;
}

TMergeLists::TMergeLists(const TMemTable& mtMetaTags, const TMemTable& mtEmails,
                         const TMemTable& mtFaxes, const TMemTable& mtPhones, TMemTable& mtMerged,
                         std::function<void()> AProcessMessages)
    : FMetaTags(mtMetaTags),
      FEmails(mtEmails),
      FFaxes(mtFaxes),
      FPhones(mtPhones),
      FMerged(mtMerged),
      FProcessMessages(std::move(AProcessMessages)) {}

void TMergeLists::actMergeListsExecute() {
  try {
    MergeLists();
  } catch (const std::exception&) {
    // A cancelled merge, or one that failed, leaves the merged table empty without a message.
  }
  FMerged.First();
}

void TMergeLists::MergeLists() {
  platform::InvokeSplash(kMergeCaption, kMergeText, 4, true);
  const platform::TSplashGuard splash;
  // Empties the URL index on every way out, a thrown cancel included, while FItems keeps its rows.
  struct TIndexGuard {
    std::unordered_map<std::string, int>& Index;
    ~TIndexGuard() { Index.clear(); }
  } index{FMergedList};
  FMergedList.clear();
  FItems.clear();
  FMerged.Clear();
  const TMergePass passes[] = {
      {FMetaTags, "URL",
       "URL=URL,Host=Host,Domain=Domain,Title=Title,Description=Description,"
       "Keywords=Keywords"},
      {FEmails, "EMail", "URL=URL,Email=Email,Title=Title"},
      {FFaxes, "Fax", "URL=URL,Fax=Fax,Source=FaxSource,Tag=FaxTag,Title=Title"},
      {FPhones, "Phone", "URL=URL,Phone=Phone,Source=PhoneSource,Tag=PhoneTag,Title=Title"}};
  for (const TMergePass& pass : passes) {
    MergeList(pass.Table, pass.KeyColumn, pass.Mapping);
    platform::StepSplash(kMergeText, 1);
  }
  // A merged table with fewer fields than the working list takes just the leading cells.
  const size_t columns = std::min<size_t>(kMergedColumns, FMerged.Fields().size());
  std::vector<platform::TFieldValue> values;
  for (const TMergeItem& item : FItems) {
    values.assign(item.Cells.begin(), item.Cells.begin() + columns);
    FMerged.Append(values);
  }
  FMerged.First();
}

void TMergeLists::MergeList(const TMemTable& ATable, std::string_view AKeyColumn,
                            std::string_view AColumnsMapping) {
  const int urlColumn = ATable.FieldByName("URL");
  const std::vector<int> mapList = BuildMapList(ATable, FMerged, AColumnsMapping);
  const int keyColumn = AKeyColumn.empty() ? -1 : ColumnByName(AKeyColumn);
  for (size_t row = 0; row < ATable.RecordCount(); ++row) {
    const std::string url(ATable.Text(row, urlColumn));
    // The key is upper-cased the same way in AddMergeItem; if the two differed, one URL would get
    // several chains.
    const auto head = FMergedList.find(platform::UpperCaseLocale(url));
    if (head == FMergedList.end()) {
      AddMergeItem(url, ATable, row, keyColumn, mapList);
    } else {
      MergeItem(head->second, ATable, row, keyColumn, mapList);
    }
    // Queued input runs before the cancel check, so a Cancel handled here stops the merge at this
    // row and not one later.
    if (FProcessMessages) FProcessMessages();
    if (platform::SplashCancelled()) throw platform::Exception(SMergingStopped);
  }
}

void TMergeLists::AddMergeItem(const std::string& AURL, const TMemTable& ATable, size_t ARow,
                               int AKeyColumn, const std::vector<int>& AMapList) {
  // The new row starts out empty, so MergeItem finds its key cell free and fills it like a free
  // row of an older chain.
  FItems.emplace_back();
  const int item = static_cast<int>(FItems.size()) - 1;
  FMergedList.emplace(platform::UpperCaseLocale(AURL), item);
  MergeItem(item, ATable, ARow, AKeyColumn, AMapList);
}

void TMergeLists::MergeItem(int AListItem, const TMemTable& ATable, size_t ARow, int AKeyColumn,
                            const std::vector<int>& AMapList) {
  // A source row with a key value looks for the first chain row whose key cell is free; one
  // without starts at the head. E-mails a and b, then phones 1 and 2, give (a,1), (b,1), (a,2):
  // phone 1 fills both free rows, phone 2 finds none and gets a copy of the head.
  int merged = AListItem;
  if (AKeyColumn >= 0) {
    const int keyField = ATable.FieldByName(MergedListColumns[AKeyColumn]);
    if (!ATable.Text(ARow, keyField).empty()) {
      while (merged >= 0 && !FItems[merged].Cells[AKeyColumn].empty()) merged = FItems[merged].Next;
    }
  }
  if (merged < 0) {
    // Every row of the chain holds a value of this kind: a copy of the head takes the new one. It
    // follows the head, in front of the rows linked there before.
    TMergeItem copy = FItems[AListItem];
    FItems.push_back(std::move(copy));
    merged = static_cast<int>(FItems.size()) - 1;
    FItems[AListItem].Next = merged;
    // The copy brought the head's key value along. Unless it is cleared, the loop below would stop
    // at this row and write nothing.
    FItems[merged].Cells[AKeyColumn].clear();
  }
  // The values also go into the rows linked after the starting one, up to the first that already
  // holds a key value. With AKeyColumn -1 nothing stops the walk and the whole chain takes them.
  for (int item = merged; item >= 0; item = FItems[item].Next) {
    TMergeItem& target = FItems[item];
    if (AKeyColumn >= 0 && !target.Cells[AKeyColumn].empty()) break;
    for (size_t field = 0; field < AMapList.size(); ++field) {
      if (AMapList[field] < 0) continue;
      std::string text = ATable.Text(ARow, static_cast<int>(field));
      // An empty source text leaves the cell as it was, so a title from an earlier pass survives a
      // later row without one.
      if (!text.empty()) target.Cells[AMapList[field]] = std::move(text);
    }
  }
}

}  // namespace UMergeLists
