#pragma once
// Simulated Nissan Leaf battery controller (LBC) on 0x79B/0x7BB: service 0x21
// groups 0x01, 0x02, 0x04, 0x06 and, on the ZE1, 0x61.
#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

class NissanLeafLBC : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x79B;
  static constexpr uint32_t ResponseID = 0x7BB;
  enum class Generation { ZE0, ZE1 };

  NissanLeafLBC(BatteryTruth truth, Generation generation) : truth(std::move(truth)), generation(generation) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  BatteryTruth truth;  // 96 cells, up to 4 sensors
  Generation generation;

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x21; }
};

}  // namespace twk::sim
