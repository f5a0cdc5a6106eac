#include "Generic/UStringFileStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <system_error>

#include "Generic/ULog.h"
#include "platform/Errors.h"

namespace UStringFileStream {

TStringFileStream::TStringFileStream(const std::filesystem::path& AFileName, uint16_t AMode)
    : platform::TFileStream(AFileName, AMode) {
  FStreamSize = Size();
  FFilePosition = Position();
}

TStringFileStream::~TStringFileStream() {
  try {
    FlushBuffer(true);
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessage(e.what());
  }
}

TStringFileStream::TStringFileStream(int AHandle, const std::filesystem::path& AFileName)
    : platform::TFileStream(AHandle, AFileName) {}

bool TStringFileStream::Eof() const {
  return FFilePosition >= FStreamSize && FBufferPos >= FReadBuffer.size();
}

int64_t TStringFileStream::ReadPosition() const {
  return FFilePosition - static_cast<int64_t>(FReadBuffer.size()) +
         static_cast<int64_t>(FBufferPos);
}

uint8_t TStringFileStream::ReadPercent() const {
  // The stream size, not the file's size now, is the whole: a file that grew or was cut since
  // it was opened can then neither divide by zero nor pass 100.
  if (FStreamSize <= 0) return 100;
  return static_cast<uint8_t>(std::min<int64_t>(100, ReadPosition() * 100 / FStreamSize));
}

bool TStringFileStream::ReadNext() {
  FReadBuffer.erase(0, FBufferPos);
  FBufferPos = 0;
  if (FFilePosition >= FStreamSize) return false;
  // Never past the stream size, so data appended since the open is not read.
  const size_t wanted = static_cast<size_t>(
      std::min<int64_t>(std::max(ReadBufferSize, 1), FStreamSize - FFilePosition));
  const size_t kept = FReadBuffer.size();
  FReadBuffer.resize(kept + wanted);
  size_t got = 0;
  try {
    got = Read(FReadBuffer.data() + kept, wanted);
  } catch (...) {
    FReadBuffer.resize(kept);
    throw;
  }
  FReadBuffer.resize(kept + got);
  if (got == 0) {
    // The file was cut after it was opened: its data ends here.
    FStreamSize = FFilePosition;
    return false;
  }
  FFilePosition += static_cast<int64_t>(got);
  return true;
}

size_t TStringFileStream::Scan(size_t AFrom, bool AIsBreak) {
  // Refilling cuts the consumed front of the buffer but leaves the read position as it is.
  const int64_t start = ReadPosition();
  size_t n = AFrom;
  for (;;) {
    if (start + static_cast<int64_t>(n) >= FStreamSize) break;
    if (FBufferPos + n >= FReadBuffer.size()) {
      if (!ReadNext()) break;
      continue;
    }
    const char c = FReadBuffer[FBufferPos + n];
    if ((c == '\r' || c == '\n') != AIsBreak) break;
    ++n;
  }
  return n - AFrom;
}

std::string TStringFileStream::ReadString() {
  std::string line;
  ReadString(line);
  return line;
}

void TStringFileStream::ReadString(std::string& ALine) {
  ALine.clear();
  if (Eof()) return;
  const size_t length = Scan(0, false);
  ALine.assign(FReadBuffer, FBufferPos, length);
  const size_t breaks = Scan(length, true);
  FBufferPos += length + breaks;
}

void TStringFileStream::WriteString(const std::string& AValue) {
  FWriteQueue.push_back(AValue);
  FWriteLength += AValue.size();
  FlushBuffer(false);
}

void TStringFileStream::FlushBuffer(bool AForce) {
  // A queue of empty lines is written too: its lines count even though its characters do not.
  if (FWriteQueue.empty()) return;
  if (!AForce && FWriteLength <= static_cast<size_t>(std::max(WriteBufferSize, 0))) return;
  std::string block;
  block.reserve(FWriteLength + 2 * FWriteQueue.size());
  for (const std::string& line : FWriteQueue) {
    block += line;
    block += "\r\n";
  }
  // Emptied before the write, so a failed block is not written again when the object goes.
  FWriteQueue.clear();
  FWriteLength = 0;
  Write(block);
}

namespace {

// Creates a file of a new name beside AFileName (never an existing file or a link), with the
// mode a plain new file gets; returns its descriptor and sets ATemporary to its name.
int CreateTemporaryBeside(const std::filesystem::path& AFileName,
                          std::filesystem::path& ATemporary) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0;; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
    ATemporary = AFileName;
    ATemporary += suffix;
    const int fd = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 9)
      throw platform::EFCreateError("Cannot create file \"" + AFileName.string() + "\". " +
                                    std::strerror(errno));
  }
}

}  // namespace

TFileReplacement::TFileReplacement(const std::filesystem::path& AFileName) : FFileName(AFileName) {
  const int fd = CreateTemporaryBeside(AFileName, FTemporary);
  FStream = std::make_unique<TStringFileStream>(fd, FTemporary);
}

TFileReplacement::~TFileReplacement() {
  if (!FStream) return;
  // Abandoned: the partial file goes.
  FStream.reset();
  std::error_code ignored;
  std::filesystem::remove(FTemporary, ignored);
}

void TFileReplacement::Commit() {
  try {
    FStream->FlushBuffer(true);
    FStream->Close();
    FStream.reset();
    std::filesystem::rename(FTemporary, FFileName);
  } catch (...) {
    FStream.reset();
    std::error_code ignored;
    std::filesystem::remove(FTemporary, ignored);
    throw;
  }
}

}  // namespace UStringFileStream
