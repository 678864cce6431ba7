#pragma once
// One CAN frame as received or sent. Data is held inline (classic CAN carries
// at most 8 bytes), so frames are cheap to copy and the session store allocates
// nothing per frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "common/clock.h"

namespace twk {

class FrameData {
 public:
  static constexpr std::size_t kCapacity = 8;

  FrameData() = default;
  FrameData(std::initializer_list<uint8_t> bytes) { assign(std::span<const uint8_t>(bytes.begin(), bytes.size())); }

  // Copies up to 8 bytes; false (and nothing stored) when there are more.
  bool assign(std::span<const uint8_t> bytes) {
    if (bytes.size() > kCapacity) return false;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    size_ = static_cast<uint8_t>(bytes.size());
    return true;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return bytes_.data(); }
  const uint8_t* begin() const { return bytes_.data(); }
  const uint8_t* end() const { return bytes_.data() + size_; }
  uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  std::span<const uint8_t> span() const { return {bytes_.data(), size_}; }

  friend bool operator==(const FrameData& a, const FrameData& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  uint8_t size_ = 0;
};

// "RX" for received frames, "TX" for frames the program sent and records.
// A frame whose direction was never set counts as received.
enum class FrameDirection : uint8_t { RX = 0, TX = 1 };

inline std::string_view directionText(FrameDirection d) { return d == FrameDirection::TX ? "TX" : "RX"; }

struct CANFrame {
  TimePoint Time{};        // local time the frame was read (or recorded when sent)
  uint32_t Timestamp = 0;  // the interface's own time stamp (0 for a sent frame)
  uint32_t ID = 0;
  uint32_t RxStatus = 0;   // receive status bits as the driver gave them
  FrameData Data;
  bool Extended = false;   // 29-bit identifier
  FrameDirection Direction = FrameDirection::RX;

  bool isTX() const { return Direction == FrameDirection::TX; }
};

}  // namespace twk
