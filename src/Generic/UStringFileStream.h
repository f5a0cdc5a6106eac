#pragma once
// A text file read or written line by line: reading goes through a large buffer and returns one
// line at a time; writing collects lines and writes them in large blocks, each line followed by
// CR LF. A file is either read or written, never both.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileStream.h"

namespace UStringFileStream {

class TStringFileStream : public platform::TFileStream {
 public:
  // AMode is a platform file-stream mode: fmOpenRead | fmShareDenyNone ($40), fmOpenRead (0),
  // fmCreate ($FFFF) or fmOpenWrite (1, then seek to the end to append). Throws the platform's
  // open error when the file cannot be opened.
  TStringFileStream(const std::filesystem::path& AFileName, uint16_t AMode);
  // Takes over a descriptor opened for writing.
  TStringFileStream(int AHandle, const std::filesystem::path& AFileName);
  // Writes what is still queued. A write error here is lost (a destructor cannot raise); a
  // writer that must know calls FlushBuffer(true) first.
  ~TStringFileStream();

  // The next line without its line end; the CR and LF characters after it, in any order and
  // number, are consumed with it, so blank lines are never returned. '' at the end of the data.
  std::string ReadString();
  // The same into ALine, reusing its room: a reader of many lines allocates once.
  void ReadString(std::string& ALine);
  // True when every character up to the stream size has been returned. (Named Eof: EOF is a
  // macro of the C library.)
  bool Eof() const;
  // File offset of the next unread character.
  int64_t ReadPosition() const;
  // How far reading has come, 0 to 100.
  uint8_t ReadPercent() const;

  // Queues one line; the queue is written once it holds more than WriteBufferSize characters.
  void WriteString(const std::string& AValue);
  // Writes the queued lines as one block when AForce is set or the queue is over its limit.
  void FlushBuffer(bool AForce);

  int WriteBufferSize = 1024000;  // characters, line ends not counted
  int ReadBufferSize = 1024000;   // bytes per read

 private:
  bool ReadNext();
  // Length of the run from the buffer position + AFrom that holds (AIsBreak) or lacks
  // (!AIsBreak) line-end characters, refilling the buffer as the scan reaches its end.
  size_t Scan(size_t AFrom, bool AIsBreak);

  int64_t FFilePosition = 0;  // where the next read starts; kept here to spare a call per line
  size_t FWriteLength = 0;    // queued characters, line ends not counted
  size_t FBufferPos = 0;      // characters of FReadBuffer already consumed
  std::string FReadBuffer;
  std::vector<std::string> FWriteQueue;
  // The file's size when it was opened; reading never goes past it. Lowered when the file turns
  // out shorter, so a file cut while being read still ends.
  int64_t FStreamSize = 0;
};

// A line file saved under a new temporary name beside AFileName and moved over it by Commit, so a
// failed save never leaves a half-written file in place of the old one. Dropped without Commit,
// it removes the temporary file and the old file stays as it was.
class TFileReplacement {
 public:
  // Throws the platform's create error when the folder takes no new file.
  explicit TFileReplacement(const std::filesystem::path& AFileName);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  TStringFileStream& Stream() { return *FStream; }
  // Writes what is queued, closes the file and renames it over the target; raises on failure.
  void Commit();

 private:
  std::filesystem::path FFileName;
  std::filesystem::path FTemporary;
  std::unique_ptr<TStringFileStream> FStream;
};

}  // namespace UStringFileStream
