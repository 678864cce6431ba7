/*
 * Builds the group replies of both controller generations from one BatteryTruth; the generation
 * decides the layout of group 0x01 and whether group 0x61 exists. No value means the base class
 * answers 7F 21 31.
 */
#include "sim/brands/nissan_leaf_lbc.h"

#include "sim/brands/byte_layout.h"

namespace twk::sim {

std::optional<std::vector<uint8_t>> NissanLeafLBC::answer(std::span<const uint8_t> request, SimTime) {
  if (request.size() != 2) return std::nullopt;
  const uint8_t group = request[1];
  const bool ze1 = generation == Generation::ZE1;
  switch (group) {
    case 0x01: {
      if (ze1) {
        return ByteLayout(53, {0x61, 0x01})
            .be16(30, rawCount(truth.soh, 1 / 102.4))
            .be24(33, rawCount(truth.soc, 0.0001))
            .be24(37, rawCount(truth.capacityAh, 0.0001))
            .bytes;
      }
      return ByteLayout(41, {0x61, 0x01}).be16(28, rawCount(truth.soh, 0.01)).be24(35, rawCount(truth.capacityAh, 0.0001)).bytes;
    }
    case 0x02: {
      ByteLayout r(198, {0x61, 0x02});
      // Cell j sits at offset 2 * j, so cell 96 ends at byte 193, right before the pack voltage at
      // 194.
      for (std::size_t j = 1; j <= 96 && j <= truth.cellVolts.size(); ++j) r.be16(2 * j, rawCount(truth.cellVolts[j - 1], 0.001));
      return r.be16(194, rawCount(truth.packVolts, 0.01)).bytes;
    }
    case 0x04: {
      ByteLayout r(31, {0x61, 0x04});
      // Slots are three bytes apart and the third byte stays zero. 25 °C gives 710 - 245.1, sent
      // as 465.
      for (std::size_t s = 0; s < 4; ++s) {
        // T = (raw - 710) x -0.102; a missing sensor reads 0xFFFF.
        r.be16(2 + 3 * s, s < truth.temperatures.size() ? rawCount(710 - truth.temperatures[s] / 0.102, 1) : 0xFFFF);
      }
      return r.bytes;
    }
    case 0x06: {
      ByteLayout r(26, {0x61, 0x06});
      for (int cell = 0; cell < 32; ++cell) {
        // Each byte carries four cells in its low half: bit 5 of the mask lands in byte 3, bit 1.
        if (truth.balancingMask >> cell & 1) r.bytes[2 + cell / 4] |= uint8_t(1u << (cell % 4));
      }
      return r.bytes;
    }
    case 0x61:
      if (!ze1) return std::nullopt;
      return ByteLayout(331, {0x61, 0x61}).be16(4, rawCount(truth.soh, 0.01)).bytes;
    default:
      return std::nullopt;
  }
}

}  // namespace twk::sim
