#pragma once
#include <string>
#include <string_view>

namespace twk {

// The file-name part of a text: only ASCII letters, digits, '-' and '_' are
// kept; "UNKNOWN_VIN" stands for an empty result.
std::string reportSafeFilename(std::string_view text);

}  // namespace twk
