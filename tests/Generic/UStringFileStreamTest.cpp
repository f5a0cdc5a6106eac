#include "Generic/UStringFileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using UStringFileStream::TStringFileStream;

namespace {

constexpr uint16_t kReadShared = platform::fmOpenRead | platform::fmShareDenyNone;  // $40

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// Reads every line as a caller does (while not Eof), with a bound so that a reader that never
// ends fails the test instead of hanging it.
std::vector<std::string> ReadAll(TStringFileStream& stream) {
  std::vector<std::string> lines;
  for (int guard = 0; !stream.Eof(); ++guard) {
    if (guard > 100000) {
      ADD_FAILURE() << "the reader never reaches the end";
      break;
    }
    lines.push_back(stream.ReadString());
    EXPECT_LE(stream.ReadPercent(), 100);
  }
  return lines;
}

struct LineCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Lines;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.Name;
}

class LineEnds : public ::testing::TestWithParam<LineCase> {};

// Each case is read with the real buffer and with buffers so small that every line end falls
// on a buffer boundary somewhere.
TEST_P(LineEnds, ReadsTheSameLinesWhateverTheBufferSize) {
  const LineCase& c = GetParam();
  testsupport::TempFolder temp;
  const fs::path file = temp.Write("lines.txt", c.Bytes);
  for (int bufferSize : {1024000, 1, 2, 3, 5}) {
    SCOPED_TRACE("buffer " + std::to_string(bufferSize));
    TStringFileStream stream(file, kReadShared);
    stream.ReadBufferSize = bufferSize;
    EXPECT_EQ(stream.ReadPercent(), c.Bytes.empty() ? 100 : 0);
    EXPECT_EQ(ReadAll(stream), c.Lines);
    EXPECT_EQ(stream.ReadPercent(), 100);
    EXPECT_EQ(stream.ReadPosition(), static_cast<int64_t>(c.Bytes.size()));
    EXPECT_EQ(stream.ReadString(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    TStringFileStream, LineEnds,
    ::testing::Values(
        LineCase{"EmptyFile", "", {}}, LineCase{"CrLfNoFinalBreak", "a\r\nb", {"a", "b"}},
        LineCase{"LfWithFinalBreak", "a\nb\n", {"a", "b"}}, LineCase{"CrAlone", "a\rb", {"a", "b"}},
        LineCase{"LfCr", "a\n\rb", {"a", "b"}},
        LineCase{"BlankLinesSwallowed", "a\r\n\r\n\r\nb", {"a", "b"}},
        LineCase{"LeadingEmptyLine", "\r\na", {"", "a"}}, LineCase{"OnlyBreaks", "\r\n\n\r", {""}},
        LineCase{"LongerLines",
                 "first line\r\nsecond\r\n\r\nthird one\r\n",
                 {"first line", "second", "third one"}},
        LineCase{"NoBreakAtAll", "abcdef", {"abcdef"}},
        LineCase{"OtherControlBytesKept", "a\tb\x0c\x85\r\n", {"a\tb\x0c\x85"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TStringFileStream, FileOfExactlyOneBufferEndingInBreakHasNoExtraLine) {
  testsupport::TempFolder temp;
  // 1024 lines of 1000 bytes: the last line end is the last byte of the first read.
  const std::string line(998, 'x');
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes += line + "\r\n";
  ASSERT_EQ(bytes.size(), 1024000u);
  TStringFileStream stream(temp.Write("exact.txt", bytes), kReadShared);
  EXPECT_EQ(ReadAll(stream), std::vector<std::string>(1024, line));
}

TEST(TStringFileStream, LineEndSplitAcrossTwoReadsIsOneLineEnd) {
  testsupport::TempFolder temp;
  const std::string first(1023999, 'a');  // CR is the last byte of the first read, LF the first
  TStringFileStream stream(temp.Write("split.txt", first + "\r\nb"), kReadShared);
  EXPECT_EQ(ReadAll(stream), (std::vector<std::string>{first, "b"}));
}

TEST(TStringFileStream, LineLongerThanTheBufferIsReturnedWhole) {
  testsupport::TempFolder temp;
  std::string longLine(1024000 * 2 + 17, 'q');
  longLine[1024000] = 'Z';
  TStringFileStream stream(temp.Write("long.txt", "x\n" + longLine + "\r\ny"), kReadShared);
  EXPECT_EQ(ReadAll(stream), (std::vector<std::string>{"x", longLine, "y"}));
}

TEST(TStringFileStream, ReadPercentFollowsTheReadPosition) {
  testsupport::TempFolder temp;
  TStringFileStream stream(temp.Write("four.txt", "aaa\r\nbbb\r\nccc\r\nddd\r\n"), kReadShared);
  std::vector<int> percents{stream.ReadPercent()};
  while (!stream.Eof()) {
    stream.ReadString();
    percents.push_back(stream.ReadPercent());
  }
  EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));
}

// A file that another program cuts or extends while it is read: reading ends, and the progress
// never divides by zero nor passes 100.
TEST(TStringFileStream, FileCutWhileReadingEnds) {
  testsupport::TempFolder temp;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const fs::path file = temp.Write("cut.txt", bytes);
  for (uintmax_t cutTo : {uintmax_t{0}, uintmax_t{30}}) {
    SCOPED_TRACE("cut to " + std::to_string(cutTo));
    temp.Write("cut.txt", bytes);
    TStringFileStream stream(file, kReadShared);
    stream.ReadBufferSize = 16;
    EXPECT_EQ(stream.ReadString(), "line 0");
    fs::resize_file(file, cutTo);
    const std::vector<std::string> rest = ReadAll(stream);
    EXPECT_LT(rest.size(), 10u);
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.ReadPercent(), 100);
    EXPECT_EQ(stream.ReadString(), "");
  }
}

TEST(TStringFileStream, FileEmptiedBeforeTheFirstReadEnds) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Write("gone.txt", "a\r\nb\r\n");
  TStringFileStream stream(file, kReadShared);
  fs::resize_file(file, 0);
  EXPECT_EQ(ReadAll(stream), std::vector<std::string>{""});
  EXPECT_EQ(stream.ReadPercent(), 100);
}

TEST(TStringFileStream, DataAppendedAfterOpeningIsNotRead) {
  testsupport::TempFolder temp;
  const fs::path empty = temp.Write("empty.txt", "");
  TStringFileStream fromEmpty(empty, kReadShared);
  Append(empty, "late\r\n");
  EXPECT_TRUE(fromEmpty.Eof());
  EXPECT_EQ(fromEmpty.ReadPercent(), 100);
  EXPECT_EQ(fromEmpty.ReadString(), "");

  // The last read of the old data (its seventh byte) would take a new byte too.
  const fs::path some = temp.Write("some.txt", "a\r\nbcde");
  TStringFileStream fromSome(some, kReadShared);
  fromSome.ReadBufferSize = 2;
  EXPECT_EQ(fromSome.ReadString(), "a");
  Append(some, "X\r\nd\r\n");
  EXPECT_EQ(ReadAll(fromSome), std::vector<std::string>{"bcde"});
  EXPECT_EQ(fromSome.ReadPercent(), 100);
}

TEST(TStringFileStream, OpeningAMissingFileForReadingRaises) {
  testsupport::TempFolder temp;
  for (uint16_t mode : {kReadShared, platform::fmOpenRead, platform::fmOpenWrite})
    EXPECT_THROW(TStringFileStream(temp.Path() / "missing.txt", mode), platform::EFOpenError);
}

TEST(TStringFileStream, WrittenLinesReachTheFileInOneBlockWhenFreed) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Path() / "out.txt";
  auto stream = std::make_unique<TStringFileStream>(file, platform::fmCreate);
  for (const char* line : {"one", "two", "three"}) stream->WriteString(line);
  EXPECT_EQ(Contents(file), "");
  stream.reset();
  EXPECT_EQ(Contents(file), "one\r\ntwo\r\nthree\r\n");
}

TEST(TStringFileStream, QueueIsWrittenOnceItExceedsTheWriteBufferSize) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Path() / "out.txt";
  auto stream = std::make_unique<TStringFileStream>(file, platform::fmCreate);
  stream->WriteBufferSize = 5;
  stream->WriteString("abc");
  stream->WriteString("de");  // exactly 5 queued: not over the limit
  EXPECT_EQ(Contents(file), "");
  stream->WriteString("f");
  EXPECT_EQ(Contents(file), "abc\r\nde\r\nf\r\n");
  stream->WriteString("a\rb\nc");  // breaks inside a line are written unchanged
  stream.reset();
  EXPECT_EQ(Contents(file), "abc\r\nde\r\nf\r\na\rb\nc\r\n");
}

