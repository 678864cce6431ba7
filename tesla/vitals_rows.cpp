/*
 * Builds the rows of the Tesla VITALS list from a private copy of the live vehicle data.
 * copyTeslaVitalsInputs takes that copy under the two data locks, and buildTeslaVitalItems then
 * formats it without holding either, so slow text work does not block the decoders. RowBuilder
 * gives every row the same treatment of missing values, translation and time stamps. An item
 * without data still gets an "n/a" row, so the order and number of rows stay stable apart from two
 * that appear only for the legacy S/X platform.
 */
#include "tesla/vitals_rows.h"

#include <array>
#include <ctime>
#include <mutex>

#include "services/contactor_state_text.h"
#include "common/errorf.h"
#include "common/text.h"
#include "common/time_format.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "tesla/vehicle_decoder.h"
#include "tesla/vitals_texts.h"

namespace twk {
namespace {

constexpr std::string_view kNA = "n/a";

// Collects the rows in call order, so the order of calls is the order of the list. It keeps a
// reference to the inputs, which must therefore outlive it.
class RowBuilder {
 public:
  explicit RowBuilder(const TeslaVitalsInputs& in) : in_(in) {}

  // A row with a source: a blank value reads "n/a".
  void shown(std::string name, std::string value, std::string_view description, TimePoint at) {
    // A blank text can still arrive here, such as an empty time zone name. The row then reads
    // "n/a" but keeps the description and time of a shown row.
    if (trimSpace(value).empty()) value = std::string(kNA);
    // A zero time means no time was recorded, so the row takes the build time instead of an empty
    // date.
    rows_.push_back({std::move(name), std::move(value), text(description), isZeroTime(at) ? in_.buildTime : at});
  }
  void unknown(std::string name, std::string_view description) {
    rows_.push_back({std::move(name), std::string(kNA), text(description), in_.buildTime});
  }
  // Shown when present, else unknown with its own description.
  template <class Value>
  void state(bool present, std::string name, Value value, TimePoint at, std::string_view whenShown,
             std::string_view whenNA) {
    // The value is passed as a callable and runs only when the data is present, so no text is made
    // from a field that was never filled. The two descriptions, in contrast, are evaluated by the
    // caller in both cases.
    if (present) {
      shown(std::move(name), value(), whenShown, at);
    } else {
      unknown(std::move(name), whenNA);
    }
  }
  // Translates a row name, while names passed without it stay the same in every language.
  // Descriptions need no such call, because shown and unknown translate them.
  std::string general(std::string_view english) const { return vitalText(english, in_.language); }
  // Moves the rows out, so the builder is finished after this call.
  std::vector<VitalItem> take() { return std::move(rows_); }

 private:
  std::string text(std::string_view english) const { return vitalText(english, in_.language); }
  const TeslaVitalsInputs& in_;
  std::vector<VitalItem> rows_;
};

std::string flagText(bool on) { return on ? "true" : "false"; }

template <std::size_t N>
std::string enumText(int value, const std::array<const char*, N>& names) {
  // A value outside the table reads "n/a" instead of indexing past its end. With the seven HV
  // states, 6 gives "UP", while 7 and -1 give "n/a".
  if (value < 0 || value >= static_cast<int>(N)) return std::string(kNA);
  return names[static_cast<std::size_t>(value)];
}

// In this table and the two below, the position is the raw value from the frame, so entries may
// not be reordered or removed.
constexpr std::array<const char*, 7> kHVStates{"DOWN", "COMING UP", "GOING DOWN", "UP FOR DRIVE", "UP FOR CHARGE",
                                               "UP FOR DC CHARGE", "UP"};
constexpr std::array<const char*, 10> kFCContactorStates{"SNA",    "OPEN",         "CLOSING", "BLOCKED",
                                                         "OPENING", "CLOSED",      "PARTIAL WELD", "WELDED",
                                                         "POSITIVE CLOSED", "NEGATIVE CLOSED"};
constexpr std::array<const char*, 10> kHVILStates{"UNKNOWN",
                                                  "OK",
                                                  "CURRENT SOURCE FAULT",
                                                  "INTERNAL OPEN FAULT",
                                                  "VEHICLE OPEN FAULT",
                                                  "PENTHOUSE LID OPEN FAULT",
                                                  "UNKNOWN LOCATION OPEN FAULT",
                                                  "VEHICLE NODE FAULT",
                                                  "NO 12V SUPPLY",
                                                  "VEHICLE OR PENTHOUSE LID OPEN FAULT"};

// Converts to local time through the platform's reentrant call, which fills the caller's struct
// instead of a shared static one. The two variants differ in argument order and in how they report
// failure; both are reduced to true for success.
bool tmLocal(std::time_t secs, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &secs) == 0;
#else
  return localtime_r(&secs, &out) != nullptr;
#endif
}

}  // namespace

