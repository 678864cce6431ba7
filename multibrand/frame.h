#pragma once
// The brand decoders' own copy of one CAN frame, and the view of one that they
// observe. The library knows nothing of the program's frame type: callers copy
// the fields over, or point a view at them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"

namespace twk::multibrand {

// Direction text of a frame: "RX" received, "TX" sent by the program. A blank
// text counts as received, so it is turned into "RX" the moment it is set and
// no reader has to remember the rule.
class DirectionText {
 public:
  DirectionText() = default;
  DirectionText(std::string_view text);  // NOLINT: implicit, frames are written with plain texts
  DirectionText(const char* text) : DirectionText(std::string_view(text)) {}
  DirectionText(const std::string& text) : DirectionText(std::string_view(text)) {}

  const std::string& text() const { return text_; }
  // Exactly "TX": what the listening decoders skip.
  bool isExactlyTX() const { return text_ == "TX"; }
  // "TX" in any letter case: how the frame statistics count.
  bool isTXAnyCase() const;

  friend bool operator==(const DirectionText& a, const DirectionText& b) { return a.text_ == b.text_; }
  friend bool operator==(const DirectionText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const DirectionText& a, const char* b) { return a.text_ == b; }

 private:
  std::string text_ = "RX";
};

// A direction text looked at, not owned, with the same rule: blank is "RX".
class DirectionView {
 public:
  DirectionView() = default;
  DirectionView(std::string_view text);  // NOLINT: implicit, as DirectionText
  DirectionView(const char* text) : DirectionView(std::string_view(text)) {}
  DirectionView(const DirectionText& d) : text_(d.text()) {}  // NOLINT: a frame's own, already kept by the rule

  std::string_view text() const { return text_; }
  bool isExactlyTX() const { return text_ == "TX"; }
  bool isTXAnyCase() const;

  friend bool operator==(const DirectionView& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const DirectionView& a, const char* b) { return a.text_ == b; }

 private:
  std::string_view text_ = "RX";
};

struct Frame {
  TimePoint Time{};         // local receive time; the zero time means "now" to a decoder
  uint32_t Timestamp = 0;   // interface time stamp
  uint32_t ID = 0;
  bool Extended = false;    // 29-bit identifier
  std::vector<uint8_t> Data;
  uint32_t RxStatus = 0;
  DirectionText Direction;
};

// One frame as the decoders observe it: the fields of a Frame, its bytes and
// direction only looked at. The program hands every frame of the bus to the
// decoders this way, so observing one copies and allocates nothing. Valid
// while what it looks at lives.
struct FrameView {
  TimePoint Time{};
  uint32_t Timestamp = 0;
  uint32_t ID = 0;
  bool Extended = false;
  std::span<const uint8_t> Data;
  uint32_t RxStatus = 0;
  DirectionView Direction;

  FrameView() = default;
  FrameView(const Frame& f)  // NOLINT: implicit, a Frame is observed as it is
      : Time(f.Time), Timestamp(f.Timestamp), ID(f.ID), Extended(f.Extended), Data(f.Data), RxStatus(f.RxStatus),
        Direction(f.Direction) {}

  // An owning copy.
  Frame toFrame() const;
};

}  // namespace twk::multibrand
