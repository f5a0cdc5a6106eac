/*
 * Checks the byte stream that XlsBeginStream, XlsWriteCellLabel and XlsEndStream produce, called
 * in that order on one stream. Most tests write to memory and compare with records spelled out
 * through Bytes, with CellFormats giving the block that follows the begin record. The last test
 * writes a real file and has soffice turn it back into cells, so the layout is also judged by
 * another reader.
 */
#include "frontend/UExcel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "support/TempFolder.h"
#include "frontend/SpreadsheetReadBack.h"

namespace {

using namespace UExcel;

std::string Bytes(std::initializer_list<int> AValues) {
  std::string bytes;
  for (int v : AValues) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The five cell-format records as every file holds them.
std::string CellFormats() {
  std::string bytes;
  // Each border value goes out high byte first, unlike the build number: 0x41414145 becomes 41 41
  // 41 45. A record is 12 fixed bytes plus these 4, so the five take 80.
  for (int border : {0x00000000, 0x41414141, 0x45454545, 0x41414145, 0x41454141}) {
    bytes += Bytes({0x43, 0x04, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
    bytes += Bytes({border >> 24, (border >> 16) & 0xFF, (border >> 8) & 0xFF, border & 0xFF});
  }
  return bytes;
}

TEST(UExcel, EmptyWorksheetIsBeginFormatsAndEnd) {
  std::ostringstream out;
  XlsBeginStream(out, 0);
  // 12 bytes of begin record plus 80 of cell formats.
  EXPECT_EQ(out.str().size(), 92u);
  XlsEndStream(out);
  EXPECT_EQ(out.str(),
            Bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}) +
                CellFormats() + Bytes({0x0A, 0x00, 0x00, 0x00}));
}

TEST(UExcel, BuildNumberGoesLowByteFirstAndLeavesNoTrace) {
  std::ostringstream first, second;
  XlsBeginStream(first, 0x1234);
  XlsBeginStream(second, 0);
  EXPECT_EQ(first.str().substr(8, 2), Bytes({0x34, 0x12}));
  // A second file in the same run starts with the same formats and an unpatched build number.
  EXPECT_EQ(second.str().substr(8, 2), Bytes({0x00, 0x00}));
  EXPECT_EQ(second.str().substr(12), CellFormats());
}

TEST(UExcel, SmallTableHasItsExactBytes) {
  std::ostringstream out;
  XlsBeginStream(out, 0);
  XlsWriteCellLabel(out, 0, 0, xlsbNone, "Email");
  XlsWriteCellLabel(out, 2, 1, xlsbNone, "abc");
  // The call takes column before row, while the record stores row first, both low byte first:
  // column 0x0102 and row 0xFFFF come out as FF FF 02 01. The record length counts 8 bytes besides
  // the text, here 9.
  XlsWriteCellLabel(out, 0x0102, 0xFFFF, xlsbLeftBold, "\xE9");
  XlsWriteCellLabel(out, 1, 2, xlsbNone, "");
  XlsEndStream(out);
  // The opening 92 bytes are copied from the output itself, so this comparison judges the labels
  // and the end record.
  const std::string expected =
      out.str().substr(0, 92) +
      Bytes({0x04, 0x02, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}) + "Email" +
      Bytes({0x04, 0x02, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00}) + "abc" +
      Bytes({0x04, 0x02, 0x09, 0x00, 0xFF, 0xFF, 0x02, 0x01, 0x04, 0x00, 0x01, 0x00, 0xE9}) +
      Bytes({0x04, 0x02, 0x08, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}) +
      Bytes({0x0A, 0x00, 0x00, 0x00});
  EXPECT_EQ(out.str(), expected);
}

TEST(UExcel, ValueTooLongForItsRecordIsRefusedWhole) {
  std::ostringstream out;
  // The length field has 16 bits and counts 8 bytes more than the text, so the longest text, 65527
  // bytes, fills it to FF FF.
  XlsWriteCellLabel(out, 0, 0, xlsbNone, std::string(MaxCellLength, 'x'));
  EXPECT_EQ(out.str().substr(2, 2), Bytes({0xFF, 0xFF}));
  EXPECT_EQ(out.str().size(), 12 + MaxCellLength);
  std::ostringstream refused;
  EXPECT_THROW(XlsWriteCellLabel(refused, 0, 0, xlsbNone, std::string(MaxCellLength + 1, 'x')),
               platform::ERangeError);
  // The refusal must come before the first byte is written, or the stream would keep half a
  // record.
  EXPECT_TRUE(refused.str().empty());
}

// Takes a fixed number of bytes, then fails every write, as a full disk does.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(size_t ACapacity) : FBytes(ACapacity) {
    // The base class's overflow reports failure once this area is full, which sets the stream's
    // bad state. FBytes must not be resized afterwards, as the stream buffer holds pointers into
    // it.
    setp(FBytes.data(), FBytes.data() + FBytes.size());
  }

 private:
  std::vector<char> FBytes;
};

TEST(UExcel, FailedWriteRaises) {
  // The 92 bytes of the beginning fit; the label needs 20 and finds 8.
  FullBuffer buffer(100);
  std::ostream out(&buffer);
  XlsBeginStream(out, 0);
  EXPECT_THROW(XlsWriteCellLabel(out, 0, 0, xlsbNone, "too much"), platform::EInOutError);
}

TEST(UExcel, SpreadsheetProgramReadsTheCellsInPlace) {
  testsupport::TempFolder folder;
  const std::string longest(254, 'w');
  const std::filesystem::path sheet = folder.Path() / "sheet.xls";
  {
    // The inner block closes the file, so everything is on disk before soffice opens it.
    std::ofstream out(sheet, std::ios::binary);
    XlsBeginStream(out, 0);
    XlsWriteCellLabel(out, 0, 0, xlsbNone, "Email");
    XlsWriteCellLabel(out, 1, 0, xlsbNone, "Title");
    XlsWriteCellLabel(out, 0, 1, xlsbNone, "caf\xE9@example.com");
    XlsWriteCellLabel(out, 1, 1, xlsbNone, "A, \"quoted\" title");
    // 255 characters in all; the closing "!" shows that the end was not cut off.
    XlsWriteCellLabel(out, 2, 2, xlsbNone, longest + "!");
    XlsWriteCellLabel(out, 3, 65535, xlsbNone, "last row");
    XlsEndStream(out);
    ASSERT_TRUE(out.good());
  }

  const auto rows = testsupport::ReadBackWorksheet(sheet, folder.Path());
  ASSERT_EQ(rows.size(), 65536u);
  // Rows read back can differ in length, so a missing cell counts as empty.
  auto cell = [&](size_t ARow, size_t ACol) {
    return ACol < rows[ARow].size() ? rows[ARow][ACol] : std::string();
  };
  EXPECT_EQ(cell(0, 0), "Email");
  EXPECT_EQ(cell(0, 1), "Title");
  EXPECT_EQ(cell(1, 0), "caf\xC3\xA9@example.com");
  EXPECT_EQ(cell(1, 1), "A, \"quoted\" title");
  EXPECT_EQ(cell(2, 2), longest + "!");
  EXPECT_EQ(cell(2, 2).size(), 255u);
  EXPECT_EQ(cell(65535, 3), "last row");
  EXPECT_EQ(cell(65534, 3), "");
}

}  // namespace
