// The Tesla VITALS rows of the two simulated cars, row by row, in every
// interface language, and the rules behind single rows.
#include <gtest/gtest.h>

#include <chrono>
#include <span>

#include "services/contactor_state_text.h"
#include "services/language.h"
#include "common/errorf.h"
#include "report/vitals_items.h"
#include "sim/tesla/legacy_sx_vehicle.h"
#include "sim/tesla/frame_pack.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/bms_decoder.h"
#include "tesla/vehicle_decoder.h"
#include "tesla/vitals_rows.h"
#include "tesla/vitals_texts.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::SimTime;
using sim::ms;
using testing::TeslaRig;


// A simulated car's frames for three seconds, decoded as the drain does.
struct DrivenCar {
  // The rig keeps what the constructor decoded, so one driven car can supply inputs for several
  // languages without another run.
  TeslaRig rig;
  // A template because the simulated cars need no common base class here: a type with a matching
  // poll function is enough.
  template <class Node>
  explicit DrivenCar(Node& node) {
    // Both ends are included, which makes 301 polls at 10 ms steps. The clock is simulated, so the
    // loop does not wait.
    for (SimTime t{0}; t <= ms(3000); t += ms(10)) {
      // A new batch for each poll keeps frames of an earlier step from being decoded a second
      // time.
      std::vector<CANFrame> batch;
      node.poll(t, batch);
      for (const CANFrame& f : batch) {
        // Both decoders see each frame and pick out the identifiers they know. They share the
        // rig's context, so a platform found through one of them also filters what the other
        // accepts afterwards.
        decodeTeslaBMSFrameLocked(f, rig.ctx());
        decodeTeslaVehicleVitalsFrameLocked(f, rig.ctx());
      }
    }
  }
  // Takes a snapshot of the rig in the form the row builder expects. The result is a separate
  // object, so the builder needs neither the rig nor its locks.
  TeslaVitalsInputs inputs(int language) {
    TeslaVitalsInputs in;
    in.buildTime = testing::rigTime();
    in.language = language;
    in.decoded = rig.values.snapshot();
    in.vitals = rig.vitals;
    // The cast narrows the full record to its measurement part. Identity and frame time lie
    // outside that part and are copied one by one below.
    in.bms = static_cast<const TeslaBMSMeasurements&>(rig.bms);
    in.lastKnownFrame = rig.bms.lastKnownFrame;
    in.platform = rig.bms.platform;
    in.utcOffsetSeconds = 3600;
    in.zoneName = "CET";
    // This must come last, because the choice of the beginning-of-life energy reads the platform,
    // the configuration and the energies already placed in the inputs.
    in.bol = chooseVitalsBOL(in);
    return in;
  }
};

// One expected row with its English texts. The tests translate name and description when needed,
// so a single table serves all the languages tried.
struct Row {
  const char* name;
  const char* value;
  const char* description;
};

