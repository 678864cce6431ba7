#pragma once
// Simulated Volkswagen MEB battery controller on 0x17FC007B/0x17FE007B
// (29-bit): single-frame UDS 0x22 replies for SOC, pack values, one sensor
// and the 108 cell identifiers.
#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

class VolkswagenMEBBMS : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x17FC007B;
  static constexpr uint32_t ResponseID = 0x17FE007B;

  explicit VolkswagenMEBBMS(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  BatteryTruth truth;  // 108 cells, 1 sensor

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x22; }
};

}  // namespace twk::sim
