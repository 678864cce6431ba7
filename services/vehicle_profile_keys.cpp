/*
 * Converts between profile numbers and settings keys through one table whose positions are the
 * profile numbers, with a second list of shorter names consulted only when reading.
 */
#include "services/vehicle_profile_keys.h"

#include <array>
#include <string>
#include <utility>

#include "common/text.h"

namespace twk {
namespace {

// Order matters here: moving an entry changes the number its key stands for, and the alias numbers
// below must move with it.
constexpr std::array<std::string_view, 9> kKeys{"auto",        "tesla_3y",       "tesla_sx",
                                                "renault_zoe_discovery", "nissan_leaf", "volkswagen_meb",
                                                "bmw_i3",      "kia_ev6",        "porsche_taycan"};

constexpr std::pair<std::string_view, int> kAliases[] = {
    {"renault_zoe", 3}, {"nissan", 4}, {"volkswagen", 5}, {"vw_meb", 5}, {"vw", 5}, {"bmw", 6}, {"i3", 6},
    {"kia", 7},         {"ev6", 7},    {"porsche", 8},    {"taycan", 8}, {"j1", 8},
};

}  // namespace

std::string_view vehicleProfileKey(int profile) {
  return (profile >= 1 && profile <= 8) ? kKeys[static_cast<std::size_t>(profile)] : kKeys[0];
}

int vehicleProfileFromKey(std::string_view key) {
  const std::string k = toLowerAscii(trimSpace(key));
  // Starts at 1 because "auto" needs no match of its own: it falls through to the same 0 as
  // unknown text.
  for (std::size_t i = 1; i < kKeys.size(); ++i) {
    if (k == kKeys[i]) return static_cast<int>(i);
  }
  for (const auto& [alias, profile] : kAliases) {
    if (k == alias) return profile;
  }
  return 0;
}

}  // namespace twk