// In English. "Local Time" is the build time in the test machine's zone and
// "Contactor State" the contactor text of the list's language.
const Row kModel3YRows[] = {
    {"VIN", "5YJ3E1EA7KF317001", "VIN received from CAN frame 0x405."},
    {"Car Version", "n/a", "Vehicle software version is not present in the verified CAN frames from this log."},
    {"Car Type", "3", "Derived from VIN."},
    {"Birthday", "Sat Jun 8 13:20:00 2019", "GTW_birthday timestamp from 0x7FF mux 4."},
    {"Nav Map release", "n/a", "Not present in the verified CAN frames from this log."},
    {"Car Computer", "n/a", "Infotainment platform identifier is not available in this passive CAN log."},
    {"USOE", "n/a", "USOE is not substituted with ordinary SOC; this log has no verified direct USOE signal."},
    {"Range", "243.000 mi", "UI_Range from CAN frame 0x33A."},
    {"Rated WattHour Per Mile", "n/a", "No verified signal in this CAN log."},
    {"Odometer", "48213.4 km / 29958.418 miles", "Vehicle odometer received from CAN."},
    {"Gear", "D", "Current gear from DI_gear."},
    {"Speed", "32.311 mph", "Current vehicle speed."},
    {"Local Time", "Tue Nov 14 22:13:20 2023", "Local snapshot time from the diagnostic PC."},
    {"UTC Offset", "3600", "UTC offset in seconds."},
    {"Timezone", "CET", "Diagnostic-PC timezone."},
    {"BMS State", "DRIVE", "BMS_state from CAN frame 0x212."},
    {"Low Voltage Battery Voltage", "13.609 V", "Validated LV-battery voltage branch from multiplexed frame 0x261."},
    {"Low Voltage Battery Current", "-2.500 A", "Current time-paired with the validated 0x261 voltage branch."},
    {"UI Mode", "n/a", "Service/transport modes are not substituted for Tesla Vitals UI Mode."},
    {"Language", "n/a", "Vehicle UI language is not present in the verified log."},
    {"Display State", "ON / READY", "UI_displayOn/UI_displayReady state from frame 0x353."},
    {"HVAC Rail", "true", "HVAC state derived from UI power request (0x2F3)."},
    {"ACC Rail", "true", "ACC state derived from UI_accessoryPowerRequest (0x273)."},
    {"Drive Rail", "true", "Drive state derived from BMS DRIVE state (0x212)."},
    {"BMS_beginningOfLifePackEnergy", "n/a", "No direct BOL and no verified reference for this BMS configuration."},
    {"BMS_chargePowerAvailable", "187.500 kW", "Available charge power from BMS_chgPowerAvailable."},
    {"BMS_debugDisable", "n/a", "BMS debugDisable flag; no verified signal."},
    {"BMS_debugEnable", "n/a", "BMS debugEnable flag; no verified signal."},
    {"BMS_energyBuffer", "2.860 kWh", "Energy buffer from the BMS decoder."},
    {"BMS_expectedEnergyRemaining", "51.460 kWh", "Expected energy remaining."},
    {"BMS_idealEnergyRemaining", "53.100 kWh", "Ideal energy remaining."},
    {"BMS_nominalEnergyRemaining", "54.200 kWh", "Nominal energy remaining."},
    {"BMS_nominalFullPackEnergyRemaining", "75.300 kWh", "Current nominal full-pack energy."},
    {"BMS_minPackTemperature", "21.500 °C", "Minimum pack temperature from the BMS decoder."},
    {"BMS_packMass", "478 kg", "Pack mass from mux 1 of frame 0x392."},
    {"BMS_reservedConfig_0", "18", "Configuration field from mux 0 of frame 0x392."},
    {"VAPI_BMSState", "DRIVE", "BMS state corresponding to Tesla Vitals."},
    {"VAPI_bmsInletActiveCoolTargetT", "n/a", "Active-cooling inlet target temperature; no verified signal."},
    {"VAPI_bmsInletActiveHeatTargetT", "n/a", "Active-heating inlet target temperature; no verified signal."},
    {"VAPI_bmsInletPassiveTargetT", "n/a", "Passive inlet target temperature; no verified signal."},
    {"VAPI_bmsSocMin", "71.200 %", "Minimum SOC reported by BMS."},
    {"BMS Main State", "DRIVE", "BMS main state from 0x212."},
    {"BMS HV State", "UP FOR DRIVE", "HV state from 0x212."},
    {"Contactor State", "ZAMKNIĘTE", "Main BMS contactor state from 0x212."},
    {"Contactor State FC", "OPEN", "FC contactor state from HVP 0x20A."},
    {"Min SOC", "71.2 %", "BMS SOC minimum from 0x292"},
    {"Max SOC", "73.8 %", "BMS SOC maximum from 0x292"},
    {"Min Brick V", "3.900 V", "Minimum brick voltage from 0x332"},
    {"Max Brick V", "3.920 V", "Maximum brick voltage from 0x332"},
    {"HVP 12V Sense", "n/a", "Service-only on unsupported firmware; no verified passive CAN signal"},
    {"HVIL Status", "CURRENT SOURCE FAULT", "HVP HVIL status from 0x20A"},
    {"HVIL In Voltage", "12.35 V", "BMS internal HVIL sense from 0x232"},
    {"HVIL Out Voltage", "n/a", "No verified passive CAN signal"},
    {"Not Enough Pwr For Drive", "0", "BMS_notEnoughPowerForDrive from 0x212"},
    {"Not Enough Pwr For Support", "0", "BMS_notEnoughPowerForSupport from 0x212"},
    {"HV Isolation Resistance", "4350 kOhm", "BMS isolation resistance from verified live CAN source"},
    {"Current", "-12.30 A", "HV battery current"},
    {"Voltage", "375.4 V", "HV battery voltage"},
    {"Max Charge", "312.5 A", "BMS max charge current from 0x2D2"},
    {"Max Discharge", "1280.0 A", "BMS max discharge current from 0x2D2"},
    {"Max Regen", "85.50 kW", "BMS max regen power from 0x252"},
    {"CAC Min", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"CAC Max", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"CAC Average", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"DCDC 12V Support Status", "1", "PCS DCDC 12V support status from 0x224"},
    {"DCDC LV Bus Voltage", "14.06 V", "PCS DCDC LV bus voltage from 0x2B4"},
    {"DCDC LV Output Current", "23.4 A", "PCS DCDC LV output current"},
    {"DCDC Faulted", "0", "PCS DCDC fault flag from 0x224"},
};

