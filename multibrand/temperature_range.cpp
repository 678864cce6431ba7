/*
 * Starts from the snapshot's own extremes where they are valid and finite, then lets a usable
 * sensor entry replace one only if strictly lower or higher.
 */
#include "multibrand/temperature_range.h"

#include <cmath>

namespace twk::multibrand {
namespace {

// A NaN kept as an extreme would make every later comparison false, shutting out all sensors.
bool usableTemperature(bool valid, double v) { return valid && std::isfinite(v); }

}  // namespace

TemperatureRange temperatureRange(const BatterySnapshot& s) {
  TemperatureRange r;
  if (usableTemperature(s.MinTemperature.Valid, s.MinTemperature.Value)) r.min = s.MinTemperature;
  if (usableTemperature(s.MaxTemperature.Valid, s.MaxTemperature.Value)) r.max = s.MaxTemperature;
  for (const IndexedNumber& e : s.Temperatures) {
    if (!usableTemperature(e.Valid, e.Value)) continue;
    const NumberValue sensor{e.Value, true, e.Unit, e.Source, e.UpdatedAt};
    if (!r.min.Valid || e.Value < r.min.Value) r.min = sensor;
    if (!r.max.Valid || e.Value > r.max.Value) r.max = sensor;
  }
  return r;
}

}  // namespace twk::multibrand
