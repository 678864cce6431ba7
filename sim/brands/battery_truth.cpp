/*
 * Builds a repeatable pack without randomness: cell and sensor values follow from their index, and
 * the pack voltage is the sum of the cells.
 */
#include "sim/brands/battery_truth.h"

namespace twk::sim {

BatteryTruth samplePack(int cells, int sensors) {
  BatteryTruth t;
  // The step runs from 0 to 22 mV, so cells stay within 3.689 to 3.711 V.
  for (int i = 0; i < cells; ++i) t.cellVolts.push_back(3.70 + 0.001 * ((i * 7) % 23) - 0.011);
  for (int i = 0; i < sensors; ++i) t.temperatures.push_back(22.0 + (i * 3) % 7);
  double sum = 0;
  for (double v : t.cellVolts) sum += v;
  t.packVolts = sum;
  t.packAmps = -42.5;
  t.soc = 64.5;
  t.displaySOC = 66.0;
  t.soh = 93.4;
  t.chargeLimitKW = 150.25;
  t.dischargeLimitKW = 210.5;
  t.regenLimitKW = 60.0;
  t.remainingKWh = 25.3;
  t.nominalKWh = 37.6;
  t.contactorState = 2;
  t.auxVolts = 13.8;
  t.capacityAh = 115.25;
  t.balancingMask = 0b1011;
  return t;
}

}  // namespace twk::sim
