#pragma once
// What the program learns from a Tesla's CAN traffic: the BMS record
// `teslaBMS` (its own lock `mu`) and the vehicle record `vehicleVitals`
// (guarded by framesMu), the frame counters, the Tesla platform with its
// source and the rule by which a known platform may be replaced, the VIN
// rules, and every reset. Both records live for the whole process; they are
// reset, never recreated. Lock order: framesMu first, then teslaBMS.mu.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/clock.h"

namespace twk {

class DecodedValues;

constexpr int kTeslaGroupSlots = 111;    // 37 multiplexer values x 3 groups of 0x401
constexpr int kTesla401Muxes = 37;
constexpr int kTeslaSXMuxes = 24;        // 0x6F2: 24 x 4 = 96 groups

// Every BMS field that the measurement reset clears. Default values are the
// zero values (brickLastMux -1), so a reset is one assignment of a fresh record.
struct TeslaBMSMeasurements {
  std::array<uint8_t, 5> last333{};  // first five bytes of the car's last 0x333
  TimePoint last333At{};

  std::array<double, kTeslaGroupSlots> brickVoltages{};  // live, by group index; 0 = never received
  std::array<TimePoint, kTeslaGroupSlots> brickSeen{};
  std::array<uint8_t, kTesla401Muxes> brickFlags{};      // status byte of the last 0x401 per multiplexer
  int brickCount = 0;
  int brickStableCount = 0;
  int brickSequenceMaxMux = 0;
  int brickLastMux = -1;
  std::array<bool, kTesla401Muxes> brickSequenceSeen{};
  bool brickSequenceStarted = false;
  std::array<double, kTeslaGroupSlots> brickCommittedVoltages{};
  std::array<TimePoint, kTeslaGroupSlots> brickCommittedSeen{};
  int brickCommittedCount = 0;
  TimePoint brickCommittedAt{};
  int brickCountCandidate = 0;
  int brickCountCandidateHits = 0;
  std::array<bool, kTeslaSXMuxes> sxSequenceSeen{};
  bool sxSequenceStarted = false;

  double packVoltage = 0, packCurrent = 0;
  bool havePackVA = false;
  double socMin = 0, socUI = 0, socMax = 0, socAverage = 0;
  bool haveSOC = false;
  // The maximum (and the average) come from 0x292 alone; the legacy S/X sends
  // the minimum and the shown state in 0x302.
  bool haveSOCMax = false;
  uint32_t socFrame = 0;  // the frame the minimum and the shown state came from
  double beginningOfLifeEnergy = 0;
  bool haveBeginningOfLifeEnergy = false;
  double chargePowerAvailable = 0;
  bool haveChargePowerAvailable = false;
  bool chargePowerInvalid = false;
  double packMass = 0;
  bool havePackMass = false;
  int reservedConfig0 = 0;
  bool haveReservedConfig0 = false;
  int legacyPackConfig = 0;
  bool haveLegacyPackConfig = false;
  int legacyBMSHWID = 0;
  bool haveLegacyBMSHWID = false;
  int legacyPackParallel = 0;
  bool haveLegacyPackParallel = false;
  double minTemperature = 0, maxTemperature = 0;
  bool haveTemps = false;
  double minBrick = 0, maxBrick = 0;
  int minBrickNumber = 0, maxBrickNumber = 0;
  bool haveBrickRange = false;

  double nominalFull = 0, nominalRemain = 0, idealRemain = 0, expectedRemain = 0, energyBuffer = 0,
         energyToCharge = 0;
  bool fullChargeComplete = false;
  bool haveEnergy = false;
  bool energyFormatNew = false;
  bool energyMux0Seen = false, energyMux1Seen = false;
  // Plausible newer-layout 0x352 frames seen before that layout is adopted: the
  // layout is adopted only once one of multiplexer 0 and one of multiplexer 1
  // have both been seen, with their words kept until then.
  bool energyNewMux0Candidate = false, energyNewMux1Candidate = false;
  std::array<uint16_t, 3> energyNewMux0Words{}, energyNewMux1Words{};

