/*
 * Builds small folder trees on disk, walks them with the file iterator and compares what its
 * events reported with an expected list. The Walk helper hooks itself into the iterator's events;
 * a test then sets options on its It member, calls Run and reads the recorded lists, attributes
 * and statistics. Start uses up ScanPath, so the table tests make a new Walk for each row. Many
 * expected lists also fix the order of events, since folder and file events go into one shared
 * list.
 */
#include "Generic/UFileIterator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace UFileIterator;

namespace {

// Runs a walk over one folder and records what the events saw, paths relative to the folder.
struct Walk {
  // The handlers capture this, so a Walk has to stay where it was built: a copy's handlers would
  // still write into the original object.
  explicit Walk(fs::path root) : Root(std::move(root)) {
    It.ScanPath = {Root};
    It.OnFileFound = [this](const TFileInformations& info) {
      Reported.push_back(Relative(info.FullPath));
      Events.push_back("found " + Reported.back());
      // Keyed by the bare name, so entries of the same name in different folders overwrite each
      // other here.
      Attributes[info.Name] = info.Attributes;
    };
    It.OnChangeFolder = [this](const fs::path& folder) {
      Events.push_back("folder " + Relative(folder));
    };
    It.OnStatistics = [this](const TStatistics& s) {
      Stats = s;
      ++StatisticsCalls;
    };
  }

  // Works on the path text alone, without touching the disk. Links are therefore not resolved, a
  // folder that does not exist can still be named, and the root itself reads as ".".
  std::string Relative(const fs::path& p) const {
    return p.lexically_normal().lexically_relative(Root.lexically_normal()).string();
  }

  bool Run() { return Result = It.Start(); }

