/*
 * Two controllers share this code but not a protocol: the first answers one-byte groups of service
 * 0x21, the second two-byte identifiers of service 0x22. Both scale BatteryTruth fields into
 * replies and return no value for what they don't know, which the base class reports as code 0x31.
 * Empty sensor lists are caught before a minimum, maximum or mean is taken.
 */
#include "sim/brands/renault_zoe_lbc.h"

#include <algorithm>
#include <numeric>

#include "sim/brands/byte_layout.h"

namespace twk::sim {
namespace {

// What a module's thermistor divider reads: about 2.3 V at 18 °C, 34 mV less per degree.
uint32_t thermistorMillivolts(double celsius) { return rawCount(2934 - 34 * celsius, 1); }

}  // namespace

std::optional<std::vector<uint8_t>> ZoePhase1LBC::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 2) return std::nullopt;
  const BatteryTruth& t = truth;
  // With this flag set, every other group is refused with 7F 21 31 instead of going unanswered.
  if (onlyGroup01 && request[1] != 0x01) return std::nullopt;
  switch (request[1]) {
    case 0x01:
      // State of charge has 0.0001 % steps and needs the four-byte field: 50 % is 500000. The
      // current's offset of -5000 A puts 0 A at 50000.
      return ByteLayout(48, {0x61, 0x01})
          .be16(2, rawCount(t.packAmps, 0.1, -5000))
          .be16(22, rawCount(t.chargeLimitKW, 0.01))
          .be16(24, rawCount(t.dischargeLimitKW, 0.01))
          .be32(36, rawCount(t.soc, 0.0001))
          .be16(42, rawCount(t.chargeLimitKW, 0.01))
          .be16(45, rawCount(isolationMOhm, 0.0001))
          .bytes;
    case 0x03: {
      const auto [lo, hi] = std::minmax_element(t.cellVolts.begin(), t.cellVolts.end());
      ByteLayout r(26, {0x61, 0x03});
      // With no cells both iterators equal end(), so the two voltage fields are left at zero.
      if (lo != t.cellVolts.end()) r.be16(12, rawCount(*hi, 0.01)).be16(14, rawCount(*lo, 0.01));
      // The two low bits of the contactor state go to bits 2 and 3: state 2 is sent as 0x08.
      r.u8(23, uint32_t(t.contactorState & 3) << 2);
      return r.be16(24, rawCount(t.soc, 0.01)).bytes;
    }
    case 0x04: {
      // 24 slots of a thermistor reading (mV) and its temperature; the slots
      // beyond the pack's sensors hold FF FF FF, as the car's controller leaves them.
      ByteLayout r(77, {0x61, 0x04});
      const std::size_t sensors = std::min<std::size_t>(t.temperatures.size(), 24);
      for (std::size_t k = 0; k < 24; ++k) {
        if (k < sensors) {
          r.be16(2 + 3 * k, thermistorMillivolts(t.temperatures[k])).u8(4 + 3 * k, rawCount(t.temperatures[k], 1, -40));
        } else {
          r.be24(2 + 3 * k, 0xFFFFFF);
        }
      }
      // Without sensors the coldest, mean and hottest bytes are FF too; returning here also avoids
      // a division by zero in the mean.
      if (sensors == 0) return r.be24(74, 0xFFFFFF).bytes;
      const auto first = t.temperatures.begin(), last = first + static_cast<std::ptrdiff_t>(sensors);
      const auto [lo, hi] = std::minmax_element(first, last);
      const double mean = std::accumulate(first, last, 0.0) / static_cast<double>(sensors);
      return r.u8(74, rawCount(*lo, 1, -40)).u8(75, rawCount(mean, 1, -40)).u8(76, rawCount(*hi, 1, -40)).bytes;
    }
    case 0x41: {
      const std::size_t cells = std::min<std::size_t>(t.cellVolts.size(), 96);
      // The reply shrinks with the pack: 96 cells make 194 bytes, 10 cells make 22.
      ByteLayout r(2 + 2 * cells, {0x61, 0x41});
      for (std::size_t c = 1; c <= cells; ++c) r.be16(2 * c, rawCount(t.cellVolts[c - 1], 0.001));
      return r.bytes;
    }
    default:
      return std::nullopt;
  }
}

// Adds one extra step after every 31 cells: cell 31 is 0x903F, cell 32 is 0x9041 and cell 219 is
// 0x9102.
uint16_t ZoePhase2LBC::cellDID(int n) { return static_cast<uint16_t>(0x9020 + n + (n - 1) / 31); }

std::optional<std::vector<uint8_t>> ZoePhase2LBC::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 3) return std::nullopt;
  const uint16_t did = static_cast<uint16_t>(request[1] << 8 | request[2]);
  const BatteryTruth& t = truth;
  auto u16 = [did](uint32_t raw) { return ByteLayout(5, {0x62, uint8_t(did >> 8), uint8_t(did)}).be16(3, raw).bytes; };
  // Both iterators equal end() for an empty list, so the cases below must test sensors before they
  // dereference them.
  const auto [lo, hi] = std::minmax_element(t.temperatures.begin(), t.temperatures.end());
  const bool sensors = lo != t.temperatures.end();
  switch (did) {
    case 0x9001: return u16(rawCount(t.soc, 0.01, -300));
    case 0x9002: return u16(rawCount(t.displaySOC, 0.01));
    case 0x9003: return u16(rawCount(t.soh, 0.01));
    case 0x9005: return u16(rawCount(t.packVolts, 0.1));
    // The offset and fine step make 0 A equal 1920000, too large for the 16-bit helper.
    case 0x900D: return ByteLayout(7, {0x62, 0x90, 0x0D}).be32(3, rawCount(t.packAmps, 0.025, -48000)).bytes;
    case 0x900E: return u16(rawCount(t.regenLimitKW, 0.01));
    case 0x900F: return u16(rawCount(t.dischargeLimitKW, 0.01));
    case 0x9012: {
      if (!sensors) return std::nullopt;
      const double mean = std::accumulate(t.temperatures.begin(), t.temperatures.end(), 0.0) / t.temperatures.size();
      return u16(rawCount(mean, 0.0625, -640));
    }
    // The explicit std::optional is needed because a vector and std::nullopt have no common type
    // in a conditional expression.
    case 0x9013: return sensors ? std::optional(u16(rawCount(*lo, 0.0625, -640))) : std::nullopt;
    case 0x9014: return sensors ? std::optional(u16(rawCount(*hi, 0.0625, -640))) : std::nullopt;
    case 0x9018: return u16(rawCount(t.chargeLimitKW, 0.01));
    default: break;
  }
  // Searching through cellDID() keeps the numbering rule in one place, so a skipped identifier
  // such as 0x9040 matches no cell. Cells past the end of the truth get no value.
  for (int n = 1; n <= static_cast<int>(t.cellVolts.size()) && n <= 219; ++n) {
    if (cellDID(n) == did) return u16(rawCount(t.cellVolts[n - 1], 0.000976563));
  }
  return std::nullopt;
}

}  // namespace twk::sim
