#pragma once
// The bit extraction shared by the signal map and the Tesla decoders.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace twk {

struct ExtractedField {
  uint64_t raw = 0;
  bool ok = false;
};

// The raw field of `length` bits (1..64) at `startBit` (0 or more).
// "big" (any letter case): whole bytes, most significant first; start and
// length must be multiples of 8. Anything else: little-endian, bit i of the
// field is bit (start+i) mod 8 of byte (start+i) div 8.
ExtractedField extractSignal(std::span<const uint8_t> data, int startBit, int length, std::string_view byteOrder);

// Little-endian field for callers that have checked that the data holds
// startBit + length bits.
inline uint64_t littleEndianBits(const uint8_t* data, std::size_t size, int startBit, int length) {
  if (startBit + length <= 64) {
    uint64_t word = 0;
    const std::size_t n = size < 8 ? size : 8;
    for (std::size_t i = 0; i < n; ++i) word |= static_cast<uint64_t>(data[i]) << (8 * i);
    word >>= startBit;
    return length >= 64 ? word : word & ((uint64_t{1} << length) - 1);
  }
  uint64_t v = 0;
  for (int i = 0; i < length; ++i) {
    const int b = startBit + i;
    v |= static_cast<uint64_t>((data[b >> 3] >> (b & 7)) & 1u) << i;
  }
  return v;
}

// Two's complement of a `length`-bit field (1..64). The sign is extended in
// unsigned arithmetic: subtracting 2^length overflows for 63 and 64 bits.
inline int64_t signExtend(uint64_t raw, int length) {
  if (length < 64 && ((raw >> (length - 1)) & 1u)) raw |= ~uint64_t{0} << length;
  return static_cast<int64_t>(raw);
}

}  // namespace twk
