#pragma once
// The two OBD pin pairs that carry CAN: the standard 6/14 and the alternative 3/11.
#include <cstdint>
#include <optional>
#include <string_view>

namespace twk::sim {

enum class BusPins : uint8_t { Obd6_14 = 0, Obd3_11 = 1 };
constexpr std::size_t kBusPinsCount = 2;

inline std::string_view busPinsText(BusPins p) { return p == BusPins::Obd3_11 ? "3/11" : "6/14"; }

inline std::optional<BusPins> parseBusPins(std::string_view text) {
  if (text == "6/14") return BusPins::Obd6_14;
  if (text == "3/11") return BusPins::Obd3_11;
  return std::nullopt;
}

}  // namespace twk::sim
