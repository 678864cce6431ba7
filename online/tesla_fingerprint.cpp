/*
 * Collects evidence, frame by frame, for which of two vehicle families a bus belongs to, and turns
 * it into a platform name or a score. Observe feeds the counters: one per identifier heard, and
 * one per checked identifier whose contents pass the plausibility test for it. The scoring and
 * confirming methods only read those counters, so they can be called at any time and may change
 * their answer as frames arrive. A confirmed platform is finally written to the shared state,
 * where a name already known wins.
 */
#include "online/tesla_fingerprint.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "link/frames_mutex.h"
#include "link/signal_extract.h"

namespace twk {
namespace {

// Exact integer bounds on the raw values (0.01 V, 0.1 kWh, 0.02 kWh units), so
// that a value on a bound is never moved across it by rounding.
uint64_t onlineExtractLittle(std::span<const uint8_t> d, int start, int width) {
  return littleEndianBits(d.data(), d.size(), start, width);
}
// Reads d[k] and d[k + 1] unchecked; callers test the frame's length first.
uint32_t le16(std::span<const uint8_t> d, std::size_t k) { return d[k] | (static_cast<uint32_t>(d[k + 1]) << 8); }

// Five w-bit fields lie back to back from bit 0, with an 8-bit one behind them: for w = 11 they
// fill bits 0 to 54 and 55 to 62, so 8 bytes are enough. The first must be 20.0 to 200.0 kWh, and
// the next four may exceed it by 10, 20, 20 and 30 kWh. An all-zero frame fails on the first.
bool energyPlausible(std::span<const uint8_t> d, int w) {
  uint64_t e[6];
  for (int k = 0; k < 5; ++k) e[k] = onlineExtractLittle(d, k * w, w);
  e[5] = onlineExtractLittle(d, 5 * w, 8);
  return e[0] >= 200 && e[0] <= 2000 && e[1] <= e[0] + 100 && e[2] <= e[0] + 200 && e[3] <= e[0] + 200 &&
         e[4] <= e[0] + 300 && e[5] <= 300;
}

}  // namespace

bool onlinePlausibleLegacy102(std::span<const uint8_t> d) {
  if (d.size() < 4) return false;
  // 150 V and 500 V themselves are refused. Bytes 40 9C give 0x9C40 = 40000, or 400.00 V, and
  // pass; 10 27 give 10000, or 100.00 V, and fail.
  const uint32_t raw = le16(d, 0);  // 0.01 V
  return raw > 15000 && raw < 50000;
}

bool onlinePlausibleLegacy302(std::span<const uint8_t> d) {
  // Two 10-bit values side by side fill bits 0 to 19, hence the 3 bytes. Ten bits reach 1023, so
  // 1006 to 1023 are what gets refused.
  return d.size() >= 3 && onlineExtractLittle(d, 0, 10) <= 1005 && onlineExtractLittle(d, 10, 10) <= 1005;
}

bool onlinePlausibleLegacy382(std::span<const uint8_t> d) {
  // The field width is not known beforehand, so a frame passes if it makes sense in either layout.
  return d.size() >= 8 && (energyPlausible(d, 11) || energyPlausible(d, 10));
}

bool onlinePlausibleLegacy6F2(std::span<const uint8_t> d) {
  if (d.size() < 8 || d[0] > 23) return false;
  int inRange = 0;
  for (int k = 0; k < 4; ++k) {
    // Four 14-bit cells after the index byte end exactly at bit 64. In microvolts the lowest
    // accepted raw value is 4919 (1500295). Two cells in range are enough, so a partly filled
    // group still counts.
    const uint64_t raw = onlineExtractLittle(d, 8 + 14 * k, 14);  // 0.000305 V
    if (raw * 305 >= 1500000 && raw * 305 <= 5000000) ++inRange;
  }
  return inRange >= 2;
}

bool onlinePlausibleModel3Y132(std::span<const uint8_t> d) {
  if (d.size() < 4) return false;
  const uint32_t raw = le16(d, 0);
  return raw > 2000 && raw < 60000;
}

bool onlinePlausibleModel3Y292(std::span<const uint8_t> d) {
  return d.size() >= 5 && onlineExtractLittle(d, 10, 10) <= 1005;
}

bool onlinePlausibleModel3Y352(std::span<const uint8_t> d) {
  if (d.size() < 8 || d[0] > 3) return false;
  const uint32_t v1 = le16(d, 2), v2 = le16(d, 4), v3 = le16(d, 6);
  switch (d[0]) {
    // v1 must be 20 to 200 kWh; v2 may exceed it by 10 kWh and v3 by 20 kWh. Selectors 2 and 3
    // pass below without a look at their values.
    case 0: return v1 >= 1000 && v1 <= 10000 && v2 <= v1 + 500 && v3 <= v1 + 1000;  // 0.02 kWh
    case 1: return v1 <= 3000 && v2 <= 10000 && v3 <= 10000;
    default: return true;
  }
}

bool onlinePlausibleModel3Y401(std::span<const uint8_t> d) {
  return d.size() >= 8 && d[0] <= 36 && (d[1] == 2 || d[1] == 10 || d[1] == 42);
}

void onlineTeslaFingerprint::Observe(const CANFrame& frame) {
  if (frame.isTX()) return;
  ++frames;
  // Counted before any plausibility test, so the table-based counts include implausible frames
  // too.
  ++idCounts[frame.ID];
  const std::span<const uint8_t> d = frame.Data.span();
  switch (frame.ID) {
    case 0x102: validSX102 += onlinePlausibleLegacy102(d); break;
    case 0x302: validSX302 += onlinePlausibleLegacy302(d); break;
    case 0x382: validSX382 += onlinePlausibleLegacy382(d); break;
    case 0x6F2: validSX6F2 += onlinePlausibleLegacy6F2(d); break;
    case 0x132: valid3Y132 += onlinePlausibleModel3Y132(d); break;
    case 0x292: valid3Y292 += onlinePlausibleModel3Y292(d); break;
    case 0x333: valid3Y333 += d.size() >= 5; break;
    case 0x352: valid3Y352 += onlinePlausibleModel3Y352(d); break;
    case 0x401: valid3Y401 += onlinePlausibleModel3Y401(d); break;
    default: break;
  }
}

int onlineTeslaFingerprint::cappedHits(std::span<const uint32_t> table) const {
  int sum = 0;
  for (uint32_t id : table) {
    const auto it = idCounts.find(id);
    // The cap keeps one fast identifier from outweighing variety: counts of 10 and 2 add 4 + 2 =
    // 6.
    if (it != idCounts.end()) sum += std::min(it->second, 4);
  }
  return sum;
}

int onlineTeslaFingerprint::distinct(std::span<const uint32_t> table) const {
  int n = 0;
  for (uint32_t id : table) {
    const auto it = idCounts.find(id);
    n += it != idCounts.end() && it->second > 0;
  }
  return n;
}

std::pair<int, int> onlineTeslaFingerprint::familyScores() const {
  // Plausible frames are not capped. Two each of 0x102 and 0x302 and one 0x382, all plausible,
  // give 16 + 16 + 12, then 5 capped hits and 4 * 3 for variety: 61. Identifier 0x232 is in both
  // tables and lifts both scores.
  const int sx = 8 * validSX102 + 8 * validSX302 + 12 * validSX382 + 30 * validSX6F2 +
                 cappedHits(legacySXSignatureIDs) + 4 * distinct(legacySXSignatureIDs);
  const int y = 8 * valid3Y132 + 8 * valid3Y292 + 3 * valid3Y333 + 12 * valid3Y352 + 30 * valid3Y401 +
                cappedHits(model3YSignatureIDs) + 3 * distinct(model3YSignatureIDs);
  return {sx, y};
}

ConfirmedTeslaPlatform onlineTeslaFingerprint::ConfirmedPlatform() const {
  // Cell-group frames name their platform on their own.
  if (validSX6F2 > 0) return {"SX", "0x6F2"};
  if (valid3Y401 > 0) return {"3Y", "0x401"};
  const bool sxComplete = validSX102 >= 2 && validSX302 >= 2 && validSX382 >= 1 && distinct(legacySXSignatureIDs) >= 3;
  // The three frames required here are only three signature identifiers, so a fourth must have
  // been heard as well. For S/X the three required ones already satisfy the count.
  const bool yComplete = valid3Y132 >= 2 && valid3Y292 >= 2 && valid3Y352 >= 1 && distinct(model3YSignatureIDs) >= 4;
  const auto [sx, y] = familyScores();
  // When both sets are complete, a lead of 24 points is needed; with 130 against 110 neither is
  // named.
  if (sxComplete && (!yComplete || sx >= y + 24)) return {"SX", "CAN fingerprint: Legacy S/X pack + SOC + energy"};
  if (yComplete && (!sxComplete || y >= sx + 24)) return {"3Y", "CAN fingerprint: Model 3/Y pack + SOC + energy"};
  return {};
}

bool onlineTeslaFingerprint::StrongTeslaEvidence() const {
  if (!ConfirmedPlatform().platform.empty()) return true;
  const auto [sx, y] = familyScores();
  // Reached without a confirmed platform, for instance when no energy frame came: three plausible
  // 0x102, three plausible 0x302 and one 0x232 score 48 + 7 + 12 = 67 from three identifiers.
  return (sx >= 52 && distinct(legacySXSignatureIDs) >= 3) || (y >= 62 && distinct(model3YSignatureIDs) >= 4);
}

int onlineTeslaFingerprint::BusScore() const {
  const auto [sx, y] = familyScores();
  // One family point weighs as much as 100 frames, so traffic mostly separates buses of equal
  // evidence. A confirmed bus with 250 frames and 61 points gets 100 + 6100 + 100000 = 106200.
  int score = std::min(frames, 100) + 100 * std::max(sx, y);
  if (!ConfirmedPlatform().platform.empty()) score += 100000;
  return score;
}

std::vector<std::string> onlineTeslaFingerprint::SeenIDStrings(int limit) const {
  std::vector<std::string> out;
  for (const auto& [id, count] : idCounts) {  // the map is ordered ascending
    if (limit > 0 && static_cast<int>(out.size()) >= limit) break;
    out.push_back(id <= 0x7FF ? fmt::format("0x{:03X}", id) : fmt::format("0x{:08X}", id));
  }
  return out;
}

std::string applyOnlineTeslaFingerprint(const onlineTeslaFingerprint* fp, const TeslaDecodeContext& ctx) {
  const std::string known = currentTeslaPlatform(ctx.bms);
  if (!known.empty() || !fp) return known;
  const ConfirmedTeslaPlatform confirmed = fp->ConfirmedPlatform();
  if (confirmed.platform.empty()) return "";
  // framesMu comes before the BMS lock; taking them in the opposite order elsewhere could
  // deadlock. Both are held until the return, so the platform is read under its lock.
  std::lock_guard frames(framesMu);
  std::lock_guard bms(ctx.bms.mu);
  // Another task may have named the platform meanwhile; a known one is kept.
  setTeslaPlatformLocked(confirmed.platform, confirmed.source, ctx);
  return ctx.bms.platform;
}

std::string applyOnlineTeslaFingerprint(const onlineTeslaFingerprint* fp) {
  return applyOnlineTeslaFingerprint(fp, processTeslaContext());
}

}  // namespace twk
