#include "emailfilter/UEmailAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace UEmailAddress;

TEST(EmailAddress, TellsAddressesFromStringsThatOnlyHoldAnAt) {
  struct TCase {
    const char* email;
    const char* reason;  // null: an address
  };
  const TCase cases[] = {
      {"carl.ito1@mail.example.net", nullptr},
      {"CARL.ITO1@MAIL.EXAMPLE.NET", nullptr},
      {"a.b-c_d@x.co.uk", nullptr},
      {"user@", kNoDomain},
      {"user", kNoDomain},
      {"@example.com", kNoLocalPart},
      {"@", kNoLocalPart},
      {"x@y", kDomainWithoutDot},
      {"info@localhost", kDomainWithoutDot},
      {"user@example.com.", kMisplacedDot},
      {"x@y.", kMisplacedDot},
      {"user@.example.com", kMisplacedDot},
      {"user@example..com", kMisplacedDot},
      // Image, style sheet and script names of srcset values and asset links, in any case.
      {"photo016@2x.jpg", kFileName},
      {"name@2x.png", kFileName},
      {"logo@3x.webp", kFileName},
      {"LOGO@3X.WEBP", kFileName},
      {"hero@2x.JPEG", kFileName},
      {"icon@2x.avif", kFileName},
      {"logo@2x.svg", kFileName},
      {"banner@1x.gif", kFileName},
      {"scan@300dpi.bmp", kFileName},
      {"favicon@2x.ico", kFileName},
      {"site@1.2.css", kFileName},
      {"jquery@3.7.1.min.js", kFileName},
      // Only the last label names a file; neighbours of the extensions are domains.
      {"info@photo.jpg.example.com", nullptr},
      {"info@example.json", nullptr},
      {"info@example.jsx", nullptr},
      {"info@png.example.com", nullptr},
  };
  for (const TCase& c : cases) {
    const char* reason = NotAnAddressReason(c.email);
    EXPECT_EQ(std::string(reason ? reason : "address"),
              std::string(c.reason ? c.reason : "address"))
        << c.email;
  }
}

}  // namespace
