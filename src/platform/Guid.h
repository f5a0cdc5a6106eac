#pragma once
#include <string>

namespace platform {

// A new random GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
std::string NewGuidText();

}  // namespace platform
