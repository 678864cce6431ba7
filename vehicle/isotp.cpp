/*
 * Cuts a message of up to 4095 bytes into CAN frames and joins such frames back into a message. On
 * the sending side start copies the payload, poll hands out the frames, and onFrame turns flow
 * control into the block size and spacing that poll then follows. On the receiving side onFrame
 * does the joining and returns any flow control to send back, while poll only expires the
 * deadline. Time enters solely through the now arguments, so a timeout takes effect when poll is
 * called, not by itself.
 */
#include "vehicle/isotp.h"

#include <algorithm>
#include <array>

namespace twk {
namespace {

constexpr std::size_t kFrameBytes = 8;

// The caller must pass at most 8 bytes, because they are copied into a fixed array. With padding
// set, a 3-byte flow control gains 5 fill bytes; without it the frame stays 3 bytes long.
FrameData makeFrame(std::span<const uint8_t> bytes, const IsoTpOptions& options) {
  std::array<uint8_t, kFrameBytes> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  std::size_t size = bytes.size();
  if (options.padding) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(size), out.end(), *options.padding);
    size = kFrameBytes;
  }
  FrameData f;
  f.assign(std::span<const uint8_t>(out.data(), size));
  return f;
}

}  // namespace

IsoTpFrameType isoTpFrameType(const FrameData& frame) {
  if (frame.empty()) return IsoTpFrameType::Unknown;
  // The high nibble picks the type: 0x21 gives 2, a consecutive frame, and 4 to 15 are unknown.
  switch (frame[0] >> 4) {
    case 0: return IsoTpFrameType::Single;
    case 1: return IsoTpFrameType::First;
    case 2: return IsoTpFrameType::Consecutive;
    case 3: return IsoTpFrameType::FlowControl;
    default: return IsoTpFrameType::Unknown;
  }
}

IsoTpTime isoTpSeparationTime(uint8_t stMin) {
  if (stMin <= 0x7F) return std::chrono::milliseconds(stMin);
  // The low nibble counts steps of 100 microseconds, so 0xF3 gives 300.
  if (stMin >= 0xF1 && stMin <= 0xF9) return std::chrono::microseconds(100 * (stMin - 0xF0));
  return std::chrono::milliseconds(0x7F);
}

FrameData isoTpFlowControlFrame(const IsoTpFlowControl& fc, const IsoTpOptions& options) {
  const uint8_t bytes[] = {static_cast<uint8_t>(0x30 | static_cast<uint8_t>(fc.status)), fc.blockSize, fc.stMin};
  return makeFrame(bytes, options);
}

std::optional<IsoTpParsedFlowControl> parseIsoTpFlowControl(const FrameData& frame) {
  // The size test keeps the reads of bytes 1 and 2 inside the frame.
  if (frame.size() < 3 || isoTpFrameType(frame) != IsoTpFrameType::FlowControl) return std::nullopt;
  return IsoTpParsedFlowControl{static_cast<uint8_t>(frame[0] & 0x0F), frame[1], frame[2]};
}

// --- sender -------------------------------------------------------------------

IsoTpSender::IsoTpSender(IsoTpOptions options) : options_(options) {}

void IsoTpSender::reset() {
  state_ = State::Idle;
  failure_ = Failure::None;
  payload_.clear();
  offset_ = 0;
  firstSent_ = false;
  // The first frame counts as number 0, so consecutive frames begin at 1.
  sequence_ = 1;
  blockSize_ = blockSent_ = 0;
  separation_ = IsoTpTime{0};
  waits_ = 0;
  due_ = IsoTpTime{0};
}

void IsoTpSender::fail(Failure f) {
  state_ = State::Failed;
  failure_ = f;
}

bool IsoTpSender::start(std::span<const uint8_t> payload, IsoTpTime now) {
  reset();
  if (payload.empty() || payload.size() > kIsoTpMaxMessage) {
    fail(Failure::InvalidLength);
    return false;
  }
  payload_.assign(payload.begin(), payload.end());
  state_ = State::Sending;
  // Due at once: a poll with this same time already gives the first frame.
  due_ = now;
  return true;
}

