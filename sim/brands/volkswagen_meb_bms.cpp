/*
 * Turns a read request's two identifier bytes into one value of the battery truth, sent as scaled
 * big-endian counts behind 0x62 and the echoed identifier; an unknown identifier yields nullopt.
 */
#include "sim/brands/volkswagen_meb_bms.h"

#include "sim/brands/byte_layout.h"

namespace twk::sim {

std::optional<std::vector<uint8_t>> VolkswagenMEBBMS::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 3) return std::nullopt;
  const uint16_t did = static_cast<uint16_t>(request[1] << 8 | request[2]);
  const BatteryTruth& t = truth;
  auto reply = [did](std::size_t dataBytes) { return ByteLayout(3 + dataBytes, {0x62, uint8_t(did >> 8), uint8_t(did)}); };
  switch (did) {
    case 0x028C: return reply(1).u8(3, rawCount(t.soc, 1 / 2.5)).bytes;
    case 0x1E3B: return reply(2).be16(3, rawCount(t.packVolts, 0.25)).bytes;
    case 0x1E3D: return reply(4).be32(3, rawCount(t.packAmps, 0.01, -1500)).bytes;
    case 0x2A0B:
      if (t.temperatures.empty()) return std::nullopt;
      return reply(1).u8(3, rawCount(t.temperatures[0], 0.5, -40)).bytes;
    default:
      break;
  }
  if (did >= 0x1E40 && did <= 0x1EAB) {
    // 0x1E40 is cell 0 and 0x1EAB cell 107; a truth with fewer cells yields nullopt for the
    // identifiers beyond its last.
    const std::size_t cell = did - 0x1E40u;
    if (cell >= t.cellVolts.size()) return std::nullopt;
    return reply(2).be16(3, rawCount(t.cellVolts[cell], 0.001, 1)).bytes;
  }
  return std::nullopt;
}

}  // namespace twk::sim
