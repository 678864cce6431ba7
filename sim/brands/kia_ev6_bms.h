#pragma once
// Simulated Kia/Hyundai E-GMP battery controller on 0x7E4/0x7EC: UDS 0x22
// identifiers 0x0101 (pack status), 0x0102 (cell block) and 0x0105 (health).
#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

class KiaEV6BMS : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x7E4;
  static constexpr uint32_t ResponseID = 0x7EC;

  explicit KiaEV6BMS(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  BatteryTruth truth;  // at least 32 cells (the block carries 32), 5 sensors

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x22; }
};

}  // namespace twk::sim
