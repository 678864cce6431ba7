/*
 * Packs frames into fixed-size records in chunks that stay in place as the capture grows, and
 * unpacks them on request. The frame count alone decides the next slot, and a chunk is added when
 * the last one is full.
 */
#include "vehicle/frame_capture.h"

#include <algorithm>
#include <new>

namespace twk {

multibrand::Frame CapturedFrame::toFrame() const {
  multibrand::Frame f;
  f.Time = TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::microseconds(timeMicros)));
  f.Timestamp = timestamp;
  f.ID = id;
  f.Extended = extended;
  f.Data.assign(data.begin(), data.begin() + size);
  f.RxStatus = rxStatus;
  // The original letter case of the direction is not kept.
  f.Direction = tx ? "TX" : "RX";
  return f;
}

// The byte limit becomes whole records and the smaller limit wins. The reserve rounds up: 5000
// frames need (5000 + 4095) / 4096 = 2 chunks.
FrameCapture::FrameCapture(std::size_t maxFrames, std::size_t maxBytes)
    : maxFrames_(std::min(maxFrames, maxBytes / sizeof(CapturedFrame))) {
  // The chunk index never grows past this, so appending never reallocates it.
  chunks_.reserve((maxFrames_ + kChunkFrames - 1) / kChunkFrames);
}

bool FrameCapture::append(const multibrand::FrameView& frame) {
  if (size_ >= maxFrames_ || frame.Data.size() > 8) {
    ++dropped_;
    return false;
  }
  if (size_ == chunks_.size() * kChunkFrames) {
    CapturedFrame* chunk = failNextAllocation_ ? nullptr : new (std::nothrow) CapturedFrame[kChunkFrames];
    failNextAllocation_ = false;
    if (!chunk) {
      // The count of stored frames stays as it was, so the next append tries the allocation again.
      ++dropped_;
      return false;
    }
    chunks_.emplace_back(chunk);
  }
  // Frame index 5000 lands in chunk 1, slot 904.
  CapturedFrame& c = chunks_[size_ / kChunkFrames][size_ % kChunkFrames];
  c = CapturedFrame{};
  c.timeMicros = std::chrono::duration_cast<std::chrono::microseconds>(frame.Time.time_since_epoch()).count();
  c.timestamp = frame.Timestamp;
  c.id = frame.ID;
  c.rxStatus = frame.RxStatus;
  std::copy(frame.Data.begin(), frame.Data.end(), c.data.begin());
  c.size = static_cast<uint8_t>(frame.Data.size());
  c.extended = frame.Extended;
  c.tx = frame.Direction.isTXAnyCase();
  if (c.tx) ++tx_;
  ++size_;
  return true;
}

void FrameCapture::clear() {
  // A vector's clear keeps its capacity, so the constructor's reserve still holds afterwards.
  chunks_.clear();
  size_ = 0;
  tx_ = 0;
  dropped_ = 0;
}

std::vector<multibrand::Frame> FrameCapture::frames() const {
  std::vector<multibrand::Frame> out;
  out.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) out.push_back(at(i).toFrame());
  return out;
}

}  // namespace twk
