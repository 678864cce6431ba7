/*
 * Cuts one unsigned field out of a byte sequence, leaving ok false when the field is malformed or
 * runs past the data.
 */
#include "link/signal_extract.h"

#include "common/text.h"

namespace twk {

ExtractedField extractSignal(std::span<const uint8_t> data, int startBit, int length, std::string_view byteOrder) {
  if (length < 1 || length > 64 || startBit < 0) return {};
  if (equalsIgnoreCase(byteOrder, "big")) {
    if (startBit % 8 != 0 || length % 8 != 0) return {};
    const std::size_t first = static_cast<std::size_t>(startBit / 8);
    const std::size_t count = static_cast<std::size_t>(length / 8);
    if (data.size() < first + count) return {};
    uint64_t v = 0;
    // Bytes 12 34 give 0x12 first, then 0x1200 | 0x34 = 0x1234.
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | data[first + i];
    return {v, true};
  }
  // littleEndianBits relies on this check.
  if (data.size() * 8 < static_cast<std::size_t>(startBit) + static_cast<std::size_t>(length)) return {};
  return {littleEndianBits(data.data(), data.size(), startBit, length), true};
}

}  // namespace twk
