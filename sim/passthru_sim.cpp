/*
 * Answers the J2534 calls on behalf of an interface that exists only in memory, joined to the
 * virtual buses of a Simulation. A call takes mu_, notes its arguments in a CallRecord, passes
 * startCallLocked(), checks its parameters, does its work and leaves through finishLocked(), which
 * logs it. Received frames go from a bus to Channel::deliver(), through the filters into the
 * channel's queue, and from there to readMsgs(). Simulated time does not run by itself:
 * catchUpLocked() moves it on at the start of a call and during a waiting read. Functions ending
 * in Locked expect mu_ to be held.
 */
#include "sim/passthru_sim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>

#include "common/hex.h"
#include "sim/msg_filter.h"

namespace twk::sim {
namespace jc = twk::j2534;
using json = nlohmann::json;

namespace {

constexpr std::size_t kRxCapacity = 8192;  // messages a channel buffers; beyond it the oldest go
constexpr std::size_t kMaxFilters = 10;
constexpr std::size_t kMaxCANMessage = 12;  // identifier and 8 data bytes
constexpr uint32_t kBatteryMillivolts = 12600;

// J2534 text buffers hold 80 characters with the terminating zero.
void copyText(char* out, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 79);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Identifiers stand most significant byte first: 00 00 07 E8 reads as 0x7E8. The bytes are widened
// before the shift, since a large first byte shifted by 24 would not fit a signed int.
uint32_t readID(const uint8_t* d) {
  return uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | uint32_t{d[3]};
}

void writeID(uint8_t* d, uint32_t id) {
  d[0] = static_cast<uint8_t>(id >> 24);
  d[1] = static_cast<uint8_t>(id >> 16);
  d[2] = static_cast<uint8_t>(id >> 8);
  d[3] = static_cast<uint8_t>(id);
}

// Runs before the parameters are checked, so it takes a null message and caps the length at 12
// bytes whatever DataSize claims.
std::string msgHex(const jc::PassThruMsg* m) {
  if (!m) return {};
  return hexBytes(std::span<const uint8_t>(m->Data, std::min<std::size_t>(m->DataSize, kMaxCANMessage)), '\0');
}

// What GetLastError says after a scripted failure that brings no text of its own.
std::string scriptedText(int32_t status) { return fmt::format("simulated failure, status {}", status); }

// An open name or other text may not be valid UTF-8; the replace handler puts a substitute
// character there, where dump() would otherwise throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

bool isSupportedBitRate(uint32_t baud) {
  static constexpr uint32_t kRates[] = {33333, 50000, 83333, 100000, 125000, 250000, 500000, 800000, 1000000};
  return std::find(std::begin(kRates), std::end(kRates), baud) != std::end(kRates);
}

// Lives as long as one call. Arguments and results are added as the call goes on, so the log shows
// what was known at the point where it returned.
struct SimPassThru::CallRecord {
  std::string function;
  json args = json::object();
};

// A connected channel and its place on a bus. The bus keeps a pointer to it while attached, so it
// must not be copied or moved; channels_ holds it by unique_ptr. It has no lock of its own and
// relies on the driver's mu_.
struct SimPassThru::Channel : BusTap {
  struct Rx {
    uint32_t timestamp;
    uint32_t rxStatus;
    uint32_t id;
    bool extended;
    FrameData data;
  };

  uint32_t id = 0;
  uint32_t protocolID = 0;
  uint32_t baud = 0;
  bool loopback = false;
  bool carries11 = true;  // identifier lengths the channel was connected for
  bool carries29 = true;
  std::optional<BusPins> pins;  // none: a pin-switched channel whose pins are not chosen yet
  // Set together with pins, so a channel with chosen pins also has a bus. writeMsgs() tests pins
  // and then uses bus on that ground.
  VirtualBus* bus = nullptr;
  std::vector<MsgFilter> filters;
  uint32_t nextFilterID = 1;
  std::deque<Rx> rx;
  std::size_t overflowed = 0;

  // Leaves the bus first, or it would go on delivering to a dead channel. The Simulation must
  // therefore still exist when channels go.
  ~Channel() override {
    if (bus) bus->detach(this);
  }
  uint32_t bitRate() const override { return baud; }
  void deliver(const CANFrame& f, SimTime) override { offer(f.ID, f.Extended, f.Data, f.Timestamp, 0); }

