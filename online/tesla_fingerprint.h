#pragma once
// Which Tesla, if any, a bus carries: frames counted per identifier and, for
// nine identifiers of the two families, only frames whose contents are
// physically plausible. It chooses the OBD pin pair, names the platform and
// compares buses. Owned and read by one task; no lock of its own.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/can_frame.h"
#include "tesla/tesla_state.h"

namespace twk {

inline constexpr uint32_t legacySXSignatureIDs[] = {0x102, 0x232, 0x302, 0x382, 0x3D2, 0x6F2};
inline constexpr uint32_t model3YSignatureIDs[] = {0x132, 0x20A, 0x212, 0x224, 0x232, 0x23E, 0x252, 0x292,
                                                   0x2B4, 0x2D2, 0x312, 0x332, 0x333, 0x352, 0x392, 0x401};

struct ConfirmedTeslaPlatform {
  std::string platform;  // "SX", "3Y" or empty
  std::string source;
};

struct onlineTeslaFingerprint {
  int frames = 0;
  std::map<uint32_t, int> idCounts;
  int validSX102 = 0, validSX302 = 0, validSX382 = 0, validSX6F2 = 0;
  int valid3Y132 = 0, valid3Y292 = 0, valid3Y333 = 0, valid3Y352 = 0, valid3Y401 = 0;

  // Counts a received frame; the program's own ("TX") frames are passed over.
  void Observe(const CANFrame& frame);
  // The S/X score and the 3/Y score.
  std::pair<int, int> familyScores() const;
  ConfirmedTeslaPlatform ConfirmedPlatform() const;
  bool StrongTeslaEvidence() const;
  int BusScore() const;
  int UniqueIDs() const { return static_cast<int>(idCounts.size()); }
  // Every identifier heard, ascending, as "0x%03X" (up to 0x7FF) or "0x%08X";
  // only the first `limit` of them when the limit is above 0.
  std::vector<std::string> SeenIDStrings(int limit) const;

  // Sum of the table's counts, each capped at 4; how many of its identifiers were heard.
  int cappedHits(std::span<const uint32_t> table) const;
  int distinct(std::span<const uint32_t> table) const;
};

inline onlineTeslaFingerprint newOnlineTeslaFingerprint() { return {}; }

// The platform the Tesla state holds afterwards: a platform already known stays;
// otherwise a confirmed one is adopted under framesMu and the BMS lock.
std::string applyOnlineTeslaFingerprint(const onlineTeslaFingerprint* fp);
std::string applyOnlineTeslaFingerprint(const onlineTeslaFingerprint* fp, const TeslaDecodeContext& ctx);

bool onlinePlausibleLegacy102(std::span<const uint8_t> d);
bool onlinePlausibleLegacy302(std::span<const uint8_t> d);
bool onlinePlausibleLegacy382(std::span<const uint8_t> d);
bool onlinePlausibleLegacy6F2(std::span<const uint8_t> d);
bool onlinePlausibleModel3Y132(std::span<const uint8_t> d);
bool onlinePlausibleModel3Y292(std::span<const uint8_t> d);
bool onlinePlausibleModel3Y352(std::span<const uint8_t> d);
bool onlinePlausibleModel3Y401(std::span<const uint8_t> d);

}  // namespace twk