// The older car has 70 rows against 68 for the other, because the pack configuration and the
// hardware identifier are inserted after "Drive Rail". A row without data often has a different
// description as well: it names the quantity but no frame, as in "BMS maximum SOC", since no frame
// supplied a figure.
const Row kLegacySXRows[] = {
    {"VIN", "5YJSA1E26HF201337", "VIN received from CAN frame 0x405."},
    {"Car Version", "n/a", "Vehicle software version is not present in the verified CAN frames from this log."},
    {"Car Type", "S", "Derived from VIN."},
    {"Birthday", "n/a", "Vehicle-reported production/commissioning timestamp."},
    {"Nav Map release", "n/a", "Not present in the verified CAN frames from this log."},
    {"Car Computer", "n/a", "Infotainment platform identifier is not available in this passive CAN log."},
    {"USOE", "n/a", "USOE is not substituted with ordinary SOC; this log has no verified direct USOE signal."},
    {"Range", "n/a", "Current estimated range."},
    {"Rated WattHour Per Mile", "n/a", "No verified signal in this CAN log."},
    {"Odometer", "160934.4 km / 100000.000 miles", "Vehicle odometer received from CAN."},
    {"Gear", "D", "Current gear from DI_gear."},
    {"Speed", "55.000 mph", "Current vehicle speed."},
    {"Local Time", "Tue Nov 14 22:13:20 2023", "Local snapshot time from the diagnostic PC."},
    {"UTC Offset", "3600", "UTC offset in seconds."},
    {"Timezone", "CET", "Diagnostic-PC timezone."},
    {"BMS State", "n/a", "Internal BMS operating state."},
    {"Low Voltage Battery Voltage", "n/a", "Current low-voltage battery voltage."},
    {"Low Voltage Battery Current", "n/a", "Current low-voltage battery current."},
    {"UI Mode", "n/a", "Service/transport modes are not substituted for Tesla Vitals UI Mode."},
    {"Language", "n/a", "Vehicle UI language is not present in the verified log."},
    {"Display State", "n/a", "Main display state."},
    {"HVAC Rail", "n/a", "HVAC state derived from UI power request (0x2F3)."},
    {"ACC Rail", "n/a", "ACC state derived from UI_accessoryPowerRequest (0x273)."},
    {"Drive Rail", "n/a", "Drive state derived from BMS DRIVE state (0x212)."},
    {"PACK_CONFIG Legacy S/X", "89 (86P)", "Pack configuration enum from 0x5D2 mux 0x10; PACK_CONFIG is not a capacity and is interpreted through an explicit matrix."},
    {"BMS HWID Legacy S/X", "1337", "BMS hardware identifier from 0x5D2 mux 0x0A."},
    {"BMS_beginningOfLifePackEnergy", "n/a", "No direct BOL and no verified reference for this BMS configuration."},
    {"BMS_chargePowerAvailable", "n/a", "No BMS_chgPowerAvailable value received."},
    {"BMS_debugDisable", "n/a", "BMS debugDisable flag; no verified signal."},
    {"BMS_debugEnable", "n/a", "BMS debugEnable flag; no verified signal."},
    {"BMS_energyBuffer", "3.200 kWh", "Energy buffer from the BMS decoder."},
    {"BMS_expectedEnergyRemaining", "50.700 kWh", "Expected energy remaining."},
    {"BMS_idealEnergyRemaining", "52.600 kWh", "Ideal energy remaining."},
    {"BMS_nominalEnergyRemaining", "53.900 kWh", "Nominal energy remaining."},
    {"BMS_nominalFullPackEnergyRemaining", "81.400 kWh", "Current nominal full-pack energy."},
    {"BMS_minPackTemperature", "n/a", "Minimum pack temperature."},
    {"BMS_packMass", "n/a", "0x392 decoder is active; values outside the DBC range are not shown."},
    {"BMS_reservedConfig_0", "n/a", "No mux 0 frame 0x392 received."},
    {"VAPI_BMSState", "n/a", "BMS operating state."},
    {"VAPI_bmsInletActiveCoolTargetT", "n/a", "Active-cooling inlet target temperature; no verified signal."},
    {"VAPI_bmsInletActiveHeatTargetT", "n/a", "Active-heating inlet target temperature; no verified signal."},
    {"VAPI_bmsInletPassiveTargetT", "n/a", "Passive inlet target temperature; no verified signal."},
    {"VAPI_bmsSocMin", "64.800 %", "Minimum SOC reported by BMS."},
    {"BMS Main State", "n/a", "BMS main state."},
    {"BMS HV State", "n/a", "HV state"},
    {"Contactor State", "n/a", "BMS contactor state"},
    {"Contactor State FC", "n/a", "FC contactor state"},
    {"Min SOC", "64.8 %", "BMS SOC minimum from 0x302"},
    {"Max SOC", "n/a", "BMS maximum SOC"},
    {"Min Brick V", "n/a", "Minimum brick voltage"},
    {"Max Brick V", "n/a", "Maximum brick voltage"},
    {"HVP 12V Sense", "n/a", "Service-only on unsupported firmware; no verified passive CAN signal"},
    {"HVIL Status", "n/a", "HVP HVIL status"},
    {"HVIL In Voltage", "n/a", "HVIL input voltage"},
    {"HVIL Out Voltage", "n/a", "No verified passive CAN signal"},
    {"Not Enough Pwr For Drive", "n/a", "BMS power flag"},
    {"Not Enough Pwr For Support", "n/a", "BMS power flag"},
    {"HV Isolation Resistance", "n/a", "BMS isolation resistance"},
    {"Current", "35.70 A", "HV battery current"},
    {"Voltage", "376.2 V", "HV battery voltage"},
    {"Max Charge", "n/a", "BMS max charge current"},
    {"Max Discharge", "n/a", "BMS max discharge current"},
    {"Max Regen", "n/a", "BMS max regen power"},
    {"CAC Min", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"CAC Max", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"CAC Average", "n/a", "No verified passive CAN decoder in the current DBC"},
    {"DCDC 12V Support Status", "n/a", "PCS DCDC 12V support status"},
    {"DCDC LV Bus Voltage", "n/a", "PCS DCDC LV bus voltage"},
    {"DCDC LV Output Current", "n/a", "PCS DCDC LV output current"},
    {"DCDC Faulted", "n/a", "PCS DCDC fault flag"},
};

