/*
 * Builds the stamped values the decoders store and maintains their indexed lists. Finite numbers
 * come out valid, others as an invalid 0 that still carries unit, source and time, and the
 * extremes pass over such entries. Nothing here locks, so a list shared between threads needs the
 * caller's lock.
 */
#include "multibrand/decode_support.h"

#include <fmt/format.h>

#include <algorithm>

namespace twk::multibrand {

NumberValue numberValue(double v, std::string_view unit, const std::string& source, TimePoint t) {
  if (!storable(v)) return NumberValue{0, false, std::string(unit), source, t};
  return NumberValue{withoutNegativeZero(v), true, std::string(unit), source, t};
}

IndexedNumber indexedNumber(int32_t index, double v, std::string_view unit, const std::string& source, TimePoint t) {
  if (!storable(v)) return IndexedNumber{index, 0, false, std::string(unit), source, t};
  return IndexedNumber{index, withoutNegativeZero(v), true, std::string(unit), source, t};
}

TextValue textValue(std::string v, const std::string& source, TimePoint t) {
  return TextValue{std::move(v), true, source, t};
}

void mergeByIndex(std::vector<IndexedNumber>& list, IndexedNumber entry) {
  for (IndexedNumber& e : list) {
    if (e.Index == entry.Index) {
      e = std::move(entry);
      return;
    }
  }
  list.push_back(std::move(entry));
}

void sortByIndex(std::vector<IndexedNumber>& list) {
  // Stable, so entries with the same index keep their order.
  std::stable_sort(list.begin(), list.end(),
                   [](const IndexedNumber& a, const IndexedNumber& b) { return a.Index < b.Index; });
}

ListExtremes listExtremes(const std::vector<IndexedNumber>& list, std::optional<Window> window) {
  ListExtremes x;
  for (const IndexedNumber& e : list) {
    if (!e.Valid) continue;
    if (window && !inClosed(e.Value, window->lo, window->hi)) continue;
    // The first counted entry becomes both extremes, so the default values in x are not compared.
    if (x.count == 0 || e.Value < x.lowest.Value) x.lowest = e;
    if (x.count == 0 || e.Value > x.highest.Value) x.highest = e;
    ++x.count;
  }
  return x;
}

ListExtremes listExtremesFrom(const std::vector<IndexedNumber>& list, double lowSeed, double highSeed) {
  ListExtremes x;
  x.lowest.Value = lowSeed;
  x.highest.Value = highSeed;
  for (const IndexedNumber& e : list) {
    if (!e.Valid) continue;
    // With seeds 10 and 0, a lone 12 V entry becomes the highest while the lowest stays 10 V with
    // index 0, although count is 1.
    if (e.Value < x.lowest.Value) x.lowest = e;
    if (e.Value > x.highest.Value) x.highest = e;
    ++x.count;
  }
  return x;
}

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and get escaped as a
    // control character; read unsigned, it passes through.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string hexSource(std::string_view prefix, uint32_t id, int digits) {
  // The width is a minimum: 0x5A with 3 digits gives 05A, and a longer identifier is printed
  // whole.
  return fmt::format("{}{:0{}X}", prefix, id, digits);
}

}  // namespace twk::multibrand
