#pragma once
// A file opened by name and mode, closed when the object goes. The mode values are those the
// stored settings and callers use: open for reading (0) or writing (1) or both (2), combined with
// a share flag (ignored here: Linux has no share modes), or fmCreate to create or truncate.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFFFF;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TFileStream {
 public:
  // Throws EFOpenError (EFCreateError for fmCreate) naming the file when it cannot be opened.
  TFileStream(const std::filesystem::path& fileName, uint16_t mode);
  // Takes over an open descriptor.
  explicit TFileStream(int fd, std::filesystem::path fileName = {});
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads up to count bytes; returns how many were read (0 at the end).
  size_t Read(void* buffer, size_t count);
  // Writes every byte or throws EInOutError.
  void Write(const void* buffer, size_t count);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  int64_t Seek(int64_t offset, TSeekOrigin origin);
  int64_t Position() const;
  int64_t Size() const;
  const std::filesystem::path& FileName() const { return fileName_; }
  int Handle() const { return fd_; }
  // Closes the file now; throws EInOutError when the system reports a failed write on closing.
  void Close();

 private:
  int fd_ = -1;
  std::filesystem::path fileName_;
};

}  // namespace platform
