#pragma once
// Walks folders, optionally recursively, and reports every entry that passes the name, exclusion,
// attribute, date and size filters through events. Symbolic links are never followed: a link is
// reported as the link itself (never as a folder) and never entered.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace UFileIterator {

// Attribute bits of an entry, with the values the stored filters use.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;

enum TDateFilterAccessKind { dfakCreatedFiles, dfakModifiedFiles, dfakOpenedFiles, dfakAnyFiles };
enum TDateFilterKind { dfkBetween, dfkBefore, dfkAfter, dfkSame };
enum TSizeFilterKind { sfkEqualTo, sfkBiggerOrEqualTo, sfkSmallerOrEqualTo };

// Local calendar times of an entry.
struct TFileDateInfo {
  platform::TDateTime CreationTime = 0, AccessTime = 0, WriteTime = 0;
};

struct TFileInformations {
  std::string Name;
  std::filesystem::path Path;  // the entry's folder, with a trailing separator
  std::filesystem::path FullPath;
  uint32_t Attributes = 0;
  int64_t Size = 0;
  TFileDateInfo Time;
  struct stat FindData {};  // the entry itself (lstat), so a link shows as a link
};

struct TStatistics {
  uint32_t TotalFilesFound = 0;  // every file seen; folders not counted
  uint32_t NbFilesFound = 0;     // files reported
  uint32_t FoundInNbPath = 0;    // folders in which at least one file was reported
  uint32_t NbPathFound = 0;      // folders reported
  uint32_t TimeNeeded = 0;       // milliseconds up to the end of the last start folder
};

// The attributes of an entry from its lstat data.
uint32_t AttributesOf(const std::string& AName, const struct stat& AStat);

class TFileIterator {
 public:
  TFileIterator();

  struct {
    bool Recursive = false;
    bool LookForReadOnlyFile = true;
    bool LookForHiddenFile = true;
    bool LookForSystemFile = true;
    bool LookForDirectory = true;
    bool LookForArchiveFile = true;
    bool LookForAnyFile = true;  // every entry that is not a folder passes the attribute test
  } SearchOptions;

  struct {
    bool FilterOnDate = false;
    TDateFilterAccessKind FilterAccessKind = dfakAnyFiles;
    TDateFilterKind DateFilterKind = dfkBefore;
    platform::TDateTime FirstDate = 0, SecondDate = 0;  // today after construction
  } DateOptions;

  struct {
    bool FilterOnSize = false;
    TSizeFilterKind SizeFilterKind = sfkSmallerOrEqualTo;
    int64_t Size = 0;  // bytes
  } SizeOptions;

  std::vector<std::string> FileNames{"*.*"};          // a reported name matches one of them
  std::vector<std::filesystem::path> ScanPath;        // start folders; consumed by Start
  std::vector<std::string> ExcludeFilters;            // a name matching one is dropped
  std::vector<std::filesystem::path> ExcludeFolders;  // folders whose entries are dropped

  // All run on the thread that calls Start; an exception from one ends the walk and reaches the
  // caller of Start.
  std::function<void(const TFileInformations&)> OnFileFound;
  std::function<void(const std::filesystem::path&)> OnChangeFolder;
  std::function<void(const TStatistics&)> OnStatistics;
  std::function<bool(const TFileInformations&)> OnAcceptFile;
  std::function<bool()> OnYeld;  // false stops the whole walk

  // Walks every folder of ScanPath; false when some folder could not be listed. ScanPath is
  // empty afterwards.
  bool Start();
  // The attribute bits whose SearchOptions switch is set.
  uint32_t GetAttributeFilter() const;

 private:
  class TWalk;
  bool PassesDate(const TFileDateInfo& ATime);
  bool PassesSize(int64_t ASize) const;
};

}  // namespace UFileIterator
