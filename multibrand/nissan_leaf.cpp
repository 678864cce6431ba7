/*
 * Decodes replies of the Nissan Leaf battery controller, one group at a time, into the inherited
 * snapshot. ApplyLBC matches the reply to the requested group, takes the lock and calls the
 * handler for that group; an unknown group returns false. The handlers choose a layout by reply
 * length, and two of them also set the platform from it. After a success the snapshot time and
 * pack power are brought up to date before changedLocked is called.
 */
#include "multibrand/nissan_leaf.h"

#include <bit>
#include <mutex>

namespace twk::multibrand {
namespace {

const StartingTexts kNissanTexts{
    BrandNissan,
    "Nissan Leaf",
    "ZE0 / AZE0 / ZE1 — wykrywanie LBC",
    "Nissan LBC via J2534 / ISO-TP",
    "Read-only LBC 0x21 polling; public OVMS / leaf_can_bus_messages mapping.",
    "",  // the platform comes from the replies that reveal the generation
};

}  // namespace

NissanLeafDecoder::NissanLeafDecoder() : BrandDecoder(kNissanTexts) {}

bool NissanLeafDecoder::ApplyLBC(uint8_t group, std::span<const uint8_t> reply, TimePoint time) {
  const TimePoint t = callTime(time);
  const ByteView b(reply);
  if (!b.has(0, 2) || b.u8(0) != 0x61 || b.u8(1) != group) return false;
  std::unique_lock lock(mu);
  const std::string source = hexSource("Nissan LBC 0x21", group, 2);
  bool ok = false;
  switch (group) {
    case 0x01: ok = stateOfChargeLocked(b, source, t); break;
    case 0x02: ok = cellVoltagesLocked(b, source, t); break;
    case 0x04: ok = temperaturesLocked(b, source, t); break;
    case 0x06: ok = balancingLocked(b, source, t); break;
    case 0x61: ok = stateOfHealthLocked(b, source, t); break;
    default: break;
  }
  if (ok) {
    snapshot.CreatedAt = t;
    updatePackPowerLocked(t, source);
    changedLocked();
  }
  return ok;
}

bool NissanLeafDecoder::stateOfChargeLocked(const ByteView& b, const std::string& source, TimePoint t) {
  // The exact length must be tested first, since 53 bytes would also pass the 38-byte minimum of
  // the other layout, whose fields sit at different offsets.
  if (b.size() == 53) {
    // The SOC carries no window of its own: the SOC window applies.
    const double soc = b.be24(33) / 10000.0;
    // An SOC out of range keeps the old one, yet the reply still counts through its other fields.
    // Raw 754321 is 75.4321 %.
    if (inClosed(soc, 0, 100)) snapshot.SOC = numberValue(soc, "%", source, t);
    setManufacturerLocked("Hx", b.be16(30) / 102.4, "%", source, t);
    setManufacturerLocked("Capacity Ah", b.be24(37) / 10000.0, "Ah", source, t);
    snapshot.Platform = NissanPlatformZE1;
    return true;
  }
  // The last field of this layout ends at byte 37. It gives no SOC.
  if (b.size() < 38) return false;
  setManufacturerLocked("Hx", b.be16(28) / 100.0, "%", source, t);
  setManufacturerLocked("Capacity Ah", b.be24(35) / 10000.0, "Ah", source, t);
  snapshot.Platform = NissanPlatformZE0;
  return true;
}

bool NissanLeafDecoder::cellVoltagesLocked(const ByteView& b, const std::string& source, TimePoint t) {
  if (b.size() < 198) return false;
  std::vector<IndexedNumber> cells;
  for (int j = 1; j <= 96; ++j) {
    // Cell 1 is at offset 2 and cell 96 at offset 192, in millivolts: raw 3985 is 3.985 V. The
    // pack voltage follows at 194.
    const double volts = b.be16(2 * j) / 1000.0;
    if (inOpen(volts, 1, 5)) cells.push_back(indexedNumber(j, volts, "V", source, t));
  }
  snapshot.CellVoltages = std::move(cells);
  snapshot.PackVoltage = numberValue(b.be16(194) / 100.0, "V", source, t);
  // With no plausible cell the list is now empty, and the count check keeps the earlier extremes
  // from being overwritten.
  if (const ListExtremes x = listExtremes(snapshot.CellVoltages); x.count > 0) writeCellExtremesLocked(x, false, source, t);
  return true;
}

// A reply without a usable sensor still empties the list: the group is taken
// as the current picture of the sensors, and the extremes go with it.
bool NissanLeafDecoder::temperaturesLocked(const ByteView& b, const std::string& source, TimePoint t) {
  if (b.size() < 16) return false;
  std::vector<IndexedNumber> temps;
  for (int sensor = 0; sensor < 4; ++sensor) {
    const uint32_t raw = b.be16(2 + 3 * sensor);
    if (raw == 0xFFFF) continue;
    // Converted to double before subtracting, because the unsigned raw would wrap below 710. A
    // higher raw is colder: 710 is 0 °C and 465 is about 25 °C.
    const double celsius = (static_cast<double>(raw) - 710) * -0.102;
    if (inOpen(celsius, -50, 120)) {
      // Numbers count the kept sensors, not their positions: if the second is absent, the third
      // gets index 2.
      temps.push_back(indexedNumber(static_cast<int32_t>(temps.size()) + 1, celsius, "°C", source, t));
    }
  }
  snapshot.Temperatures = std::move(temps);
  const ListExtremes x = listExtremes(snapshot.Temperatures);
  if (x.count == 0) {
    snapshot.MinTemperature = {};
    snapshot.MaxTemperature = {};
    return false;
  }
  snapshot.MinTemperature = numberValue(x.lowest.Value, "°C", source, t);
  snapshot.MaxTemperature = numberValue(x.highest.Value, "°C", source, t);
  return true;
}

bool NissanLeafDecoder::balancingLocked(const ByteView& b, const std::string& source, TimePoint t) {
  if (b.size() != 26) return false;
  int cells = 0;
  // The low four bits of 24 bytes make 96 flags; 0xF5 adds 2, as its high half is masked off.
  for (std::size_t k = 2; k <= 25; ++k) cells += std::popcount(static_cast<uint8_t>(b.u8(k) & 0x0F));
  setManufacturerLocked("Balancing cells", cells, "cells", source, t);
  return true;
}

bool NissanLeafDecoder::stateOfHealthLocked(const ByteView& b, const std::string& source, TimePoint t) {
  if (b.size() != 331) return false;
  // Only the ZE1 answers this group, so its length alone tells the generation.
  snapshot.Platform = NissanPlatformZE1;
  const double soh = b.be16(4) / 100.0;
  // A rejected SOH leaves the old one in place, but the platform set above stays.
  if (!inClosed(soh, 0, 120)) return false;
  snapshot.SOH = numberValue(soh, "%", source, t);
  return true;
}

}  // namespace twk::multibrand
