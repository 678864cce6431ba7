#pragma once
// Simulated Porsche Taycan (J1) battery controller on 0x7E5/0x7ED: UDS 0x22
// pack identifiers, 33 module temperature and 33 module cell identifiers.
#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

class PorscheTaycanBMS : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x7E5;
  static constexpr uint32_t ResponseID = 0x7ED;

  explicit PorscheTaycanBMS(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  BatteryTruth truth;  // 198 cells, 106 sensors (7 pack sensors, then 3 per module)

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x22; }
};

}  // namespace twk::sim
