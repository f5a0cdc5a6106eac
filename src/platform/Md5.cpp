/*
 * Runs OpenSSL's digest calls as one chain and turns a failure at any step into an exception.
 */
#include "platform/Md5.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/Errors.h"

namespace platform {

Md5Digest Md5(std::string_view data) {
  // The deleter frees the context on the throwing path too.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Md5Digest digest{};
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
    throw Exception("MD5 digest failed");
  return digest;
}

}  // namespace platform
