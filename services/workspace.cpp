/*
 * Holds the open workspace's brand number and derives from it the window title, the dashboard name
 * and the permission for Tesla decoding. The parser only returns a number and leaves
 * workspaceBrand unchanged, so its caller has to store the result. The permission check reads that
 * shared value on each call, while the two naming functions work purely from their argument.
 */
#include "services/workspace.h"

#include <utility>

#include "services/brand_auto_detection.h"
#include "common/text.h"

namespace twk {

std::atomic<int> workspaceBrand{-1};

namespace {

struct BrandKeyword {
  std::string_view keyword;
  int brand;
};

constexpr BrandKeyword kBrandKeywords[] = {
    {"auto", 1},     {"automatic", 1},
    {"tesla", 2},
    {"renault", 3},
    {"nissan", 4},
    {"vw", 5},       {"volkswagen", 5},
    {"bmw", 6},      {"i3", 6},         {"bmw_i3", 6},
    {"kia", 7},      {"ev6", 7},        {"kia_ev6", 7}, {"hyundai", 7}, {"egmp", 7}, {"ioniq5", 7}, {"ioniq6", 7},
    {"porsche", 8},  {"taycan", 8},     {"j1", 8},      {"porsche_taycan", 8},
};

}  // namespace

int parseWorkspaceBrand(const std::vector<std::string>& args) {
  constexpr std::string_view prefix = "--brand=";
  for (const std::string& arg : args) {
    std::string word = toLowerAscii(trimSpace(arg));
    // Both forms end in the same lookup: "--brand=VW" is lowered, loses its prefix and gives 5, as
    // a plain "vw" does.
    if (word.size() > 7 && startsWith(word, prefix)) word.erase(0, prefix.size());
    for (const auto& k : kBrandKeywords) {
      // The whole word must match, so a file path that merely contains "kia" picks nothing and the
      // next argument is tried.
      if (k.keyword == word) return k.brand;
    }
  }
  return -1;
}

bool workspaceAllowsTesla() {
  switch (workspaceBrand.load()) {
    case 1:
    case 2:
      return true;
    // With no brand chosen, Tesla decoding is allowed only while brand detection reports 1.
    case -1:
      return brandAutoDetection.running.load() == 1;
    default:
      return false;
  }
}

std::string_view workspaceBrandName(int brand) {
  switch (brand) {
    case 1: return "AUTO";
    case 2: return "TESLA";
    case 3: return "RENAULT";
    case 4: return "NISSAN";
    case 5: return "VOLKSWAGEN";
    case 6: return "BMW";
    case 7: return "KIA / HYUNDAI";
    case 8: return "PORSCHE";
    default: return "";
  }
}

std::string_view windowTitleForBrand(int brand) {
  switch (brand) {
    case 1: return "Tarnwick Diagnostics v0.7.1 MULTI-BRAND — AUTO";
    case 2: return "Tarnwick Diagnostics v0.7.1 — TESLA";
    case 3: return "Tarnwick Diagnostics v0.7.1 — RENAULT";
    case 4: return "Tarnwick Diagnostics v0.7.1 — NISSAN";
    case 5: return "Tarnwick Diagnostics v0.7.1 — VOLKSWAGEN";
    case 6: return "Tarnwick Diagnostics v0.7.1 — BMW";
    case 7: return "Tarnwick Diagnostics v0.7.1 — KIA / HYUNDAI";
    case 8: return "Tarnwick Diagnostics v0.7.1 — PORSCHE";
    default: return "Tarnwick Diagnostics v0.7.1 MULTI-BRAND";
  }
}

}  // namespace twk