// Rows whose name is shown in the interface language.
bool generalName(std::string_view n) {
  // The comparison is exact and in English. A name missing from this list, such as "UTC Offset" or
  // "BMS State", is expected to stay in English in every language.
  for (const char* g : {"Car Version", "Car Type", "Birthday", "Nav Map release", "Car Computer", "Range", "Odometer",
                        "Gear", "Speed", "Local Time", "Timezone", "Low Voltage Battery Voltage",
                        "Low Voltage Battery Current", "Language"}) {
    if (n == g) return true;
  }
  return false;
}

// Saves and restores the process-wide interface language around each test. The member is
// initialised when the fixture is built, before the test body runs, and TearDown also runs after a
// failed ASSERT, so a changed language cannot leak into other tests.
class VitalsRowsTest : public ::testing::Test {
 protected:
  void TearDown() override { uiLanguage.store(saved_); }
  int saved_ = uiLanguage.load();
};

// Compares the complete list by position, so a missing, added or moved row is noticed as well as a
// wrong text. The cars are driven once, and just the inputs are rebuilt for each language.
TEST_F(VitalsRowsTest, EveryRowOfBothCarsInEveryLanguage) {
  sim::Model3YVehicle model3(sim::sampleModel3Y(96));
  sim::LegacySXVehicle legacy(sim::sampleLegacySX());
  DrivenCar m3(model3), sx(legacy);
  struct Car {
    const char* name;
    DrivenCar& car;
    std::span<const Row> rows;
  } cars[] = {{"Model 3/Y", m3, kModel3YRows}, {"legacy S/X", sx, kLegacySXRows}};
  for (const Car& c : cars) {
    // 0 is Polish, 1 English, 2 German and 3 Russian. 4 shows English texts, and 7 stands for a
    // number outside the known range, which falls back to Polish.
    for (int language : {0, 1, 2, 3, 4, 7}) {
      SCOPED_TRACE(std::string(c.name) + " language " + std::to_string(language));
      // The interface has moved on to another language since the list began.
      uiLanguage.store(language == 3 ? 2 : 3);
      // The list has to follow the language in its inputs. The global one always differs from it
      // here: it is 2 when the list uses 3, and 3 otherwise. A row that reads the global would
      // therefore show up.
      const std::vector<VitalItem> rows = buildTeslaVitalItems(c.car.inputs(language));
      // An ASSERT and not an EXPECT, because the loop below indexes both lists with the same i and
      // would run past the shorter one.
      ASSERT_EQ(rows.size(), c.rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& want = c.rows[i];
        const std::string n = generalName(want.name) ? vitalText(want.name, language) : want.name;
        EXPECT_EQ(rows[i].Name, n) << i;
        std::string value = want.value;
        // The clock text depends on the time zone of the machine running the test, so the literal
        // in the table is replaced by the same conversion the row uses.
        if (want.name == std::string_view("Local Time")) value = vitalsClockText(testing::rigTime());
        // The contactor text is a value and yet is translated, unlike the other values in the
        // table. State 4 is what the simulated 3/Y sends; the older car has no such frame, and its
        // "n/a" must stay untouched.
        if (want.name == std::string_view("Contactor State") && value != "n/a") {
          value = teslaBMSContactorStateText(4, language);
        }
        EXPECT_EQ(rows[i].Value, value) << want.name;
        EXPECT_EQ(rows[i].Description, vitalText(want.description, language)) << want.name;
        // Rows without data also need a time. They get the build time instead of an empty stamp.
        EXPECT_FALSE(isZeroTime(rows[i].SourceTime)) << want.name;
        // The check above passes both sides through vitalText and would not notice if that
        // function itself returned a wrong text. For the two English settings the result is
        // therefore also compared with the literal.
        if (language == 1 || language == 4) EXPECT_EQ(rows[i].Description, want.description) << want.name;
      }
    }
  }
}

