#pragma once
// Simulated Renault Zoe battery controllers (LBC). Phase 1 (ZE20/ZE40) on
// 0x79B/0x7BB answers service 0x21 groups 0x01, 0x03, 0x04 and 0x41; Phase 2
// (ZE50) on 0x18DADBF1/0x18DAF1DB (29-bit) answers UDS 0x22 identifiers
// 0x9001..0x9018 and one identifier per cell from 0x9021.
#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

class ZoePhase1LBC : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x79B;
  static constexpr uint32_t ResponseID = 0x7BB;

  explicit ZoePhase1LBC(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  BatteryTruth truth;          // up to 96 cells, up to 24 sensors (the ZE20/ZE40 pack has 12)
  double isolationMOhm = 2.5;  // the truth has no isolation value of its own
  bool onlyGroup01 = false;    // a controller that answers group 0x01 alone

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x21; }
};

class ZoePhase2LBC : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x18DADBF1;
  static constexpr uint32_t ResponseID = 0x18DAF1DB;

  explicit ZoePhase2LBC(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;

  // The identifier of cell n (1-based): 0x9021.. skipping those whose lowest five bits are zero.
  static uint16_t cellDID(int n);

  BatteryTruth truth;  // up to 219 cells

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x22; }
};

}  // namespace twk::sim