std::optional<DecodedValue> findDecodedVital(const std::vector<DecodedValue>& values,
                                             std::initializer_list<std::string_view> names) {
  // The names are tried in the order given, each against the whole list, so an earlier name wins
  // even when a later one stands nearer the front of the values. With {"USOE", "Usable SOC"}, a
  // USOE entry at the end still beats a Usable SOC entry at the start.
  for (std::string_view candidate : names) {
    const std::string_view want = trimSpace(candidate);
    for (const DecodedValue& v : values) {
      // Returns a copy, so the result does not depend on the list afterwards.
      if (equalsIgnoreCase(trimSpace(v.Name), want)) return v;
    }
  }
  return std::nullopt;
}

// Gives text such as "Thu Jan 1 00:00:00 1970" in the PC's local time. The day and month names are
// fixed English and do not follow the interface language, and the day of the month is not padded.
std::string vitalsClockText(TimePoint t) {
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const CivilTime c = localCivilTime(t);
  const int64_t days = daysFromCivil(c.year, c.month, c.day);
  // Day 0 gives (0 + 11) % 7 = 4, which is "Thu". For dates before 1970 the remainder is negative,
  // down to -6, and adding 11 keeps the index at 0 or above: day -1 gives 10 % 7 = 3, "Wed".
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return fmt::format("{} {} {} {:02}:{:02}:{:02} {:04}", kDays[static_cast<std::size_t>(weekday)],
                     kMonths[static_cast<std::size_t>(c.month - 1)], c.day, c.hour, c.minute, c.second, c.year);
}

int localUTCOffsetSeconds(TimePoint t) { return localCivilTime(t).offsetSeconds; }

std::string localZoneName(TimePoint t) {
  std::tm tm{};
  if (!tmLocal(Clock::to_time_t(t), tm)) return "";
  char buf[128] = {};
  // A result of 0 means that the name is empty or does not fit the buffer, whose content may not
  // be used in the second case. The empty string returned becomes "n/a" in the Timezone row.
  if (std::strftime(buf, sizeof buf, "%Z", &tm) == 0) return "";
  return std::string(trimSpace(buf));
}

// The two locks are taken one after the other and never together, so no lock order arises here.
// Each group is consistent in itself, but a frame may arrive between the two copies. The bol field
// is not filled here, so the beginning-of-life row depends on the caller setting it.
TeslaVitalsInputs copyTeslaVitalsInputs(TimePoint buildTime, int language) {
  TeslaVitalsInputs in;
  in.buildTime = buildTime;
  in.language = language;
  {
    std::lock_guard lock(framesMu);
    in.decoded = decodedValues.snapshot();
    in.vitals = vehicleVitals;
  }
  {
    std::lock_guard lock(teslaBMS.mu);
    // The cast copies just the measurements part of the shared object and leaves its mutex behind.
    // The frame time and the platform lie outside that part and are copied separately under the
    // same lock.
    in.bms = static_cast<const TeslaBMSMeasurements&>(teslaBMS);
    in.lastKnownFrame = teslaBMS.lastKnownFrame;
    in.platform = teslaBMS.platform;
  }
  // The offset belongs to the build time, so it includes daylight saving when that is in force at
  // that moment.
  in.utcOffsetSeconds = localUTCOffsetSeconds(buildTime);
  in.zoneName = localZoneName(buildTime);
  return in;
}

