/*
 * Seals texts with AES-256-GCM and opens them again, using a key kept in a file. ProtectText gets
 * the key through ProcessKey, which loads or creates the file under a lock, then fills one buffer
 * with nonce, cipher text and tag and encodes it. UnprotectText takes the same layout apart and
 * gives back its input when a step fails, so the caller gets no sign of the failure. The stored
 * form carries no lengths, so both directions depend on the same size constants.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Errors.h"
#include "platform/UserAccount.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr size_t kKeySize = 32;
// OpenSSL assumes this nonce length for GCM, so no call sets it; another size would need one in
// both directions.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

void RandomBytes(unsigned char* out, size_t n) {
  size_t got = 0;
  // getrandom may be interrupted or deliver fewer bytes than asked, so the loop runs until the
  // buffer is full.
  while (got < n) {
    const ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0 && errno != EINTR) throw Exception("No random source for the protection key");
    if (r > 0) got += static_cast<size_t>(r);
  }
}

// Reads the key file, or creates it with a new random key when it does not exist yet.
Key LoadOrCreateKey() {
  const fs::path file = ProtectionKeyFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  Key key{};
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    RandomBytes(key.data(), key.size());
    // O_EXCL makes this fail with EEXIST if the file has appeared since the first open, so an
    // existing key is not overwritten.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
      ::close(fd);
      if (!ok) throw Exception("Cannot write the protection key " + file.string());
      return key;
    }
    if (errno != EEXIST) throw Exception("Cannot create the protection key " + file.string());
    fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);  // another process won the race
  }
  if (fd < 0) throw Exception("Cannot open the protection key " + file.string());
  struct stat st {};
  // The checks use the open descriptor, so they hold for the very file that is read next. Any
  // group or other permission refuses it: 0640 & 077 leaves 040, while 0600 leaves 0.
  const bool owned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                     (st.st_mode & 077) == 0;
  const bool read = owned && ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  if (!read) throw Exception("The protection key " + file.string() + " is not a private key file");
  return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
CipherContext NewContext() {
  return CipherContext(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
}

// The key of this process; read once, the file is the same for the whole run.
const Key& ProcessKey() {
  static std::mutex lock;
  static fs::path loaded_from;
  static Key key{};
  std::lock_guard guard(lock);
  const fs::path file = ProtectionKeyFile();
  // loaded_from starts empty, so the first call loads. It is set only after a successful load, so
  // after an exception the next call tries again.
  if (loaded_from != file) {
    key = LoadOrCreateKey();
    loaded_from = file;
  }
  return key;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

fs::path ProtectionKeyFile() {
  if (const char* home = std::getenv("QUARNEL_HOME"); home && *home) return fs::path(home) / ".key";
  const char* user_home = std::getenv("HOME");
  const fs::path base =
      user_home && *user_home ? fs::path(user_home) : fs::path(HomeFolderOfUser());
  return base / ".config" / "quarnel" / "key";
}

std::string ProtectText(std::string_view clear) {
  const Key key = ProcessKey();
  // GCM adds no padding, so the cipher text is as long as the clear text. An empty text gives 12 +
  // 0 + 16 = 28 bytes, which is 40 Base64 characters.
  std::string out(kNonceSize + clear.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // GCM must not use a nonce twice under one key, so each call draws a new one.
  RandomBytes(bytes, kNonceSize);
  CipherContext ctx = NewContext();
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes + kNonceSize, &len,
                        reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), bytes + kNonceSize + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          bytes + kNonceSize + clear.size()) != 1)
    throw Exception("Cannot protect the value");
  return Base64Encode(out);
}

std::string UnprotectText(std::string_view stored) {
  std::string sealed;
  // Fewer than 28 bytes cannot hold nonce and tag, and the subtraction for n below would wrap
  // around.
  if (!Base64Decode(stored, sealed) || sealed.size() < kNonceSize + kTagSize)
    return std::string(stored);
  try {
    const Key key = ProcessKey();
    const size_t n = sealed.size() - kNonceSize - kTagSize;
    auto* bytes = reinterpret_cast<unsigned char*>(sealed.data());
    std::string clear(n, '\0');
    CipherContext ctx = NewContext();
    int len = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which returns 1 only if it fits key and
    // data. Until then the bytes in clear are unverified, so they are returned only after that
    // call.
    if (ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len,
                          bytes + kNonceSize, static_cast<int>(n)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes + kNonceSize + n) ==
            1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len,
                            &len) == 1)
      return clear;
  } catch (const Exception&) {
  }
  return std::string(stored);
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    // One or two bytes are left. A single 0x41 becomes 0x410000, which gives the indexes 16 and 16
    // and so "QQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[v >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  unsigned v = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // Padding only at the end: one or two characters.
      if (i + 2 < text.size() || (i + 1 < text.size() && text[i + 1] != '=')) return false;
      break;
    }
    const char* p = std::strchr(kAlphabet, c);
    // strchr also finds the closing zero of kAlphabet, hence the separate test for a zero
    // character.
    if (c == '\0' || p == nullptr) return false;
    // bits counts the bits not yet written: after the four characters of a group it is 6, 4, 2 and
    // 0. Older bits are simply shifted out of v.
    v = v << 6 | static_cast<unsigned>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(v >> bits & 0xFF);
    }
  }
  return true;
}

}  // namespace platform
