#pragma once
// Simulated BMW i3 (I01) battery management (SME): the frames it and its
// neighbours broadcast on the powertrain CAN, and the read-only cell-voltage
// routine 0xAD6E on 0x615/0x607 (start with a cell number, then the results).
#include <optional>

#include "sim/brands/battery_truth.h"
#include "sim/brands/scripted_controller.h"

namespace twk::sim {

inline constexpr uint16_t BMWi3CellRoutine = 0xAD6E;

class BMWi3SME : public ScriptedController {
 public:
  static constexpr uint32_t RequestID = 0x615;
  static constexpr uint32_t ResponseID = 0x607;

  explicit BMWi3SME(BatteryTruth truth) : truth(std::move(truth)) {}

  std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) override;
  ReadOnlyPolicy policy() const override { return ReadOnlyPolicy{BMWi3CellRoutine}; }

  BatteryTruth truth;  // 96 cells, 4 sensors

 protected:
  bool supportsService(uint8_t service) const override { return service == 0x31; }

 private:
  std::optional<int> startedCell_;
};

// The broadcast frames, each at its own period, from the same kind of truth.
class BMWi3Broadcast : public SimNode {
 public:
  explicit BMWi3Broadcast(BatteryTruth truth) : truth(std::move(truth)) {}
  void poll(SimTime now, std::vector<CANFrame>& out) override;

  BatteryTruth truth;
  uint32_t statusBits = 0;  // bytes 0 and 2 of 0x1FA and the low bits of byte 1: the SME's fault flags

 private:
  struct Schedule {
    uint32_t id;
    SimTime period;
    SimTime next{0};
  };
  CANFrame frameFor(uint32_t id) const;
  Schedule schedule_[6] = {{0x112, std::chrono::milliseconds(20)},  {0x1FA, std::chrono::milliseconds(100)},
                           {0x239, std::chrono::milliseconds(200)}, {0x40D, std::chrono::milliseconds(100)},
                           {0x431, std::chrono::milliseconds(1000)}, {0x432, std::chrono::milliseconds(200)}};
};

}  // namespace twk::sim
