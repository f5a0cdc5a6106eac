/*
 * Holds the three lists of the filtering tool (input, filtered and skipped) and runs the loops
 * that fill them. Rows come from a table or a parsed text file; Filter passes each address to the
 * e-mail rule and sorts it into filtered or skipped, and CopyFiltered makes the result the next
 * input. Every such loop lives inside a TProcess, whose flag blocks loading, filtering, copying
 * and sorting until it ends. Cancelling is an exception thrown between items, so what was done up
 * to then stays in the lists.
 */
#include "emailfilter/UEmailFilterTool.h"

#include <algorithm>
#include <charconv>

#include "Generic/UStringFileStream.h"
#include "Generic/UUtils.h"
#include "emailfilter/UThreadHashList.h"
#include "platform/Cp1252.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"

namespace UEmailFilterTool {

using UThreadHashList::TThreadHashList;

namespace {

// Indexed by the TEmailList value, so the order must follow that enum.
const char* const kListNames[] = {"Input", "Filtered", "Skipped"};

// The number of addresses after which LoadFromFile estimates the total. If 50,000 bytes of a
// 10,000,000 byte file are read by then, it reserves (200 + 1) * 1000 = 201,000 items; the added 1
// makes up for the rounded-down division.
constexpr size_t kSampleLines = 1000;

// Returns a negative, zero or positive number. When one text is the beginning of the other, the
// shorter comes first, so "ab" sorts before "ABC".
int CompareTextAscii(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned keeps bytes above 127 positive, so they sort after the ASCII
    // characters.
    const int ca = platform::UpperCharAscii(static_cast<unsigned char>(a[i]));
    const int cb = platform::UpperCharAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A count with the user's thousands separator and no decimals.
std::string FormatCount(int ACount) {
  const std::string digits = std::to_string(ACount);
  const char separator = platform::CurrentFormats().ThousandSeparator;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever a multiple of three digits is left: 1234567 gets one with 6 and
    // one with 3 digits to go, giving "1,234,567" for a comma. The test for i > 0 keeps "123" from
    // starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0 && separator != '\0') out += separator;
    out += digits[i];
  }
  return out;
}

// The index of the name=value line for AName (without regard to case), or -1.
int IndexOfName(const UStoredComponent::TStrings& ALines, std::string_view AName) {
  for (size_t i = 0; i < ALines.size(); ++i) {
    const size_t eq = ALines[i].find('=');
    // Lines without "=" are passed over, and the first matching line wins.
    if (eq != std::string::npos && platform::SameTextLocale(ALines[i].substr(0, eq), AName))
      return static_cast<int>(i);
  }
  return -1;
}

std::string ColumnSizeName(std::string_view AListView, std::string_view AColumn) {
  return std::string(AListView) + "_" + std::string(AColumn);
}

bool IsURLField(std::string_view AField) {
  return AField.find("://") != std::string_view::npos || UUtils::StartsFrom(AField, "www") ||
         UUtils::StartsFrom(AField, "ftp");
}

void AppendWord(std::string& AText, std::string_view AWord) {
  if (AWord.empty()) return;
  if (!AText.empty()) AText += ' ';
  AText += AWord;
}

// The form mail programs write, "Name <address>" (the name may be in the field or in the fields
// before it): false when AField is no such form.
bool SplitNamedAddress(std::string_view AField, std::string& AAddress, std::string& AName) {
  const size_t open = AField.find('<');
  // If there is no "<", this search starts at npos and finds nothing, so the test below covers
  // both cases. It also makes sure that the ">" comes after the "<".
  const size_t close = AField.find('>', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  const std::string_view inner = AField.substr(open + 1, close - open - 1);
  if (inner.find('@') == std::string_view::npos) return false;
  AAddress = UUtils::Trim(inner);
  std::string name = UUtils::Trim(AField.substr(0, open));
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  AName = std::move(name);
  return true;
}

}  // namespace

// Any index other than 0 to 2 gives the reason. The reference is valid only as long as the item.
const std::string& TEmailItem::Column(int AIndex) const {
  switch (AIndex) {
    case 0:
      return Email;
    case 1:
      return URL;
    case 2:
      return Title;
    default:
      return Reason;
  }
}

bool ParseEmailLine(std::string_view ALine, TEmailItem& AItem) {
  // Callers reuse one item for many lines and may have moved its strings away, so all four are
  // reset here.
  AItem.Email.clear();
  AItem.URL.clear();
  AItem.Title.clear();
  AItem.Reason.clear();
  // What one comma separates: its text fields joined by blanks, and the title as it was before
  // them, so that a "<address>" among them makes them its name, one title part.
  std::string cellName;
  size_t titleBeforeCell = 0;
  platform::ForEachDelimitedJoined(ALine, ',', '"', [&](std::string&& field, bool joined) {
    if (!joined) {
      // A field that is not joined to the one before starts a new cell, so names collected earlier
      // no longer belong to a coming address.
      cellName.clear();
      titleBeforeCell = AItem.Title.size();
    }
    if (field.find('@') != std::string::npos) {
      std::string name;
      if (SplitNamedAddress(field, AItem.Email, name)) {
        AppendWord(cellName, name);
        AItem.Title.resize(titleBeforeCell);
        if (!cellName.empty()) AItem.Title = UUtils::Incs(AItem.Title, cellName, ";");
        cellName.clear();
        titleBeforeCell = AItem.Title.size();
      } else {
        // A line yields one item: a later address overwrites an earlier one, and the same goes for
        // the URL.
        AItem.Email = std::move(field);
      }
    } else if (IsURLField(field)) {
      AItem.URL = std::move(field);
    } else {
      AppendWord(cellName, field);
      AItem.Title = UUtils::Incs(AItem.Title, field, ";");
    }
  });
  return !AItem.Email.empty();
}

std::string HostOfURL(UURL::TURL& AParser, const std::string& AURL) {
  // The parser is shared between calls, so this early return also keeps the previous URL's host
  // from being given for an empty one.
  if (AURL.empty()) return {};
  AParser.SetURI(AURL);
  return AParser.Host;
}

// One loop of the tool: shows the progress while it lives and, however the loop ends, drops the
// replaced filtered items, shows the counts and hides the progress.
class TFrmEmailFilterMain::TProcess {
 public:
  TProcess(TFrmEmailFilterMain& ATool, int AMax) : FTool(ATool) {
    // The running flag matters because ProcessMessages lets the user act in the middle of a loop;
    // a load, filter or sort started then returns at once. The cancel flag is cleared so that an
    // old request does not end the new loop.
    FTool.FRunning = true;
    FTool.FCancelled = false;
    FTool.FPosition = 0;
    if (FTool.FProgress != nullptr) FTool.FProgress->StartProcess(AMax);
  }
  ~TProcess() {
    FTool.DropReplaced();
    FTool.FCountsShown = true;
    FTool.FRunning = false;
    // This may run while ECancel or another exception is unwinding, and an exception leaving the
    // destructor would end the program.
    try {
      if (FTool.FProgress != nullptr) FTool.FProgress->StopProcess();
    } catch (...) {
      // The loop's own outcome (done, cancelled or failed) is what the caller must see.
    }
  }
  // A copy would run the closing steps a second time.
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

