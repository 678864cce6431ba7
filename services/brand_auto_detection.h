#pragma once
// The automatic brand detection record. The vehicle runtime runs the
// detection; the workspace reads whether it runs, so the record sits here.
#include <atomic>
#include <cstdint>
#include <mutex>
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
  bool resultReady = false;  // a result not yet applied on the window thread
};

extern BrandAutoDetection brandAutoDetection;

}  // namespace twk