  // Takes both frames from the bus and echoes of the channel's own writes. A frame is dropped in
  // silence if its identifier length is not carried or the filters refuse it.
  void offer(uint32_t frameID, bool extended, const FrameData& data, uint32_t timestamp, uint32_t status) {
    if (!(extended ? carries29 : carries11)) return;
    uint8_t message[kMaxCANMessage];
    writeID(message, frameID);
    std::copy(data.begin(), data.end(), message + 4);
    // The filters see the same layout the client gets, four identifier bytes and then the data, so
    // a filter may also match on data bytes.
    if (!filtersAdmit(filters, std::span<const uint8_t>(message, 4 + data.size()), extended)) return;
    if (rx.size() == kRxCapacity) {
      rx.pop_front();
      ++overflowed;
    }
    rx.push_back({timestamp, status | (extended ? jc::kCAN29BitID : 0u), frameID, extended, data});
  }

  // Leaves the old bus before joining the new one, so a channel is on one bus at most. Messages
  // already queued and the filters stay.
  void moveTo(VirtualBus* b) {
    if (bus) bus->detach(this);
    bus = b;
    if (bus) bus->attach(this);
  }
};

SimPassThru::SimPassThru(std::unique_ptr<Simulation> sim, DeviceInfo info, SimClockMode clock)
    : sim_(std::move(sim)), info_(std::move(info)), clockMode_(clock), origin_(std::chrono::steady_clock::now()) {}

// Defined here because destroying channels_ needs the complete Channel type.
SimPassThru::~SimPassThru() = default;

// --- time, faults and bookkeeping ---------------------------------------------

SimTime SimPassThru::clockLocked() const {
  if (clockMode_ == SimClockMode::Virtual) return virtualNow_;
  return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - origin_);
}

void SimPassThru::catchUpLocked() {
  const SimTime now = std::max(clockLocked(), sim_->now());
  // Stops at the planned moment first, so frames before it still reach the channels and later ones
  // find none. With the unplug at 500 ms and now at 800 ms, time goes to 500, the channels are
  // dropped, and then it goes on to 800.
  if (unplugAt_ && *unplugAt_ <= now) {
    sim_->advanceTo(*unplugAt_);
    checkUnplugLocked();
  }
  sim_->advanceTo(now);
}

void SimPassThru::checkUnplugLocked() {
  if (!unplugAt_ || *unplugAt_ > sim_->now()) return;
  unplugAt_.reset();
  unplugged_ = true;
  dropEverythingLocked();
}

// Destroying the channels takes them off their buses. The wake-up lets a read waiting in another
// thread notice that its channel is gone.
void SimPassThru::dropEverythingLocked() {
  channels_.clear();
  deviceOpen_ = false;
  deviceID_ = 0;
  cv_.notify_all();
}

// The pointer holds good only while mu_ is held: another thread may erase the channel once it is
// released.
SimPassThru::Channel* SimPassThru::channelLocked(uint32_t channelID) {
  auto it = channels_.find(channelID);
  return it == channels_.end() ? nullptr : it->second.get();
}

int32_t SimPassThru::finishLocked(CallRecord& call, int32_t status, const std::string& errorText) {
  // Success leaves the old text, so PassThruGetLastError still tells the last failure after later
  // calls went well.
  if (status != jc::kStatusNoError) lastError_ = errorText;
  sim_->log().calls.add({sim_->now(), call.function, status, dump(call.args)});
  return status;
}

int32_t SimPassThru::scriptedLocked(CallRecord& call, CallFault* fault) {
  call.args["scripted"] = true;
  return finishLocked(call, fault->status, fault->description.value_or(scriptedText(fault->status)));
}

// Every call begins here: time catches up, a scripted fault or a pulled-out
// interface may end it at once (the status to return). A fault that scripts a
// result rather than a status is handed to the call to apply.
std::optional<int32_t> SimPassThru::startCallLocked(CallRecord& call, CallFault** scripted) {
  // Time comes first, so an unplug that fell due since the last call already counts for this one.
  // A scripted failure goes before the unplugged state and the parameter checks.
  catchUpLocked();
  CallFault* fault = nextCallFault(callFaults_, call.function);
  if (fault && fault->status != jc::kStatusNoError) return scriptedLocked(call, fault);
  // PassThruGetLastError still works when unplugged, so the client can learn the reason.
  if (unplugged_ && call.function != "PassThruGetLastError")
    return finishLocked(call, jc::kErrDeviceNotConnected, "the interface is not connected (unplugged)");
  if (scripted) *scripted = fault;
  return std::nullopt;
}

std::optional<int32_t> SimPassThru::requireDeviceLocked(CallRecord& call, uint32_t deviceID) {
  if (deviceOpen_ && deviceID == deviceID_) return std::nullopt;
  return finishLocked(call, jc::kErrInvalidDeviceID, fmt::format("device {} is not open", deviceID));
}

// On null the failure is already logged and status is set; the caller returns it without calling
// finishLocked() again.
SimPassThru::Channel* SimPassThru::requireChannelLocked(CallRecord& call, uint32_t channelID, int32_t& status) {
  if (Channel* ch = channelLocked(channelID)) return ch;
  status = finishLocked(call, jc::kErrInvalidChannelID, fmt::format("channel {} is not connected", channelID));
  return nullptr;
}

void SimPassThru::addCallFault(CallFault fault) {
  std::lock_guard lock(mu_);
  callFaults_.push_back(std::move(fault));
}

void SimPassThru::clearCallFaults() {
  std::lock_guard lock(mu_);
  callFaults_.clear();
}

void SimPassThru::setUnplugged(bool unplugged) {
  std::lock_guard lock(mu_);
  // Brings in what happened up to this moment before the state changes. Plugging in again restores
  // nothing: the client has to open and connect anew.
  catchUpLocked();
  unplugAt_.reset();
  unplugged_ = unplugged;
  if (unplugged) dropEverythingLocked();
  cv_.notify_all();
}

void SimPassThru::unplugAt(SimTime at) {
  std::lock_guard lock(mu_);
  unplugAt_ = at;
  // A moment that has passed takes effect here. For a later one, the wake-up makes a waiting read
  // reckon its next stop with the new moment.
  catchUpLocked();
  cv_.notify_all();
}

void SimPassThru::advance(SimTime by) {
  std::lock_guard lock(mu_);
  if (clockMode_ != SimClockMode::Virtual) return;
  // Counts from the simulation's time if that is ahead: at 100 ms a step of 50 leads to 150.
  virtualNow_ = std::max(virtualNow_, sim_->now()) + by;
  catchUpLocked();
  cv_.notify_all();
}

SimTime SimPassThru::now() {
  std::lock_guard lock(mu_);
  catchUpLocked();
  return sim_->now();
}

std::string SimPassThru::logJSON() {
  std::lock_guard lock(mu_);
  return simLogJSON(sim_->log());
}

void SimPassThru::clearLog() {
  std::lock_guard lock(mu_);
  sim_->log().clear();
}

// --- device -------------------------------------------------------------------

int32_t SimPassThru::open(const void* name, uint32_t* deviceID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruOpen"};
  // Reads at most 256 characters, in case the name has no terminating zero.
  call.args["name"] = name ? json(std::string(static_cast<const char*>(name),
                                              strnlen(static_cast<const char*>(name), 256)))
                           : json(nullptr);
  if (auto st = startCallLocked(call)) return *st;
  if (!deviceID) return finishLocked(call, jc::kErrNullParameter, "PassThruOpen: no place for the device id");
  if (deviceOpen_) return finishLocked(call, jc::kErrDeviceInUse, "the interface is already open");
  deviceOpen_ = true;
  // Numbers count up across closes, so a client that still uses the id of an earlier open gets
  // ERR_INVALID_DEVICE_ID.
  deviceID_ = nextDeviceID_++;
  *deviceID = deviceID_;
  call.args["device"] = deviceID_;
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::close(uint32_t deviceID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruClose"};
  call.args["device"] = deviceID;
  if (auto st = startCallLocked(call)) return *st;
  if (auto st = requireDeviceLocked(call, deviceID)) return *st;
  // Closing also removes the channels; a read waiting on one ends with ERR_INVALID_CHANNEL_ID.
  dropEverythingLocked();
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::readVersion(uint32_t deviceID, char* firmware, char* dll, char* api) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruReadVersion"};
  call.args["device"] = deviceID;
  if (auto st = startCallLocked(call)) return *st;
  if (auto st = requireDeviceLocked(call, deviceID)) return *st;
  if (!firmware || !dll || !api) return finishLocked(call, jc::kErrNullParameter, "PassThruReadVersion: null buffer");
  copyText(firmware, info_.firmwareVersion);
  copyText(dll, info_.dllVersion);
  copyText(api, info_.apiVersion);
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::getLastError(char* description) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruGetLastError"};
  if (auto st = startCallLocked(call)) return *st;
  // Not through finishLocked: asking for the last error must not replace it.
  const int32_t result = description ? jc::kStatusNoError : jc::kErrNullParameter;
  if (description) copyText(description, lastError_);
  call.args["description"] = lastError_;
  sim_->log().calls.add({sim_->now(), call.function, result, dump(call.args)});
  return result;
}

int32_t SimPassThru::unsupported(const char* function) {
  std::lock_guard lock(mu_);
  CallRecord call{function};
  if (auto st = startCallLocked(call)) return *st;
  return finishLocked(call, jc::kErrNotSupported, fmt::format("{} is not supported by the simulated interface", function));
}

// --- channels -----------------------------------------------------------------

int32_t SimPassThru::connect(uint32_t deviceID, uint32_t protocolID, uint32_t flags, uint32_t baud,
                             uint32_t* channelID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruConnect"};
  call.args = {{"device", deviceID}, {"protocol", protocolID}, {"flags", flags}, {"baud", baud}};
  if (auto st = startCallLocked(call)) return *st;
  if (auto st = requireDeviceLocked(call, deviceID)) return *st;
  if (!channelID) return finishLocked(call, jc::kErrNullParameter, "PassThruConnect: no place for the channel id");
  if (protocolID != jc::kProtocolCAN && protocolID != jc::kProtocolCANPinSwitched)
    return finishLocked(call, jc::kErrInvalidProtocolID, fmt::format("protocol 0x{:X} is not offered", protocolID));
  if (!isSupportedBitRate(baud))
    return finishLocked(call, jc::kErrInvalidBaudrate, fmt::format("bit rate {} is not offered", baud));
  // One channel per protocol, so at most two at once: plain CAN and pin-switched CAN.
  for (const auto& [id, ch] : channels_)
    if (ch->protocolID == protocolID)
      return finishLocked(call, jc::kErrChannelInUse, fmt::format("protocol 0x{:X} is already connected", protocolID));
  // Most interfaces carry both identifier lengths whatever the flags say and
  // let the filters decide; a strict one carries what the flags name.
  auto ch = std::make_unique<Channel>();
  // No flags give 11-bit only, the 29-bit flag gives 29-bit only, and the flag for both gives
  // both, whether or not the 29-bit one is set beside it.
  if (info_.strictIdFlags) {
    const bool both = (flags & jc::kCANIDBoth) != 0;
    const bool only29 = (flags & jc::kCAN29BitID) != 0;
    ch->carries11 = both || !only29;
    ch->carries29 = both || only29;
  }
  ch->id = nextChannelID_++;
  ch->protocolID = protocolID;
  ch->baud = baud;
  // Plain CAN is tied to pins 6 and 14 and hears the bus at once. A pin-switched channel has no
  // bus until SET_CONFIG chooses its pins; until then it receives nothing and writes are refused.
  if (protocolID == jc::kProtocolCAN) {
    ch->pins = BusPins::Obd6_14;
    ch->moveTo(&sim_->bus(BusPins::Obd6_14));
  }
  *channelID = ch->id;
  call.args["channel"] = ch->id;
  channels_.emplace(ch->id, std::move(ch));
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::disconnect(uint32_t channelID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruDisconnect"};
  call.args["channel"] = channelID;
  if (auto st = startCallLocked(call)) return *st;
  int32_t status = 0;
  if (!requireChannelLocked(call, channelID, status)) return status;
  channels_.erase(channelID);
  cv_.notify_all();
  return finishLocked(call, jc::kStatusNoError, "");
}

// Counts only reads asleep on a real clock, since a virtual clock jumps instead of sleeping. False
// means none did within the limit.
bool SimPassThru::waitUntilAReadWaits(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return readWaitsCv_.wait_for(lock, limit, [&] { return waitingReads_ > 0; });
}

int32_t SimPassThru::readMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs, uint32_t timeout) {
  std::unique_lock lock(mu_);
  CallRecord call{"PassThruReadMsgs"};
  call.args = {{"channel", channelID}, {"timeout", timeout}};
  CallFault* fault = nullptr;
  if (auto st = startCallLocked(call, &fault)) return *st;
  if (!msgs || !numMsgs) return finishLocked(call, jc::kErrNullParameter, "PassThruReadMsgs: null parameter");
  call.args["requested"] = *numMsgs;
  int32_t status = 0;
  Channel* ch = requireChannelLocked(call, channelID, status);
  if (!ch) return status;
  const uint32_t wanted = *numMsgs;
  *numMsgs = 0;

  // A scripted message goes straight into the caller's buffer, past the queue and the filters. Its
  // DataSize can be scripted apart from the bytes copied; without that, 8 data bytes give 12.
  if (fault && fault->message && wanted > 0) {
    const ScriptedMessage& s = *fault->message;
    jc::PassThruMsg& m = msgs[0];
    m = {};
    m.ProtocolID = s.protocolID.value_or(ch->protocolID);
    m.RxStatus = s.rxStatus;
    writeID(m.Data, s.id);
    const std::size_t n = std::min<std::size_t>(s.data.size(), jc::kMsgDataCapacity - 4);
    std::copy_n(s.data.begin(), n, m.Data + 4);
    m.DataSize = s.dataSize.value_or(static_cast<uint32_t>(4 + n));
    m.ExtraDataIndex = m.DataSize;
    *numMsgs = 1;
    call.args["returned"] = 1;
    call.args["scripted"] = true;
    return finishLocked(call, jc::kStatusNoError, "");
  }
  // Only the count is reported; msgs is not written, and the count may be larger than asked.
  if (fault && fault->numMsgs) {
    *numMsgs = *fault->numMsgs;
    call.args["returned"] = *numMsgs;
    call.args["scripted"] = true;
    return finishLocked(call, jc::kStatusNoError, "");
  }

  const SimTime deadline = clockLocked() + std::chrono::milliseconds(timeout);
  uint32_t got = 0;
  for (;;) {
    // Looked up again in each round, because the wait below releases mu_ and a disconnect, close
    // or unplug may have destroyed the channel.
    ch = channelLocked(channelID);
    if (!ch) {
      *numMsgs = got;
      if (unplugged_)
        return finishLocked(call, jc::kErrDeviceNotConnected, "the interface is not connected (unplugged)");
      return finishLocked(call, jc::kErrInvalidChannelID, fmt::format("channel {} was disconnected", channelID));
    }
    for (; got < wanted && !ch->rx.empty(); ++got) {
      const Channel::Rx& r = ch->rx.front();
      jc::PassThruMsg& m = msgs[got];
      m.ProtocolID = ch->protocolID;
      m.RxStatus = r.rxStatus;
      m.TxFlags = 0;
      m.Timestamp = r.timestamp;
      m.DataSize = static_cast<uint32_t>(4 + r.data.size());
      m.ExtraDataIndex = m.DataSize;
      // Clears the 12 bytes a CAN message can fill, so a short frame leaves no old data there; the
      // rest of Data is not touched.
      std::memset(m.Data, 0, kMaxCANMessage);
      writeID(m.Data, r.id);
      std::copy(r.data.begin(), r.data.end(), m.Data + 4);
      ch->rx.pop_front();
    }
    if (got == wanted || timeout == 0) break;
    const SimTime now = clockLocked();
    if (now >= deadline) break;
    // Wakes at whatever comes first. With the deadline at 1000 ms, an event at 120 and an unplug
    // at 300, the next stop is 120.
    SimTime wake = deadline;
    if (auto next = sim_->nextEvent()) wake = std::min(wake, *next);
    if (unplugAt_) wake = std::min(wake, *unplugAt_);
    // A virtual clock jumps to that moment, so a read with a long timeout takes no real time. A
    // real one sleeps, and mu_ is free meanwhile for other calls.
    if (clockMode_ == SimClockMode::Virtual) {
      virtualNow_ = std::max(virtualNow_, wake);
    } else {
      ++waitingReads_;
      readWaitsCv_.notify_all();
      // No condition is given: after each wake-up, even a chance one, the loop catches up and
      // tests everything again.
      cv_.wait_until(lock, origin_ + wake);
      --waitingReads_;
    }
    catchUpLocked();
  }
  *numMsgs = got;
  call.args["returned"] = got;
  // With timeout 0 an empty queue is ERR_BUFFER_EMPTY, and fewer messages than asked is still
  // success. With 100 ms, 3 of 5 is ERR_TIMEOUT, and the 3 are handed over all the same.
  if (got == 0 && timeout == 0) return finishLocked(call, jc::kErrBufferEmpty, "the receive buffer is empty");
  if (got < wanted && timeout != 0)
    return finishLocked(call, jc::kErrTimeout, fmt::format("{} of {} messages within {} ms", got, wanted, timeout));
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::writeMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs, uint32_t timeout) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruWriteMsgs"};
  call.args = {{"channel", channelID}, {"timeout", timeout}};
  CallFault* fault = nullptr;
  if (auto st = startCallLocked(call, &fault)) return *st;
  if (!msgs || !numMsgs) return finishLocked(call, jc::kErrNullParameter, "PassThruWriteMsgs: null parameter");
  call.args["requested"] = *numMsgs;
  int32_t status = 0;
  Channel* ch = requireChannelLocked(call, channelID, status);
  if (!ch) return status;
  if (fault && fault->numMsgs) {
    *numMsgs = *fault->numMsgs;
    call.args["sent"] = *numMsgs;
    call.args["scripted"] = true;
    return finishLocked(call, jc::kStatusNoError, "");
  }

  // From here the count says how many went through: when the third of four is refused, it stays 2
  // and those two remain sent.
  const uint32_t count = *numMsgs;
  *numMsgs = 0;
  // Its destructor runs on each way out, so messages sent before a failure also wake waiting
  // reads.
  struct Notify {
    std::condition_variable& cv;
    ~Notify() { cv.notify_all(); }  // nodes may answer, an echo may wait for a reader
  } notify{cv_};
  for (uint32_t i = 0; i < count; ++i) {
    const jc::PassThruMsg& m = msgs[i];
    // Logged before the checks, so a refused message appears too.
    call.args["messages"].push_back({{"tx_flags", m.TxFlags}, {"data", msgHex(&m)}});
    if (m.ProtocolID != ch->protocolID)
      return finishLocked(call, jc::kErrMsgProtocolID,
                          fmt::format("message {} is for protocol 0x{:X}, the channel is 0x{:X}", i, m.ProtocolID,
                                      ch->protocolID));
    if (m.DataSize < 4 || m.DataSize > kMaxCANMessage)
      return finishLocked(call, jc::kErrInvalidMsg, fmt::format("message {} has DataSize {}", i, m.DataSize));
    const uint32_t id = readID(m.Data);
    const bool extended = (m.TxFlags & jc::kCAN29BitID) != 0;
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu))
      return finishLocked(call, jc::kErrInvalidMsg,
                          fmt::format("identifier 0x{:X} does not fit {} bits", id, extended ? 29 : 11));
    if (!(extended ? ch->carries29 : ch->carries11))
      return finishLocked(call, jc::kErrInvalidMsg,
                          fmt::format("message {}: the channel was connected without {}-bit identifiers", i,
                                      extended ? 29 : 11));
    if (!ch->pins) return finishLocked(call, jc::kErrPinInvalid, "J1962_PINS not selected for this channel");
    FrameData data;
    data.assign(std::span<const uint8_t>(m.Data + 4, m.DataSize - 4));
    const CANFrame frame = simFrame(id, data.span(), extended);
    // A frame that did not get onto the bus is logged as such but does not fail the call.
    const bool onBus = ch->bus->transmit(frame, ch);
    sim_->log().sent.add({sim_->now(), *ch->pins, onBus, ch->protocolID, m.TxFlags, id, extended, data});
    if (ch->loopback) ch->offer(id, extended, data, static_cast<uint32_t>(sim_->now().count()), jc::kRxTxEcho);
    ++*numMsgs;
  }
  call.args["sent"] = *numMsgs;
  return finishLocked(call, jc::kStatusNoError, "");
}

