#pragma once
// The simulated battery controllers as scenario node types. Each sits behind
// the simulator's ISO-TP endpoint at its real identifiers, answers after a
// processing time ("latency_ms", default 15), can be scripted
// ("scripts": [{"request": "22 01 01", "kind": "negative" | "pending" | "late" |
// "silent" | "lose_consecutive" | "answer_as", "code": 34, "count": 1,
// "delay_ms": 100, "frame": 2, "as": "22 01 05", "times": -1}]) and brings a
// read-only checker of what the tester sends ("tx_check": true). Types:
// "nissan_leaf" ({"generation": "ze1" | "ze0"}), "kia_ev6", "porsche_taycan",
// "vw_meb", "bmw_i3" ({"signature": "full" | "only_0x112"}: a foreign car
// broadcasts 0x112 and no other BMW frame), "renault_zoe_ph1" ({"groups":
// "all" | "only_0x01"}), "renault_zoe_ph2" ({"cells": 1..219, default 96,
// "beyond": "negative" | "silent": what the cell identifiers past the last
// cell get}).
#include "sim/node_types.h"

namespace twk::sim {

Result<std::unique_ptr<SimNode>> makeNissanLeafNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeKiaEV6Node(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makePorscheTaycanNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeVolkswagenMEBNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeBMWi3Node(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeRenaultZoePhase1Node(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeRenaultZoePhase2Node(ScenarioReader& node, NodeContext& context);

}  // namespace twk::sim
