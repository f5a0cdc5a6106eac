/*
 * Makes a self-signed root certificate in memory and issues server certificates under it, wrapped
 * in TLS server contexts that are cached by host. ServerContext calls Issue on the first request
 * for a host, under the lock that also protects the serial number. A shared instance is made on
 * first use and its certificate written to a temporary file, to which the test environment points
 * SSL_CERT_FILE. Failed checks end as std::runtime_error.
 */
#include "support/TestCertificateAuthority.h"

#include <arpa/inet.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <stdexcept>

#include "support/TempFolder.h"

namespace testsupport {
namespace {

constexpr long kDay = 24 * 60 * 60;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "no key");
  return key;
}

// Builds the extension from OpenSSL's configuration text. The context names both certificates
// because key identifiers are derived from them rather than from the text.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  // X509_add_ext stores a copy, so the original is still ours to free.
  Check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "bad extension");
  X509_EXTENSION_free(extension);
}

// A certificate valid from an hour ago for a day, named by its common name; the extensions and
// the signature are left to the caller.
X509* NewCertificate(long serial, const std::string& commonName, EVP_PKEY* key) {
  X509* certificate = X509_new();
  Check(certificate != nullptr, "no certificate");
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60 * 60);
  // Both offsets count from now, so the whole span is 25 hours.
  X509_gmtime_adj(X509_getm_notAfter(certificate), kDay);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return certificate;
}

bool IsIpAddress(const std::string& host) {
  // Sixteen bytes hold the larger IPv6 form; only the success of the parse matters.
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

struct TTrusted {
  TTrusted() : authority(std::make_shared<TestCertificateAuthority>()) {
    file = folder.Write("authority.pem", authority->CertificatePem());
  }
  TempFolder folder;
  std::shared_ptr<TestCertificateAuthority> authority;
  std::filesystem::path file;
};

// The local static is built once, even when several server threads ask for it together.
TTrusted& Trusted() {
  static TTrusted trusted;
  return trusted;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority() : key_(NewKey()), serverKey_(NewKey()) {
  // The root takes serial 1 and issued certificates go on from 2, so no serial repeats under this
  // issuer.
  certificate_.reset(NewCertificate(serial_++, "Quarnel Test Authority", key_.get()));
  X509* self = certificate_.get();
  X509_set_issuer_name(self, X509_get_subject_name(self));
  AddExtension(self, self, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Issue needs this identifier: "keyid:always" fails when the issuer has none.
  AddExtension(self, self, NID_subject_key_identifier, "hash");
  // The signature covers the names and extensions, so signing comes after all of them.
  Check(X509_sign(self, key_.get(), EVP_sha256()) > 0, "cannot sign");
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

TestCertificateAuthority::TCertificate TestCertificateAuthority::Issue(const std::string& host) {
  TCertificate certificate(NewCertificate(serial_++, host, serverKey_.get()));
  X509* issuer = certificate_.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer));
  AddExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
  AddExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
  AddExtension(certificate.get(), issuer, NID_subject_alt_name,
               (IsIpAddress(host) ? "IP:" : "DNS:") + host);
  AddExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always");
  Check(X509_sign(certificate.get(), key_.get(), EVP_sha256()) > 0, "cannot sign");
  return certificate;
}

SSL_CTX* TestCertificateAuthority::ServerContext(const std::string& host) {
  // Held while the context is made, so two workers asking for the same new host share one.
  std::lock_guard guard(lock_);
  auto& context = contexts_[host];
  if (!context) {
    const TCertificate certificate = Issue(host);
    context.reset(SSL_CTX_new(TLS_server_method()));
    // The context takes its own references, so the local certificate may be freed at the end of
    // the block.
    Check(context && SSL_CTX_use_certificate(context.get(), certificate.get()) == 1 &&
              SSL_CTX_use_PrivateKey(context.get(), serverKey_.get()) == 1,
          "no server context");
  }
  return context.get();
}

std::string TestCertificateAuthority::CertificatePem() const {
  BIO* memory = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(memory, certificate_.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(memory, &data);
  // The bytes belong to the BIO and must be copied before it is freed.
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(memory);
  return pem;
}

std::shared_ptr<TestCertificateAuthority> TrustedAuthority() {
  return Trusted().authority;
}

std::filesystem::path TrustedAuthorityFile() {
  return Trusted().file;
}

void TrustedAuthorityEnvironment::SetUp() {
  ::setenv("SSL_CERT_FILE", TrustedAuthorityFile().c_str(), 1);
}

}  // namespace testsupport
