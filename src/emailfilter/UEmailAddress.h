#pragma once
// What counts as an e-mail address at all, before any filter rule looks at it: a local part, an
// "@" and a dotted domain that is no file name. Harvested addresses, stored ones replayed on load
// and the lines of a list loaded into the filtering tool all pass this one test, inside the rule.
#include <string_view>

namespace UEmailAddress {

// The reasons of a string that is no address, shown with the rule's other reasons.
inline constexpr const char* kNoLocalPart = "No local part";
inline constexpr const char* kNoDomain = "No domain";
inline constexpr const char* kDomainWithoutDot = "Domain without dot";
inline constexpr const char* kMisplacedDot = "Misplaced dot in domain";
inline constexpr const char* kFileName = "File name, not an e-mail";

// Null when AEmail has the shape of an address, else the reason it has not. The local part is the
// text before the first "@" and must not be empty; the domain, after it, must hold a dot between
// two of its characters and neither begin nor end with one nor hold two in a row. A domain whose
// last label is the extension of an image, style sheet or script ("photo@2x.jpg" in a srcset)
// names a file.
const char* NotAnAddressReason(std::string_view AEmail);

}  // namespace UEmailAddress
