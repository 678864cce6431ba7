#pragma once
// Building blocks the brand decoders share: reading reply bytes, stamping
// values, list updates and list extremes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "multibrand/snapshot.h"

namespace twk::multibrand {

// The zero time means now.
inline TimePoint callTime(TimePoint t) { return isZeroTime(t) ? now() : t; }

// -0.0 is kept and shown as 0.
inline double withoutNegativeZero(double v) { return v == 0 ? 0.0 : v; }

// Unsigned and two's complement reads at byte offsets; has() tells whether the
// bytes a value needs are there.
class ByteView {
 public:
  explicit ByteView(std::span<const uint8_t> bytes) : b_(bytes) {}
  std::size_t size() const { return b_.size(); }
  bool has(std::size_t k, std::size_t n = 1) const { return k + n <= b_.size(); }
  uint32_t u8(std::size_t k) const { return b_[k]; }
  int32_t s8(std::size_t k) const { return static_cast<int8_t>(b_[k]); }
  uint32_t be16(std::size_t k) const { return uint32_t(b_[k]) << 8 | b_[k + 1]; }
  int32_t s16(std::size_t k) const { return static_cast<int16_t>(be16(k)); }
  uint32_t le16(std::size_t k) const { return uint32_t(b_[k + 1]) << 8 | b_[k]; }
  uint32_t be24(std::size_t k) const { return uint32_t(b_[k]) << 16 | uint32_t(b_[k + 1]) << 8 | b_[k + 2]; }
  uint32_t be32(std::size_t k) const { return uint32_t(b_[k]) << 24 | be24(k + 1); }

 private:
  std::span<const uint8_t> b_;
};

// A whole positive ReadDataByIdentifier reply of that identifier: 62 hi lo ...
inline bool isPositiveDIDReply(const ByteView& b, uint16_t identifier, std::size_t minLength) {
  return b.size() >= minLength && b.u8(0) == 0x62 && b.be16(1) == identifier;
}

inline bool inClosed(double v, double lo, double hi) { return v >= lo && v <= hi; }
inline bool inOpen(double v, double lo, double hi) { return v > lo && v < hi; }

// Values that are not finite numbers (NaN, infinities) are never stored: a
// number made from one is not valid, and the setters leave their entry alone.
inline bool storable(double v) { return std::isfinite(v); }

NumberValue numberValue(double v, std::string_view unit, const std::string& source, TimePoint t);
IndexedNumber indexedNumber(int32_t index, double v, std::string_view unit, const std::string& source, TimePoint t);
TextValue textValue(std::string v, const std::string& source, TimePoint t);

// Merge by index: the entry of the same Index is replaced in place, else the
// entry is appended.
void mergeByIndex(std::vector<IndexedNumber>& list, IndexedNumber entry);
void sortByIndex(std::vector<IndexedNumber>& list);

// Lowest and highest entry of a list, walked in order with strict comparisons
// so the first of equal values gives the index. Only valid entries count, and
// only those inside the window when one is given.
struct ListExtremes {
  int count = 0;
  IndexedNumber lowest;
  IndexedNumber highest;
};
struct Window {
  double lo, hi;  // inclusive
};
ListExtremes listExtremes(const std::vector<IndexedNumber>& list, std::optional<Window> window = std::nullopt);
// The same walk seeded with fixed starting values (the cell routines start the
// lowest from 10 V and the highest from 0 V); an entry that never beats its
// seed leaves index 0 and the seed.
ListExtremes listExtremesFrom(const std::vector<IndexedNumber>& list, double lowSeed, double highSeed);

// A text in double quotes with quotes, backslashes and control characters
// escaped, for messages that name what the user wrote.
std::string quotedText(std::string_view text);

// "Source text followed by the identifier", the one naming rule of every brand.
std::string hexSource(std::string_view prefix, uint32_t id, int digits);

}  // namespace twk::multibrand
