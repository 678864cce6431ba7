/*
 * Holds the process-wide Tesla records and the rules for changing them: which source may set the
 * platform, when a VIN is accepted, and what each reset clears. A VIN is trimmed, upper-cased and
 * checked, then yields a car type and from that a platform. A changed VIN or platform clears the
 * vehicle context before new values are stored, so data of two cars does not mix. Functions ending
 * in Locked expect their locks to be held by the caller; the others that need a lock take it
 * themselves.
 */
#include "tesla/tesla_state.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "common/time_difference.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state_view.h"

namespace twk {

TeslaBMSState teslaBMS;
int batteryCellCount = 96;
VehicleVitalsState vehicleVitals;
std::atomic<uint64_t> tesla333RxCount{0};
std::atomic<uint64_t> tesla401RxCount{0};
std::atomic<uint64_t> tesla6F2RxCount{0};

// The context holds references, so decoding through it changes the globals directly.
TeslaDecodeContext processTeslaContext() {
  return {teslaBMS, vehicleVitals, decodedValues, tesla333RxCount, tesla401RxCount, tesla6F2RxCount};
}

std::string currentTeslaPlatform(TeslaBMSState& bms) {
  std::lock_guard lock(bms.mu);
  return bms.platform;
}
std::string currentTeslaPlatform() { return currentTeslaPlatform(teslaBMS); }

int platformSourcePriority(std::string_view source) {
  if (source == "VIN") return 100;
  if (source == "0x405" || source == "0x538") return 95;
  if (source == "0x401" || source == "0x6F2") return 90;
  return 0;
}

bool setTeslaPlatformLocked(std::string_view platform, std::string_view source, const TeslaDecodeContext& ctx) {
  if (platform != "3Y" && platform != "SX") return false;
  TeslaBMSState& b = ctx.bms;
  // A repeat of the same platform and source ends here, before any string is assigned.
  if (b.platform == platform && b.platformSource == source) return false;  // every cell-group frame
  // Going from no platform to a first one does not count as a change, so the function returns
  // false although the platform is stored.
  const bool changed = !b.platform.empty() && b.platform != platform;
  if (changed && source != "VIN") return false;
  if (changed) resetVehicleContextLocked(ctx);
  b.platform = std::string(platform);
  if (source.empty()) return changed;
  // A weaker source confirms the platform without taking over its label: "0x401" (90) after
  // "0x405" (95) leaves "0x405", while "0x6F2" after "0x401" ranks equal and replaces it.
  if (!changed && !b.platformSource.empty() && source != "VIN" &&
      platformSourcePriority(source) < platformSourcePriority(b.platformSource)) {
    return false;
  }
  b.platformSource = std::string(source);
  return changed;
}
bool setTeslaPlatformLocked(std::string_view platform, std::string_view source) {
  return setTeslaPlatformLocked(platform, source, processTeslaContext());
}

void resetTeslaBMSRecordLocked(TeslaBMSState& bms, TeslaBMSReset scope) {
  // Assigns the base part alone, which leaves the mutex and the fields declared in TeslaBMSState
  // untouched; a mutex cannot be assigned, so the record cannot be replaced whole.
  static_cast<TeslaBMSMeasurements&>(bms) = TeslaBMSMeasurements{};
  if (scope == TeslaBMSReset::Everything) {
    bms.idCounts = {};
    bms.lastKnownFrame = {};
    bms.platform.clear();
    bms.platformSource.clear();
  }
}

void resetTeslaBMSMeasurementsLocked(TeslaBMSState& bms) {
  resetTeslaBMSRecordLocked(bms, TeslaBMSReset::Measurements);
  batteryCellCount = 96;
}
void resetTeslaBMSMeasurementsLocked() { resetTeslaBMSMeasurementsLocked(teslaBMS); }

void resetTeslaBMSState() {
  {
    // The lock ends with this block because currentTeslaModelLabel takes framesMu, and taking that
    // while holding teslaBMS.mu would reverse the lock order.
    std::lock_guard lock(teslaBMS.mu);
    resetTeslaBMSRecordLocked(teslaBMS, TeslaBMSReset::Everything);
  }
  batteryCellCount = 96;
  TeslaStateView* view = teslaStateView();
  if (view) view->showPlatformLabel(currentTeslaModelLabel(""));
  tesla333RxCount.store(0);
  tesla401RxCount.store(0);
  tesla6F2RxCount.store(0);
  bmsRequestSentCount.store(0);
  // Redrawn last, when the record and the counters are already cleared.
  if (view) view->redrawBatteryPage();
}

void resetVehicleVitalsState() {
  std::lock_guard lock(framesMu);
  vehicleVitals = VehicleVitalsState{};
}

void resetVehicleContextLocked(const TeslaDecodeContext& ctx) {
  resetTeslaBMSMeasurementsLocked(ctx.bms);
  ctx.vitals = VehicleVitalsState{};
  ctx.values.clear();
  // An empty key matches no planned key, so the next tick applies the control settings afresh.
  // This key and batteryCellCount are process-wide even when ctx brings its own records.
  platformUIKey.clear();
}
void resetVehicleContextLocked() { resetVehicleContextLocked(processTeslaContext()); }

void resetTeslaFrameCountMap() {
  std::lock_guard lock(teslaBMS.mu);
  teslaBMS.idCounts = {};
}

namespace {

// The VIN checks run for every VIN frame of the bus: they work in buffers of
// their own, never on the heap.
constexpr std::size_t kVINLength = 17;

// The first n characters of a trimmed text in upper case (n at most 17).
struct UpperText {
  std::array<char, kVINLength> chars{};
  std::size_t size = 0;
  // The view points into this object's own array, so it must not outlive the UpperText it came
  // from.
  std::string_view view() const { return {chars.data(), size}; }
};
UpperText upperPrefix(std::string_view text, std::size_t n) {
  UpperText u;
  // The cap at kVINLength keeps the copy inside the array whatever n is.
  u.size = std::min({text.size(), n, kVINLength});
  for (std::size_t i = 0; i < u.size; ++i) {
    const char c = text[i];
    u.chars[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return u;
}

// An upper-case text of 17 characters.
bool plausibleUpperVIN(std::string_view v) {
  for (char c : v) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q';
    if (!digit && !letter) return false;
  }
  return startsWith(v, "5YJ") || startsWith(v, "7SA") || startsWith(v, "LRW") || startsWith(v, "XP7");
}

// Returns literals, so the result stays valid after the text is gone. A plausible VIN can still
// give an empty type, as one beginning with "7SA" does.
std::string_view carTypeOfUpper(std::string_view v) {
  if (v.size() < 4) return "";
  const std::string_view p = v.substr(0, 4);
  if (p == "5YJS") return "S";
  if (p == "5YJX") return "X";
  if (p == "5YJ3" || p == "LRW3") return "3";
  if (p == "5YJY" || p == "XP7Y" || p == "LRWY") return "Y";
  return "";
}

}  // namespace

bool isPlausibleTeslaVIN(std::string_view text) {
  text = trimSpace(text);
  return text.size() == kVINLength && plausibleUpperVIN(upperPrefix(text, kVINLength).view());
}

std::string inferTeslaCarTypeFromVIN(std::string_view text) {
  return std::string(carTypeOfUpper(upperPrefix(trimSpace(text), 4).view()));
}

std::string_view teslaPlatformOfCarType(std::string_view carType) {
  if (carType == "S" || carType == "X") return "SX";
  if (carType == "3" || carType == "Y") return "3Y";
  return "";
}

void applyTeslaVINLocked(std::string_view text, TimePoint at, const TeslaDecodeContext& ctx) {
  text = trimSpace(text);
  if (text.size() != kVINLength) return;
  // Kept as a named object because vin views its characters until the end of the function, through
  // the resets below.
  const UpperText upper = upperPrefix(text, kVINLength);
  const std::string_view vin = upper.view();
  if (!plausibleUpperVIN(vin)) return;
  const std::string_view carType = carTypeOfUpper(vin);
  const std::string_view platform = teslaPlatformOfCarType(carType);
  VehicleVitalsState& vv = ctx.vitals;
  const std::string_view current = trimSpace(vv.vin);
  // Hearing the current VIN again drops a pending candidate, so a different VIN has to arrive
  // twice with no current one in between.
  if (vin == current) {
    vv.vinAt = at;
    vv.vinCandidate.clear();
    vv.vinCandidateHits = 0;
    vv.vinCandidateAt = {};
    return;
  }
  // Noted now because current views vv.vin, which the reset below overwrites. The first VIN ever
  // is accepted at once, without a candidate.
  const bool changed = !current.empty();
  if (changed) {
    // A new VIN heard at 0 s and again at 4 s reaches two hits and is accepted; if the second
    // comes at 6 s, the count starts again at 1.
    if (vin != vv.vinCandidate || isZeroTime(vv.vinCandidateAt) ||
        timeBetween(vv.vinCandidateAt, at) > std::chrono::seconds(5)) {
      vv.vinCandidate = vin;
      vv.vinCandidateHits = 1;
      vv.vinCandidateAt = at;
      return;
    }
    ++vv.vinCandidateHits;
    vv.vinCandidateAt = at;
    if (vv.vinCandidateHits < 2) return;
  }
  {
    // The caller already holds framesMu, so taking the BMS lock here keeps the lock order. Both
    // calls may replace the whole vitals record, the second when the VIN contradicts a platform
    // learned from frames, so the VIN fields are written only afterwards.
    std::lock_guard lock(ctx.bms.mu);
    if (changed) resetVehicleContextLocked(ctx);
    if (!platform.empty()) setTeslaPlatformLocked(platform, "VIN", ctx);
  }
  // The 17 characters split into 7, 7 and 3.
  vv.vinParts = {std::string(vin.substr(0, 7)), std::string(vin.substr(7, 7)), std::string(vin.substr(14, 3))};
  vv.vin = vin;
  vv.vinAt = at;
  vv.carType = carType;
  vv.vinCandidate.clear();
  vv.vinCandidateHits = 0;
  vv.vinCandidateAt = {};
}
void applyTeslaVINLocked(std::string_view vin, TimePoint at) { applyTeslaVINLocked(vin, at, processTeslaContext()); }

uint64_t teslaBMSKnownFrameCount(TeslaBMSState& bms) {
  // Held over the whole loop, since a frame arriving meanwhile could insert into the map.
  std::lock_guard lock(bms.mu);
  uint64_t sum = 0;
  for (const auto& [id, n] : bms.idCounts) sum += n;
  return sum;
}
uint64_t teslaBMSKnownFrameCount() { return teslaBMSKnownFrameCount(teslaBMS); }

}  // namespace twk