// --- filters ------------------------------------------------------------------

int32_t SimPassThru::startMsgFilter(uint32_t channelID, uint32_t filterType, const jc::PassThruMsg* mask,
                                    const jc::PassThruMsg* pattern, const jc::PassThruMsg* flowControl,
                                    uint32_t* filterID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruStartMsgFilter"};
  call.args = {{"channel", channelID},
               {"type", filterType},
               {"mask", msgHex(mask)},
               {"pattern", msgHex(pattern)},
               {"mask_tx_flags", mask ? mask->TxFlags : 0},
               {"pattern_tx_flags", pattern ? pattern->TxFlags : 0},
               {"flow_control", flowControl != nullptr}};
  if (auto st = startCallLocked(call)) return *st;
  int32_t status = 0;
  Channel* ch = requireChannelLocked(call, channelID, status);
  if (!ch) return status;
  if (!mask || !pattern || !filterID)
    return finishLocked(call, jc::kErrNullParameter, "PassThruStartMsgFilter: null parameter");
  if (filterType == jc::kFlowControlFilter)
    return finishLocked(call, jc::kErrNotSupported, "flow-control filters exist only on ISO 15765 channels");
  if (filterType != jc::kPassFilter && filterType != jc::kBlockFilter)
    return finishLocked(call, jc::kErrFailed, fmt::format("filter type {} does not exist", filterType));
  if (mask->ProtocolID != ch->protocolID || pattern->ProtocolID != ch->protocolID)
    return finishLocked(call, jc::kErrMsgProtocolID, "mask or pattern is for another protocol");
  if (mask->DataSize != pattern->DataSize || mask->DataSize == 0 || mask->DataSize > kMaxCANMessage)
    return finishLocked(call, jc::kErrInvalidMsg,
                        fmt::format("mask DataSize {} and pattern DataSize {}", mask->DataSize, pattern->DataSize));
  if (ch->filters.size() >= kMaxFilters)
    return finishLocked(call, jc::kErrExceededLimit, fmt::format("at most {} filters per channel", kMaxFilters));
  MsgFilter f;
  f.id = ch->nextFilterID++;
  f.type = filterType;
  // The pattern's flag alone decides the identifier length; the mask's flags are only logged.
  f.extended = (pattern->TxFlags & jc::kCAN29BitID) != 0;
  // Copied, so the caller may reuse its messages after the call.
  f.mask.assign(mask->Data, mask->Data + mask->DataSize);
  f.pattern.assign(pattern->Data, pattern->Data + pattern->DataSize);
  *filterID = f.id;
  call.args["filter"] = f.id;
  // Affects later frames; messages already in the queue are not filtered again.
  ch->filters.push_back(std::move(f));
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::stopMsgFilter(uint32_t channelID, uint32_t filterID) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruStopMsgFilter"};
  call.args = {{"channel", channelID}, {"filter", filterID}};
  if (auto st = startCallLocked(call)) return *st;
  int32_t status = 0;
  Channel* ch = requireChannelLocked(call, channelID, status);
  if (!ch) return status;
  const auto before = ch->filters.size();
  std::erase_if(ch->filters, [&](const MsgFilter& f) { return f.id == filterID; });
  if (ch->filters.size() == before)
    return finishLocked(call, jc::kErrInvalidFilterID, fmt::format("filter {} is not running", filterID));
  return finishLocked(call, jc::kStatusNoError, "");
}

