/*
 * Wraps a POSIX file descriptor that the object owns from construction until Close or the
 * destructor. Reads, writes and seeks share the descriptor's one file position and turn failures
 * into exceptions with the system's reason, while Position and Size show them only in their return
 * value.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Errors.h"

namespace platform {
namespace {

std::string Reason() {
  return std::strerror(errno);
}

}  // namespace

TFileStream::TFileStream(const std::filesystem::path& fileName, uint16_t mode)
    : fileName_(fileName) {
  // fmCreate must be tested first: 0xFFFF & 3 is 3, which would end up as opening for reading.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
      throw EFCreateError("Cannot create file \"" + fileName.string() + "\". " + Reason());
    return;
  }
  int flags = O_RDONLY;
  // The low two bits hold the access mode: 0x0042 & 3 is 2, so the share flag drops out.
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError("Cannot open file \"" + fileName.string() + "\". " + Reason());
}

TFileStream::TFileStream(int fd, std::filesystem::path fileName)
    : fd_(fd), fileName_(std::move(fileName)) {}

TFileStream::~TFileStream() {
  // A failed close goes unnoticed here; a writer that must know calls Close first.
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before closing, so that neither the destructor nor a second Close closes the same
  // number again, even after the throw.
  fd_ = -1;
  if (::close(fd) != 0)
    throw EInOutError("Write error on \"" + fileName_.string() + "\". " + Reason());
}

size_t TFileStream::Read(void* buffer, size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR)
      throw EInOutError("Read error on \"" + fileName_.string() + "\". " + Reason());
  }
}

void TFileStream::Write(const void* buffer, size_t count) {
  const char* p = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError("Write error on \"" + fileName_.string() + "\". " + Reason());
    }
    // A write may take only part of the data; the loop sends the rest.
    p += n;
    count -= static_cast<size_t>(n);
  }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t r = ::lseek(fd_, offset, whence);
  if (r < 0) throw EInOutError("Seek error on \"" + fileName_.string() + "\". " + Reason());
  return r;
}

int64_t TFileStream::Position() const {
  // Moving by 0 leaves the position alone; the result is -1 where the descriptor cannot seek, such
  // as a pipe.
  return ::lseek(fd_, 0, SEEK_CUR);
}

int64_t TFileStream::Size() const {
  struct stat st {};
  // A failed fstat gives the same 0 as an empty file.
  return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace platform
