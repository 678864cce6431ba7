#pragma once
// Byte-exact replies and frames for the decoder tables: a zero-filled message
// of a given length with chosen bytes written at chosen offsets.
#include <chrono>
#include <cstdint>
#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

#include "common/clock.h"

namespace twk::multibrand::testing {

struct Bytes {
  std::vector<uint8_t> bytes;
  explicit Bytes(std::size_t length, std::initializer_list<uint8_t> head = {}) : bytes(length, 0) { at(0, head); }
  Bytes& at(std::size_t offset, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) bytes.at(offset++) = v;
    return *this;
  }
  Bytes& be16(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v >> 8), uint8_t(v)}); }
  Bytes& be24(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
  Bytes& be32(std::size_t offset, uint32_t v) {
    return at(offset, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }
  Bytes& le16(std::size_t offset, uint32_t v) { return at(offset, {uint8_t(v), uint8_t(v >> 8)}); }
  operator const std::vector<uint8_t>&() const { return bytes; }
  operator std::span<const uint8_t>() const { return bytes; }
};

// A fixed reply time, so every stamped value can be compared exactly.
inline TimePoint replyTime(int secondsLater = 0) {
  return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1'765'000'000 + secondsLater)));
}

}  // namespace twk::multibrand::testing