  double isolationKOhm = 0;  // 0 = not received
  int contactorState = 0;
  bool haveStatus = false;
  int mainState = 0;
  bool haveMainState = false;
  int hvState = 0;
  bool haveHVState = false;
  bool notEnoughPowerForDrive = false, notEnoughPowerForSupport = false;
  bool havePowerFlags = false;
  int fcContactorState = 0;
  bool haveFCContactorState = false;
  int hvilStatus = 0;
  bool haveHVILStatus = false;
  double hvilInVoltage = 0;
  bool haveHVILInVoltage = false;
  double hvilOutVoltage = 0;  // no frame fills it
  bool haveHVILOutVoltage = false;
  double hvp12VSense = 0;     // no frame fills it
  bool haveHVP12VSense = false;
  int dcdc12VSupportStatus = 0;
  bool haveDCDC12VSupportStatus = false;
  double dcdcLVBusVoltage = 0;
  bool haveDCDCLVBusVoltage = false;
  double dcdcLVOutputCurrent = 0;
  bool haveDCDCLVOutputCurrent = false;
  bool dcdcFaulted = false;
  bool haveDCDCFaulted = false;
  double maxRegenKW = 0;
  bool haveMaxRegenKW = false;
  double minPackLimit = 0, maxPackLimit = 0;  // 0.01 per bit, kept in the record only
  double maxChargeA = 0, maxDischargeA = 0;
  bool haveLimits = false;
};

// The Tesla BMS record. `mu` guards every other field. The fields that the
// measurement reset keeps are the frame counts, the last frame time and the
// platform with its source.
struct TeslaBMSState : TeslaBMSMeasurements {
  std::mutex mu;
  std::map<uint32_t, uint64_t> idCounts;  // frames per admitted BMS identifier
  TimePoint lastKnownFrame{};
  std::string platform;        // "3Y", "SX" or empty
  std::string platformSource;  // "VIN", "0x401", "0x6F2", "MANUAL PROFILE", ... or empty
};

// The vehicle-level record; guarded by framesMu. Every *At time is the receive
// time of the frame that set the value.
struct VehicleVitalsState {
  std::array<std::string, 3> vinParts;
  std::string vin;  // accepted VIN: 17 characters, upper case
  TimePoint vinAt{};
  std::string carType;  // "S", "X", "3", "Y" or empty
  std::string vinCandidate;
  int vinCandidateHits = 0;
  TimePoint vinCandidateAt{};
  TimePoint birthday{};
  bool haveBirthday = false;
  TimePoint birthdayAt{};
  int packEnergyClass = 0;
  bool havePackEnergyClass = false;
  TimePoint packEnergyAt{};
  double rangeMiles = 0;
  bool haveRange = false;
  TimePoint rangeAt{};
  std::string bmsState;
  bool haveBMSState = false;
  TimePoint bmsStateAt{};
  double lvPendingCurrent = 0;
  TimePoint lvPendingCurrentAt{};
  double lvVoltage = 0;
  bool haveLVVoltage = false;
  TimePoint lvVoltageAt{};
  double lvCurrent = 0;
  bool haveLVCurrent = false;
  TimePoint lvCurrentAt{};
  double odometerKm = 0;
  bool haveOdometer = false;
  TimePoint odometerAt{};
  double speedKph = 0;
  bool haveSpeed = false;
  TimePoint speedAt{};
  std::string gear;  // "P", "R", "N", "D"
  bool haveGear = false;
  TimePoint gearAt{};
  std::string displayState;  // "ON / READY", "ON", "READY", "OFF"
  bool haveDisplayState = false;
  TimePoint displayAt{};
  bool hvacRail = false, haveHVACRail = false;
  TimePoint hvacRailAt{};
  bool accRail = false, haveACCRail = false;
  TimePoint accRailAt{};
  bool driveRail = false, haveDriveRail = false;
  TimePoint driveRailAt{};
};

// The process-wide records.
extern TeslaBMSState teslaBMS;
extern VehicleVitalsState vehicleVitals;  // guarded by framesMu

// Received 0x333 frames, accepted 0x401 frames and 0x6F2 frames; atomic only.
extern std::atomic<uint64_t> tesla333RxCount;
extern std::atomic<uint64_t> tesla401RxCount;
extern std::atomic<uint64_t> tesla6F2RxCount;

// The records one decode step changes: the process-wide ones unless a test or
// benchmark gives its own.
struct TeslaDecodeContext {
  TeslaBMSState& bms;
  VehicleVitalsState& vitals;
  DecodedValues& values;
  std::atomic<uint64_t>& rx333;
  std::atomic<uint64_t>& rx401;
  std::atomic<uint64_t>& rx6F2;
};
TeslaDecodeContext processTeslaContext();

// Number of cell groups the pack has and the battery page shows as tiles
// (1..198, 96 by default); window thread.
extern int batteryCellCount;

// Platform text of the record; takes its lock (the caller must not hold it).
std::string currentTeslaPlatform();
std::string currentTeslaPlatform(TeslaBMSState& bms);

// With framesMu and the BMS lock held: sets "3Y" or "SX" from a source. A known
// platform is replaced only by "VIN", which first clears the vehicle context.
// True when the platform changed.
bool setTeslaPlatformLocked(std::string_view platform, std::string_view source);
bool setTeslaPlatformLocked(std::string_view platform, std::string_view source, const TeslaDecodeContext& ctx);

// 100 for "VIN", 95 for "0x405"/"0x538", 90 for "0x401"/"0x6F2", else 0.
int platformSourcePriority(std::string_view source);

// How much of the BMS record a reset clears; every reset goes through
// resetTeslaBMSRecordLocked so no field is reset differently in one place.
enum class TeslaBMSReset {
  Measurements,  // keeps idCounts, lastKnownFrame, platform and its source
  Everything,
};
void resetTeslaBMSRecordLocked(TeslaBMSState& bms, TeslaBMSReset scope);

// Full reset (window thread, no lock held): the whole BMS record, the frame
// counters and the battery page; vehicleVitals and decodedValues stay.
void resetTeslaBMSState();
// With the BMS lock held: the measurements only; batteryCellCount becomes 96.
void resetTeslaBMSMeasurementsLocked();
void resetTeslaBMSMeasurementsLocked(TeslaBMSState& bms);
// Takes framesMu and zeroes vehicleVitals.
void resetVehicleVitalsState();
// With framesMu and the BMS lock held: measurements, vehicleVitals and the
// decoded values cleared, platformUIKey emptied (a vehicle change).
void resetVehicleContextLocked();
void resetVehicleContextLocked(const TeslaDecodeContext& ctx);
// Replaces the per-identifier frame-count map with a new empty one.
void resetTeslaFrameCountMap();

// Trimmed and upper-cased: 17 characters of 0-9 and A-Z without I, O, Q,
// beginning with "5YJ", "7SA", "LRW" or "XP7".
bool isPlausibleTeslaVIN(std::string_view text);
// "S", "X", "3", "Y" or empty, by the first four characters.
std::string inferTeslaCarTypeFromVIN(std::string_view text);
// "SX", "3Y" or empty for a car type.
std::string_view teslaPlatformOfCarType(std::string_view carType);

// With framesMu held (not the BMS lock): the VIN acceptance rule. A changed VIN
// is accepted at its second reception within 5 s of the previous one.
void applyTeslaVINLocked(std::string_view vin, TimePoint at);
void applyTeslaVINLocked(std::string_view vin, TimePoint at, const TeslaDecodeContext& ctx);

// Sum of every per-identifier count; takes the BMS lock.
uint64_t teslaBMSKnownFrameCount();
uint64_t teslaBMSKnownFrameCount(TeslaBMSState& bms);

}  // namespace twk
