#pragma once
// The known state a simulated Tesla broadcasts: every figure the decoders can
// read back. Values are in the units the program shows (V, A with discharge
// positive, kWh, %, °C, km, km/h); each frame encodes them at its own resolution.
#include <cstdint>
#include <string>
#include <vector>

namespace twk::sim {

// 0x352: the older single-frame layout or the newer multiplexed one.
enum class EnergyLayout352 { Older, Newer };
// 0x401: broadcast all the time, or sent only while the tester's 0x333
// logging request keeps coming.
enum class CellFrames { Broadcast, OnRequest };

struct TeslaEnergyTruth {
  double nominalFull = 0, nominalRemain = 0, idealRemain = 0, expectedRemain = 0, energyBuffer = 0,
         energyToCharge = 0;
  bool fullChargeComplete = false;
};

struct Model3YTruth {
  std::vector<double> groupVolts;  // 96, 98, 106 or 108 groups, group 1 first
  double packVolts = 0, packAmps = 0;
  double socMin = 0, socUI = 0, socMax = 0, socAverage = 0;
  TeslaEnergyTruth energy;
  EnergyLayout352 energyLayout = EnergyLayout352::Newer;
  double tempMin = 0, tempMax = 0;  // on a 0.5 °C grid: both 0x312 and 0x332 carry them
  double minPackLimit = 0, maxPackLimit = 0, maxChargeA = 0, maxDischargeA = 0;
  int contactorState = 0, mainState = 0, hvState = 0, fcContactorState = 0, hvilStatus = 0;
  double isolationKOhm = 0;  // 10 kΩ steps
  double chargePowerKW = 0;
  bool notEnoughPowerForDrive = false, notEnoughPowerForSupport = false;
  int dcdc12VSupportStatus = 0;
  bool dcdcFaulted = false;
  double dcdcLVOutputCurrent = 0, dcdcLVBusVoltage = 0;
  double hvilInVoltage = 0;
  double maxRegenKW = 0, maxDischargeKW = 0;
  int reservedConfig0 = 0;
  double packMassKg = 0, beginningOfLifeKWh = 0;
  std::vector<uint8_t> own333{0x40, 0x00, 0x20, 0x00, 0x00};  // the car's own 0x333 payload, no momentary bits
  int own333StopsAfterMs = 0;  // the car falls silent on 0x333 from then on; 0 never
  // Until then the car's 0x333 also carries a charge-port request (byte 0 bit 0); 0 never.
  int own333RequestUntilMs = 0;

  std::string vin;
  double odometerKm = 0, speedKph = 0, rangeMiles = 0;
  char gear = 'P';
  double lvVolts = 0, lvAmps = 0;
  bool displayOn = false, displayReady = false, accRail = false, hvacRail = false;
  int packEnergyClass = 0;
  int64_t birthdaySeconds = 0;           // since 1970, UTC
  std::vector<std::string> activeAlerts;  // names of the alert table

  CellFrames cellFrames = CellFrames::Broadcast;
};

struct LegacySXTruth {
  std::vector<double> groupVolts;  // 96 groups
  double packVolts = 0, packAmps = 0, hvMinusTempC = 0;
  double socMin = 0, socUI = 0;
  TeslaEnergyTruth energy;
  int energyWidth = 11;  // 0x382 fields of 11 or 10 bits
  double dischargedTotalKWh = 0, chargedTotalKWh = 0;
  int bmsHWID = 0, packConfig = 0;
  std::string vin;
  double odometerKm = 0, speedKph = 0;
  char gear = 'P';
};

// A plausible Model 3/Y with n groups (96, 98, 106 or 108) around 3.9 V,
// driving (gear D, 52 km/h, BMS in its drive state).
Model3YTruth sampleModel3Y(int groups);
// The same car parked and charging a little: gear P, standing, BMS charging.
void parkModel3Y(Model3YTruth& t);
// A plausible legacy Model S 85.
LegacySXTruth sampleLegacySX();

}  // namespace twk::sim
