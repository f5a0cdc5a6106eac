#pragma once
#include <string>
#include <string_view>

namespace UCryptUtils {

// The MD5 digest of the bytes as 32 upper-case hexadecimal digits.
std::string CalcDataHash(std::string_view AData);

}  // namespace UCryptUtils
