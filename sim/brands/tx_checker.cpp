/*
 * Judges the tester's frames by fixed tables of identifiers and payloads and logs those that match
 * no rule. nodeSent watches the nodes' own frames and keeps the state the tables can't express: a
 * first frame still waiting for flow control, and how much of the BMW signature has been heard.
 * testerSent asks refusal for a reason, then updates the flow control state and logs the reason.
 * Frames must therefore be reported in bus order, since the verdict on one can depend on those
 * before it.
 */
#include "sim/brands/tx_checker.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include <fmt/format.h>

namespace twk::sim {
namespace {

const char* makeName(CheckedMake m) {
  switch (m) {
    case CheckedMake::NissanLeaf: return "nissan_leaf";
    case CheckedMake::KiaEV6: return "kia_ev6";
    case CheckedMake::PorscheTaycan: return "porsche_taycan";
    case CheckedMake::VolkswagenMEB: return "vw_meb";
    case CheckedMake::BMWi3: return "bmw_i3";
    case CheckedMake::RenaultZoePhase1: return "renault_zoe_ph1";
    case CheckedMake::RenaultZoePhase2: return "renault_zoe_ph2";
  }
  return "";
}

std::pair<uint32_t, uint32_t> identifiersOf(CheckedMake make) {
  switch (make) {
    case CheckedMake::NissanLeaf:
    case CheckedMake::RenaultZoePhase1: return {0x79B, 0x7BB};
    case CheckedMake::KiaEV6: return {0x7E4, 0x7EC};
    case CheckedMake::PorscheTaycan: return {0x7E5, 0x7ED};
    case CheckedMake::VolkswagenMEB: return {0x17FC007B, 0x17FE007B};
    case CheckedMake::BMWi3: return {0x615, 0x607};
    case CheckedMake::RenaultZoePhase2: return {0x18DADBF1, 0x18DAF1DB};
  }
  return {0, 0};
}

// The make whose read requests go to this identifier.
std::optional<CheckedMake> makeOfRequestID(uint32_t id) {
  // Renault Zoe Phase 1 is left out because it shares 0x79B with the Leaf: a request to that
  // identifier yields NissanLeaf, and refusal treats both cases alike.
  for (CheckedMake m : {CheckedMake::NissanLeaf, CheckedMake::KiaEV6, CheckedMake::PorscheTaycan,
                        CheckedMake::VolkswagenMEB, CheckedMake::BMWi3, CheckedMake::RenaultZoePhase2}) {
    if (identifiersOf(m).first == id) return m;
  }
  return std::nullopt;
}

bool isBMWSignature(uint32_t id) {
  static constexpr std::array<uint32_t, 10> ids = {0x112, 0x1FA, 0x239, 0x2BD, 0x2F5, 0x363, 0x3EB, 0x40D, 0x431, 0x432};
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool porscheDID(uint16_t did) {
  static constexpr uint16_t fixed[] = {0x028C, 0x1801, 0x1802, 0x180C, 0x180D, 0x180E, 0x180F, 0x1810, 0x181C,
                                       0x181D, 0x1E0E, 0x1E0F, 0x1E10, 0x1E1B, 0x1E1C, 0x1E33, 0x1E34, 0x1E3B};
  if (std::find(std::begin(fixed), std::end(fixed), did) != std::end(fixed)) return true;
  return (did >= 0x1821 && did <= 0x1841) || (did >= 0x1850 && did <= 0x1870);
}

bool vwDID(uint16_t did) {
  return did == 0x028C || did == 0x1E3B || did == 0x1E3D || did == 0x2A0B || (did >= 0x1E40 && did <= 0x1EAB);
}

bool kiaDID(uint16_t did) { return did == 0x0101 || did == 0x0102 || did == 0x0105; }

// 0x79B serves the Nissan Leaf and the Renault Zoe Phase 1 controller: the groups of both.
bool group0x79B(uint8_t g) {
  return g == 0x01 || g == 0x02 || g == 0x03 || g == 0x04 || g == 0x06 || g == 0x41 || g == 0x61;
}

bool zoePhase2DID(uint16_t did) {
  static constexpr uint16_t fixed[] = {0x9001, 0x9002, 0x9003, 0x9005, 0x900D, 0x900E,
                                       0x900F, 0x9012, 0x9013, 0x9014, 0x9018};
  if (std::find(std::begin(fixed), std::end(fixed), did) != std::end(fixed)) return true;
  // The low five bits must not be zero, so every 0x20th identifier drops out: 0x9041 passes,
  // 0x9040 and 0x9060 do not.
  return did >= 0x9021 && did <= 0x9102 && (did & 0x1F) != 0;
}

bool zeroFrom(const FrameData& d, std::size_t from, uint8_t fill = 0) {
  for (std::size_t i = from; i < d.size(); ++i)
    if (d[i] != fill) return false;
  return true;
}

}  // namespace

ReadOnlyTxChecker::ReadOnlyTxChecker(CheckedMake make, SimLog* log) : make_(make), log_(log) {
  std::tie(requestID_, responseID_) = identifiersOf(make);
}

void ReadOnlyTxChecker::nodeSent(const CANFrame& frame, SimTime) {
  if (frame.ID == responseID_ && !frame.Data.empty()) {
    // The high nibble is the ISO-TP frame type: 0x10 gives 1, a first frame, and 0x07 gives 0, a
    // single frame that needs no flow control. Consecutive frames, type 2, leave the flag as it
    // is.
    const uint8_t type = frame.Data[0] >> 4;
    if (type == 1) firstFrameAwaitingFlowControl_ = true;
    if (type == 0) firstFrameAwaitingFlowControl_ = false;
  }
  if (make_ == CheckedMake::BMWi3 && isBMWSignature(frame.ID)) {
    if (frame.ID == 0x112) {
      ++seen112_;
    } else {
      // 0x112 is counted by frames, the others by distinct identifier, so one of them repeating
      // does not complete the signature.
      otherSignature_.insert(frame.ID);
    }
  }
}

std::string ReadOnlyTxChecker::refusal(const CANFrame& f) const {
  const FrameData& d = f.Data;
  const std::optional<CheckedMake> target = makeOfRequestID(f.ID);
  if (!target) return fmt::format("0x{:X} is no request identifier of the read-only table", f.ID);
  // The length test comes before the indexing below, where d[0] to d[5] are read without further
  // checks.
  if (d.size() != 8) return "request frames are 8 bytes";
  if (d[0] == 0x30) {
    if (f.ID != requestID_) return "flow control to a controller that sent no first frame";
    if (!zeroFrom(d, 1)) return "flow control other than 30 00 00";
    if (!firstFrameAwaitingFlowControl_) return "flow control without a first frame to answer";
    return "";
  }
  // The identifier picks the table, not make_, so a Kia request is allowed while a Nissan
  // controller listens.
  switch (*target) {
    case CheckedMake::NissanLeaf:
    case CheckedMake::RenaultZoePhase1:
      if (d[0] == 0x02 && d[1] == 0x21 && group0x79B(d[2]) && zeroFrom(d, 3)) return "";
      break;
    case CheckedMake::RenaultZoePhase2:
      if (d[0] == 0x03 && d[1] == 0x22 && zoePhase2DID(uint16_t(d[2] << 8 | d[3])) && zeroFrom(d, 4)) return "";
      break;
    case CheckedMake::KiaEV6:
      if (d[0] == 0x03 && d[1] == 0x22 && kiaDID(uint16_t(d[2] << 8 | d[3])) && zeroFrom(d, 4)) return "";
      break;
    case CheckedMake::PorscheTaycan:
      if (d[0] == 0x03 && d[1] == 0x22 && porscheDID(uint16_t(d[2] << 8 | d[3])) && zeroFrom(d, 4)) return "";
      break;
    case CheckedMake::VolkswagenMEB:
      // Volkswagen requests are padded with 0x55 instead of zeros: 03 22 1E 40 55 55 55 55 passes.
      if (d[0] == 0x03 && d[1] == 0x22 && vwDID(uint16_t(d[2] << 8 | d[3])) && zeroFrom(d, 4, 0x55)) return "";
      break;
    case CheckedMake::BMWi3: {
      // The sixth byte runs from 1 to 96, so 05 31 01 AD 6E 60 00 00 is the last start frame
      // accepted.
      const bool start = d[0] == 0x05 && d[1] == 0x31 && d[2] == 0x01 && d[3] == 0xAD && d[4] == 0x6E && d[5] >= 1 &&
                         d[5] <= 96 && zeroFrom(d, 6);
      const bool results = d[0] == 0x04 && d[1] == 0x31 && d[2] == 0x03 && d[3] == 0xAD && d[4] == 0x6E && zeroFrom(d, 5);
      if (!start && !results) break;
      if (make_ != CheckedMake::BMWi3 || seen112_ < 3 || otherSignature_.size() < 2) return "cell routine before the BMW i3 signature was on the bus";
      return "";
    }
  }
  return "not one of the make's read requests";
}

void ReadOnlyTxChecker::testerSent(const CANFrame& frame, SimTime at) {
  // The verdict is taken before the flag is cleared; the other way round, a proper flow control
  // would be refused. Clearing it lets one first frame excuse one flow control, and a second is
  // refused.
  std::string why = refusal(frame);
  if (frame.ID == requestID_ && !frame.Data.empty() && frame.Data[0] == 0x30) firstFrameAwaitingFlowControl_ = false;
  if (why.empty() || !log_) return;
  log_->txViolations.add({at, makeName(make_), frame.ID, frame.Data, std::move(why)});
}

}  // namespace twk::sim
