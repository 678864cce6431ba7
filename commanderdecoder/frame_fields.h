#pragma once
// Reading the stored frames: hexadecimal texts and little-endian bit fields
// (bit n is bit n mod 8 of byte n div 8; fields are read least significant bit
// first).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace twk::commanderdecoder {

// The data text trimmed of blanks, two hexadecimal digits (either case) per
// byte; nothing for an odd length or a bad digit. The empty text is no bytes.
std::optional<std::vector<uint8_t>> decodeHexBytes(std::string_view text);

// A decoded value inside its plausible range.
inline bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The identifier text without a leading "0x" (lower-case x only) as a
// hexadecimal number of at most 32 bits; nothing when it is not one.
std::optional<uint32_t> parseFrameID(std::string_view text);

// The w-bit field at bit s (the caller checked the length).
uint64_t sig(const std::vector<uint8_t>& d, int s, int w);
inline uint32_t le16(const std::vector<uint8_t>& d, int byte) {
  return static_cast<uint32_t>(d[static_cast<std::size_t>(byte)]) |
         (static_cast<uint32_t>(d[static_cast<std::size_t>(byte) + 1]) << 8);
}
inline uint32_t le32(const std::vector<uint8_t>& d, int byte) {
  return le16(d, byte) | (le16(d, byte + 2) << 16);
}

// The printable bytes (32 to 126) of d from byte `from` on, in order.
std::string asciiClean(const std::vector<uint8_t>& d, std::size_t from);

}  // namespace twk::commanderdecoder
