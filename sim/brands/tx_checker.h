#pragma once
// A checker on the simulated bus of what the tester sends while one battery
// controller listens: only read requests of the program's read-only table
// (any make's: automatic detection asks every make in turn), flow control to
// this controller's request identifier right after it began a multi-frame
// reply, and, for the BMW i3, the two cell-routine frames once the car's
// passive signature has been on the bus. Every other tester frame is logged
// as a violation.
#include <cstdint>
#include <set>
#include <string>

#include "sim/node.h"
#include "sim/sim_log.h"
#include "sim/virtual_bus.h"

namespace twk::sim {

enum class CheckedMake { NissanLeaf, KiaEV6, PorscheTaycan, VolkswagenMEB, BMWi3, RenaultZoePhase1, RenaultZoePhase2 };

class ReadOnlyTxChecker : public SimNode, public BusObserver {
 public:
  ReadOnlyTxChecker(CheckedMake make, SimLog* log);

  void poll(SimTime, std::vector<CANFrame>&) override {}
  std::optional<SimTime> nextDue(SimTime) const override { return std::nullopt; }
  void testerSent(const CANFrame& frame, SimTime at) override;
  void nodeSent(const CANFrame& frame, SimTime at) override;

  // Why a tester frame is not allowed; empty when it is.
  std::string refusal(const CANFrame& frame) const;

 private:
  CheckedMake make_;
  SimLog* log_;
  uint32_t requestID_ = 0;
  uint32_t responseID_ = 0;
  bool firstFrameAwaitingFlowControl_ = false;
  int seen112_ = 0;
  std::set<uint32_t> otherSignature_;
};

}  // namespace twk::sim
