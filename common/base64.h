#pragma once
// Standard Base64 with "=" padding (RFC 4648).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

std::string base64Encode(std::span<const uint8_t> bytes);
// The bytes, or nothing when the text is not canonical padded Base64.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

}  // namespace twk
