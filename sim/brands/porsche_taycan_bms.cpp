/*
 * Answers pack, module and cell identifiers by testing the requested identifier against single
 * values and ranges, then scaling the matching BatteryTruth fields into a reply. Module replies
 * compute their list positions from the distance to the first identifier of the range. An
 * unmatched identifier falls through to the end and yields no value.
 */
#include "sim/brands/porsche_taycan_bms.h"

#include <algorithm>
#include <numeric>

#include "sim/brands/byte_layout.h"

namespace twk::sim {
namespace {

ByteLayout reply(uint16_t did, std::size_t length) { return ByteLayout(length, {0x62, uint8_t(did >> 8), uint8_t(did)}); }

// Entries past the end of a list read as 0, so a short truth still gives full-length module
// replies.
double at(const std::vector<double>& list, std::size_t i) { return i < list.size() ? list[i] : 0; }

// Sensor 5 reads 0.5 K steps from -40 °C; every other sensor whole kelvins from -50 °C.
uint32_t sensorByte(std::size_t index1, double celsius) {
  // For 20 °C sensor 5 sends 120 and the others send 70.
  return index1 == 5 ? rawCount(celsius, 0.5, -40) : rawCount(celsius, 1, -50);
}

}  // namespace

std::optional<std::vector<uint8_t>> PorscheTaycanBMS::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 3) return std::nullopt;
  const uint16_t did = static_cast<uint16_t>(request[1] << 8 | request[2]);
  const BatteryTruth& t = truth;
  const auto& temps = t.temperatures;
  if (did == 0x028C) return reply(did, 4).u8(3, rawCount(t.soc, 1)).bytes;
  if (did == 0x1801) return reply(did, 5).be16(3, rawCount(t.packVolts, 0.1)).bytes;
  // The offset keeps discharge and charge currents positive on the wire: 0 A is sent as 586.
  if (did == 0x1802) return reply(did, 5).be16(3, rawCount(t.packAmps, 2.56, -1500)).bytes;
  const std::pair<uint16_t, std::size_t> singles[] = {{0x180C, 1}, {0x180D, 2}, {0x180E, 3}, {0x180F, 4},
                                                      {0x1810, 5}, {0x181C, 6}, {0x181D, 7}};
  for (const auto& [id, index] : singles) {
    if (did == id) return reply(did, 4).u8(3, sensorByte(index, at(temps, index - 1))).bytes;
  }
  if (did >= 0x1821 && did <= 0x1841) {
    ByteLayout r = reply(did, 6);
    // The first seven temperatures are the pack sensors, so 0x1821 reads list positions 7 to 9 and
    // 0x1841 ends at 105. Index 0 selects the whole-kelvin scale.
    for (std::size_t pos = 0; pos < 3; ++pos) r.u8(3 + pos, sensorByte(0, at(temps, 7 + 3 * (did - 0x1821) + pos)));
    return r.bytes;
  }
  if (did >= 0x1850 && did <= 0x1870) {
    ByteLayout r = reply(did, 41);
    for (std::size_t pos = 0; pos < 6; ++pos) {
      // 0x1850 starts at position 0 and 0x1870 ends at 197, the last of 198 cells.
      const std::size_t cell = 6 * (did - 0x1850) + pos;
      r.u8(3 + 7 * pos, uint8_t(cell + 1));  // the module's own cell counter before each voltage
      r.be16(4 + 7 * pos, rawCount(at(t.cellVolts, cell), 0.0001));
    }
    return r.bytes;
  }
  if (did >= 0x1E0E && did <= 0x1E10) {
    if (temps.empty()) return std::nullopt;
    const auto lo = std::min_element(temps.begin(), temps.end());
    const auto hi = std::max_element(temps.begin(), temps.end());
    const double avg = std::accumulate(temps.begin(), temps.end(), 0.0) / static_cast<double>(temps.size());
    // 0x1E0E reports the hottest sensor; 0x1E0F and 0x1E10 take the position byte from the
    // coldest, and 0x1E10 sends the mean as its value.
    const auto value = did == 0x1E0E ? hi : lo;
    ByteLayout r = reply(did, 5);
    r.u8(3, rawCount(did == 0x1E10 ? avg : *value, 1, -100));
    r.u8(4, uint32_t(value - temps.begin() + 1));
    return r.bytes;
  }
  if (did >= 0x1E1B && did <= 0x1E1E) {
    const double kW = did == 0x1E1B || did == 0x1E1D ? t.chargeLimitKW : t.dischargeLimitKW;
    // The power limit goes out as whole amperes at the present pack voltage: 100 kW at 800 V is
    // 125.
    return reply(did, 5).be16(3, rawCount(kW * 1000 / t.packVolts, 1)).bytes;
  }
  if (did == 0x1E33 || did == 0x1E34) {
    if (t.cellVolts.empty()) return std::nullopt;
    const auto lo = std::min_element(t.cellVolts.begin(), t.cellVolts.end());
    const auto hi = std::max_element(t.cellVolts.begin(), t.cellVolts.end());
    const auto cell = did == 0x1E33 ? hi : lo;
    return reply(did, 6).be16(3, rawCount(*cell, 0.0001)).u8(5, uint32_t(cell - t.cellVolts.begin() + 1)).bytes;
  }
  if (did == 0x1E3B) {
    // This is the sum of the cells, not packVolts, so it differs from 0x1801 when the truth sets
    // the two apart.
    return reply(did, 5).be16(3, rawCount(std::accumulate(t.cellVolts.begin(), t.cellVolts.end(), 0.0), 0.1)).bytes;
  }
  return std::nullopt;
}

}  // namespace twk::sim
