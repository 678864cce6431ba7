#pragma once
// Field access for the Tesla decoders: little-endian bit fields and byte
// words of frames whose length the caller has checked, and exact decimal
// scaling (raw / 10 rather than raw * 0.1, so a value is the double nearest to
// its exact decimal and range tests on it do not pass or fail by rounding).
#include <cstdint>
#include <string_view>

#include "common/can_frame.h"
#include "link/signal_extract.h"

namespace twk::tesla {

inline uint64_t bits(const FrameData& d, int start, int length) {
  return littleEndianBits(d.data(), d.size(), start, length);
}
inline int64_t signedBits(const FrameData& d, int start, int length) { return signExtend(bits(d, start, length), length); }
inline uint32_t u16(const FrameData& d, int byte) { return static_cast<uint32_t>(d[byte] | (d[byte + 1] << 8)); }
inline uint32_t u32(const FrameData& d, int byte) {
  return static_cast<uint32_t>(d[byte]) | (static_cast<uint32_t>(d[byte + 1]) << 8) |
         (static_cast<uint32_t>(d[byte + 2]) << 16) | (static_cast<uint32_t>(d[byte + 3]) << 24);
}
// raw * num / den, correctly rounded for the magnitudes CAN fields carry.
inline double scaled(int64_t raw, int64_t num, int64_t den) {
  return static_cast<double>(raw * num) / static_cast<double>(den);
}

// The platform a decoder works for, from the BMS state's platform text.
enum class DecodePlatform { Unknown, Model3Y, LegacySX };
inline DecodePlatform decodePlatformOf(std::string_view p) {
  if (p == "3Y") return DecodePlatform::Model3Y;
  if (p == "SX") return DecodePlatform::LegacySX;
  return DecodePlatform::Unknown;
}

}  // namespace twk::tesla