// --- ioctl --------------------------------------------------------------------

int32_t SimPassThru::ioctl(uint32_t channelID, uint32_t ioctlID, void* input, void* output) {
  std::lock_guard lock(mu_);
  CallRecord call{"PassThruIoctl"};
  call.args = {{"channel", channelID}, {"ioctl", ioctlID}};
  if (auto st = startCallLocked(call)) return *st;
  if (ioctlID == jc::kIoctlReadVbatt) {  // asks the device, not a channel
    if (auto st = requireDeviceLocked(call, channelID)) return *st;
    if (!output) return finishLocked(call, jc::kErrNullParameter, "READ_VBATT: no place for the voltage");
    *static_cast<uint32_t*>(output) = kBatteryMillivolts;
    return finishLocked(call, jc::kStatusNoError, "");
  }
  int32_t status = 0;
  Channel* ch = requireChannelLocked(call, channelID, status);
  if (!ch) return status;
  switch (ioctlID) {
    // Both requests take their list from input; output is not used.
    case jc::kIoctlSetConfig: return setConfigLocked(*ch, static_cast<const jc::SConfigList*>(input), call);
    case jc::kIoctlGetConfig: return getConfigLocked(*ch, static_cast<jc::SConfigList*>(input), call);
    case jc::kIoctlClearTxBuffer: return finishLocked(call, jc::kStatusNoError, "");
    case jc::kIoctlClearRxBuffer:
      ch->rx.clear();
      return finishLocked(call, jc::kStatusNoError, "");
    case jc::kIoctlClearMsgFilters:
      ch->filters.clear();
      return finishLocked(call, jc::kStatusNoError, "");
    default:
      return finishLocked(call, jc::kErrInvalidIoctlID, fmt::format("ioctl {} is not offered", ioctlID));
  }
}

