#pragma once
// The kinds of node a scenario can put on a bus, by the "type" of its entry.
// A vehicle model of another folder joins by adding its row to the table in
// node_types.cpp; its factory reads its own keys through the ScenarioReader.
#include <memory>
#include <span>
#include <string_view>

#include "common/error.h"
#include "sim/bus_pins.h"
#include "sim/node.h"
#include "sim/scenario_reader.h"

namespace twk::sim {

class Simulation;

struct NodeContext {
  Simulation& simulation;  // its log() records diagnostic requests, its seed() feeds randomness
  BusPins pins;
};

using NodeFactory = Result<std::unique_ptr<SimNode>> (*)(ScenarioReader& node, NodeContext& context);

struct NodeType {
  std::string_view type;
  NodeFactory make;
};

std::span<const NodeType> simNodeTypes();

// "broadcast": scheduled frames. "diagnostic": an ISO-TP endpoint answering
// from a table of requests. "tesla_model3y" ({"groups": 96, "energy_layout":
// "newer", "cell_frames": "broadcast" | "on_request", "vin": ...}) and
// "tesla_legacy_sx" ({"vin": ...}): the exact Tesla vehicles of sim/tesla,
// broadcasting their sample truths.
Result<std::unique_ptr<SimNode>> makeBroadcastNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeDiagnosticNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeTeslaModel3YNode(ScenarioReader& node, NodeContext& context);
Result<std::unique_ptr<SimNode>> makeTeslaLegacySXNode(ScenarioReader& node, NodeContext& context);

}  // namespace twk::sim
