#pragma once
// The lowest and the highest battery temperature of a snapshot, the one pair
// that the battery page, the VITALS rows, the decoded values and the report
// all show: the make's own extremes and every sensor entry, whichever is lower
// (higher). On equal values the make's own extreme, then the first entry, wins.
#include "multibrand/snapshot.h"

namespace twk::multibrand {

struct TemperatureRange {
  NumberValue min;  // not Valid when the snapshot holds no temperature
  NumberValue max;
};

TemperatureRange temperatureRange(const BatterySnapshot& s);

}  // namespace twk::multibrand
