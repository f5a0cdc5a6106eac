/*
 * Builds a worksheet by copying a fixed record template, patching its variable words and writing
 * the copy, so the shared templates never change. The caller keeps the order: XlsBeginStream once,
 * then any number of XlsWriteCellLabel calls, then XlsEndStream. Each byte goes out through Write,
 * which turns a failed stream into an exception; what was written before it stays in the stream.
 */
#include "frontend/UExcel.h"

#include <algorithm>
#include <string>

#include "platform/Errors.h"

namespace UExcel {

const std::array<std::uint8_t, 12> CXlsBof = {0x09, 0x08, 0x08, 0x00, 0x00, 0x00,
                                              0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::array<std::uint8_t, 16> XLSXF = {0x43, 0x04, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::array<std::uint8_t, 12> CXlsLabel = {0x04, 0x02, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::array<std::uint8_t, 4> CXlsEof = {0x0A, 0x00, 0x00, 0x00};

namespace {

// The border bytes of the five cell formats, by index.
constexpr std::array<std::array<std::uint8_t, 4>, 5> kBorders = {{{0x00, 0x00, 0x00, 0x00},
                                                                  {0x41, 0x41, 0x41, 0x41},
                                                                  {0x45, 0x45, 0x45, 0x45},
                                                                  {0x41, 0x41, 0x41, 0x45},
                                                                  {0x41, 0x45, 0x41, 0x41}}};

// Splits the value by arithmetic, so the low byte comes first on any machine: 0x1234 is stored as
// 34 12.
void PutWord(std::uint8_t* AAt, std::uint16_t AValue) {
  AAt[0] = static_cast<std::uint8_t>(AValue & 0xFF);
  AAt[1] = static_cast<std::uint8_t>(AValue >> 8);
}

void Write(std::ostream& AStream, const void* ABuffer, size_t ACount) {
  AStream.write(static_cast<const char*>(ABuffer), static_cast<std::streamsize>(ACount));
  if (!AStream) throw platform::EInOutError("Stream write error");
}

}  // namespace

void XlsBeginStream(std::ostream& XlsStream, std::uint16_t BuildNumber) {
  std::array<std::uint8_t, 12> bof = CXlsBof;
  PutWord(&bof[8], BuildNumber);
  Write(XlsStream, bof.data(), bof.size());
  for (const auto& border : kBorders) {
    std::array<std::uint8_t, 16> xf = XLSXF;
    // The border bytes fill offsets 12 to 15 of the record. A cell names its format by position,
    // so the order of kBorders must match the xlsb constants.
    std::copy(border.begin(), border.end(), xf.end() - 4);
    Write(XlsStream, xf.data(), xf.size());
  }
}

void XlsWriteCellLabel(std::ostream& XlsStream, std::uint16_t ACol, std::uint16_t ARow,
                       std::uint16_t ABorder, std::string_view AValue) {
  // Tested before the narrowing below, which would otherwise drop the high bits of the length.
  if (AValue.size() > MaxCellLength)
    throw platform::ERangeError("Range check error: a cell of " + std::to_string(AValue.size()) +
                                " bytes");
  const auto length = static_cast<std::uint16_t>(AValue.size());
  std::array<std::uint8_t, 12> header = CXlsLabel;
  // Counts the four words that follow (row, column, format, text length) plus the text: "abc"
  // gives 11, and 15 bytes in all with the record's own four-byte head.
  PutWord(&header[2], static_cast<std::uint16_t>(8 + length));
  PutWord(&header[4], ARow);
  PutWord(&header[6], ACol);
  PutWord(&header[8], ABorder);
  PutWord(&header[10], length);
  Write(XlsStream, header.data(), header.size());
  Write(XlsStream, AValue.data(), AValue.size());
}

void XlsEndStream(std::ostream& XlsStream) {
  Write(XlsStream, CXlsEof.data(), CXlsEof.size());
}

}  // namespace UExcel
