#include "platform/PackedText.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/Errors.h"

namespace platform {
namespace {

// Raw deflate: no header or checksum, the packed text carries its length itself.
constexpr int kWindowBits = -15;
// The first level that looks for longer matches: on page text about a tenth smaller than the
// fastest level, for less than twice its time (levels above cost far more for little).
constexpr int kLevel = 4;
constexpr size_t kLengthBytes = sizeof(std::uint32_t);

unsigned char* Bytes(const char* AData) {
  return reinterpret_cast<unsigned char*>(const_cast<char*>(AData));
}

class TPacker {
 public:
  TPacker() {
    if (deflateInit2(&FStream, kLevel, Z_DEFLATED, kWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~TPacker() { deflateEnd(&FStream); }
  TPacker(const TPacker&) = delete;
  TPacker& operator=(const TPacker&) = delete;

  // The deflated bytes of AText, packed with ADictionary, after AOut's first AOffset bytes, at
  // most ALimit of them; false when they need more.
  bool Pack(std::string_view AText, std::string_view ADictionary, std::string& AOut, size_t AOffset,
            size_t ALimit) {
    deflateReset(&FStream);
    if (!ADictionary.empty() && deflateSetDictionary(&FStream, Bytes(ADictionary.data()),
                                                     static_cast<uInt>(ADictionary.size())) != Z_OK)
      return false;
    AOut.resize(AOffset + ALimit);
    FStream.next_in = Bytes(AText.data());
    FStream.avail_in = static_cast<uInt>(AText.size());
    FStream.next_out = Bytes(AOut.data() + AOffset);
    FStream.avail_out = static_cast<uInt>(ALimit);
    if (deflate(&FStream, Z_FINISH) != Z_STREAM_END) return false;
    AOut.resize(AOut.size() - FStream.avail_out);
    return true;
  }

 private:
  z_stream FStream{};
};

class TExpander {
 public:
  TExpander() {
    if (inflateInit2(&FStream, kWindowBits) != Z_OK) throw std::bad_alloc();
  }
  ~TExpander() { inflateEnd(&FStream); }
  TExpander(const TExpander&) = delete;
  TExpander& operator=(const TExpander&) = delete;

  // True when ADeflated, packed with ADictionary, expands to exactly AOut's size.
  bool Expand(std::string_view ADeflated, std::string_view ADictionary, std::string& AOut) {
    inflateReset(&FStream);
    if (!ADictionary.empty() && inflateSetDictionary(&FStream, Bytes(ADictionary.data()),
                                                     static_cast<uInt>(ADictionary.size())) != Z_OK)
      return false;
    FStream.next_in = Bytes(ADeflated.data());
    FStream.avail_in = static_cast<uInt>(ADeflated.size());
    FStream.next_out = Bytes(AOut.data());
    FStream.avail_out = static_cast<uInt>(AOut.size());
    return inflate(&FStream, Z_FINISH) == Z_STREAM_END && FStream.avail_out == 0 &&
           FStream.avail_in == 0;
  }

 private:
  z_stream FStream{};
};

}  // namespace

bool PackText(std::string_view AText, std::string& AOut, std::string_view ADictionary) {
  if (AText.size() < kMinPackedText || AText.size() > UINT32_MAX) return false;
  thread_local TPacker packer;
  const auto length = static_cast<std::uint32_t>(AText.size());
  AOut.resize(kLengthBytes);
  std::memcpy(AOut.data(), &length, kLengthBytes);
  const size_t limit = AText.size() - AText.size() / 4 - kLengthBytes;
  return packer.Pack(AText, ADictionary.substr(0, kMaxPackDictionary), AOut, kLengthBytes, limit);
}

std::string UnpackText(std::string_view APacked, std::string_view ADictionary) {
  thread_local TExpander expander;
  std::uint32_t length = 0;
  if (APacked.size() < kLengthBytes) throw Exception("A packed text is damaged");
  std::memcpy(&length, APacked.data(), kLengthBytes);
  std::string text(length, '\0');
  if (!expander.Expand(APacked.substr(kLengthBytes), ADictionary.substr(0, kMaxPackDictionary),
                       text))
    throw Exception("A packed text is damaged");
  return text;
}

}  // namespace platform
