/*
 * Turns passively received frames and single cell voltages into entries of the shared snapshot.
 * Observe takes the lock, counts the frame and lets decodeLocked pick the layout by identifier; a
 * true result leads to the common success step, which stamps the snapshot and derives pack power.
 * ApplyCellVoltage takes the same lock but ends with its own stamp and revision change. Each
 * layout checks the payload length first, since the byte reads have no bounds check.
 */
#include "multibrand/bmw_i3.h"

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>

#include "multibrand/decode_support.h"

namespace twk::multibrand {
namespace {

const StartingTexts kBMWTexts{
    BrandBMW,
    "BMW i3",
    "I01 / SME",
    "BMW i3 SME via PT-CAN / J2534",
    "Passive BMW i3 PT-CAN mapping plus verified read-only SME cell-voltage routine.",
    "BMW i3 I01 / SME",
};

const std::string kCellSource = "BMW i3 SME read-only cell routine";
const std::string kBMWPowerSource = "BMW i3 calculated";

struct StatusDTC {
  bool (*active)(const ByteView&);
  const char* code;
  const char* description;
};

// The tests read bytes 0 to 2 unchecked, so the payload must have passed a length check before.
// They are independent: byte 0 = 0x05 raises both isolation entries, since 0x05 & 0x03 is 1 and
// 0x05 & 0x0C is 4.
const StatusDTC kStatusDTCs[] = {
    {[](const ByteView& b) { return (b.u8(0) & 0x03) != 0; }, "BMW_SME_IsolationExternal", "External isolation status reported"},
    {[](const ByteView& b) { return (b.u8(0) & 0x0C) != 0; }, "BMW_SME_IsolationInternal", "Internal isolation status reported"},
    {[](const ByteView& b) { return (b.u8(1) & 0x03) != 0; }, "BMW_SME_Locking", "HV battery locking status reported"},
    {[](const ByteView& b) { return (b.u8(1) & 0xC0) != 0 || (b.u8(2) & 0x0C) != 0; }, "BMW_SME_Emergency",
     "SME emergency mode/status reported"},
    {[](const ByteView& b) { return (b.u8(2) & 0x03) != 0; }, "BMW_SME_ServiceRequest", "SME requests service"},
    {[](const ByteView& b) { return (b.u8(2) & 0x30) != 0; }, "BMW_SME_DisconnectSwitch", "Disconnect switch status/error reported"},
    {[](const ByteView& b) { return (b.u8(2) & 0xC0) != 0; }, "BMW_SME_IsolationWarning", "Isolation warning reported"},
};

const char* hvStatusText(uint32_t contactor) {
  switch (contactor) {
    case 0: return "contactors open";
    case 1: return "precharge";
    case 2: return "contactors engaged";
    default: return "invalid";
  }
}

// The requested SOC limits carry no window of their own: the SOC window applies.
bool plausibleSOC(double v) { return inClosed(v, 0, 100); }

}  // namespace

BMWi3Decoder::BMWi3Decoder() : BrandDecoder(kBMWTexts) {}

void BMWi3Decoder::Observe(const FrameView& frame) {
  if (frame.Direction.isExactlyTX() || frame.Data.empty()) return;
  const TimePoint t = callTime(frame.Time);
  // Held across counting and decoding, so a reader gets the changes of a frame whole or not at
  // all.
  std::unique_lock lock(mu);
  seen.insert(frame.ID);
  snapshot.ObservedFrames += 1;
  snapshot.UniqueCANIDs = static_cast<int32_t>(seen.size());
  const std::string source = hexSource("BMW i3 PT-CAN 0x", frame.ID, 3);
  if (decodeLocked(frame, source, t)) succeedLocked(t, kBMWPowerSource);
}

bool BMWi3Decoder::decodeLocked(const FrameView& frame, const std::string& source, TimePoint t) {
  const ByteView b(frame.Data);
  BatterySnapshot& s = snapshot;
  switch (frame.ID) {
    case 0x112: {
      if (!b.has(0, 8)) return false;
      bool ok = false;
      const double volts = b.le16(2) / 10.0;
      // Bytes 0x10 0x0E at offset 2 give 0x0E10 = 3600, so 360.0 V. A refused reading leaves the
      // earlier voltage in place.
      if (inOpen(volts, 100, 500)) {
        s.PackVoltage = numberValue(volts, "V", source, t);
        ok = true;
      }
      // Zero current sits at raw 8192: 8317 gives 12.5 A and 8067 gives -12.5 A. The cast comes
      // before the subtraction because an unsigned one would wrap below 8192. Raw 0 is only -819.2
      // A, so the 900 A limit cuts off high raw values alone.
      const double amps = (static_cast<int32_t>(b.le16(0)) - 8192) / 10.0;
      if (std::abs(amps) < 900) {
        s.PackCurrent = numberValue(amps, "A", source, t);
        ok = true;
      }
      setManufacturerLocked("HVBatt SOC raw", (b.u8(5) & 0x0F) * 256 + b.u8(4), "raw", source, t);
      return ok;
    }
    case 0x1FA: {
      if (!b.has(0, 8)) return false;
      setManufacturerLocked("Isolation external status", b.u8(0) & 3, "code", source, t);
      setManufacturerLocked("Isolation internal status", (b.u8(0) >> 2) & 3, "code", source, t);
      setManufacturerLocked("SME service request", b.u8(2) & 3, "code", source, t);
      // Byte 1 holds four two-bit fields: 0x24 means contactor 2, precharge 1, locking 0 and
      // emergency 0.
      const uint32_t contactor = (b.u8(1) >> 4) & 3;
      s.ContactorState = IntegerValue{static_cast<int32_t>(contactor), true, source, t};
      s.HVStatus = textValue(hvStatusText(contactor), source, t);
      const uint32_t locking = b.u8(1) & 3;
      s.HVIL = textValue(locking == 0 ? std::string("OK") : fmt::format("locking status {}", locking), source, t);
      s.BMSState = textValue(fmt::format("disconnect={} precharge={} emergency={}", contactor, (b.u8(1) >> 2) & 3, b.u8(1) >> 6),
                             source, t);
      std::vector<IndexedNumber> temps;
      // Sensors 1 to 4 sit in bytes 4 to 7 with an offset of 50: raw 75 is 25 °C. The open window
      // also refuses raw 0, which is -50 °C. A skipped sensor does not renumber the others.
      for (int n = 1; n <= 4; ++n) {
        const uint32_t raw = b.u8(3 + n);
        if (raw == 0xFF) continue;
        const double celsius = static_cast<double>(raw) - 50;
        if (inOpen(celsius, -50, 120)) temps.push_back(indexedNumber(n, celsius, "°C", source, t));
      }
      // Every such frame is the current picture of the sensors: one without a
      // sensor leaves no extremes either.
      s.Temperatures = std::move(temps);
      if (const ListExtremes x = listExtremes(s.Temperatures); x.count > 0) {
        s.MinTemperature = numberValue(x.lowest.Value, "°C", source, t);
        s.MaxTemperature = numberValue(x.highest.Value, "°C", source, t);
      } else {
        s.MinTemperature = {};
        s.MaxTemperature = {};
      }
      // Rebuilt from this frame, so a code goes away once its bits are clear.
      s.DTCs.clear();
      for (const StatusDTC& d : kStatusDTCs) {
        if (d.active(b)) s.DTCs.push_back(DTC{d.code, d.description, "active SME status", source, "", t});
      }
      return true;
    }
    case 0x239: {
      if (!b.has(0, 5)) return false;
      s.RemainingEnergy = numberValue(b.le16(1) / 1000.0, "kWh", source, t);
      setManufacturerLocked("Predicted charging target", 0.02 * b.le16(3), "kWh", source, t);
      return true;
    }
    case 0x40D: {
      if (!b.has(0, 8)) return false;
      // Steps of 3 W: raw 10000 is 30 kW. Fields 0 to 3 fill bytes 0 to 7.
      auto power = [&](int k) { return b.le16(2 * k) * 3 / 1000.0; };
      s.ChargeLimit = numberValue(power(0), "kW", source, t);
      s.RegenLimit = numberValue(power(1), "kW", source, t);
      setManufacturerLocked("Power limit charge long-term", power(2), "kW", source, t);
      s.DischargeLimit = numberValue(power(3), "kW", source, t);
      return true;
    }
    case 0x431: {
      if (!b.has(0, 7)) return false;
      setManufacturerLocked("Service disconnect plug", b.u8(0) & 0x0F, "code", source, t);
      // Twelve bits in steps of 20 Wh: byte 5 = 0x8A and byte 6 = 0x06 give 1674 * 20 = 33480 Wh,
      // which is 33.48 kWh and "120 Ah".
      const uint32_t wattHours = ((b.u8(6) & 0x0F) * 256 + b.u8(5)) * 20;
      if (!(wattHours > 10000 && wattHours < 60000)) return false;
      const double kWh = wattHours / 1000.0;
      s.NominalEnergy = numberValue(kWh, "kWh", source, t);
      setManufacturerLocked("Maximum energy content", kWh, "kWh", source, t);
      s.BatteryVariant = wattHours > 33000 ? "120 Ah" : wattHours > 22050 ? "94 Ah" : "60 Ah";
      return true;
    }
    case 0x432: {
      if (!b.has(0, 5)) return false;
      // Half-percent steps: raw 200 is 100 %, while 201 to 255 fall outside the SOC window.
      const double minimum = b.u8(2) * 0.5, maximum = b.u8(3) * 0.5;
      if (plausibleSOC(minimum)) setManufacturerLocked("Requested SOC minimum", minimum, "%", source, t);
      if (plausibleSOC(maximum)) setManufacturerLocked("Requested SOC maximum", maximum, "%", source, t);
      const double soc = b.u8(4) * 0.5;
      if (!plausibleSOC(soc)) return false;
      s.SOC = numberValue(soc, "%", source, t);
      return true;
    }
    default:
      return false;
  }
}

bool BMWi3Decoder::ApplyCellVoltage(int32_t cell, double volts, TimePoint time) {
  // Written so that NaN, which fails every comparison, is refused too.
  if (cell < 1 || cell > 96 || !storable(volts) || !inClosed(volts, 1.5, 5)) return false;
  const TimePoint t = callTime(time);
  std::unique_lock lock(mu);
  mergeByIndex(snapshot.CellVoltages, indexedNumber(cell, volts, "V", kCellSource, t));
  // The merge has just stored a cell between 1.5 and 5 V, which beats both seeds, so the extremes
  // carry real cell indexes. They span the cells kept so far, not only this one.
  writeCellExtremesLocked(listExtremesFrom(snapshot.CellVoltages, 10, 0), true, kCellSource, t);
  // The common success step is not used here, so the platform text and pack power stay as they
  // were.
  snapshot.CreatedAt = t;
  changedLocked();
  return true;
}

}  // namespace twk::multibrand