// Works on the copied inputs alone and takes neither data lock itself. Where a value has a direct
// frame source and also an entry in the decoded list, the frame source is asked first.
std::vector<VitalItem> buildTeslaVitalItems(const TeslaVitalsInputs& in) {
  RowBuilder r(in);
  const VehicleVitalsState& v = in.vitals;
  const TeslaBMSMeasurements& b = in.bms;
  // One time serves all rows made from b, so it does not tell when a single value last arrived.
  // While it is still zero, the rows take the build time.
  const TimePoint bmsAt = in.lastKnownFrame;
  // The pattern is a parameter, so fmt cannot check it at compile time. A pattern that does not
  // fit its arguments throws when the row is built.
  auto f = [](std::string_view pattern, auto... args) { return fmt::format(fmt::runtime(pattern), args...); };

  // 1-6: identity.
  r.state(!v.vin.empty(), "VIN", [&] { return v.vin; }, v.vinAt, "VIN received from CAN frame 0x405.",
          "VIN received from CAN frame 0x405.");
  // Items without a known signal are still listed, so each keeps its place and the description
  // says why it has no value.
  r.unknown(r.general("Car Version"), "Vehicle software version is not present in the verified CAN frames from this log.");
  // The car type carries the time of the VIN, because it is derived from it.
  r.state(!v.carType.empty(), r.general("Car Type"), [&] { return v.carType; }, v.vinAt, "Derived from VIN.",
          "Vehicle model/type.");
  r.state(v.haveBirthday, r.general("Birthday"), [&] { return vitalsClockText(v.birthday); }, v.birthdayAt,
          "GTW_birthday timestamp from 0x7FF mux 4.", "Vehicle-reported production/commissioning timestamp.");
  r.unknown(r.general("Nav Map release"), "Not present in the verified CAN frames from this log.");
  r.unknown(r.general("Car Computer"), "Infotainment platform identifier is not available in this passive CAN log.");

  // 7-10: energy, range and distance.
  if (auto d = findDecodedVital(in.decoded, {"USOE", "Usable State of Energy", "Usable SOC"})) {
    r.shown("USOE", f("{:.3f} %", d->Value), "Usable state of energy reported by the BMS.", d->Time);
  } else {
    r.unknown("USOE", "USOE is not substituted with ordinary SOC; this log has no verified direct USOE signal.");
  }
  if (v.haveRange) {
    r.shown(r.general("Range"), f("{:.3f} mi", v.rangeMiles), "UI_Range from CAN frame 0x33A.", v.rangeAt);
  } else if (auto d = findDecodedVital(in.decoded, {"Range", "Rated range", "Typical range", "Zasięg"})) {
    // A unit containing "km" is converted, so 400 km reads about 248.5 mi. Any other unit is
    // printed as it came, next to the unconverted number.
    const std::string value = contains(toLowerAscii(d->Unit), "km") ? f("{:.3f} mi", d->Value * kMilesPerKm)
                                                                    : f("{:.3f} {}", d->Value, d->Unit);
    r.shown(r.general("Range"), value, "Current estimated range.", d->Time);
  } else {
    r.unknown(r.general("Range"), "Current estimated range.");
  }
  if (auto d = findDecodedVital(in.decoded, {"Rated WattHour Per Mile", "Rated Wh/mi", "Wh per mile"})) {
    r.shown("Rated WattHour Per Mile", f("{:.3f} Wh/mile", d->Value),
            "Rated energy consumption used for range calculation.", d->Time);
  } else {
    r.unknown("Rated WattHour Per Mile", "No verified signal in this CAN log.");
  }
  // Takes kilometres and prints both units, so each source below must be brought to kilometres
  // first.
  auto distance = [&](double km) { return f("{:.1f} km / {:.3f} miles", km, km * kMilesPerKm); };
  if (v.haveOdometer) {
    r.shown(r.general("Odometer"), distance(v.odometerKm), "Vehicle odometer received from CAN.", v.odometerAt);
  } else if (auto d = findDecodedVital(in.decoded, {"Odometer", "Przebieg"})) {
    const std::string unit = toLowerAscii(d->Unit);
    // Only a unit with "mi" and without "km" counts as miles; a blank or unknown unit is taken as
    // kilometres. A decoded 100 mi is divided back to about 160.9 km and then reads "160.9 km /
    // 100.000 miles".
    const bool miles = contains(unit, "mi") && !contains(unit, "km");
    r.shown(r.general("Odometer"), distance(miles ? d->Value / kMilesPerKm : d->Value),
            "Total vehicle odometer reading.", d->Time);
  } else {
    r.unknown(r.general("Odometer"), "This log contains no 0x3B6/0x3F3 odometer frames.");
  }

  // 11-15: drive and clock.
  r.state(v.haveGear, r.general("Gear"), [&] { return v.gear; }, v.gearAt, "Current gear from DI_gear.",
          "No DI_gear frame on this bus.");
  // The speed is held in km/h and converted for display: 100 km/h reads about 62.137 mph.
  r.state(v.haveSpeed, r.general("Speed"), [&] { return f("{:.3f} mph", v.speedKph * kMilesPerKm); }, v.speedAt,
          "Current vehicle speed.", "No verified speed frame on this bus.");
  r.shown(r.general("Local Time"), vitalsClockText(in.buildTime), "Local snapshot time from the diagnostic PC.",
          in.buildTime);
  // Whole seconds, positive east of Greenwich: two hours ahead of UTC reads 7200.
  r.shown("UTC Offset", std::to_string(in.utcOffsetSeconds), "UTC offset in seconds.", in.buildTime);
  r.shown(r.general("Timezone"), in.zoneName, "Diagnostic-PC timezone.", in.buildTime);

  // 16-24: states and rails.
  r.state(v.haveBMSState, "BMS State", [&] { return v.bmsState; }, v.bmsStateAt, "BMS_state from CAN frame 0x212.",
          "Internal BMS operating state.");
  r.state(v.haveLVVoltage, r.general("Low Voltage Battery Voltage"), [&] { return f("{:.3f} V", v.lvVoltage); },
          v.lvVoltageAt, "Validated LV-battery voltage branch from multiplexed frame 0x261.",
          "Current low-voltage battery voltage.");
  r.state(v.haveLVCurrent, r.general("Low Voltage Battery Current"), [&] { return f("{:.3f} A", v.lvCurrent); },
          v.lvCurrentAt, "Current time-paired with the validated 0x261 voltage branch.",
          "Current low-voltage battery current.");
  r.unknown("UI Mode", "Service/transport modes are not substituted for Tesla Vitals UI Mode.");
  r.unknown(r.general("Language"), "Vehicle UI language is not present in the verified log.");
  r.state(v.haveDisplayState, "Display State", [&] { return v.displayState; }, v.displayAt,
          "UI_displayOn/UI_displayReady state from frame 0x353.", "Main display state.");
  r.state(v.haveHVACRail, "HVAC Rail", [&] { return flagText(v.hvacRail); }, v.hvacRailAt,
          "HVAC state derived from UI power request (0x2F3).", "HVAC state derived from UI power request (0x2F3).");
  r.state(v.haveACCRail, "ACC Rail", [&] { return flagText(v.accRail); }, v.accRailAt,
          "ACC state derived from UI_accessoryPowerRequest (0x273).",
          "ACC state derived from UI_accessoryPowerRequest (0x273).");
  r.state(v.haveDriveRail, "Drive Rail", [&] { return flagText(v.driveRail); }, v.driveRailAt,
          "Drive state derived from BMS DRIVE state (0x212).", "Drive state derived from BMS DRIVE state (0x212).");

  // The legacy S/X pack identity, only while present.
  if (equalsIgnoreCase(trimSpace(in.platform), "SX")) {
    // These two rows are left out when absent instead of reading "n/a", so the rows after them
    // move and their position must not be taken as fixed.
    if (b.haveLegacyPackConfig) {
      // The parallel count is added only when it is known: configuration 3 with a count of 74
      // reads "3 (74P)", without it just "3".
      r.shown("PACK_CONFIG Legacy S/X",
              b.haveLegacyPackParallel ? f("{} ({}P)", b.legacyPackConfig, b.legacyPackParallel)
                                       : std::to_string(b.legacyPackConfig),
              "Pack configuration enum from 0x5D2 mux 0x10; PACK_CONFIG is not a capacity and is interpreted through "
              "an explicit matrix.",
              bmsAt);
    }
    if (b.haveLegacyBMSHWID) {
      r.shown("BMS HWID Legacy S/X", std::to_string(b.legacyBMSHWID), "BMS hardware identifier from 0x5D2 mux 0x0A.",
              bmsAt);
    }
  }

  // 25-45: the BMS fields of the vitals view.
  if (in.bol) {
    // The source stands in brackets after the value. An estimated figure differs in its
    // description, which marks it as a reference and not a reading from this session.
    r.shown("BMS_beginningOfLifePackEnergy", f("{:.3f} kWh [{}]", in.bol->kWh, in.bol->source),
            in.bol->estimated ? "REFERENCE BOL previously verified for the same BMS configuration; not a direct "
                                "readout from the current session."
                              : "Beginning-of-life pack energy from BMS.",
            bmsAt);
  } else {
    r.unknown("BMS_beginningOfLifePackEnergy", "No direct BOL and no verified reference for this BMS configuration.");
  }
  // Three cases are kept apart: nothing received reads "n/a", a value the BMS itself marks invalid
  // reads "@invalid", and the rest is shown in kW. The invalid test comes first so that the number
  // behind an invalid report is not shown.
  if (b.haveChargePowerAvailable) {
    if (b.chargePowerInvalid) {
      r.shown("BMS_chargePowerAvailable", "@invalid", "BMS reports SNA/invalid for available charge power.", bmsAt);
    } else {
      r.shown("BMS_chargePowerAvailable", f("{:.3f} kW", b.chargePowerAvailable),
              "Available charge power from BMS_chgPowerAvailable.", bmsAt);
    }
  } else {
    r.unknown("BMS_chargePowerAvailable", "No BMS_chgPowerAvailable value received.");
  }
  r.unknown("BMS_debugDisable", "BMS debugDisable flag; no verified signal.");
  r.unknown("BMS_debugEnable", "BMS debugEnable flag; no verified signal.");
  constexpr std::string_view kNoEnergy = "No complete verified BMS energy sequence.";
  // Returns a callable that holds its own copy of the number, because state formats the text later
  // and only if the value is present. It refers to f, which lives until the function ends.
  auto kWh = [&](double x) { return [&f, x] { return f("{:.3f} kWh", x); }; };
  // A single flag covers the five energy rows, so they are shown together or all read "n/a".
  r.state(b.haveEnergy, "BMS_energyBuffer", kWh(b.energyBuffer), bmsAt, "Energy buffer from the BMS decoder.", kNoEnergy);
  r.state(b.haveEnergy, "BMS_expectedEnergyRemaining", kWh(b.expectedRemain), bmsAt, "Expected energy remaining.",
          kNoEnergy);
  r.state(b.haveEnergy, "BMS_idealEnergyRemaining", kWh(b.idealRemain), bmsAt, "Ideal energy remaining.", kNoEnergy);
  r.state(b.haveEnergy, "BMS_nominalEnergyRemaining", kWh(b.nominalRemain), bmsAt, "Nominal energy remaining.",
          kNoEnergy);
  r.state(b.haveEnergy, "BMS_nominalFullPackEnergyRemaining", kWh(b.nominalFull), bmsAt,
          "Current nominal full-pack energy.", kNoEnergy);
  r.state(b.haveTemps, "BMS_minPackTemperature", [&] { return f("{:.3f} °C", b.minTemperature); }, bmsAt,
          "Minimum pack temperature from the BMS decoder.", "Minimum pack temperature.");
  r.state(b.havePackMass, "BMS_packMass", [&] { return f("{:.0f} kg", b.packMass); }, bmsAt,
          "Pack mass from mux 1 of frame 0x392.",
          "0x392 decoder is active; values outside the DBC range are not shown.");
  r.state(b.haveReservedConfig0, "BMS_reservedConfig_0", [&] { return std::to_string(b.reservedConfig0); }, bmsAt,
          "Configuration field from mux 0 of frame 0x392.", "No mux 0 frame 0x392 received.");
  // Repeats the value and time of the "BMS State" row under a second name, so both rows must keep
  // the same source.
  r.state(v.haveBMSState, "VAPI_BMSState", [&] { return v.bmsState; }, v.bmsStateAt,
          "BMS state corresponding to Tesla Vitals.", "BMS operating state.");
  r.unknown("VAPI_bmsInletActiveCoolTargetT", "Active-cooling inlet target temperature; no verified signal.");
  r.unknown("VAPI_bmsInletActiveHeatTargetT", "Active-heating inlet target temperature; no verified signal.");
  r.unknown("VAPI_bmsInletPassiveTargetT", "Passive inlet target temperature; no verified signal.");
  // The same minimum SOC appears again as "Min SOC" with one decimal: 54.26 reads "54.260 %" here
  // and "54.3 %" there.
  r.state(b.haveSOC, "VAPI_bmsSocMin", [&] { return f("{:.3f} %", b.socMin); }, bmsAt, "Minimum SOC reported by BMS.",
          "Minimum BMS SOC.");
  r.state(b.haveMainState, "BMS Main State", [&] { return bmsOperatingStateText(b.mainState); }, bmsAt,
          "BMS main state from 0x212.", "BMS main state.");
  r.state(b.haveHVState, "BMS HV State", [&] { return enumText(b.hvState, kHVStates); }, bmsAt, "HV state from 0x212.",
          "HV state");
  // This state text follows the interface language, unlike the FC contactor state below, whose
  // words come from a fixed English table.
  r.state(b.haveStatus, "Contactor State", [&] { return teslaBMSContactorStateText(b.contactorState, in.language); }, bmsAt,
          "Main BMS contactor state from 0x212.", "BMS contactor state");
  r.state(b.haveFCContactorState, "Contactor State FC", [&] { return enumText(b.fcContactorState, kFCContactorStates); },
          bmsAt, "FC contactor state from HVP 0x20A.", "FC contactor state");

  // 46-68: further BMS values (English descriptions).
  r.state(b.haveSOC, "Min SOC", [&] { return f("{:.1f} %", b.socMin); }, bmsAt,
          f("BMS SOC minimum from 0x{:03X}", b.socFrame), "BMS minimum SOC");
  r.state(b.haveSOCMax, "Max SOC", [&] { return f("{:.1f} %", b.socMax); }, bmsAt, "BMS SOC maximum from 0x292",
          "BMS maximum SOC");
  r.state(b.haveBrickRange, "Min Brick V", [&] { return f("{:.3f} V", b.minBrick); }, bmsAt,
          "Minimum brick voltage from 0x332", "Minimum brick voltage");
  r.state(b.haveBrickRange, "Max Brick V", [&] { return f("{:.3f} V", b.maxBrick); }, bmsAt,
          "Maximum brick voltage from 0x332", "Maximum brick voltage");
  r.state(b.haveHVP12VSense, "HVP 12V Sense", [&] { return f("{:.2f} V", b.hvp12VSense); }, bmsAt, "HVP 12V sense",
          "Service-only on unsupported firmware; no verified passive CAN signal");
  r.state(b.haveHVILStatus, "HVIL Status", [&] { return enumText(b.hvilStatus, kHVILStates); }, bmsAt,
          "HVP HVIL status from 0x20A", "HVP HVIL status");
  r.state(b.haveHVILInVoltage, "HVIL In Voltage", [&] { return f("{:.2f} V", b.hvilInVoltage); }, bmsAt,
          "BMS internal HVIL sense from 0x232", "HVIL input voltage");
  r.state(b.haveHVILOutVoltage, "HVIL Out Voltage", [&] { return f("{:.2f} V", b.hvilOutVoltage); }, bmsAt,
          "HVIL output voltage", "No verified passive CAN signal");
  // The power flags and the DCDC fault flag read "1" or "0", while the rail rows above read "true"
  // or "false".
  r.state(b.havePowerFlags, "Not Enough Pwr For Drive", [&] { return std::string(b.notEnoughPowerForDrive ? "1" : "0"); },
          bmsAt, "BMS_notEnoughPowerForDrive from 0x212", "BMS power flag");
  r.state(b.havePowerFlags, "Not Enough Pwr For Support",
          [&] { return std::string(b.notEnoughPowerForSupport ? "1" : "0"); }, bmsAt,
          "BMS_notEnoughPowerForSupport from 0x212", "BMS power flag");
  // There is no separate presence flag here: a resistance of 0 counts as not received and reads
  // "n/a".
  r.state(b.isolationKOhm > 0, "HV Isolation Resistance", [&] { return f("{:.0f} kOhm", b.isolationKOhm); }, bmsAt,
          "BMS isolation resistance from verified live CAN source", "BMS isolation resistance");
  r.state(b.havePackVA, "Current", [&] { return f("{:.2f} A", b.packCurrent); }, bmsAt, "HV battery current",
          "HV battery current");
  r.state(b.havePackVA, "Voltage", [&] { return f("{:.1f} V", b.packVoltage); }, bmsAt, "HV battery voltage",
          "HV battery voltage");
  r.state(b.haveLimits, "Max Charge", [&] { return f("{:.1f} A", b.maxChargeA); }, bmsAt,
          "BMS max charge current from 0x2D2", "BMS max charge current");
  r.state(b.haveLimits, "Max Discharge", [&] { return f("{:.1f} A", b.maxDischargeA); }, bmsAt,
          "BMS max discharge current from 0x2D2", "BMS max discharge current");
  r.state(b.haveMaxRegenKW, "Max Regen", [&] { return f("{:.2f} kW", b.maxRegenKW); }, bmsAt,
          "BMS max regen power from 0x252", "BMS max regen power");
  constexpr std::string_view kCAC = "Calculated amp-hour capacity";
  constexpr std::string_view kNoCAC = "No verified passive CAN decoder in the current DBC";
  // Ties a row name to the signal names that may carry its value, in order of preference. All
  // three entries of a row are searched, so a row with fewer names would need the array size
  // changed.
  struct CACRow {
    const char* name;
    std::array<std::string_view, 3> candidates;
  };
  static constexpr CACRow kCACRows[] = {
      {"CAC Min", {"CAC Min", "BMS CAC Min", "CAC_min"}},
      {"CAC Max", {"CAC Max", "BMS CAC Max", "CAC_max"}},
      {"CAC Average", {"CAC Average", "BMS CAC Average", "CAC_avg"}},
  };
  for (const CACRow& c : kCACRows) {
    // The time shown is that of the decoded signal itself, not the common BMS time used by the
    // rows around it.
    if (auto d = findDecodedVital(in.decoded, {c.candidates[0], c.candidates[1], c.candidates[2]})) {
      r.shown(c.name, f("{:.1f} Ah", d->Value), kCAC, d->Time);
    } else {
      r.unknown(c.name, kNoCAC);
    }
  }
  r.state(b.haveDCDC12VSupportStatus, "DCDC 12V Support Status", [&] { return std::to_string(b.dcdc12VSupportStatus); },
          bmsAt, "PCS DCDC 12V support status from 0x224", "PCS DCDC 12V support status");
  r.state(b.haveDCDCLVBusVoltage, "DCDC LV Bus Voltage", [&] { return f("{:.2f} V", b.dcdcLVBusVoltage); }, bmsAt,
          "PCS DCDC LV bus voltage from 0x2B4", "PCS DCDC LV bus voltage");
  r.state(b.haveDCDCLVOutputCurrent, "DCDC LV Output Current", [&] { return f("{:.1f} A", b.dcdcLVOutputCurrent); },
          bmsAt, "PCS DCDC LV output current", "PCS DCDC LV output current");
  r.state(b.haveDCDCFaulted, "DCDC Faulted", [&] { return std::string(b.dcdcFaulted ? "1" : "0"); }, bmsAt,
          "PCS DCDC fault flag from 0x224", "PCS DCDC fault flag");
  return r.take();
}

}  // namespace twk