// The texts of each language as the technician reads them.
TEST_F(VitalsRowsTest, TextsInEachLanguage) {
  // Holds the shown text as a literal. The row test obtains its expected texts from vitalText, so
  // a wrong translation can be caught only by literals such as these.
  struct Case {
    int language;
    const char* english;
    const char* shown;
  };
  // A text without a translation comes back unchanged, which is why "HV state" stays English in
  // German. The lookup goes by the full English text, so changing one letter of a description in
  // the row builder would silently lose its translation.
  const Case cases[] = {
      {0, "Car Type", "Typ samochodu"},
      {2, "Car Type", "Fahrzeugtyp"},
      {3, "Car Type", "Тип автомобиля"},
      {4, "Car Type", "Car Type"},
      {7, "Odometer", "Przebieg"},
      {3, "Low Voltage Battery Current", "Ток низковольтной батареи"},
      {0, "Derived from VIN.", "Rozpoznany z VIN."},
      {2,
       "REFERENCE BOL previously verified for the same BMS configuration; not a direct readout from the current "
       "session.",
       "REFERENZ-BOL, zuvor für dieselbe BMS-Konfiguration verifiziert; kein direkter Auslesewert der aktuellen "
       "Sitzung."},
      {3, "No complete verified BMS energy sequence.", "Нет полной проверенной последовательности энергии BMS."},
      {2, "HV state", "HV state"},  // English only
      {0, "BMS SOC minimum from 0x292", "BMS SOC minimum from 0x292"},
      {4, "Minimum SOC reported by BMS.", "Minimum SOC reported by BMS."},
  };
  for (const auto& c : cases) EXPECT_EQ(vitalText(c.english, c.language), c.shown) << c.english << " " << c.language;
}