TEST(TStringFileStream, QueueOfEmptyLinesIsStillWritten) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Path() / "blank.txt";
  {
    TStringFileStream stream(file, platform::fmCreate);
    stream.WriteString("");
    stream.WriteString("");
  }
  EXPECT_EQ(Contents(file), "\r\n\r\n");
}

TEST(TStringFileStream, OpenForWritingAndSeekToEndAppends) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Write("list.txt", "old\r\n");
  {
    TStringFileStream stream(file, platform::fmOpenWrite);
    stream.Seek(0, platform::TSeekOrigin::soEnd);
    stream.WriteString("new");
  }
  EXPECT_EQ(Contents(file), "old\r\nnew\r\n");
}

TEST(TStringFileStream, CreateTruncatesAnExistingFile) {
  testsupport::TempFolder temp;
  const fs::path file = temp.Write("list.txt", "old content\r\n");
  { TStringFileStream stream(file, platform::fmCreate); }
  EXPECT_EQ(Contents(file), "");
}

}  // namespace

namespace {

using UStringFileStream::TFileReplacement;

size_t EntriesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(FileReplacement, CommitReplacesTheFileWithTheLinesWritten) {
  testsupport::TempFolder folder;
  const fs::path file = folder.Write("list.txt", "old\r\n");
  {
    TFileReplacement replacement(file);
    replacement.Stream().WriteString("new");
    replacement.Stream().WriteString("");
    EXPECT_EQ(Contents(file), "old\r\n");  // nothing shows before the commit
    replacement.Commit();
  }
  EXPECT_EQ(Contents(file), "new\r\n\r\n");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileReplacement, AnAbandonedOrFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  testsupport::TempFolder folder;
  const fs::path file = folder.Write("list.txt", "old\r\n");
  {
    TFileReplacement abandoned(file);
    abandoned.Stream().WriteString("half");
  }
  EXPECT_EQ(Contents(file), "old\r\n");
  {
    TFileReplacement failing(file);
    failing.Stream().WriteString(std::string(4096, 'x'));
    testsupport::FileSizeLimit full(1024);
    EXPECT_THROW(failing.Commit(), platform::EInOutError);
  }
  EXPECT_EQ(Contents(file), "old\r\n");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileReplacement, AMissingFolderRaisesTheCreateError) {
  testsupport::TempFolder folder;
  EXPECT_THROW(TFileReplacement(folder.Path() / "missing" / "list.txt"), platform::EFCreateError);
}

}  // namespace