// On success it logs nothing, because the rest of the list is still to come; on failure the call
// is finished here.
int32_t SimPassThru::selectPinsLocked(Channel& ch, uint32_t value, CallRecord& call) {
  if (ch.protocolID != jc::kProtocolCANPinSwitched)
    return finishLocked(call, jc::kErrNotSupported, "J1962_PINS needs a pin-switched channel");
  std::optional<BusPins> pins;
  if (value == jc::kPins3And11) pins = BusPins::Obd3_11;
  if (value == jc::kPins6And14) pins = BusPins::Obd6_14;
  if (!pins) return finishLocked(call, jc::kErrPinInvalid, fmt::format("pins 0x{:04X} cannot carry CAN", value));
  // A channel without pins never matches, and the channel itself is left out, so choosing the same
  // pins again works.
  for (const auto& [id, other] : channels_)
    if (other.get() != &ch && other->pins == pins)
      return finishLocked(call, jc::kErrPinInvalid,
                          fmt::format("pins {} are in use by channel {}", busPinsText(*pins), id));
  ch.pins = pins;
  ch.moveTo(&sim_->bus(*pins));
  return jc::kStatusNoError;
}

// Parameters take effect one by one, without undoing earlier ones: a new bit rate followed by
// LOOPBACK 2 fails with ERR_INVALID_IOCTL_VALUE but keeps the new rate.
int32_t SimPassThru::setConfigLocked(Channel& ch, const jc::SConfigList* list, CallRecord& call) {
  if (!list || (list->NumOfParams > 0 && !list->ConfigPtr))
    return finishLocked(call, jc::kErrNullParameter, "SET_CONFIG: null list");
  json& params = call.args["params"] = json::array();
  for (uint32_t i = 0; i < list->NumOfParams; ++i) {
    const jc::SConfig& p = list->ConfigPtr[i];
    // Noted before it is judged, so a refused parameter is the last one in the log.
    params.push_back({p.Parameter, p.Value});
    switch (p.Parameter) {
      case jc::kConfigDataRate:
        if (!isSupportedBitRate(p.Value))
          return finishLocked(call, jc::kErrInvalidIoctlValue, fmt::format("bit rate {} is not offered", p.Value));
        ch.baud = p.Value;
        break;
      case jc::kConfigLoopback:
        if (p.Value > 1) return finishLocked(call, jc::kErrInvalidIoctlValue, "LOOPBACK is 0 or 1");
        ch.loopback = p.Value == 1;
        break;
      case jc::kConfigJ1962Pins:
        if (int32_t st = selectPinsLocked(ch, p.Value, call); st != jc::kStatusNoError) return st;
        break;
      default:
        return finishLocked(call, jc::kErrNotSupported, fmt::format("parameter 0x{:X} is not offered", p.Parameter));
    }
  }
  return finishLocked(call, jc::kStatusNoError, "");
}

int32_t SimPassThru::getConfigLocked(Channel& ch, jc::SConfigList* list, CallRecord& call) {
  if (!list || (list->NumOfParams > 0 && !list->ConfigPtr))
    return finishLocked(call, jc::kErrNullParameter, "GET_CONFIG: null list");
  // Answers are written into the caller's own list, so entries before a refused one are already
  // filled in.
  for (uint32_t i = 0; i < list->NumOfParams; ++i) {
    jc::SConfig& p = list->ConfigPtr[i];
    switch (p.Parameter) {
      case jc::kConfigDataRate: p.Value = ch.baud; break;
      case jc::kConfigLoopback: p.Value = ch.loopback ? 1 : 0; break;
      case jc::kConfigJ1962Pins:
        p.Value = !ch.pins ? 0 : *ch.pins == BusPins::Obd3_11 ? jc::kPins3And11 : jc::kPins6And14;
        break;
      default:
        return finishLocked(call, jc::kErrNotSupported, fmt::format("parameter 0x{:X} is not offered", p.Parameter));
    }
  }
  return finishLocked(call, jc::kStatusNoError, "");
}

}  // namespace twk::sim
