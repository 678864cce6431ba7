#pragma once
// The Renault frame capture: received and recorded transmitted frames in
// arrival order, stored compactly (data inline, no allocation per frame) in
// fixed chunks, bounded in frames and in bytes. Running totals make the
// counters free; a frame that does not fit, or whose chunk cannot be
// allocated, is counted as dropped. Not locked: its owner's lock guards it.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "multibrand/frame.h"

namespace twk {

struct CapturedFrame {
  int64_t timeMicros = 0;  // since the epoch; 0 is the zero time
  uint32_t timestamp = 0;
  uint32_t id = 0;
  uint32_t rxStatus = 0;
  std::array<uint8_t, 8> data{};
  uint8_t size = 0;
  bool extended = false;
  bool tx = false;  // direction "TX" in any letter case

  multibrand::Frame toFrame() const;
};

constexpr std::size_t kRenaultCaptureFrameLimit = 750000;
constexpr std::size_t kRenaultCaptureByteLimit = kRenaultCaptureFrameLimit * sizeof(CapturedFrame);

class FrameCapture {
 public:
  explicit FrameCapture(std::size_t maxFrames = kRenaultCaptureFrameLimit,
                        std::size_t maxBytes = kRenaultCaptureByteLimit);

  // False when the frame was dropped (capture full, more than 8 data bytes, or no memory).
  bool append(const multibrand::FrameView& frame);
  void clear();

  std::size_t size() const { return size_; }
  uint64_t txCount() const { return tx_; }
  int64_t droppedFrames() const { return dropped_; }
  std::size_t maxFrames() const { return maxFrames_; }
  // Bytes held by the chunks allocated so far.
  std::size_t bytesHeld() const { return chunks_.size() * kChunkFrames * sizeof(CapturedFrame); }
  const CapturedFrame& at(std::size_t i) const { return chunks_[i / kChunkFrames][i % kChunkFrames]; }
  std::vector<multibrand::Frame> frames() const;

  // Tests: the next chunk allocation fails.
  void failNextAllocationForTest() { failNextAllocation_ = true; }

  static constexpr std::size_t kChunkFrames = 4096;

 private:
  std::size_t maxFrames_;
  std::vector<std::unique_ptr<CapturedFrame[]>> chunks_;
  std::size_t size_ = 0;
  uint64_t tx_ = 0;
  int64_t dropped_ = 0;
  bool failNextAllocation_ = false;
};

}  // namespace twk