  fs::path Root;
  TFileIterator It;
  std::vector<std::string> Reported, Events;
  std::map<std::string, uint32_t> Attributes;
  TStatistics Stats;
  int StatisticsCalls = 0;
  bool Result = false;
};

using Names = std::vector<std::string>;

TEST(TFileIterator, ReportsEachFolderAfterItsListingInDepthFirstOrder) {
  testsupport::TempFolder temp;
  temp.Write("a.log", "1");
  temp.Write("b.txt", "22");
  temp.Write("old/c.log", "333");
  Walk w(temp.Path());
  w.It.FileNames = {"*.log"};
  w.It.SearchOptions.Recursive = true;
  w.It.SearchOptions.LookForDirectory = false;
  std::vector<TFileInformations> found;
  // The init-capture copies Walk's own handler before the assignment replaces it, so an event both
  // fills found and is recorded as usual.
  w.It.OnFileFound = [&, inner = w.It.OnFileFound](const TFileInformations& info) {
    found.push_back(info);
    inner(info);
  };
  EXPECT_TRUE(w.Run());
  EXPECT_EQ(w.Events, (Names{"folder .", "found a.log", "folder old", "found old/c.log"}));
  // The total counts b.txt although the mask turns it down, but not the folder old. The two
  // matches lie in two folders, which gives FoundInNbPath its 2.
  EXPECT_EQ(w.Stats.TotalFilesFound, 3u);
  EXPECT_EQ(w.Stats.NbFilesFound, 2u);
  EXPECT_EQ(w.Stats.FoundInNbPath, 2u);
  EXPECT_EQ(w.Stats.NbPathFound, 0u);
  EXPECT_EQ(w.StatisticsCalls, 1);
  EXPECT_TRUE(w.It.ScanPath.empty());

  ASSERT_EQ(found.size(), 2u);
  const TFileInformations& c = found[1];
  EXPECT_EQ(c.Name, "c.log");
  // Path ends with a separator while FullPath is the plain joined path.
  EXPECT_EQ(c.Path.string(), (temp.Path() / "old").string() + "/");
  EXPECT_EQ(c.FullPath, temp.Path() / "old" / "c.log");
  EXPECT_EQ(c.Size, 3);
  EXPECT_TRUE(S_ISREG(c.FindData.st_mode));
  EXPECT_EQ(platform::DateOf(c.Time.WriteTime), platform::DateOf(platform::Now()));
}

TEST(TFileIterator, VisitsSubFoldersInNameOrderWithoutRegardToCase) {
  testsupport::TempFolder temp;
  for (const char* f : {"c/f", "B/f", "a/x/f", "a/f"}) temp.Write(f, "");
  Walk w(temp.Path());
  w.It.SearchOptions.Recursive = true;
  // No entry has this name, which leaves just the folder events in the list.
  w.It.FileNames = {"none"};
  EXPECT_TRUE(w.Run());
  // A byte-wise sort would put "B" before "a", so this order shows that case is ignored. The
  // folder a/x comes before B because a subtree is finished before the next sibling starts.
  EXPECT_EQ(w.Events, (Names{"folder .", "folder a", "folder a/x", "folder B", "folder c"}));

  Walk flat(temp.Path());
  flat.Run();
  // Without recursion the subfolders are reported as entries of the start folder but not entered,
  // so no further "folder" event appears.
  EXPECT_EQ(flat.Events, (Names{"folder .", "found a", "found B", "found c"}));
}

TEST(TFileIterator, NameMasksDecideWhatIsReported) {
  testsupport::TempFolder temp;
  temp.Write("notes.TXT", "");
  temp.Write("data.csv", "");
  temp.Write("sub/inner.txt", "");
  // An entry needs one matching mask and no matching exclusion. In the third row "s*" takes sub
  // and "?ata.[a-c]sv" takes data.csv, as its c lies in the range a to c. In the fourth "*.txt"
  // and "s?b" remove two of the three names that "*.*" let in. An empty mask list reports nothing.
  struct Case {
    std::vector<std::string> Masks, Exclude;
    Names Reported;
  } cases[] = {
      {{"*.*"}, {}, {"data.csv", "notes.TXT", "sub"}},  // "*.*" lets every folder through
      {{"*.txt"}, {}, {"notes.TXT"}},                   // case does not matter
      {{"s*", "?ata.[a-c]sv"}, {}, {"data.csv", "sub"}},
      {{"*.*"}, {"*.txt", "s?b"}, {"data.csv"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    Walk w(temp.Path());
    w.It.FileNames = c.Masks;
    w.It.ExcludeFilters = c.Exclude;
    EXPECT_TRUE(w.Run());
    EXPECT_EQ(w.Reported, c.Reported) << ::testing::PrintToString(c.Masks);
    // The two files directly in the start folder count whatever the masks say; the folder sub does
    // not.
    EXPECT_EQ(w.Stats.TotalFilesFound, 2u);
  }
}

TEST(TFileIterator, AttributesComeFromTheEntryAndFilterIt) {
  testsupport::TempFolder temp;
  temp.Write("plain.txt", "");
  temp.Write(".hidden", "");
  // Leaving out the write permission is what makes the entry read as faReadOnly.
  fs::permissions(temp.Write("ro.txt", ""), fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(temp.Path() / "dir");

  Walk all(temp.Path());
  all.Run();
  EXPECT_EQ(all.Attributes, (std::map<std::string, uint32_t>{{".hidden", faHidden | faArchive},
                                                             {"dir", faDirectory},
                                                             {"plain.txt", faArchive},
                                                             {"ro.txt", faReadOnly | faArchive}}));

  // One shared bit is enough to pass: .hidden also carries faArchive, yet a filter of faHidden
  // alone reports it. AnyFile adds no bit to the filter but lets files through, though not
  // folders; with it off, a filter of 0 reports nothing.
  struct Case {
    bool ReadOnly, Hidden, Directory, Archive, AnyFile;
    uint32_t Filter;
    Names Reported;
  } cases[] = {
      {true, true, true, true, false, 0x33, {".hidden", "dir", "plain.txt", "ro.txt"}},
      {false, true, false, false, false, faHidden, {".hidden"}},
      {true, false, false, false, false, faReadOnly, {"ro.txt"}},
      {false, false, true, false, false, faDirectory, {"dir"}},
      {false, false, false, false, true, 0, {".hidden", "plain.txt", "ro.txt"}},
      {false, false, false, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    Walk w(temp.Path());
    auto& o = w.It.SearchOptions;
    o.LookForReadOnlyFile = c.ReadOnly;
    o.LookForHiddenFile = c.Hidden;
    o.LookForSystemFile = false;
    o.LookForDirectory = c.Directory;
    o.LookForArchiveFile = c.Archive;
    o.LookForAnyFile = c.AnyFile;
    EXPECT_EQ(w.It.GetAttributeFilter(), c.Filter);
    w.Run();
    EXPECT_EQ(w.Reported, c.Reported) << "filter " << c.Filter << " any " << c.AnyFile;
  }
  // The defaults give the first row's 0x33 plus 0x04, the bit of the system file option that the
  // rows above turn off.
  EXPECT_EQ(TFileIterator().GetAttributeFilter(), 0x37u);
}

TEST(TFileIterator, SymbolicLinksAreNeverFollowed) {
  testsupport::TempFolder temp;
  // This folder lies beside the walked root, so secret.log could be reported only by following
  // dirlink.
  temp.Write("elsewhere/secret.log", "x");
  const fs::path root = temp.Path() / "root";
  temp.Write("root/real.log", "x");
  fs::create_directory_symlink(temp.Path() / "elsewhere", root / "dirlink");
  fs::create_symlink(root / "real.log", root / "filelink.log");

  Walk w(root);
  w.It.SearchOptions.Recursive = true;
  w.It.FileNames = {"*"};
  EXPECT_TRUE(w.Run());
  // dirlink is reported as an entry, but there is no "folder dirlink" event even though the walk
  // is recursive.
  EXPECT_EQ(w.Events, (Names{"folder .", "found dirlink", "found filelink.log", "found real.log"}));
  // operator[] yields 0 for a name that was never recorded, so the check of Events above is what
  // proves the links were seen at all.
  EXPECT_EQ(w.Attributes["dirlink"] & faDirectory, 0u);
  EXPECT_EQ(w.Attributes["filelink.log"] & faArchive, 0u);  // a link is no ordinary file

  // Folders are still wanted here, so dirlink would show up if it took on the attributes of its
  // target.
  Walk foldersOnly(root);
  foldersOnly.It.SearchOptions.LookForAnyFile = false;
  foldersOnly.It.SearchOptions.LookForArchiveFile = false;
  foldersOnly.Run();
  EXPECT_EQ(foldersOnly.Reported, Names{});
}

TEST(TFileIterator, MissingStartFolderFailsWithoutStoppingTheOthers) {
  testsupport::TempFolder temp;
  temp.Write("there/f.txt", "");
  Walk w(temp.Path());
  w.It.ScanPath = {temp.Path() / "missing", temp.Path() / "there"};
  EXPECT_FALSE(w.Run());
  // The folder event fires before the listing is tried, which is why the missing folder has one
  // too. The failure makes Run return false, but the next start folder is still walked.
  EXPECT_EQ(w.Events, (Names{"folder missing", "folder there", "found there/f.txt"}));
  EXPECT_TRUE(w.It.ScanPath.empty());
  EXPECT_EQ(w.StatisticsCalls, 1);

  Walk alone(temp.Path() / "missing");
  EXPECT_FALSE(alone.Run());
  EXPECT_EQ(alone.Reported, Names{});
  EXPECT_EQ(alone.Stats.TotalFilesFound, 0u);
}

TEST(TFileIterator, YeldAnsweringFalseStopsTheWholeWalk) {
  testsupport::TempFolder temp;
  for (const char* f : {"a.txt", "b.txt", "c.txt", "sub/d.txt"}) temp.Write(f, "");
  // The start folder lists a.txt, b.txt, c.txt and sub, so the first four calls belong to the
  // listing and the fifth follows the report of a.txt. With 4 allowed calls that fifth answer is
  // the first false one.
  struct Case {
    int AllowedCalls;  // OnYeld answers true this many times, then false
    Names Reported;
  } cases[] = {
      {0, {}},         // stopped during the listing: nothing kept is reported
      {3, {}},         // the fourth entry's answer stops it, still during the listing
      {4, {"a.txt"}},  // stopped after the first report
      {100, {"a.txt", "b.txt", "c.txt", "sub/d.txt", "a.txt", "b.txt", "c.txt", "sub/d.txt"}},
  };
  for (const Case& c : cases) {
    Walk w(temp.Path());
    w.It.ScanPath.push_back(temp.Path());  // walked again unless the walk was stopped
    w.It.SearchOptions.Recursive = true;
    w.It.FileNames = {"*.txt"};
    int calls = 0;
    // The old value is compared before it is raised: with 3 allowed calls the values 0, 1 and 2
    // answer true and 3 answers false.
    w.It.OnYeld = [&] { return calls++ < c.AllowedCalls; };
    // Being stopped is not a failure, so the result stays true, and the start folders not yet
    // walked are dropped from ScanPath.
    EXPECT_TRUE(w.Run());
    EXPECT_EQ(w.Reported, c.Reported) << c.AllowedCalls;
    EXPECT_TRUE(w.It.ScanPath.empty());
    EXPECT_EQ(w.StatisticsCalls, 1);
  }
}

TEST(TFileIterator, ExcludedFoldersAndRejectedEntriesAreNotReported) {
  testsupport::TempFolder temp;
  for (const char* f : {"keep.txt", "skip.txt", "excl/y.txt", "sub/x.txt"}) temp.Write(f, "");
  Walk w(temp.Path());
  w.It.SearchOptions.Recursive = true;
  // The detour through ".." and the trailing slash show that the path is normalised before it is
  // compared with the folder excl.
  w.It.ExcludeFolders = {temp.Path() / "sub" / ".." / "excl/"};
  w.It.FileNames = {"*.txt"};
  w.It.OnAcceptFile = [](const TFileInformations& info) { return info.Name != "skip.txt"; };
  EXPECT_TRUE(w.Run());
  EXPECT_EQ(w.Events, (Names{"folder .", "found keep.txt", "folder sub", "found sub/x.txt"}));
  EXPECT_EQ(w.Stats.TotalFilesFound, 3u);  // skip.txt counts; excl/y.txt is never seen
  EXPECT_EQ(w.Stats.NbFilesFound, 2u);

  // An excluded start folder is still walked, but none of its own entries is reported.
  Walk start(temp.Path());
  start.It.SearchOptions.Recursive = true;
  start.It.ExcludeFolders = {temp.Path()};
  start.It.FileNames = {"*.txt"};
  start.Run();
  // The exclusion is not passed down: excl and sub are entered and report their files, while
  // keep.txt and skip.txt are left out.
  EXPECT_EQ(start.Reported, (Names{"excl/y.txt", "sub/x.txt"}));
}

TEST(TFileIterator, DateFilterComparesWholeDays) {
  testsupport::TempFolder temp;
  using platform::TDateTime;
  const TDateTime today = platform::DateOf(platform::Now());
  // ASSERT_EQ returns from the function it stands in, so it needs a lambda returning void, and a
  // failure leaves just the lambda, not the test.
  const auto setTimes = [](const fs::path& file, TDateTime when) {
    const timespec t{platform::ToUnixTime(when), 0};
    const timespec times[2] = {t, t};  // access and write; the status change stays now
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  };
  // A TDateTime counts in days, so 1.0 / 86400 is one second and the 0.5 below is noon.
  setTimes(temp.Write("new.txt", ""), today + 1.0 / 86400);  // one second after midnight
  setTimes(temp.Write("old.txt", ""), today - 10 + 0.5);

  // Limits are cut to whole days. In the second row today + 0.99 becomes today, so new.txt, one
  // second past midnight, is not before it. dfkBetween includes both end days, as the fifth row
  // shows. The last row takes old.txt too, because its status change is from today and one
  // matching time is enough.
  struct Case {
    TDateFilterAccessKind Access;
    TDateFilterKind Kind;
    TDateTime First, Second;
    Names Reported;
  } cases[] = {
      {dfakModifiedFiles, dfkSame, platform::Now(), 0, {"new.txt"}},
      {dfakModifiedFiles, dfkBefore, today + 0.99, 0, {"old.txt"}},
      {dfakModifiedFiles, dfkAfter, today - 5, 0, {"new.txt"}},
      {dfakModifiedFiles, dfkBetween, today - 10.5, today - 9, {"old.txt"}},
      {dfakModifiedFiles, dfkBetween, today - 10, today, {"new.txt", "old.txt"}},
      {dfakOpenedFiles, dfkBefore, today, 0, {"old.txt"}},
      {dfakCreatedFiles, dfkBefore, today, 0, {}},
      {dfakAnyFiles, dfkSame, today, 0, {"new.txt", "old.txt"}},
  };
  for (const Case& c : cases) {
    Walk w(temp.Path());
    w.It.DateOptions = {true, c.Access, c.Kind, c.First, c.Second};
    w.Run();
    EXPECT_EQ(w.Reported, c.Reported) << c.Access << " " << c.Kind;
    // The walk writes the cut date back into the caller's options.
    EXPECT_EQ(w.It.DateOptions.FirstDate, platform::DateOf(c.First));  // cut to midnight
  }
}

TEST(TFileIterator, SizeFilterComparesBytes) {
  testsupport::TempFolder temp;
  temp.Write("zero", "");
  temp.Write("five", "12345");
  temp.Write("ten", "1234567890");
  // The limit is 5 bytes and the file five sits exactly on it, so it passes all three comparisons;
  // zero and ten lie on either side.
  const std::pair<TSizeFilterKind, Names> cases[] = {
      {sfkEqualTo, {"five"}},
      {sfkBiggerOrEqualTo, {"five", "ten"}},
      {sfkSmallerOrEqualTo, {"five", "zero"}},
  };
  for (const auto& [kind, reported] : cases) {
    Walk w(temp.Path());
    w.It.FileNames = {"*"};
    w.It.SizeOptions = {true, kind, 5};
    w.Run();
    EXPECT_EQ(w.Reported, reported) << kind;
  }
}

}  // namespace
