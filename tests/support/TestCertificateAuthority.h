#pragma once
// A certificate authority made in memory at run time, for the test server's TLS tunnels. Its keys
// never touch the disk; only its certificate is written out (PEM), so that the code under test can
// be told to trust it.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace testsupport {

class TestCertificateAuthority {
 public:
  TestCertificateAuthority();
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // A server context whose certificate, signed by this authority, names the host (a DNS name or
  // an IP address). Made once per host; safe from any thread; lives as long as the authority.
  SSL_CTX* ServerContext(const std::string& host);
  // The authority's own certificate as PEM.
  std::string CertificatePem() const;

 private:
  struct TKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct TCertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };
  struct TContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
  using TCertificate = std::unique_ptr<X509, TCertificateFree>;

  TCertificate Issue(const std::string& host);

  TKey key_;
  TCertificate certificate_;
  // One key serves every server certificate: making keys is the slow part.
  TKey serverKey_;
  std::mutex lock_;
  long serial_ = 1;
  std::map<std::string, std::unique_ptr<SSL_CTX, TContextFree>> contexts_;
};

// The authority the test process trusts: made on first use; its certificate lies in a temporary
// folder until the process ends.
std::shared_ptr<TestCertificateAuthority> TrustedAuthority();
std::filesystem::path TrustedAuthorityFile();

// Points SSL_CERT_FILE at the trusted authority's certificate. A test program that fetches https
// registers it (AddGlobalTestEnvironment), so the variable is set before any of its threads start.
class TrustedAuthorityEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
};

}  // namespace testsupport
