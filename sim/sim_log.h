#pragma once
// What happened in a simulation, for tests to check: every frame the tester
// sent, every call of the simulated driver, and what each diagnostic server
// was asked and answered. Times are simulated microseconds.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/can_frame.h"
#include "sim/bus_pins.h"
#include "sim/node.h"

namespace twk::sim {

struct SentFrameRecord {
  SimTime time{0};
  BusPins pins = BusPins::Obd6_14;  // the bus the channel was on
  bool onBus = false;               // reached the bus: right bit rate, bus not silent
  uint32_t protocolID = 0;
  uint32_t txFlags = 0;
  uint32_t id = 0;
  bool extended = false;
  FrameData data;
};

struct DriverCallRecord {
  SimTime time{0};
  std::string function;  // "PassThruOpen", ...
  int32_t status = 0;
  std::string args;      // JSON object text
};

struct ServerRequestRecord {
  SimTime time{0};
  std::string server;
  uint32_t requestID = 0;
  uint32_t responseID = 0;
  std::vector<uint8_t> request;
};

struct ServerReplyRecord {
  SimTime time{0};        // when the reply ended: its last frame, or giving up
  std::string server;
  std::vector<uint8_t> reply;
  std::string outcome;    // "sent", or why it was abandoned ("no flow control", "overflow", ...)
};

// Bounded so that a long run cannot eat the memory; what falls off is counted.
template <class T>
class BoundedLog {
 public:
  explicit BoundedLog(std::size_t limit) : limit_(limit) {}
  void add(T record) {
    if (records_.size() == limit_) {
      records_.pop_front();
      ++dropped_;
    }
    records_.push_back(std::move(record));
  }
  const std::deque<T>& records() const { return records_; }
  std::size_t dropped() const { return dropped_; }
  void clear() {
    records_.clear();
    dropped_ = 0;
  }

 private:
  std::size_t limit_;
  std::deque<T> records_;
  std::size_t dropped_ = 0;
};

// A frame a tester sent that a read-only checker did not allow.
struct TxViolationRecord {
  SimTime time{0};
  std::string checker;
  uint32_t id = 0;
  FrameData data;
  std::string why;
};

struct SimLog {
  BoundedLog<SentFrameRecord> sent{100000};
  BoundedLog<DriverCallRecord> calls{20000};
  BoundedLog<ServerRequestRecord> requests{20000};
  BoundedLog<ServerReplyRecord> replies{20000};
  BoundedLog<TxViolationRecord> txViolations{1000};

  void clear() {
    txViolations.clear();
    sent.clear();
    calls.clear();
    requests.clear();
    replies.clear();
  }
};

// The whole log as one JSON object: {"sent": [...], "calls": [...],
// "requests": [...], "replies": [...], "tx_violations": [...], "dropped": {...}}.
std::string simLogJSON(const SimLog& log);

}  // namespace twk::sim
