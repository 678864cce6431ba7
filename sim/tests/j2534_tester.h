/*
 * Wraps the simulated interface's J2534 calls so that tests can send and receive frames as
 * identifiers and hex text. After open has set up the channel and its filters, write sends one
 * frame and read or readFrom fetches one, with the last read's status kept for the test. Time is
 * taken from the device's clock, not the computer's.
 */
#pragma once
// A test's own small J2534 client of the simulated interface: the calls the
// program makes, with the frames as plain values.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/hex.h"
#include "link/j2534_api.h"
#include "sim/passthru_sim.h"

namespace twk::sim::testing {

namespace jc = twk::j2534;

// J2534 puts the identifier in the first four data bytes, highest byte first, and the payload from
// offset 4, so DataSize is the payload length plus 4. Hex text that cannot be parsed gives a frame
// with no payload.
inline jc::PassThruMsg canMsg(uint32_t protocol, uint32_t id, const std::string& hex, uint32_t txFlags) {
  jc::PassThruMsg m{};
  m.ProtocolID = protocol;
  m.TxFlags = txFlags;
  m.Data[0] = static_cast<uint8_t>(id >> 24);
  m.Data[1] = static_cast<uint8_t>(id >> 16);
  m.Data[2] = static_cast<uint8_t>(id >> 8);
  m.Data[3] = static_cast<uint8_t>(id);
  const auto bytes = parseHexBytes(hex).value_or(std::vector<uint8_t>{});
  std::copy(bytes.begin(), bytes.end(), m.Data + 4);
  m.DataSize = static_cast<uint32_t>(4 + bytes.size());
  return m;
}

struct Received {
  uint32_t id = 0;
  bool extended = false;
  std::string data;  // hex
  uint32_t rxStatus = 0;
  uint32_t timestamp = 0;
};

class J2534Tester {
 public:
  // Only a reference is kept; the interface must outlive the tester.
  explicit J2534Tester(SimPassThru& d) : d_(d) {}

  // Opens the device and a channel with pass-everything filters for both identifier lengths.
  void open(uint32_t protocol = jc::kProtocolCAN, uint32_t baud = 500000) {
    // A failed ASSERT leaves only this function, so the calling test goes on with a channel that
    // is not set up.
    ASSERT_EQ(d_.open(nullptr, &device), 0);
    ASSERT_EQ(d_.connect(device, protocol, 0, baud, &channel), 0);
    // Set before the filters, since passAll builds its messages with this protocol.
    this->protocol = protocol;
    // The pin-switched protocol does not say which pins to use, so they are chosen before traffic
    // is let in.
    if (protocol == jc::kProtocolCANPinSwitched) selectPins(jc::kPins3And11);
    passAll(0);
    passAll(jc::kCAN29BitID);
  }

  int32_t passAll(uint32_t txFlags) {
    // With an all-zero mask the comparison ignores each identifier bit, so the zero pattern
    // matches any identifier of the length the flags select.
    jc::PassThruMsg mask = canMsg(protocol, 0, "", txFlags), pattern = mask;
    uint32_t id = 0;
    return d_.startMsgFilter(channel, jc::kPassFilter, &mask, &pattern, nullptr, &id);
  }

  int32_t setConfig(uint32_t parameter, uint32_t value) {
    jc::SConfig c{parameter, value};
    jc::SConfigList list{1, &c};
    return d_.ioctl(channel, jc::kIoctlSetConfig, &list, nullptr);
  }
  int32_t selectPins(uint32_t pins) { return setConfig(jc::kConfigJ1962Pins, pins); }

  int32_t write(uint32_t id, const std::string& hex, bool extended = false) {
    jc::PassThruMsg m = canMsg(protocol, id, hex, extended ? jc::kCAN29BitID : 0);
    // Tells the call how many messages are passed in, and is overwritten with how many were taken.
    uint32_t n = 1;
    return d_.writeMsgs(channel, &m, &n, 100);
  }

  // One message, or none with the read's status in lastStatus.
  std::optional<Received> read(uint32_t timeoutMs) {
    jc::PassThruMsg m{};
    uint32_t n = 1;
    lastStatus = d_.readMsgs(channel, &m, &n, timeoutMs);
    // A timeout shows up as a nonzero status, so the caller sees no message and can look at
    // lastStatus for the reason.
    if (lastStatus != 0 || n != 1) return std::nullopt;
    Received r;
    // Each byte is widened first; otherwise it would be promoted to a signed int, and a high byte
    // of 0x80 or more would not fit after the shift by 24.
    r.id = uint32_t{m.Data[0]} << 24 | uint32_t{m.Data[1]} << 16 | uint32_t{m.Data[2]} << 8 | m.Data[3];
    r.extended = (m.RxStatus & jc::kCAN29BitID) != 0;
    r.data = hexBytes(std::span<const uint8_t>(m.Data + 4, m.DataSize - 4));
    r.rxStatus = m.RxStatus;
    r.timestamp = m.Timestamp;
    return r;
  }

  // The next message from the identifier, skipping others, within the time.
  std::optional<Received> readFrom(uint32_t id, uint32_t timeoutMs) {
    const SimTime until = d_.now() + std::chrono::milliseconds(timeoutMs);
    // Each pass reads with only the time still left, so frames from other identifiers do not
    // extend the total wait. Those frames are dropped and a later read cannot get them.
    while (d_.now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - d_.now()).count();
      // A remainder under one millisecond truncates to 0, which would ask for a read that does not
      // wait; at least 1 ms lets the clock reach the end.
      auto r = read(static_cast<uint32_t>(std::max<int64_t>(left, 1)));
      if (r && r->id == id) return r;
    }
    return std::nullopt;
  }

  std::string lastError() {
    // Zeroed so that the text is empty if nothing is written to it.
    char text[256] = {};
    d_.getLastError(text);
    return text;
  }

  SimPassThru& d_;
  uint32_t device = 0;
  uint32_t channel = 0;
  uint32_t protocol = jc::kProtocolCAN;
  int32_t lastStatus = 0;
};

}  // namespace twk::sim::testing