// Lays out the control byte, then head, then count payload bytes starting at from. These must
// total at most 8, hence 7 payload bytes without a head and 6 with the one length byte.
FrameData IsoTpSender::frame(uint8_t pci0, std::span<const uint8_t> head, std::size_t from, std::size_t count) const {
  std::array<uint8_t, kFrameBytes> bytes{};
  bytes[0] = pci0;
  std::copy(head.begin(), head.end(), bytes.begin() + 1);
  const std::size_t at = 1 + head.size();
  std::copy_n(payload_.begin() + static_cast<std::ptrdiff_t>(from), count, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return makeFrame(std::span<const uint8_t>(bytes.data(), at + count), options_);
}

std::optional<FrameData> IsoTpSender::poll(IsoTpTime now) {
  if (state_ == State::WaitingForFlowControl) {
    // Reaching the deadline exactly already counts as a timeout.
    if (now >= due_) fail(Failure::FlowControlTimeout);
    return std::nullopt;
  }
  if (state_ != State::Sending || now < due_) return std::nullopt;

  const std::size_t size = payload_.size();
  if (!firstSent_) {
    firstSent_ = true;
    // Up to 7 bytes fit beside the control byte, which is then simply the length.
    if (size <= 7) {
      offset_ = size;
      state_ = State::Done;
      return frame(static_cast<uint8_t>(size), {}, 0, size);
    }
    // The 12-bit length spans two bytes: 300 is 0x12C, sent as 0x11 0x2C with 6 payload bytes,
    // leaving 294 for 42 consecutive frames.
    const uint8_t lengthLow = static_cast<uint8_t>(size & 0xFF);
    offset_ = 6;
    state_ = State::WaitingForFlowControl;
    due_ = now + options_.flowControlTimeout;
    return frame(static_cast<uint8_t>(0x10 | (size >> 8)), std::span<const uint8_t>(&lengthLow, 1), 0, 6);
  }

  const std::size_t count = std::min<std::size_t>(7, size - offset_);
  FrameData out = frame(static_cast<uint8_t>(0x20 | sequence_), {}, offset_, count);
  offset_ += count;
  // The number wraps from 15 to 0, not back to 1.
  sequence_ = static_cast<uint8_t>((sequence_ + 1) & 0x0F);
  // The end is tested before the block count, so a message that finishes exactly on a block
  // boundary does not wait for another flow control.
  if (offset_ >= size) {
    state_ = State::Done;
  } else if (blockSize_ != 0 && ++blockSent_ == blockSize_) {
    state_ = State::WaitingForFlowControl;
    due_ = now + options_.flowControlTimeout;
  } else {
    // Spacing runs from the actual poll time, so a late poll does not cause a burst of overdue
    // frames.
    due_ = now + separation_;
  }
  return out;
}

void IsoTpSender::onFrame(const FrameData& frame, IsoTpTime now) {
  if (state_ != State::WaitingForFlowControl) return;
  const auto fc = parseIsoTpFlowControl(frame);
  if (!fc) return;
  switch (fc->rawStatus) {
    case static_cast<uint8_t>(IsoTpFlowStatus::ContinueToSend):
      state_ = State::Sending;
      waits_ = 0;
      blockSize_ = fc->blockSize;
      blockSent_ = 0;
      separation_ = isoTpSeparationTime(fc->stMin);
      due_ = now;  // the first frame of a block may follow the flow control at once
      return;
    case static_cast<uint8_t>(IsoTpFlowStatus::Wait):
      // With a limit of 10 the eleventh wait in a row fails; each accepted one restarts the
      // timeout.
      if (++waits_ > options_.maxWaitFrames) {
        fail(Failure::TooManyWaits);
      } else {
        due_ = now + options_.flowControlTimeout;
      }
      return;
    case static_cast<uint8_t>(IsoTpFlowStatus::Overflow):
      fail(Failure::Overflow);
      return;
    default:
      fail(Failure::InvalidFlowControl);
      return;
  }
}

std::optional<IsoTpTime> IsoTpSender::nextEvent() const {
  if (busy()) return due_;
  return std::nullopt;
}

// --- receiver -----------------------------------------------------------------

IsoTpReceiver::IsoTpReceiver(IsoTpOptions options, Config config) : options_(options), config_(config) {
  config_.flowControl.status = IsoTpFlowStatus::ContinueToSend;
}

void IsoTpReceiver::reset() {
  state_ = State::Idle;
  failure_ = Failure::None;
  data_.clear();
  total_ = 0;
  sequence_ = 1;
  blockCount_ = 0;
  deadline_ = IsoTpTime{0};
}

IsoTpReceiver::Step IsoTpReceiver::onFrame(const FrameData& frame, IsoTpTime now) {
  Step step;
  switch (isoTpFrameType(frame)) {
    case IsoTpFrameType::Single: {
      const std::size_t length = frame[0] & 0x0F;
      // Rejected before the reset, so a malformed single frame leaves a reception in progress
      // untouched.
      if (length == 0 || length > frame.size() - 1) return step;
      reset();
      data_.assign(frame.begin() + 1, frame.begin() + 1 + length);
      state_ = State::Done;
      step.complete = true;
      return step;
    }
    case IsoTpFrameType::First: {
      // Six data bytes are copied from bytes 2 to 7 below, so a shorter frame cannot be used.
      if (frame.size() < 8) return step;
      const std::size_t total = (std::size_t{frame[0] & 0x0Fu} << 8) | frame[1];
      if (total == 0 || total > config_.maxMessage) {
        // 0 announces a length beyond 4095 bytes (escape form): more than we take.
        reset();
        // Must follow the reset, which sets the state to Idle and clears the failure.
        state_ = State::Failed;
        failure_ = Failure::Overflow;
        step.flowControl = isoTpFlowControlFrame({IsoTpFlowStatus::Overflow, 0, 0}, options_);
        return step;
      }
      if (total < 8) return step;  // would have fitted a single frame: not a valid first frame
      reset();
      total_ = total;
      data_.assign(frame.begin() + 2, frame.begin() + 8);
      state_ = State::Receiving;
      deadline_ = now + options_.consecutiveFrameTimeout;
      step.flowControl = isoTpFlowControlFrame(config_.flowControl, options_);
      return step;
    }
    case IsoTpFrameType::Consecutive: {
      if (state_ != State::Receiving || frame.size() < 2) return step;
      // A repeated frame also lands here. Under Ignore the deadline is not extended, so stray
      // frames cannot keep a stalled reception alive.
      if ((frame[0] & 0x0F) != sequence_) {
        if (config_.wrongSequence == SequencePolicy::Abort) {
          state_ = State::Failed;
          failure_ = Failure::WrongSequence;
        }
        return step;
      }
      sequence_ = static_cast<uint8_t>((sequence_ + 1) & 0x0F);
      // Caps the copy at what is still missing, which drops padding: for a total of 10, the first
      // frame gave 6, so 4 of the next 7 bytes are taken.
      const std::size_t take = std::min(total_ - data_.size(), frame.size() - 1);
      data_.insert(data_.end(), frame.begin() + 1, frame.begin() + 1 + static_cast<std::ptrdiff_t>(take));
      if (data_.size() >= total_) {
        state_ = State::Done;
        step.complete = true;
        return step;
      }
      deadline_ = now + options_.consecutiveFrameTimeout;
      // Counts only frames that leave the message incomplete; block size 0 asks for no flow
      // control after the first.
      if (config_.flowControl.blockSize != 0 && ++blockCount_ == config_.flowControl.blockSize) {
        blockCount_ = 0;
        step.flowControl = isoTpFlowControlFrame(config_.flowControl, options_);
      }
      return step;
    }
    case IsoTpFrameType::FlowControl:
    case IsoTpFrameType::Unknown:
      return step;
  }
  return step;
}

void IsoTpReceiver::poll(IsoTpTime now) {
  // The bytes gathered so far stay in data_, so message() is meaningful only in state Done.
  if (state_ == State::Receiving && now >= deadline_) {
    state_ = State::Failed;
    failure_ = Failure::Timeout;
  }
}

std::optional<IsoTpTime> IsoTpReceiver::nextEvent() const {
  if (state_ == State::Receiving) return deadline_;
  return std::nullopt;
}

}  // namespace twk
