#pragma once
// The mechanism every brand reader shares: one request task per make, one
// query at a time that sends a request of the fixed tables and waits for its
// reply, and the reply matcher that the CAN reader task calls for every frame
// (its own ISO-TP reassembly and flow control, since the channel is raw CAN).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/can_frame.h"
#include "common/error.h"
#include "common/sync.h"
#include "vehicle/read_requests.h"
#include "vehicle/reader_traffic.h"

namespace twk {

class J2534Connection;

using SteadyTime = std::chrono::steady_clock::time_point;

// A "response pending" (0x78) reply keeps a query waiting this long at most.
constexpr auto kResponsePendingLimit = std::chrono::seconds(5);
// Messages longer than this are not reassembled (what a 12-bit length can announce).
constexpr std::size_t kReassemblyLimit = 4095;

class BrandReader {
 public:
  // name: used in the timeout error ("timeout <name>"); stoppedText: the
  // error of a query ended by a stop.
  explicit BrandReader(std::string name, std::string stoppedText = "odczyt zatrzymany");

  // Called after each request the query wrote successfully (set before the first start).
  std::function<void(uint32_t id, std::span<const uint8_t> bytes)> onWritten;

  // The task body gets the connection and the reader; it returns when the
  // reader is stopped (or ends by itself).
  using TaskBody = std::function<void(BrandReader&, std::shared_ptr<J2534Connection>)>;
  // Under the control lock: stops a running task, then, when the connection is
  // open and the readers may transmit, runs before() and starts a new task.
  void start(std::shared_ptr<J2534Connection> connection, TaskBody body, const std::function<void()>& before = {});
  // Stops the task and waits until it has ended (returns at once when none runs).
  void stop();
  bool running();
  // Waits for a task that ends by itself (never stops it); true when none runs within the time.
  bool waitEnded(std::chrono::milliseconds limit) { return tasks_.waitFor(limit); }

  // One request and its reply (what the table's reply rule hands over).
  Result<std::vector<uint8_t>> query(const std::shared_ptr<J2534Connection>& connection, const ReadRequest& request,
                                     std::chrono::milliseconds timeout);
  // The reply matcher; on the task that received the frame.
  void observe(const CANFrame& frame);

  // Stop-aware pause; false when the reader was stopped meanwhile.
  bool pause(std::chrono::milliseconds d);
  bool stopRequested();

  // Tests: whether a query is waiting.
  bool hasPendingRequest();

  // The reader's own traffic since its counts were last reset.
  using Traffic = ReaderTraffic;
  Traffic traffic() const { return {receivedFrames_.load(), sentRequests_.load(), receivedIDCount_.load()}; }
  void resetTraffic();

 private:
  struct Handover {
    bool done = false;
    std::vector<uint8_t> reply;
    Error error;
  };
  struct Pending {
    const ReadRequest* request = nullptr;
    std::shared_ptr<J2534Connection> connection;  // flow control goes through the query's own connection
    SteadyTime deadline;
    std::optional<SteadyTime> pendingLimit;  // set by the first "response pending"
    std::size_t total = 0;                   // announced by a first frame; 0 before
    uint8_t nextSeq = 0;
    std::vector<uint8_t> data;
    std::shared_ptr<Handover> handover;
  };

  // With mu_ held: no request pending any more.
  void dropPendingLocked();
  // With mu_ held: one more frame taken into a reply, on that identifier.
  void countReceivedLocked(uint32_t id);
  // With mu_ held: a complete message for the pending request.
  void messageLocked(std::vector<uint8_t> message);
  void finishLocked(std::vector<uint8_t> reply, Error error);

  std::string name_;
  std::string stoppedText_;
  std::mutex controlMu_;  // a whole stop-and-start
  std::mutex mu_;         // the pending request and the stop signal
  std::condition_variable cv_;
  std::optional<Pending> pending_;
  // The response identifier of the pending request, set with it under mu_;
  // read without the lock. No CAN identifier has all 32 bits set.
  static constexpr uint32_t kNothingAwaited = 0xFFFFFFFF;
  std::atomic<uint32_t> awaited_{kNothingAwaited};
  std::optional<StopSignal> stop_;
  WaitGroup tasks_;
  std::atomic<int64_t> receivedFrames_{0};
  std::atomic<int64_t> sentRequests_{0};
  // The identifiers replies came on (a reader awaits one or two): guarded by
  // mu_, their number readable without it.
  std::vector<uint32_t> receivedIDs_;
  std::atomic<int32_t> receivedIDCount_{0};
};

// The one rule whether brand readers may transmit at all: no service procedure
// may be active. Every start and every write asks it.
bool brandReadersMayTransmit();
// The warning shown when a reader start is refused.
std::string brandReaderRefusalText();

// A fixed-period tick that keeps at most one tick undelivered.
class ReaderTicker {
 public:
  ReaderTicker(std::chrono::milliseconds period, SteadyTime start) : period_(period), next_(start + period) {}
  bool due(SteadyTime now) const { return next_ <= now; }
  // Takes the due tick; ticks missed meanwhile are merged into it.
  void take(SteadyTime now) {
    while (next_ <= now) next_ += period_;
  }
  SteadyTime next() const { return next_; }

 private:
  std::chrono::milliseconds period_;
  SteadyTime next_;
};

// Waits until the earliest ticker is due or the reader stops; the index of a
// due ticker, none when stopped.
std::optional<std::size_t> waitForTick(BrandReader& reader, std::span<ReaderTicker* const> tickers);

}  // namespace twk
