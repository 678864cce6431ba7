#pragma once
// Builds CAN frames field by field, little-endian as the Tesla frames are laid
// out (bit 0 is the least significant bit of byte 0).
#include <array>
#include <cstdint>

#include "common/can_frame.h"

namespace twk::sim {

class FramePacker {
 public:
  explicit FramePacker(std::size_t length = 8) : length_(length) {}

  // Stores the low `length` bits of raw at startBit (a negative raw is written
  // as its two's complement).
  FramePacker& bits(int startBit, int length, int64_t raw) {
    const auto u = static_cast<uint64_t>(raw);
    for (int i = 0; i < length; ++i) {
      const int b = startBit + i;
      const auto byte = static_cast<std::size_t>(b >> 3);
      const auto mask = static_cast<uint8_t>(1u << (b & 7));
      if ((u >> i) & 1u) bytes_[byte] = static_cast<uint8_t>(bytes_[byte] | mask);
      else bytes_[byte] = static_cast<uint8_t>(bytes_[byte] & ~mask);
    }
    return *this;
  }
  FramePacker& byte(int index, uint8_t v) {
    bytes_[static_cast<std::size_t>(index)] = v;
    return *this;
  }
  FramePacker& u16(int index, uint16_t v) { return bits(index * 8, 16, v); }
  FramePacker& u32(int index, uint32_t v) { return bits(index * 8, 32, v); }

  FrameData data() const {
    FrameData d;
    d.assign(std::span<const uint8_t>(bytes_.data(), length_));
    return d;
  }

  CANFrame frame(uint32_t id, TimePoint time = {}) const {
    CANFrame f;
    f.ID = id;
    f.Time = time;
    f.Data.assign(std::span<const uint8_t>(bytes_.data(), length_));
    return f;
  }

 private:
  std::array<uint8_t, 8> bytes_{};
  std::size_t length_;
};

}  // namespace twk::sim
