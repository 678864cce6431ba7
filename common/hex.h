#pragma once
// Byte lists written as hexadecimal text ("22 F1 90", "22F190").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// Pairs of hex digits; spaces, tabs and a leading "0x" are allowed between
// bytes. None for an odd digit count or any other character.
std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text);

// Upper-case pairs joined by the separator ('\0' for none).
std::string hexBytes(std::span<const uint8_t> bytes, char separator = ' ');

}  // namespace twk
