#pragma once
// The e-mail filtering tool without its window: three lists (input, filtered, skipped), loading
// them from the e-mail result table or from a text or CSV file of any size, filtering through
// CheckEmail with the reasons, copying the filtered list back for another pass, sorting and the
// state of the window's buttons. The window draws the lists and calls these steps; the long loops
// report to it through IEmailFilterProgress and end with ECancel when the user cancels.
//
// Main thread only. The loops let queued user input run through ProcessMessages, so Cancel and
// tab changes work while they run; a second loop or a sort started from there does nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Generic/UURL.h"
#include "emailfilter/UEmailFilterOptions.h"
#include "platform/Errors.h"

namespace UEmailFilterTool {

using UEmailFilterOptions::TEmailFilterOptions;

// Ends a loop of the tool when the user cancels it; the message is "Cancelled".
class ECancel : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// One line of a list: the address and its sub items in column order ("Email", "URL", "Title"
// and, in the skipped list, "Reason").
struct TEmailItem {
  std::string Email;
  std::string URL;
  std::string Title;
  std::string Reason;

  // Column 0 is the address, 1 the URL, 2 the title, 3 the reason.
  const std::string& Column(int AIndex) const;
  bool operator==(const TEmailItem&) const = default;
};

enum class TEmailList { elInput, elFiltered, elSkipped };

// The tool window as its loops see it. Every call comes on the main thread from inside a loop.
class IEmailFilterProgress {
 public:
  virtual ~IEmailFilterProgress() = default;
  // A loop starts: show the progress panel with the bar at 0 of AMax; the buttons follow the
  // tool's Can... state.
  virtual void StartProcess(int AMax) = 0;
  // The bar moved: show APosition and the tool's tab captions, and let queued input run.
  virtual void SetPosition(int APosition) = 0;
  // Lets queued user input run (Cancel, tab changes, resizing). Must not free the tool.
  virtual void ProcessMessages() = 0;
  // The loop ended, normally, by ECancel or by another error: hide the panel, show the captions.
  virtual void StopProcess() = 0;
};

// Reads one line of a text or CSV file: the fields by the comma-text rule; a field with "@" is
// the address, one with "://" or beginning with "www" or "ftp" (any case) the URL, every other
// field is added to the title, parts joined by ";". A later address or URL replaces an earlier
// one. In the form "Name <address>" the address is what the angle brackets hold and the name
// (the text before "<" up to the previous comma, quotes removed, blanks kept) is one title part.
// False when the line holds no address (AItem is then undefined).
bool ParseEmailLine(std::string_view ALine, TEmailItem& AItem);

// The host of a page URL as the rule takes it; empty for an empty URL.
std::string HostOfURL(UURL::TURL& AParser, const std::string& AURL);

class TFrmEmailFilterMain {
 public:
  // AOptions is the caller's object and outlives the tool: Filter reads it, LoadFile keeps the
  // folder in it, the column widths are kept in it.
  explicit TFrmEmailFilterMain(TEmailFilterOptions& AOptions) : FOptions(AOptions) {}

  // The window that shows the loops (null: none). It must outlive every loop it is set for.
  void SetProgress(IEmailFilterProgress* AProgress) { FProgress = AProgress; }

  // The input list becomes the rows of the e-mail table, each as address, URL and title.
  void LoadFromTable(std::vector<TEmailItem> ARows);
  // The user picked a file to load: its folder (with a trailing "/") becomes LastLoadFolder,
  // then LoadFromFile. A file that cannot be opened raises before the input list changes.
  void LoadFile(const std::filesystem::path& AFileName);
  // Replaces the input list with the addresses of the file, line by line, with progress by the
  // share of the file read. A cancel keeps the items read so far.
  void LoadFromFile(const std::filesystem::path& AFileName);
  // Runs the rule over the input list with fresh bookkeeping: passed items go to the filtered
  // list, dropped ones to the skipped list with the reason. An address replaced by a preferred
  // one moves from the filtered to the skipped list with "Found preferenced (<new address>)".
  void Filter();
  // The input list becomes a copy of the filtered list.
  void CopyFiltered();
  // The Cancel button: the running loop raises ECancel at its next check.
  void Cancel() { FCancelled = true; }

  // Sorts the list once by the column (0 = address), ascending, ASCII letters without regard to
  // case; equal items keep their order. Does nothing while a loop runs.
  void Sort(TEmailList AList, int AColumn);
  int ColumnSortIndex() const { return FColumnSortIndex; }

  const std::vector<TEmailItem>& Items(TEmailList AList) const;
  // Right also while Filter runs (the filtered list then still holds replaced items).
  int Count(TEmailList AList) const;
  // The list's columns: 3, or 4 for the skipped list with its reason.
  static int ColumnCount(TEmailList AList);
  // "Input", "Filtered" or "Skipped", followed by the count (" (1,234)") once a loop has run.
  std::string TabCaption(TEmailList AList) const;
  // The file name prefix for saving the list: the first word of its tab caption.
  std::string FilePrefix(TEmailList AList) const;

  // The window's buttons (Load and Cancel follow Running alone).
  bool Running() const { return FRunning; }
  bool CanFilter() const;
  bool CanSave(TEmailList AActive) const;
  bool CanCopy() const;

  // Column widths, kept in the options as "<list view>_<column caption>=<width>" lines. The
  // width stored, or ACurrent when there is none or it is not a whole number.
  int ColumnWidth(std::string_view AListView, std::string_view AColumn, int ACurrent) const;
  void SetColumnWidth(std::string_view AListView, std::string_view AColumn, int AWidth);

 private:
  class TProcess;
  std::vector<TEmailItem>& List(TEmailList AList);
  void SetPosition(int APosition);
  void ProcessMessages();
  void CheckCancel() const;
  void DropReplaced();

  TEmailFilterOptions& FOptions;
  IEmailFilterProgress* FProgress = nullptr;
  UURL::TURL FURL;
  std::vector<TEmailItem> FInput;
  std::vector<TEmailItem> FFiltered;
  std::vector<TEmailItem> FSkipped;
  // While Filter runs: which filtered items a preferred address replaced; dropped at its end.
  std::vector<bool> FReplaced;
  int FReplacedCount = 0;
  int FColumnSortIndex = 0;
  int FPosition = 0;
  bool FRunning = false;
  bool FCancelled = false;
  bool FCountsShown = false;
};

// Fills a new tool with the table's rows and hands it to AShowModal, which shows the window and
// returns when the user closes it.
void InvokeEmailFiltering(std::vector<TEmailItem> ARows, TEmailFilterOptions& AEmailFilterOptions,
                          const std::function<void(TFrmEmailFilterMain&)>& AShowModal);

}  // namespace UEmailFilterTool
