#pragma once
// A zero-filled message of a given length with values written at byte
// offsets: how the simulated controllers lay out their replies.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace twk::sim {

struct ByteLayout {
  std::vector<uint8_t> bytes;

  explicit ByteLayout(std::size_t length, std::initializer_list<uint8_t> head = {}) : bytes(length, 0) { at(0, head); }
  ByteLayout& at(std::size_t offset, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes.at(offset++) = v;
    return *this;
  }
  ByteLayout& u8(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v)}); }
  ByteLayout& be16(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v >> 8), uint8_t(v)}); }
  ByteLayout& be24(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
  ByteLayout& be32(std::size_t offset, uint32_t v) {
    return at(offset, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }
  ByteLayout& le16(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v), uint8_t(v >> 8)}); }

  operator const std::vector<uint8_t>&() const { return bytes; }
  operator std::span<const uint8_t>() const { return bytes; }
};

// A physical value as the raw count a field holds: (value - offset) / scale,
// rounded to the nearest count.
inline uint32_t rawCount(double value, double scale, double offset = 0) {
  return static_cast<uint32_t>(std::lround((value - offset) / scale));
}

}  // namespace twk::sim
