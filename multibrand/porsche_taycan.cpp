/*
 * Decodes single-identifier replies of the Porsche Taycan battery controller and builds up the
 * full picture over many of them. ApplyDID filters the identifier, locks, and lets decodeLocked
 * store the values; module replies are merged by index, so each one updates just its own part of
 * the cell and temperature lists. After a successful decode the lists are sorted and the
 * statistics recomputed from everything gathered so far. Temperature extremes reported by the
 * controller take precedence over those found in the list.
 */
#include "multibrand/porsche_taycan.h"

#include <cstdlib>
#include <mutex>

namespace twk::multibrand {
namespace {

const StartingTexts kPorscheTexts{
    BrandPorsche,
    "Porsche Taycan",
    "J1 / BMS UDS — oczekiwanie",
    "Porsche Taycan BMS UDS via J2534 (OBDb signal mapping)",
    "Read-only UDS 0x22 to BMS 0x7E5/0x7ED. Core SOC/voltage/current, mapped BMS/module temperatures and 33 module "
    "cell-voltage blocks. Unsupported values remain n/a.",
    "Porsche Taycan / J1 — BMS UDS",
};

const std::string kPorscheCalculated = "Porsche Taycan calculated";
// These two names are also keys: decodeLocked stores the reported extremes under them and
// recomputePorscheTemperatureStats looks them up again, so both must use the same text.
const char* const kTempMax = "Battery temperature maximum";
const char* const kTempMin = "Battery temperature minimum";

// Same limits as the windows in the two statistics functions; change them together, or merged
// values may be left out of the extremes.
bool plausibleSensor(double celsius) { return inClosed(celsius, -80, 150); }
bool plausibleCell(double volts) { return inClosed(volts, 1.5, 5.5); }

// Sensor numbers of the single-sensor identifiers; 0 for any other identifier.
int singleSensorIndex(uint16_t id) {
  // These sensors take numbers 1 to 7, for example 0x180E is 3, and the module sensors continue
  // from 8. Numbering from 1 leaves 0 free to mean no match.
  if (id >= 0x180C && id <= 0x180F) return id - 0x180C + 1;
  if (id == 0x1810) return 5;
  if (id == 0x181C) return 6;
  if (id == 0x181D) return 7;
  return 0;
}

const char* currentLimitName(uint16_t id) {
  switch (id) {
    case 0x1E1B: return "Dynamic charge current limit";
    case 0x1E1C: return "Dynamic discharge current limit";
    case 0x1E1D: return "Predicted charge current limit";
    // Reached only for 0x1E1E, as the caller limits the range.
    default: return "Predicted discharge current limit";
  }
}

}  // namespace

PorscheTaycanDecoder::PorscheTaycanDecoder() : BrandDecoder(kPorscheTexts) {}

bool PorscheTaycanDecoder::ApplyDID(uint16_t identifier, std::span<const uint8_t> reply, TimePoint time) {
  const TimePoint t = callTime(time);
  const ByteView b(reply);
  if (!isPositiveDIDReply(b, identifier, 4)) return false;
  // This list and the branches of decodeLocked must agree: its last branch tests no identifier and
  // treats whatever is left as 0x1E3B.
  const bool known = identifier == 0x028C || identifier == 0x1801 || identifier == 0x1802 ||
                     singleSensorIndex(identifier) != 0 || (identifier >= 0x1821 && identifier <= 0x1841) ||
                     (identifier >= 0x1850 && identifier <= 0x1870) || (identifier >= 0x1E0E && identifier <= 0x1E10) ||
                     (identifier >= 0x1E1B && identifier <= 0x1E1E) || identifier == 0x1E33 || identifier == 0x1E34 ||
                     identifier == 0x1E3B;
  if (!known) return false;
  std::unique_lock lock(mu);
  const std::string source = hexSource("Porsche Taycan BMS UDS 0x", identifier, 4);
  if (!decodeLocked(identifier, b, source, t)) return false;
  // The order matters from here: the statistics read what decodeLocked has just merged and the
  // reported extremes it has just stored.
  succeedLocked(t, kPorscheCalculated);
  sortByIndex(snapshot.CellVoltages);
  sortByIndex(snapshot.Temperatures);
  recomputePorscheCellStats(snapshot, kPorscheCalculated, t);
  recomputePorscheTemperatureStats(snapshot, kPorscheCalculated, t);
  return true;
}

bool PorscheTaycanDecoder::decodeLocked(uint16_t id, const ByteView& b, const std::string& source, TimePoint t) {
  BatterySnapshot& s = snapshot;
  if (id == 0x028C) {
    const double soc = b.u8(3);
    if (!inClosed(soc, 0, 100)) return false;
    s.SOC = numberValue(soc, "%", source, t);
    return true;
  }
  if (id == 0x1801) {
    if (!b.has(3, 2)) return false;
    const double volts = b.be16(3) / 10.0;
    if (!inOpen(volts, 100, 1000)) return false;
    s.PackVoltage = numberValue(volts, "V", source, t);
    return true;
  }
  if (id == 0x1802) {
    if (!b.has(3, 2)) return false;
    // The raw value is unsigned and the offset makes room for negative currents: raw 600 is 36 A
    // and raw 585 is -2.4 A.
    const double amps = 2.56 * b.be16(3) - 1500;
    if (!(std::abs(amps) < 2500)) return false;
    s.PackCurrent = numberValue(amps, "A", source, t);
    return true;
  }
  if (const int index = singleSensorIndex(id); index != 0) {
    // 0x1810 has its own scale: 25 °C is raw 130 there and raw 75 for the other single sensors.
    const double celsius = id == 0x1810 ? 0.5 * b.u8(3) - 40 : static_cast<double>(b.u8(3)) - 50;
    if (!plausibleSensor(celsius)) return false;
    mergeByIndex(s.Temperatures, indexedNumber(index, celsius, "°C", source, t));
    return true;
  }
  if (id >= 0x1821 && id <= 0x1841) {
    if (!b.has(3, 3)) return false;
    bool ok = false;
    for (int pos = 0; pos < 3; ++pos) {
      const double celsius = static_cast<double>(b.u8(3 + pos)) - 50;
      if (!plausibleSensor(celsius)) continue;
      // Three sensors per module: 0x1821 fills 8 to 10 and 0x1841 fills 104 to 106. One plausible
      // sensor is enough for success.
      mergeByIndex(s.Temperatures, indexedNumber(8 + 3 * (id - 0x1821) + pos, celsius, "°C", source, t));
      ok = true;
    }
    return ok;
  }
  if (id >= 0x1850 && id <= 0x1870) {
    bool ok = false;
    for (int pos = 0; pos < 6; ++pos) {
      // Six voltages, seven bytes apart, at offsets 4, 11, 18, 25, 32 and 39. A reply that ends
      // early keeps the cells already merged.
      const std::size_t k = 4 + 7 * pos;
      if (!b.has(k, 2)) break;
      const double volts = b.be16(k) / 10000.0;
      if (!plausibleCell(volts)) continue;
      // Six cells per module: 0x1850 fills 1 to 6 and 0x1870 fills 193 to 198. The index depends
      // only on identifier and position, so a skipped cell shifts no other.
      mergeByIndex(s.CellVoltages, indexedNumber(1 + 6 * (id - 0x1850) + pos, volts, "V", source, t));
      ok = true;
    }
    return ok;
  }
  if (id >= 0x1E0E && id <= 0x1E10) {
    const char* name = id == 0x1E0E ? kTempMax : id == 0x1E0F ? kTempMin : "Battery temperature average";
    // The extreme's sensor number is written even when the temperature is not.
    if (id != 0x1E10 && b.has(4)) setManufacturerLocked(std::string(name) + " index", b.u8(4), "#", source, t);
    // Raw 125 is 25 °C. The average goes only to the manufacturer values, while the extremes also
    // go to the snapshot's own fields.
    const double celsius = static_cast<double>(b.u8(3)) - 100;
    if (!inClosed(celsius, -100, 155)) return false;
    setManufacturerLocked(name, celsius, "°C", source, t);
    if (id == 0x1E0E) s.MaxTemperature = numberValue(celsius, "°C", source, t);
    if (id == 0x1E0F) s.MinTemperature = numberValue(celsius, "°C", source, t);
    return true;
  }
  if (id >= 0x1E1B && id <= 0x1E1E) {
    if (!b.has(3, 2)) return false;
    const double amps = b.be16(3);
    setManufacturerLocked(currentLimitName(id), amps, "A", source, t);
    // The power limit needs a pack voltage from an earlier reply: 800 V and 250 A give 200 kW.
    // Without one only the current is stored. The predicted limits are not converted.
    if (s.PackVoltage.Valid && (id == 0x1E1B || id == 0x1E1C)) {
      NumberValue limit = numberValue(s.PackVoltage.Value * amps / 1000, "kW", source + " calculated", t);
      (id == 0x1E1B ? s.ChargeLimit : s.DischargeLimit) = std::move(limit);
    }
    return true;
  }
  if (id == 0x1E33 || id == 0x1E34) {
    if (!b.has(3, 2)) return false;
    const double volts = b.be16(3) / 10000.0;
    if (!plausibleCell(volts)) return false;
    // The "BMS" prefix keeps these reported extremes apart from the ones recomputePorscheCellStats
    // derives from the list.
    const std::string name = id == 0x1E33 ? "BMS cell voltage maximum" : "BMS cell voltage minimum";
    setManufacturerLocked(name, volts, "V", source, t);
    if (b.has(5)) setManufacturerLocked(name + " index", b.u8(5), "#", source, t);
    return true;
  }
  // 0x1E3B
  if (!b.has(3, 2)) return false;
  // Stored as a manufacturer value only; the pack voltage keeps coming from 0x1801. Raw 7920 is
  // 792.0 V.
  const double volts = b.be16(3) / 10.0;
  if (!inOpen(volts, 100, 1000)) return false;
  setManufacturerLocked("Cell voltage sum", volts, "V", source, t);
  return true;
}

void recomputePorscheCellStats(BatterySnapshot& s, const std::string& source, TimePoint t) {
  // Without cells the earlier statistics stay as they are.
  if (s.CellVoltages.empty()) return;
  const ListExtremes x = listExtremes(s.CellVoltages, Window{1.5, 5.5});
  if (x.count == 0) return;
  auto& m = s.ManufacturerValues;
  m["Cell voltage minimum"] = numberValue(x.lowest.Value, "V", source, t);
  m["Cell voltage minimum index"] = numberValue(x.lowest.Index, "#", source, t);
  m["Cell voltage maximum"] = numberValue(x.highest.Value, "V", source, t);
  m["Cell voltage maximum index"] = numberValue(x.highest.Index, "#", source, t);
  // In millivolts: 3.812 V and 3.790 V give 22 mV. The time is that of the current call, even if
  // the cells came from earlier replies.
  m["Cell voltage delta"] = numberValue((x.highest.Value - x.lowest.Value) * 1000, "mV", source, t);
}

void recomputePorscheTemperatureStats(BatterySnapshot& s, const std::string& source, TimePoint t) {
  // Gives a pointer into the map, or null for a missing or invalid entry. The pointers stay good
  // because this function does not change the map.
  auto reported = [&](const char* name) -> const NumberValue* {
    auto it = s.ManufacturerValues.find(name);
    return it != s.ManufacturerValues.end() && it->second.Valid ? &it->second : nullptr;
  };
  const NumberValue* reportedMin = reported(kTempMin);
  const NumberValue* reportedMax = reported(kTempMax);
  if (!s.Temperatures.empty()) {
    const ListExtremes x = listExtremes(s.Temperatures, Window{-80, 150});
    if (x.count == 0) return;
    // Each side is decided separately, so a reported minimum can stand beside a maximum computed
    // from the list.
    s.MinTemperature = reportedMin ? *reportedMin : numberValue(x.lowest.Value, "°C", source, t);
    s.MaxTemperature = reportedMax ? *reportedMax : numberValue(x.highest.Value, "°C", source, t);
    return;
  }
  // With no sensors in the list, a side that was not reported keeps its present value.
  if (reportedMin) s.MinTemperature = *reportedMin;
  if (reportedMax) s.MaxTemperature = *reportedMax;
}

}  // namespace twk::multibrand
