#pragma once
// The known state a simulated battery controller answers from. Each make
// encodes it into its own reply layouts, at its own resolution.
#include <cstdint>
#include <vector>

namespace twk::sim {

struct BatteryTruth {
  std::vector<double> cellVolts;     // V, cell 1 first
  std::vector<double> temperatures;  // °C, sensor 1 first
  double soc = 0;                    // %
  double displaySOC = 0;             // %, where the make shows another SOC
  double soh = 0;                    // %
  double packVolts = 0;              // V
  double packAmps = 0;               // A, negative while charging as the make signs it
  double chargeLimitKW = 0;
  double dischargeLimitKW = 0;
  double regenLimitKW = 0;
  double remainingKWh = 0;
  double nominalKWh = 0;
  int contactorState = 0;            // make's own code
  double auxVolts = 0;               // 12 V battery
  double capacityAh = 0;
  uint32_t balancingMask = 0;        // one bit per balancing cell, cells 1..32 (enough for the tests)
};

// A plausible pack: n cells around 3.7 V with a small spread, sensors around 25 °C.
BatteryTruth samplePack(int cells, int sensors);

}  // namespace twk::sim
