#pragma once
// The smallest worksheet file the "Excel" export needs, in the BIFF record layout: a
// begin-of-file record, five cell formats, one text cell per value and an end-of-file record.
// Each record is a 16-bit identifier, the 16-bit length of the data that follows, then the data,
// all numbers little-endian. The routines keep no state: every record comes from the call's
// arguments and the fixed templates below, so equal data gives equal files.
#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace UExcel {

// Record templates, bytes in file order. The begin-of-file record's build number (bytes 8 and
// 9), the cell format's four border bytes and the text cell header's words are set per record.
extern const std::array<std::uint8_t, 12> CXlsBof;
extern const std::array<std::uint8_t, 16> XLSXF;
extern const std::array<std::uint8_t, 12> CXlsLabel;
extern const std::array<std::uint8_t, 4> CXlsEof;

// Cell-format indexes, in the order XlsBeginStream writes their records.
constexpr std::uint16_t xlsbNone = 0;
constexpr std::uint16_t xlsbSingle = 1;
constexpr std::uint16_t xlsbBold = 2;
constexpr std::uint16_t xlsbRightBold = 3;
constexpr std::uint16_t xlsbLeftBold = 4;

// The longest value a text cell takes: its record length 8 + L must fit in 16 bits.
constexpr size_t MaxCellLength = 0xFFFF - 8;

// Every record is written whole or raises: a stream that fails a write raises
// platform::EInOutError, unless it raised its own error first.

// The begin-of-file record with BuildNumber and the five cell-format records (92 bytes).
void XlsBeginStream(std::ostream& XlsStream, std::uint16_t BuildNumber);
// One text cell; AValue's bytes as they stand (Windows-1252), no terminator. A value longer than
// MaxCellLength raises platform::ERangeError and writes nothing.
void XlsWriteCellLabel(std::ostream& XlsStream, std::uint16_t ACol, std::uint16_t ARow,
                       std::uint16_t ABorder, std::string_view AValue);
// The end-of-file record (4 bytes).
void XlsEndStream(std::ostream& XlsStream);

}  // namespace UExcel
