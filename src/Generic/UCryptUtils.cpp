#include "Generic/UCryptUtils.h"

#include "platform/Md5.h"

namespace UCryptUtils {

std::string CalcDataHash(std::string_view AData) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : platform::Md5(AData)) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace UCryptUtils
