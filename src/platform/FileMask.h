#pragma once
// File-name masks: "*" any run of characters, "?" exactly one, "[...]" one character of a set
// (ranges "a-z", "!" first to negate). Compared under the locale case rule.
#include <string_view>

namespace platform {

bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace platform