 private:
  TFrmEmailFilterMain& FTool;
};

void TFrmEmailFilterMain::LoadFromTable(std::vector<TEmailItem> ARows) {
  if (FRunning) return;
  FInput = std::move(ARows);
  for (TEmailItem& item : FInput) item.Reason.clear();
}

void TFrmEmailFilterMain::LoadFile(const std::filesystem::path& AFileName) {
  if (FRunning) return;
  // Appending an empty name gives the folder a trailing separator, so "/lists/a.csv" is remembered
  // as "/lists/". This happens before the file is opened, hence also when the load then fails.
  FOptions.SetLastLoadFolder((AFileName.parent_path() / "").string());
  LoadFromFile(AFileName);
}

void TFrmEmailFilterMain::LoadFromFile(const std::filesystem::path& AFileName) {
  if (FRunning) return;
  // The file is opened before the progress starts and before the input is cleared, so an error in
  // opening it leaves the old input in place.
  UStringFileStream::TStringFileStream file(AFileName,
                                            platform::fmOpenRead | platform::fmShareDenyNone);
  TProcess process(*this, 100);
  FInput.clear();
  TEmailItem item;
  std::string line;
  while (!file.Eof()) {
    file.ReadString(line);
    if (ParseEmailLine(line, item)) FInput.push_back(std::move(item));
    // Room for the whole file by the mean length of its first lines, so a large list is not
    // moved again and again as it grows.
    if (FInput.size() == kSampleLines && file.ReadPosition() > 0)
      FInput.reserve(static_cast<size_t>(file.Size() / file.ReadPosition() + 1) * kSampleLines);
    SetPosition(file.ReadPercent());
    CheckCancel();
  }
}

void TFrmEmailFilterMain::Filter() {
  if (FRunning) return;
  TProcess process(*this, static_cast<int>(FInput.size()));
  // Fresh bookkeeping per run, so filtering the same input twice gives the same result.
  TThreadHashList uniqueEmails(true), uniqueDomains(true), uniqueURLDomains(true);
  // For each e-mail domain this holds the address currently kept, and as its object the index of
  // that address in FFiltered.
  TThreadHashList domainEmails;
  uniqueEmails.Reserve(static_cast<int>(FInput.size()));
  FFiltered.clear();
  FSkipped.clear();
  FFiltered.reserve(FInput.size());
  // FReplaced runs parallel to FFiltered, one flag per item. It is empty here because each process
  // clears it at its end.
  FReplaced.reserve(FInput.size());
  // Only these rules look at the page host; the others spare parsing every URL.
  const bool needsHost = FOptions.MatchEmailAndDomain() || FOptions.NoDuplicateURLDomains();
  int referenceIdx = -1;
  bool replaceEmail = false;
  std::string replaceName;
  for (size_t i = 0; i < FInput.size(); ++i) {
    const TEmailItem& input = FInput[i];
    // Rows without an address go to neither list.
    if (!input.Email.empty()) {
      // The rule's reason comes back as a value: a run may drop most of a million addresses.
      if (const char* reason = UEmailFilterOptions::EmailSkipReason(
              FOptions, input.Email, needsHost ? HostOfURL(FURL, input.URL) : std::string(),
              input.Title, uniqueEmails, uniqueURLDomains, uniqueDomains, domainEmails,
              referenceIdx, replaceEmail, replaceName)) {
        FSkipped.push_back({input.Email, input.URL, input.Title, reason});
      } else {
        if (replaceEmail) {
          // The filtered items only grow during the run, so the index kept for the domain's
          // earlier address still names it.
          const auto earlier = static_cast<size_t>(domainEmails.Objects(referenceIdx));
          TEmailItem moved = FFiltered[earlier];
          moved.Reason = "Found preferenced (" + input.Email + ")";
          FSkipped.push_back(std::move(moved));
          // The item is flagged, not erased: erasing would shift the later items and falsify the
          // indexes kept in domainEmails.
          FReplaced[earlier] = true;
          ++FReplacedCount;
        }
        FFiltered.push_back({input.Email, input.URL, input.Title, {}});
        FReplaced.push_back(false);
        // The index is -1 for an address the domain rule did not record, either because the rule
        // is off or because the address is at an excepted mail service.
        if (referenceIdx != -1)
          domainEmails.PutObject(referenceIdx, static_cast<std::intptr_t>(FFiltered.size() - 1));
      }
    }
    SetPosition(static_cast<int>(i));
    ProcessMessages();
    // Checked after the messages, so a cancel request that arrives with them ends the run before
    // the next item.
    CheckCancel();
  }
}

void TFrmEmailFilterMain::CopyFiltered() {
  if (FRunning) return;
  TProcess process(*this, static_cast<int>(FFiltered.size()));
  // The old input goes first, so after a cancel the input holds just the items copied so far.
  FInput.clear();
  FInput.reserve(FFiltered.size());
  for (size_t i = 0; i < FFiltered.size(); ++i) {
    FInput.push_back(FFiltered[i]);
    SetPosition(static_cast<int>(i));
    ProcessMessages();
    CheckCancel();
  }
}

void TFrmEmailFilterMain::DropReplaced() {
  if (FReplacedCount > 0) {
    size_t kept = 0;
    for (size_t i = 0; i < FFiltered.size(); ++i)
      if (!FReplaced[i]) FFiltered[kept++] = std::move(FFiltered[i]);
    FFiltered.resize(kept);
  }
  // The flags are cleared even when nothing was replaced, since Filter adds one for each kept
  // address and relies on starting from none.
  FReplaced.clear();
  FReplacedCount = 0;
}

void TFrmEmailFilterMain::Sort(TEmailList AList, int AColumn) {
  if (FRunning) return;
  FColumnSortIndex = AColumn;
  // The sort is stable: after sorting by title and then by URL, items with equal URLs are still in
  // title order.
  std::stable_sort(List(AList).begin(), List(AList).end(),
                   [AColumn](const TEmailItem& a, const TEmailItem& b) {
                     return CompareTextAscii(a.Column(AColumn), b.Column(AColumn)) < 0;
                   });
}

std::vector<TEmailItem>& TFrmEmailFilterMain::List(TEmailList AList) {
  switch (AList) {
    case TEmailList::elInput:
      return FInput;
    case TEmailList::elFiltered:
      return FFiltered;
    default:
      return FSkipped;
  }
}

const std::vector<TEmailItem>& TFrmEmailFilterMain::Items(TEmailList AList) const {
  // The cast keeps the choice of list in one place; List itself changes nothing.
  return const_cast<TFrmEmailFilterMain*>(this)->List(AList);
}

int TFrmEmailFilterMain::Count(TEmailList AList) const {
  const int count = static_cast<int>(Items(AList).size());
  // Flagged items are still in the list while a run goes on. With 10 items and 2 of them flagged,
  // the caption shows 8.
  return AList == TEmailList::elFiltered ? count - FReplacedCount : count;
}

int TFrmEmailFilterMain::ColumnCount(TEmailList AList) {
  return AList == TEmailList::elSkipped ? 4 : 3;
}

std::string TFrmEmailFilterMain::TabCaption(TEmailList AList) const {
  const std::string name = kListNames[static_cast<int>(AList)];
  if (!FCountsShown) return name;
  return name + " (" + FormatCount(Count(AList)) + ")";
}

std::string TFrmEmailFilterMain::FilePrefix(TEmailList AList) const {
  // Takes the first blank-separated part of the caption, so "Filtered (1,234)" gives "Filtered"
  // and the count stays out of the file name.
  return UUtils::Csv(TabCaption(AList), 0, " ");
}

bool TFrmEmailFilterMain::CanFilter() const {
  return !FRunning && !FInput.empty();
}

bool TFrmEmailFilterMain::CanSave(TEmailList AActive) const {
  return !FRunning && Count(AActive) > 0;
}

bool TFrmEmailFilterMain::CanCopy() const {
  return !FRunning && Count(TEmailList::elFiltered) > 0;
}

int TFrmEmailFilterMain::ColumnWidth(std::string_view AListView, std::string_view AColumn,
                                     int ACurrent) const {
  const UStoredComponent::TStrings& lines = FOptions.ListColumnSizes();
  const int index = IndexOfName(lines, ColumnSizeName(AListView, AColumn));
  if (index < 0) return ACurrent;
  const std::string& line = lines[static_cast<size_t>(index)];
  // IndexOfName returns only lines that contain "=", so the search cannot fail here.
  const char* first = line.data() + line.find('=') + 1;
  const char* last = line.data() + line.size();
  int width = 0;
  const auto [end, error] = std::from_chars(first, last, width);
  // The whole value must be a number that fits an int: "120" is used, while "120px", an empty
  // value or an overflowing one leaves the current width.
  return error == std::errc() && end == last && first != last ? width : ACurrent;
}

void TFrmEmailFilterMain::SetColumnWidth(std::string_view AListView, std::string_view AColumn,
                                         int AWidth) {
  const std::string name = ColumnSizeName(AListView, AColumn);
  // The options give out their list read-only, so a copy is changed and set back as a whole.
  UStoredComponent::TStrings lines = FOptions.ListColumnSizes();
  const int index = IndexOfName(lines, name);
  const std::string line = name + "=" + std::to_string(AWidth);
  if (index >= 0)
    lines[static_cast<size_t>(index)] = line;
  else
    lines.push_back(line);
  FOptions.SetListColumnSIzes(lines);
}

void TFrmEmailFilterMain::SetPosition(int APosition) {
  // An unchanged position costs nothing: a load reports percentages, so the many lines within one
  // percent cause no further update of the window.
  if (APosition == FPosition) return;
  FPosition = APosition;
  FCountsShown = true;
  if (FProgress != nullptr) FProgress->SetPosition(APosition);
}

void TFrmEmailFilterMain::ProcessMessages() {
  if (FProgress != nullptr) FProgress->ProcessMessages();
}

void TFrmEmailFilterMain::CheckCancel() const {
  // The exception leaves the loop through TProcess, which does the closing steps, and then reaches
  // whoever started the loop.
  if (FCancelled) throw ECancel("Cancelled");
}

void InvokeEmailFiltering(std::vector<TEmailItem> ARows, TEmailFilterOptions& AEmailFilterOptions,
                          const std::function<void(TFrmEmailFilterMain&)>& AShowModal) {
  // The tool lives only for this call, so AShowModal must not keep the reference it is given.
  TFrmEmailFilterMain tool(AEmailFilterOptions);
  tool.LoadFromTable(std::move(ARows));
  AShowModal(tool);
}

}  // namespace UEmailFilterTool
