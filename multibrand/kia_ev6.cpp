/*
 * Decodes three battery replies of the Kia/Hyundai E-GMP platform into the snapshot inherited from
 * the base class. ApplyDID checks a reply before it locks, then passes it to one handler per
 * identifier; the handlers write the snapshot directly and rely on the lock being held. A handler
 * returns true once at least one core value has passed its range check, and only then does
 * succeedLocked run. Manufacturer values are extras: they are stored, but do not make a reply
 * count as decoded.
 */
#include "multibrand/kia_ev6.h"

#include <cstdlib>
#include <mutex>

namespace twk::multibrand {
namespace {

const StartingTexts kKiaTexts{
    BrandKiaHyundai,
    "KIA / HYUNDAI E-GMP",
    "E-GMP / BMS UDS",
    "Hyundai/Kia BMS UDS via J2534 (CSS Electronics v2.4 mapping)",
    "Read-only UDS 0x22 BMS requests 0x0101/0x0102/0x0105; 0x0102 exposes the mapped cell block from the public DBC.",
    "KIA / HYUNDAI E-GMP BMS",
};

const std::string kKiaPowerSource = "KIA/HYUNDAI E-GMP calculated";

}  // namespace

KiaEV6Decoder::KiaEV6Decoder() : BrandDecoder(kKiaTexts) {}

bool KiaEV6Decoder::ApplyDID(uint16_t identifier, std::span<const uint8_t> reply, TimePoint time) {
  const TimePoint t = callTime(time);
  const ByteView b(reply);
  if (!isPositiveDIDReply(b, identifier, 3)) return false;
  if (identifier != 0x0101 && identifier != 0x0102 && identifier != 0x0105) return false;
  std::unique_lock lock(mu);
  const std::string source = hexSource("KIA/HYUNDAI E-GMP BMS UDS 0x", identifier, 4);
  bool ok = false;
  switch (identifier) {
    case 0x0101: ok = packStatusLocked(b, source, t); break;
    case 0x0102: ok = cellBlockLocked(b, source, t); break;
    // Stands for 0x0105 alone, because other identifiers were turned away before the lock. A new
    // identifier needs both that check and a case here.
    default: ok = healthLocked(b, source, t); break;
  }
  if (ok) {
    succeedLocked(t, kKiaPowerSource);
    sortByIndex(snapshot.CellVoltages);
  }
  return ok;
}

bool KiaEV6Decoder::packStatusLocked(const ByteView& b, const std::string& source, TimePoint t) {
  BatterySnapshot& s = snapshot;
  bool ok = false;
  if (b.has(7)) {
    // Half-percent steps from a base of 3: raw 100 gives 53 %, raw 194 gives 100 %, and from raw
    // 195 the value is out of range and the old SOC stays.
    const double soc = 3 + 0.5 * b.u8(7);
    if (inClosed(soc, 0, 100)) s.SOC = numberValue(soc, "%", source, t), ok = true;
  }
  if (b.has(13, 2)) {
    // The field is signed, so a raw -200 becomes -20.0 A.
    const double amps = b.s16(13) * 0.1;
    if (std::abs(amps) < 2000) s.PackCurrent = numberValue(amps, "A", source, t), ok = true;
  }
  if (b.has(15, 2)) {
    const double volts = b.be16(15) * 0.1;
    if (inOpen(volts, 100, 1000)) s.PackVoltage = numberValue(volts, "V", source, t), ok = true;
  }
  std::vector<IndexedNumber> temps;
  for (int n = 1; n <= 5; ++n) {
    // The five sensors sit in consecutive bytes 19 to 23, so the first one past the end of the
    // reply ends the search.
    if (!b.has(18 + n)) break;
    const double celsius = b.s8(18 + n);
    // The sensor keeps its own number when a neighbour is rejected: without sensor 3 the list
    // holds 1, 2, 4 and 5.
    if (inOpen(celsius, -50, 120)) temps.push_back(indexedNumber(n, celsius, "°C", source, t));
  }
  // Without a usable reading the previous list and its extremes stay as they were.
  if (!temps.empty()) {
    s.Temperatures = std::move(temps);
    const ListExtremes x = listExtremes(s.Temperatures);
    s.MinTemperature = numberValue(x.lowest.Value, "°C", source, t);
    s.MaxTemperature = numberValue(x.highest.Value, "°C", source, t);
    ok = true;
  }
  // 30 bytes cover offsets 26 to 29, the last one read in this block.
  if (b.size() >= 30) {
    const double maxCell = b.u8(26) * 0.02, minCell = b.u8(28) * 0.02;
    if (inClosed(maxCell, 2, 5)) setManufacturerLocked("Pack global max cell voltage", maxCell, "V", source, t);
    if (inClosed(minCell, 2, 5)) setManufacturerLocked("Pack global min cell voltage", minCell, "V", source, t);
    setManufacturerLocked("Pack global max cell index", b.u8(27), "#", source, t);
    setManufacturerLocked("Pack global min cell index", b.u8(29), "#", source, t);
    // The delta needs only ordered, nonzero readings, not the 2 to 5 V window: raw 205 and 203 are
    // 4.10 V and 4.06 V, a delta of 40 mV.
    if (maxCell >= minCell && minCell > 0) {
      setManufacturerLocked("Pack global cell delta", (maxCell - minCell) * 1000, "mV", source, t);
    }
  }
  if (b.size() >= 33) setManufacturerLocked("12V auxiliary voltage", b.u8(32) * 0.1, "V", source, t);
  struct Counter {
    std::size_t offset;
    const char* name;
    const char* unit;
    double scale;
  };
  static const Counter kCounters[] = {
      {33, "Cumulative charge current", "Ah", 0.1},
      {37, "Cumulative discharge current", "Ah", 0.1},
      {41, "Cumulative energy charged", "kWh", 0.1},
      {45, "Cumulative energy discharged", "kWh", 0.1},
      {49, "BMS operating time", "h", 0.00027777777},
  };
  // Each counter checks its own four bytes, so a shorter reply still gives the earlier ones. The
  // last scale is about 1/3600: a raw 7200 becomes roughly 2 h.
  for (const Counter& c : kCounters) {
    if (b.has(c.offset, 4)) setManufacturerLocked(c.name, b.be32(c.offset) * c.scale, c.unit, source, t);
  }
  return ok;
}

bool KiaEV6Decoder::cellBlockLocked(const ByteView& b, const std::string& source, TimePoint t) {
  std::vector<IndexedNumber> cells;
  // Cells 1 to 20 are single bytes at offsets 7 to 26, in 20 mV steps: raw 185 is 3.70 V. A short
  // reply ends the loop, while an implausible cell is skipped and leaves a gap in the numbering.
  for (int i = 1; i <= 20 && b.has(i + 6); ++i) {
    const double volts = b.u8(i + 6) * 0.02;
    if (inClosed(volts, 2, 5)) cells.push_back(indexedNumber(i, volts, "V", source, t));
  }
  // Checked before the assignment, so a reply without a plausible cell cannot wipe the last good
  // list.
  if (cells.empty()) return false;
  snapshot.CellVoltages = std::move(cells);
  return true;
}

bool KiaEV6Decoder::healthLocked(const ByteView& b, const std::string& source, TimePoint t) {
  BatterySnapshot& s = snapshot;
  bool ok = false;
  if (b.has(28, 2)) {
    const double soh = b.be16(28) * 0.1;
    if (inClosed(soh, 0, 120)) s.SOH = numberValue(soh, "%", source, t), ok = true;
  }
  if (b.has(19, 2)) {
    const double kW = b.be16(19) * 0.01;
    if (kW >= 0 && kW < 1000) s.ChargeLimit = numberValue(kW, "kW", source, t), ok = true;
  }
  if (b.has(21, 2)) {
    const double kW = b.be16(21) * 0.01;
    if (kW >= 0 && kW < 1000) s.DischargeLimit = numberValue(kW, "kW", source, t), ok = true;
  }
  if (b.has(34)) {
    const double displaySOC = 3 + 0.5 * b.u8(34);
    if (inClosed(displaySOC, 0, 100)) setManufacturerLocked("Display SOC", displaySOC, "%", source, t);
  }
  if (b.has(30, 2)) setManufacturerLocked("Minimum deterioration", b.be16(30) * 0.1, "%", source, t);
  if (b.has(33)) setManufacturerLocked("Minimum deterioration cell", b.u8(33), "#", source, t);
  return ok;
}

}  // namespace twk::multibrand
