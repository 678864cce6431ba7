#pragma once
// ISO-TP (ISO 15765-2) over classic CAN with normal addressing: a sender and a
// receiver as small state machines. Their owner feeds them the data bytes of
// the frames it gets and a monotonic clock, and puts the frames they hand out
// on the bus; they do no I/O and keep no time of their own. Every path ends in
// a defined state: Done, or Failed with the reason.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/can_frame.h"

namespace twk {

// Any monotonic origin the owner chooses (a simulation's start, the steady clock).
using IsoTpTime = std::chrono::microseconds;

// The largest message a 12-bit first-frame length can announce.
constexpr std::size_t kIsoTpMaxMessage = 4095;

enum class IsoTpFrameType : uint8_t { Single, First, Consecutive, FlowControl, Unknown };
// From the protocol control byte; an empty frame is Unknown.
IsoTpFrameType isoTpFrameType(const FrameData& frame);

enum class IsoTpFlowStatus : uint8_t { ContinueToSend = 0, Wait = 1, Overflow = 2 };

struct IsoTpFlowControl {
  IsoTpFlowStatus status = IsoTpFlowStatus::ContinueToSend;
  uint8_t blockSize = 0;  // consecutive frames before the next flow control; 0: no limit
  uint8_t stMin = 0;      // separation time code, see isoTpSeparationTime
};

// Separation time of an STmin code: 0x00-0x7F milliseconds, 0xF1-0xF9 100-900
// microseconds; reserved codes count as the longest time, 127 ms.
IsoTpTime isoTpSeparationTime(uint8_t stMin);

// How frames are laid out on the wire.
struct IsoTpOptions {
  std::optional<uint8_t> padding = uint8_t{0x00};  // fill every frame to 8 bytes; none: send only the bytes used
  IsoTpTime flowControlTimeout = std::chrono::milliseconds(1000);        // sender waiting for flow control (N_Bs)
  IsoTpTime consecutiveFrameTimeout = std::chrono::milliseconds(1000);   // receiver waiting for the next frame (N_Cr)
  unsigned maxWaitFrames = 10;  // flow-control "wait" frames a sender accepts in a row (N_WFTmax)
};

FrameData isoTpFlowControlFrame(const IsoTpFlowControl& fc, const IsoTpOptions& options);

// A flow-control frame's content, or none when the frame is not one (an
// unknown flow status is reported as such: the caller decides).
struct IsoTpParsedFlowControl {
  uint8_t rawStatus = 0;
  uint8_t blockSize = 0;
  uint8_t stMin = 0;
};
std::optional<IsoTpParsedFlowControl> parseIsoTpFlowControl(const FrameData& frame);

// Sends one message: a single frame, or a first frame followed by consecutive
// frames paced by the receiver's flow control.
class IsoTpSender {
 public:
  enum class State : uint8_t { Idle, Sending, WaitingForFlowControl, Done, Failed };
  enum class Failure : uint8_t {
    None,
    InvalidLength,        // empty or longer than kIsoTpMaxMessage
    FlowControlTimeout,   // no flow control within flowControlTimeout
    Overflow,             // the receiver answered "overflow"
    TooManyWaits,         // more than maxWaitFrames "wait" frames in a row
    InvalidFlowControl,   // a flow status that does not exist
  };

  explicit IsoTpSender(IsoTpOptions options = {});

  // Begins a message, abandoning one in progress. False (state Failed,
  // InvalidLength) when the payload cannot be sent.
  bool start(std::span<const uint8_t> payload, IsoTpTime now);
  // The next frame to put on the bus, when one is due at now; also runs out
  // the flow-control timeout. Call again until it gives nothing.
  std::optional<FrameData> poll(IsoTpTime now);
  // A frame from the receiving side; only flow-control frames are looked at,
  // and only while one is awaited.
  void onFrame(const FrameData& frame, IsoTpTime now);
  // When poll has something to do next; none while idle, done or failed.
  std::optional<IsoTpTime> nextEvent() const;

  State state() const { return state_; }
  Failure failure() const { return failure_; }
  bool busy() const { return state_ == State::Sending || state_ == State::WaitingForFlowControl; }
  void reset();

 private:
  void fail(Failure f);
  FrameData frame(uint8_t pci0, std::span<const uint8_t> head, std::size_t from, std::size_t count) const;

  IsoTpOptions options_;
  State state_ = State::Idle;
  Failure failure_ = Failure::None;
  std::vector<uint8_t> payload_;
  std::size_t offset_ = 0;       // bytes of the payload already sent
  bool firstSent_ = false;       // single or first frame is out
  uint8_t sequence_ = 1;         // of the next consecutive frame
  uint8_t blockSize_ = 0;
  uint8_t blockSent_ = 0;
  IsoTpTime separation_{0};
  unsigned waits_ = 0;
  IsoTpTime due_{0};             // Sending: next frame; WaitingForFlowControl: deadline
};

// What a consecutive frame with an unexpected sequence number does: ISO aborts
// the reception; some readers only skip that frame and wait on.
enum class IsoTpSequencePolicy : uint8_t { Abort, Ignore };

struct IsoTpReceiverConfig {
  IsoTpFlowControl flowControl{};  // what the receiver asks of the sender (the status is always ContinueToSend)
  IsoTpSequencePolicy wrongSequence = IsoTpSequencePolicy::Abort;
  std::size_t maxMessage = kIsoTpMaxMessage;
};

// Reassembles one message at a time and says which flow-control frames to send.
class IsoTpReceiver {
 public:
  enum class State : uint8_t { Idle, Receiving, Done, Failed };
  enum class Failure : uint8_t {
    None,
    WrongSequence,  // a consecutive frame out of order (with the Abort policy)
    Timeout,        // no consecutive frame within consecutiveFrameTimeout
    Overflow,       // announced length above the receiver's limit; answered "overflow"
  };
  using SequencePolicy = IsoTpSequencePolicy;
  using Config = IsoTpReceiverConfig;

  // What one frame gave.
  struct Step {
    std::optional<FrameData> flowControl;  // send it to the sender now
    bool complete = false;                 // message() holds a whole message
  };

  explicit IsoTpReceiver(IsoTpOptions options = {}, Config config = {});

  // A frame from the sending side. A single frame or a new first frame always
  // starts afresh (a reception in progress is dropped); flow-control frames
  // and frames that break the rules are ignored.
  Step onFrame(const FrameData& frame, IsoTpTime now);
  // Runs out the consecutive-frame timeout.
  void poll(IsoTpTime now);
  std::optional<IsoTpTime> nextEvent() const;

  State state() const { return state_; }
  Failure failure() const { return failure_; }
  // The message of the last completion (Done).
  const std::vector<uint8_t>& message() const { return data_; }
  void reset();

 private:
  IsoTpOptions options_;
  Config config_;
  State state_ = State::Idle;
  Failure failure_ = Failure::None;
  std::vector<uint8_t> data_;
  std::size_t total_ = 0;
  uint8_t sequence_ = 1;   // expected next
  uint8_t blockCount_ = 0;
  IsoTpTime deadline_{0};
};

}  // namespace twk
