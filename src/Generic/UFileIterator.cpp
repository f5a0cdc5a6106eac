#include "Generic/UFileIterator.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "platform/Cp1252.h"
#include "platform/FileMask.h"

namespace fs = std::filesystem;

namespace UFileIterator {
namespace {

// Orders names and paths without regard to ASCII case. Names that differ only in case are both
// real entries on Linux, so exact order breaks the tie instead of merging them.
struct TNoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const unsigned char x = platform::LowerCharAscii(static_cast<unsigned char>(a[i]));
      const unsigned char y = platform::LowerCharAscii(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  }
};

// One spelling per folder, so "logs/" and "logs" and "a/../logs" compare equal.
std::string FolderKey(const fs::path& AFolder) {
  std::string key = AFolder.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

platform::TDateTime LocalTime(const struct timespec& ATime) {
  return platform::FromUnixTime(ATime.tv_sec, static_cast<int>(ATime.tv_nsec / 1000000));
}

bool MatchesAny(const std::string& AName, const std::vector<std::string>& AMasks) {
  return std::any_of(AMasks.begin(), AMasks.end(),
                     [&](const std::string& m) { return platform::MatchesMask(AName, m); });
}

struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct TEntry {
  std::string Name;
  struct stat Stat {};
};

// Every entry of an open folder but "." and "..", by name. The raw listing order of Linux
// folders is arbitrary, so the walk reports in name order for a repeatable result.
bool ListFolder(const std::string& AFolder, bool AFollowLink, std::vector<TEntry>& AEntries) {
  // Only the start folder, which the caller named, may itself be a link.
  const int fd =
      ::open(AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (AFollowLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  const std::unique_ptr<DIR, TDirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    TEntry entry{name, {}};
    // An entry removed since the listing is simply gone.
    if (::fstatat(::dirfd(dir.get()), e->d_name, &entry.Stat, AT_SYMLINK_NOFOLLOW) != 0) continue;
    AEntries.push_back(std::move(entry));
  }
  std::sort(AEntries.begin(), AEntries.end(),
            [](const TEntry& a, const TEntry& b) { return TNoCaseLess()(a.Name, b.Name); });
  return true;
}

TFileInformations MakeInformations(const std::string& AFolder, const TEntry& AEntry) {
  TFileInformations info;
  info.Name = AEntry.Name;
  info.Path = AFolder;
  info.FullPath = info.Path / AEntry.Name;
  info.Attributes = AttributesOf(AEntry.Name, AEntry.Stat);
  // A folder has no size of its own to filter on.
  info.Size = S_ISDIR(AEntry.Stat.st_mode) ? 0 : static_cast<int64_t>(AEntry.Stat.st_size);
  // Linux keeps no creation time that every file system reports; the status change is closest.
  info.Time.CreationTime = LocalTime(AEntry.Stat.st_ctim);
  info.Time.AccessTime = LocalTime(AEntry.Stat.st_atim);
  info.Time.WriteTime = LocalTime(AEntry.Stat.st_mtim);
  info.FindData = AEntry.Stat;
  return info;
}

}  // namespace

uint32_t AttributesOf(const std::string& AName, const struct stat& AStat) {
  uint32_t attributes = 0;
  // Read-only: the owner may not write it.
  if ((AStat.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
  // Hidden: the Unix convention of a leading dot.
  if (!AName.empty() && AName[0] == '.') attributes |= faHidden;
  if (S_ISDIR(AStat.st_mode)) attributes |= faDirectory;
  // Archive: an ordinary file with data (links, devices and pipes are not).
  if (S_ISREG(AStat.st_mode)) attributes |= faArchive;
  // faSysFile has no Linux counterpart and is never set.
  return attributes;
}

// The state of one call of Start.
class TFileIterator::TWalk {
 public:
  explicit TWalk(TFileIterator& AOwner) : FOwner(AOwner) {
    for (const fs::path& folder : AOwner.ExcludeFolders) FExcluded.insert(FolderKey(folder));
  }

  // Walks one start folder and, when recursive, its sub-folders; false when one could not be
  // listed.
  bool WalkStartFolder(const fs::path& AStart) {
    bool result = true;
    FPending.clear();
    std::string folder = AStart.string();
    bool isStart = true;
    for (;;) {
      if (!VisitFolder(folder, isStart)) result = false;
      if (Stopped || !NextPending(folder)) return result;
      isStart = false;
    }
  }

  TStatistics Statistics;
  bool Stopped = false;

 private:
  // Takes the first pending folder that is not excluded.
  bool NextPending(std::string& AFolder) {
    while (!FPending.empty()) {
      AFolder = *FPending.begin();
      FPending.erase(FPending.begin());
      if (!IsExcluded(AFolder)) return true;
    }
    return false;
  }

  bool IsExcluded(const std::string& AFolder) const {
    return FExcluded.count(FolderKey(AFolder)) != 0;
  }

  bool Yield() {
    if (FOwner.OnYeld && !FOwner.OnYeld()) Stopped = true;
    return !Stopped;
  }

  bool VisitFolder(std::string AFolder, bool AIsStart) {
    if (FOwner.OnChangeFolder) FOwner.OnChangeFolder(fs::path(AFolder));
    if (AFolder.empty() || AFolder.back() != '/') AFolder += '/';
    std::vector<TEntry> entries;
    if (!ListFolder(AFolder, AIsStart, entries)) return false;
    // The start folder is listed even when excluded, so its sub-folders are still walked.
    const bool reportHere = !(AIsStart && IsExcluded(AFolder));
    std::vector<TFileInformations> kept;
    bool foundFileHere = false;
    for (const TEntry& entry : entries) {
      const bool isFolder = S_ISDIR(entry.Stat.st_mode);
      if (isFolder && FOwner.SearchOptions.Recursive) FPending.insert(AFolder + entry.Name);
      if (!isFolder) ++Statistics.TotalFilesFound;
      TFileInformations info = MakeInformations(AFolder, entry);
      if (reportHere && Passes(info, isFolder) &&
          (!FOwner.OnAcceptFile || FOwner.OnAcceptFile(info))) {
        if (isFolder) {
          ++Statistics.NbPathFound;
        } else {
          ++Statistics.NbFilesFound;
          if (!foundFileHere) ++Statistics.FoundInNbPath;
          foundFileHere = true;
        }
        kept.push_back(std::move(info));
      }
      if (!Yield()) return true;
    }
    for (const TFileInformations& info : kept) {
      if (FOwner.OnFileFound) FOwner.OnFileFound(info);
      if (!Yield()) break;
    }
    return true;
  }

  bool Passes(const TFileInformations& AInfo, bool AIsFolder) {
    const bool attributeOk = (AInfo.Attributes & FOwner.GetAttributeFilter()) != 0 ||
                             (!AIsFolder && FOwner.SearchOptions.LookForAnyFile);
    if (!attributeOk || !FOwner.PassesDate(AInfo.Time) || !FOwner.PassesSize(AInfo.Size))
      return false;
    if (MatchesAny(AInfo.Name, FOwner.ExcludeFilters)) return false;
    const auto& masks = FOwner.FileNames;
    return MatchesAny(AInfo.Name, masks) ||
           (AIsFolder && std::find(masks.begin(), masks.end(), "*.*") != masks.end());
  }

  TFileIterator& FOwner;
  std::set<std::string> FExcluded;
  // Sorted, so sub-folders are visited depth-first in name order.
  std::set<std::string, TNoCaseLess> FPending;
};

TFileIterator::TFileIterator() {
  DateOptions.FirstDate = DateOptions.SecondDate = platform::DateOf(platform::Now());
}

uint32_t TFileIterator::GetAttributeFilter() const {
  uint32_t filter = 0;
  if (SearchOptions.LookForReadOnlyFile) filter |= faReadOnly;
  if (SearchOptions.LookForHiddenFile) filter |= faHidden;
  if (SearchOptions.LookForSystemFile) filter |= faSysFile;
  if (SearchOptions.LookForDirectory) filter |= faDirectory;
  if (SearchOptions.LookForArchiveFile) filter |= faArchive;
  return filter;
}

bool TFileIterator::PassesDate(const TFileDateInfo& ATime) {
  if (!DateOptions.FilterOnDate) return true;
  DateOptions.FirstDate = platform::DateOf(DateOptions.FirstDate);
  DateOptions.SecondDate = platform::DateOf(DateOptions.SecondDate);
  const auto test = [this](platform::TDateTime ATimeOfEntry) {
    const platform::TDateTime day = platform::DateOf(ATimeOfEntry);
    switch (DateOptions.DateFilterKind) {
      case dfkBetween:
        return DateOptions.FirstDate <= day && day <= DateOptions.SecondDate;
      case dfkBefore:
        return day < DateOptions.FirstDate;
      case dfkAfter:
        return day > DateOptions.FirstDate;
      case dfkSame:
        return day == DateOptions.FirstDate;
    }
    return false;
  };
  switch (DateOptions.FilterAccessKind) {
    case dfakCreatedFiles:
      return test(ATime.CreationTime);
    case dfakModifiedFiles:
      return test(ATime.WriteTime);
    case dfakOpenedFiles:
      return test(ATime.AccessTime);
    case dfakAnyFiles:
      break;
  }
  return test(ATime.CreationTime) || test(ATime.WriteTime) || test(ATime.AccessTime);
}

bool TFileIterator::PassesSize(int64_t ASize) const {
  if (!SizeOptions.FilterOnSize) return true;
  switch (SizeOptions.SizeFilterKind) {
    case sfkEqualTo:
      return ASize == SizeOptions.Size;
    case sfkBiggerOrEqualTo:
      return ASize >= SizeOptions.Size;
    case sfkSmallerOrEqualTo:
      break;
  }
  return ASize <= SizeOptions.Size;
}

bool TFileIterator::Start() {
  const auto started = std::chrono::steady_clock::now();
  TWalk walk(*this);
  bool result = true;
  while (!ScanPath.empty() && !walk.Stopped) {
    if (!walk.WalkStartFolder(ScanPath.front())) result = false;
    ScanPath.erase(ScanPath.begin());
    walk.Statistics.TimeNeeded =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count());
  }
  ScanPath.clear();
  if (OnStatistics) OnStatistics(walk.Statistics);
  return result;
}

}  // namespace UFileIterator