// The smallest usable inputs: a build time and English, with nothing received. English lets the
// tests compare with the texts as they stand in the code. Each test then adds just the fields its
// rule needs.
TeslaVitalsInputs empty() {
  TeslaVitalsInputs in;
  in.buildTime = testing::rigTime();
  in.language = 1;
  return in;
}

// Returns a reference into the given list, so the list must outlive the result. Callers therefore
// keep it in a named variable and do not pass a temporary. The first row with the name wins.
const VitalItem& row(const std::vector<VitalItem>& rows, std::string_view name) {
  for (const VitalItem& r : rows) {
    if (r.Name == name) return r;
  }
  static const VitalItem none{"(missing)", "", "", {}};
  // The placeholder is static because a reference to a local object would dangle. Its empty texts
  // make the caller's comparison fail with a readable message where an index would crash.
  return none;
}

// The stamp lies 5 ms after the build time. A row that shows the value but falls back to the build
// time for its source can thus be told apart.
DecodedValue decoded(std::string name, double value, std::string unit = "") {
  return {"Sygnały", std::move(name), value, std::move(unit), testing::rigTime(std::chrono::milliseconds(5))};
}

// The number of rows does not depend on the data: a missing value gives "n/a", never a missing
// row. The two rows for the older cars are the exception, as they appear only with their own data.
TEST_F(VitalsRowsTest, NoDataGivesSixtyEightRowsWithOnlyTheClock) {
  TeslaVitalsInputs in = empty();
  in.zoneName = "";
  const auto rows = buildTeslaVitalItems(in);
  ASSERT_EQ(rows.size(), 68u);
  for (const VitalItem& r : rows) {
    EXPECT_EQ(r.SourceTime, testing::rigTime()) << r.Name;
    // These two rows come from the diagnostic PC and not from the car, so they have a value even
    // without a single frame. The timezone row belongs to the PC too, but its name was left blank
    // above and reads "n/a".
    if (r.Name == "Local Time" || r.Name == "UTC Offset") continue;
    EXPECT_EQ(r.Value, "n/a") << r.Name;
  }
  // An offset of 0 is a real value and must not be mistaken for a missing one.
  EXPECT_EQ(row(rows, "UTC Offset").Value, "0");
  EXPECT_EQ(row(rows, "Timezone").Description, "Diagnostic-PC timezone.");
}

