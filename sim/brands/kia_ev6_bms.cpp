/*
 * Encodes the fields of a BatteryTruth into fixed-length, zero-filled replies, chosen by the
 * two-byte identifier after the service byte. A request of another length or identifier yields no
 * value, which ScriptedController::handle() turns into 7F 22 31.
 */
#include "sim/brands/kia_ev6_bms.h"

#include <algorithm>

#include "sim/brands/byte_layout.h"

namespace twk::sim {

std::optional<std::vector<uint8_t>> KiaEV6BMS::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 3) return std::nullopt;
  const uint16_t did = static_cast<uint16_t>(request[1] << 8 | request[2]);
  const BatteryTruth& t = truth;
  switch (did) {
    case 0x0101: {
      ByteLayout r(62, {0x62, 0x01, 0x01});
      r.u8(7, rawCount(t.soc, 0.5, 3));
      // Current is signed tenths of an ampere in two's complement: -12.3 A becomes -123, sent as
      // FF 85.
      r.be16(13, static_cast<uint16_t>(static_cast<int16_t>(std::lround(t.packAmps * 10))));
      r.be16(15, rawCount(t.packVolts, 0.1));
      for (std::size_t n = 0; n < 5 && n < t.temperatures.size(); ++n) r.u8(19 + n, static_cast<uint8_t>(std::lround(t.temperatures[n])));
      const auto lo = std::min_element(t.cellVolts.begin(), t.cellVolts.end());
      const auto hi = std::max_element(t.cellVolts.begin(), t.cellVolts.end());
      // Cell numbers are 1-based, hence the + 1; among equal voltages the first cell is reported.
      r.u8(26, rawCount(*hi, 0.02)).u8(27, uint32_t(hi - t.cellVolts.begin() + 1));
      r.u8(28, rawCount(*lo, 0.02)).u8(29, uint32_t(lo - t.cellVolts.begin() + 1));
      r.u8(32, rawCount(t.auxVolts, 0.1));
      r.be32(33, 1234567).be32(37, 1200000).be32(41, 456789).be32(45, 440000).be32(49, 36'000'000);
      return r.bytes;
    }
    case 0x0102: {
      ByteLayout r(39, {0x62, 0x01, 0x02});
      // Offsets 7 to 38 fill the 39-byte reply exactly, one byte per cell in 20 mV steps: 3.70 V
      // is sent as 185.
      for (std::size_t i = 0; i < 32 && i < t.cellVolts.size(); ++i) r.u8(7 + i, rawCount(t.cellVolts[i], 0.02));
      return r.bytes;
    }
    case 0x0105: {
      ByteLayout r(46, {0x62, 0x01, 0x05});
      r.be16(19, rawCount(t.chargeLimitKW, 0.01)).be16(21, rawCount(t.dischargeLimitKW, 0.01));
      r.be16(28, rawCount(t.soh, 0.1)).be16(30, rawCount(100 - t.soh, 0.1)).u8(33, 17);
      r.u8(34, rawCount(t.displaySOC, 0.5, 3));
      return r.bytes;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace twk::sim
