/*
 * Answers cell-voltage requests and emits periodic battery frames, two independent jobs that each
 * encode their own copy of the battery state. A voltage takes two requests: the start stores a
 * cell number, and the results request looks that cell up. The broadcast side keeps a due time per
 * frame and encodes the current values whenever one falls due.
 */
#include "sim/brands/bmw_i3_sme.h"

#include "sim/brands/byte_layout.h"

namespace twk::sim {

std::optional<std::vector<uint8_t>> BMWi3SME::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() < 4 || (request[2] << 8 | request[3]) != BMWi3CellRoutine) return std::nullopt;
  if (request[1] == 0x01 && request.size() >= 5) {
    // Stored without a range check: starting cell 97 of 96 succeeds, and the results request is
    // then refused with 0x31.
    startedCell_ = request[4];
    return std::vector<uint8_t>{0x71, 0x01, 0xAD, 0x6E};
  }
  if (request[1] == 0x03) {
    // Results before a start are out of sequence.
    if (!startedCell_) return negativeResponse(0x31, 0x24);
    const int cell = *startedCell_;
    if (cell < 1 || static_cast<std::size_t>(cell) > truth.cellVolts.size()) return negativeResponse(0x31, 0x31);
    return ByteLayout(6, {0x71, 0x03, 0xAD, 0x6E}).be16(4, rawCount(truth.cellVolts[cell - 1], 0.001)).bytes;
  }
  return std::nullopt;
}

void BMWi3Broadcast::poll(SimTime now, std::vector<CANFrame>& out) {
  for (Schedule& s : schedule_) {
    // A loop lets a late poll catch up: a first poll at 50 ms emits 0x112 three times, for 0, 20
    // and 40 ms.
    while (s.next <= now) {
      CANFrame f = frameFor(s.id);
      out.push_back(f);
      s.next += s.period;
    }
  }
}

CANFrame BMWi3Broadcast::frameFor(uint32_t id) const {
  const BatteryTruth& t = truth;
  ByteLayout b(8);
  std::size_t length = 8;
  switch (id) {
    case 0x112:
      b.le16(0, rawCount(t.packAmps, 0.1, -819.2)).le16(2, rawCount(t.packVolts, 0.1));
      b.le16(4, 0xF000 | rawCount(t.soc, 0.1));  // the raw SOC in 12 bits; the high nibble carries other flags
      break;
    case 0x1FA:
      // Contactor state fills bits 4 and 5 of byte 1; the mask 0xCF keeps the status flags out of
      // them.
      b.u8(0, statusBits & 0xFF).u8(1, uint32_t(t.contactorState & 3) << 4 | (statusBits >> 8 & 0xCF)).u8(2, statusBits >> 16);
      for (std::size_t n = 0; n < 4; ++n) b.u8(4 + n, n < t.temperatures.size() ? rawCount(t.temperatures[n], 1, -50) : 0xFF);
      break;
    case 0x239:
      b.le16(1, rawCount(t.remainingKWh, 0.001)).le16(3, rawCount(t.nominalKWh * t.soc / 100, 0.02));
      length = 5;
      break;
    case 0x40D:
      b.le16(0, rawCount(t.chargeLimitKW, 0.003)).le16(2, rawCount(t.regenLimitKW, 0.003));
      b.le16(4, rawCount(t.chargeLimitKW / 2, 0.003)).le16(6, rawCount(t.dischargeLimitKW, 0.003));
      break;
    case 0x431: {
      const uint32_t raw = rawCount(t.nominalKWh, 0.02);
      // The 12-bit count is split low byte first: 37.6 kWh is 1880, or 0x758, sent as 0x58 and
      // 0x07.
      b.u8(0, 0x01).u8(5, raw & 0xFF).u8(6, raw >> 8 & 0x0F);
      length = 7;
      break;
    }
    case 0x432:
      b.u8(2, rawCount(10, 0.5)).u8(3, rawCount(100, 0.5)).u8(4, rawCount(t.soc, 0.5));
      length = 5;
      break;
    default:
      break;
  }
  CANFrame f;
  f.ID = id;
  f.Data.assign(std::span<const uint8_t>(b.bytes.data(), length));
  return f;
}

}  // namespace twk::sim