// These rows are filled from the store of decoded values, which is searched by name. Since the
// helper puts the values into one group, it is the name alone that selects them here.
TEST_F(VitalsRowsTest, DecodedRowsAndTheirUnits) {
  struct Case {
    const char* name;
    std::vector<DecodedValue> values;
    const char* row;
    const char* value;
  };
  // Names are matched without regard to case or surrounding blanks, and "USOE" beats "Usable SOC"
  // even when it comes later in the list. Units decide the conversion: 100 KM become 100 /
  // 1.609344 = 62.137 mi, while a range without a unit is shown unconverted, with the blank before
  // the missing unit still there. The odometer is shown in both units whichever one arrives, so
  // 1000 miles read 1609.3 km. Its Polish name is accepted too.
  const Case cases[] = {
      {"usable soc in lower case", {decoded("usable soc", 81.25)}, "USOE", "81.250 %"},
      {"USOE wins wherever it stands", {decoded("Usable SOC", 1), decoded(" USOE ", 2)}, "USOE", "2.000 %"},
      {"range in KM", {decoded("Range", 100, "KM")}, "Range", "62.137 mi"},
      {"range in mi", {decoded("Range", 100, "mi")}, "Range", "100.000 mi"},
      {"range without unit", {decoded("Range", 100)}, "Range", "100.000 "},
      {"odometer in miles", {decoded("Odometer", 1000, "miles")}, "Odometer", "1609.3 km / 1000.000 miles"},
      {"odometer in km", {decoded("Przebieg", 1000, "km")}, "Odometer", "1000.0 km / 621.371 miles"},
      {"CAC", {decoded("BMS CAC Min", 180.04)}, "CAC Min", "180.0 Ah"},
      {"Wh per mile", {decoded("Rated Wh/mi", 240)}, "Rated WattHour Per Mile", "240.000 Wh/mile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TeslaVitalsInputs in = empty();
    in.decoded = c.values;
    const auto rows = buildTeslaVitalItems(in);
    EXPECT_EQ(row(rows, c.row).Value, c.value);
    // The row has to carry the time of the value it shows, 5 ms after the build time.
    EXPECT_EQ(row(rows, c.row).SourceTime, testing::rigTime(std::chrono::milliseconds(5)));
  }
}

// Sets several unusual states at once. They touch different rows and so do not disturb one
// another, and the distinct stamps of 3 and 9 ms show where each row took its time from.
TEST_F(VitalsRowsTest, StateRowRules) {
  TeslaVitalsInputs in = empty();
  in.lastKnownFrame = testing::rigTime(std::chrono::milliseconds(9));
  in.vitals.haveGear = true;  // present but blank
  in.vitals.gearAt = testing::rigTime(std::chrono::milliseconds(3));
  in.bms.haveChargePowerAvailable = true;
  // The invalid mark outranks the number: although a value of 99 is present, the row must not show
  // it.
  in.bms.chargePowerInvalid = true;
  in.bms.chargePowerAvailable = 99;
  // A negative resistance cannot be a measurement and is not shown.
  in.bms.isolationKOhm = -5;
  in.bms.haveHVState = true;
  // The value 7 has no name among the HV states. The row then reads "n/a", but its description
  // still names 0x212, because a frame did arrive.
  in.bms.hvState = 7;
  // Lower case and a trailing blank are deliberate: the platform is normalised before it is
  // compared, otherwise the pack configuration row would be absent.
  in.platform = "sx ";
  in.bms.haveLegacyPackConfig = true;
  in.bms.legacyPackConfig = 87;
  const auto rows = buildTeslaVitalItems(in);
  // One more than the usual 68. The pack configuration was received but the hardware identifier
  // was not, and each of the two rows depends on its own data.
  EXPECT_EQ(rows.size(), 69u);
  EXPECT_EQ(row(rows, "Gear").Value, "n/a");
  EXPECT_EQ(row(rows, "Gear").Description, "Current gear from DI_gear.");
  // A gear that is present but blank has no value to show, yet the row keeps the description and
  // the time of the frame that brought it.
  EXPECT_EQ(row(rows, "Gear").SourceTime, testing::rigTime(std::chrono::milliseconds(3)));
  EXPECT_EQ(row(rows, "BMS_chargePowerAvailable").Value, "@invalid");
  EXPECT_EQ(row(rows, "HV Isolation Resistance").Value, "n/a");
  EXPECT_EQ(row(rows, "BMS HV State").Value, "n/a");
  EXPECT_EQ(row(rows, "BMS HV State").Description, "HV state from 0x212.");
  // Unlike 89, which reads "89 (86P)", this number has no entry to explain it and is shown bare.
  EXPECT_EQ(row(rows, "PACK_CONFIG Legacy S/X").Value, "87");
  // The pack configuration has no time stamp of its own here and takes that of the last known
  // frame.
  EXPECT_EQ(row(rows, "PACK_CONFIG Legacy S/X").SourceTime, in.lastKnownFrame);
}

// Each SOC row shows what a frame gave and names that frame: the minimum comes
// from whichever of 0x292 and 0x302 came last, the maximum from 0x292 alone.
TEST_F(VitalsRowsTest, SOCRowsNameTheFrameTheirFigureCameFrom) {
  // The fields are ten bits wide in steps of 0.1 %, so 500 is 50.0 % and 800 is 80.0 %. The values
  // within a frame all differ, so reading a neighbouring field would show up as 55.0 or 60.0.
  const CANFrame frame292 =
      sim::FramePacker(5).bits(0, 10, 500).bits(10, 10, 550).bits(20, 10, 800).bits(30, 10, 600).frame(0x292, testing::rigTime());
  // Both frames carry the same time stamp. Which one came last is therefore settled by the order
  // of decoding and not by comparing times.
  const CANFrame frame302 = sim::FramePacker(3).bits(0, 10, 400).bits(10, 10, 450).frame(0x302, testing::rigTime());
  const struct {
    const char* name;
    std::vector<CANFrame> frames;
    const char* minValue;
    const char* minDescription;
    const char* maxValue;
    const char* maxDescription;
  } cases[] = {
      {"0x292", {frame292}, "50.0 %", "BMS SOC minimum from 0x292", "80.0 %", "BMS SOC maximum from 0x292"},
      {"0x302", {frame302}, "40.0 %", "BMS SOC minimum from 0x302", "n/a", "BMS maximum SOC"},
      {"0x292 then 0x302", {frame292, frame302}, "40.0 %", "BMS SOC minimum from 0x302", "80.0 %",
       "BMS SOC maximum from 0x292"},
      {"0x302 then 0x292", {frame302, frame292}, "50.0 %", "BMS SOC minimum from 0x292", "80.0 %",
       "BMS SOC maximum from 0x292"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, since a figure kept from the previous case would hide a missing
    // one. This matters for 0x302 alone, where the maximum must read "n/a".
    TeslaRig rig;
    for (const CANFrame& f : c.frames) decodeTeslaBMSFrameLocked(f, rig.ctx());
    TeslaVitalsInputs in = empty();
    in.bms = static_cast<const TeslaBMSMeasurements&>(rig.bms);
    const auto rows = buildTeslaVitalItems(in);
    EXPECT_EQ(row(rows, "Min SOC").Value, c.minValue);
    EXPECT_EQ(row(rows, "Min SOC").Description, c.minDescription);
    // After 0x292 and then 0x302 the two rows name different frames: the newer one replaces the
    // minimum and leaves the maximum with its older source.
    EXPECT_EQ(row(rows, "Max SOC").Value, c.maxValue);
    EXPECT_EQ(row(rows, "Max SOC").Description, c.maxDescription);
  }
}

// A directly received beginning-of-life energy is shown only if it passes a plausibility check.
// With a reference for the configuration it must lie close to that figure; without one it is
// measured against the other energies, provided these have been received.
TEST_F(VitalsRowsTest, BeginningOfLifeChoice) {
  struct Case {
    const char* name;
    double direct;
    bool haveConfig;
    bool haveEnergy;
    double nominalFull;
    bool kept;
  };
  // By the case names the reference is 60.5 kWh: 61 is 0.5 away and kept, 62 is 1.5 away and
  // dropped. Without a reference, 160 passes as long as nothing contradicts it, but not beside a
  // nominal full pack of 75. A value of 70 is dropped beside 75 as well, because a pack cannot
  // have started with less than it still holds.
  const Case cases[] = {
      {"within 1 kWh of the reference", 61, true, false, 0, true},
      {"1.5 kWh off the reference", 62, true, false, 0, false},
      {"no reference, no energy set", 160, false, false, 0, true},
      {"no reference, energy set: implausible", 160, false, true, 75, false},
      {"below the nominal full pack", 70, false, true, 75, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TeslaVitalsInputs in = empty();
    in.platform = "3Y";
    in.bms.haveBeginningOfLifeEnergy = true;
    in.bms.beginningOfLifeEnergy = c.direct;
    // The flag is set together with the number, so a case without a configuration is really one
    // where none was received, not one with configuration 0.
    in.bms.haveReservedConfig0 = c.haveConfig;
    in.bms.reservedConfig0 = c.haveConfig ? 18 : 0;
    in.bms.haveEnergy = c.haveEnergy;
    in.bms.nominalFull = c.nominalFull;
    // The choice is made once the fields above are filled in, and the row builder then takes the
    // finished result from the inputs.
    in.bol = chooseVitalsBOL(in);
    const std::vector<VitalItem> rows = buildTeslaVitalItems(in);
    const VitalItem& r = row(rows, "BMS_beginningOfLifePackEnergy");
    // Three outcomes are possible. The direct value is kept, a stored reference takes its place,
    // or nothing is left and the row reads "n/a". For a dropped value the test accepts either of
    // the last two, but a reference must be marked as an estimate and described as one.
    if (c.kept) {
      EXPECT_EQ(r.Value, fmt::format("{:.3f} kWh [BMS - zweryfikowany odczyt]", c.direct));
      EXPECT_EQ(r.Description, "Beginning-of-life pack energy from BMS.");
    } else if (in.bol) {
      EXPECT_TRUE(in.bol->estimated) << "only an estimate may stand in for a dropped value";
      EXPECT_EQ(r.Description,
                "REFERENCE BOL previously verified for the same BMS configuration; not a direct readout from the "
                "current session.");
    } else {
      EXPECT_EQ(r.Value, "n/a");
    }
  }
}

}  // namespace
}  // namespace twk
