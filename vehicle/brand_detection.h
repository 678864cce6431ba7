#pragma once
// The automatic brand detection record.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace twk {

struct BrandAutoDetection {
  std::atomic<int32_t> running{0};  // 1 while detection runs
  std::mutex mu;                    // guards the fields below
  int progressPercent = 0;
  std::string progressText;
  int resultBrand = -1;
  int resultTeslaProfile = 0;
  std::string resultText;
};

extern BrandAutoDetection brandAutoDetection;

// The passive BMW i3 detection: the 0x112 frames and the other signature
// identifiers seen while detection runs.
struct BMWi3Detection {
  std::mutex mu;  // guards the fields below
  int count112 = 0;
  std::set<uint32_t> signatureIDs;
};

extern BMWi3Detection bmwI3Detection;

// Window thread, on WM_APP+3 and WM_APP+4.
void applyBrandAutoProgress();
void applyBrandAutoResult();

}  // namespace twk
