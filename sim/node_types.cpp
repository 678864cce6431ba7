#include "sim/node_types.h"

#include "sim/brands/brand_nodes.h"
#include "sim/broadcast_node.h"
#include "sim/isotp_endpoint.h"
#include "sim/simulation.h"
#include "sim/tesla/legacy_sx_vehicle.h"
#include "sim/tesla/model3y_vehicle.h"

namespace twk::sim {
namespace {

constexpr NodeType kNodeTypes[] = {
    {"broadcast", &makeBroadcastNode},
    {"diagnostic", &makeDiagnosticNode},
    {"tesla_model3y", &makeTeslaModel3YNode},
    {"tesla_legacy_sx", &makeTeslaLegacySXNode},
    {"nissan_leaf", &makeNissanLeafNode},
    {"kia_ev6", &makeKiaEV6Node},
    {"porsche_taycan", &makePorscheTaycanNode},
    {"vw_meb", &makeVolkswagenMEBNode},
    {"bmw_i3", &makeBMWi3Node},
};

FrameData frameData(ScenarioReader& spec, const std::vector<uint8_t>& bytes) {
  FrameData d;
  if (!d.assign(bytes)) spec.fail("a CAN frame carries at most 8 data bytes");
  return d;
}

}  // namespace

std::span<const NodeType> simNodeTypes() { return kNodeTypes; }

Result<std::unique_ptr<SimNode>> makeBroadcastNode(ScenarioReader& spec, NodeContext&) {
  std::vector<BroadcastFrame> frames;
  for (ScenarioReader& f : spec.objects("frames")) {
    BroadcastFrame b;
    b.id = f.u32("id", 0);
    b.extended = f.flag("extended", b.id > 0x7FF);
    if (b.id > (b.extended ? 0x1FFFFFFFu : 0x7FFu)) f.fail("identifier does not fit");
    b.period = f.millis("period_ms", SimTime{0});
    b.offset = f.millis("offset_ms", SimTime{0});
    for (const auto& bytes : f.listOfBytes("data")) b.payloads.push_back(frameData(f, bytes));
    b.count = f.u32("count", 0);
    if (auto at = f.optionalU32("counter_byte")) {
      if (*at >= FrameData::kCapacity) f.fail("counter_byte is a data byte index, 0 to 7");
      b.counterByte = static_cast<uint8_t>(*at);
    }
    if (Error e = f.finish()) return {nullptr, e};
    frames.push_back(std::move(b));
  }
  spec.text("name", "");
  if (Error e = spec.finish()) return {nullptr, e};
  return {std::make_unique<BroadcastNode>(std::move(frames)), {}};
}

Result<std::unique_ptr<SimNode>> makeDiagnosticNode(ScenarioReader& spec, NodeContext& context) {
  IsoTpEndpointConfig c;
  c.name = spec.text("name", "");
  c.requestID = spec.u32("request_id", 0);
  c.responseID = spec.u32("response_id", 0);
  c.extended = spec.flag("extended", c.requestID > 0x7FF || c.responseID > 0x7FF);
  if (!spec.has("request_id") || !spec.has("response_id")) spec.fail("request_id and response_id are needed");
  if (spec.isNull("padding")) {
    c.options.padding.reset();  // frames carry only the bytes they use
  } else {
    const uint32_t pad = spec.u32("padding", 0xAA);
    if (pad > 0xFF) spec.fail("padding is one byte");
    c.options.padding = static_cast<uint8_t>(pad);
  }
  c.options.flowControlTimeout = spec.millis("flow_control_timeout_ms", c.options.flowControlTimeout);
  c.options.consecutiveFrameTimeout = spec.millis("consecutive_frame_timeout_ms", c.options.consecutiveFrameTimeout);
  const uint32_t blockSize = spec.u32("block_size", 0);
  const uint32_t stMin = spec.u32("st_min", 0);
  if (blockSize > 0xFF || stMin > 0xFF) spec.fail("block_size and st_min are one byte each");
  c.flowControl.blockSize = static_cast<uint8_t>(blockSize);
  c.flowControl.stMin = static_cast<uint8_t>(stMin);

  std::vector<ScriptedService> services;
  for (ScenarioReader& s : spec.objects("services")) {
    ScriptedService service;
    service.request = s.bytes("request");
    if (service.request.empty()) s.fail("request is needed");
    if (s.has("reply")) service.replies.push_back({s.bytes("reply"), {}});
    for (ScenarioReader& r : s.objects("replies")) {
      service.replies.push_back(
          {r.bytes("payload"), std::chrono::duration_cast<std::chrono::milliseconds>(r.millis("delay_ms", SimTime{0}))});
      if (Error e = r.finish()) return {nullptr, e};
    }
    if (Error e = s.finish()) return {nullptr, e};
    services.push_back(std::move(service));
  }
  std::optional<uint8_t> unknownCode;
  if (auto code = spec.optionalU32("unknown_request_nrc")) {
    if (*code > 0xFF) spec.fail("unknown_request_nrc is one byte");
    unknownCode = static_cast<uint8_t>(*code);
  }
  if (Error e = spec.finish()) return {nullptr, e};
  auto server = std::make_unique<ScriptedServer>(std::move(services), unknownCode);
  return {std::make_unique<IsoTpEndpoint>(std::move(c), std::move(server), &context.simulation.log()), {}};
}

Result<std::unique_ptr<SimNode>> makeTeslaModel3YNode(ScenarioReader& spec, NodeContext&) {
  spec.text("name", "");
  const uint32_t groups = spec.u32("groups", 96);
  if (groups != 96 && groups != 98 && groups != 106 && groups != 108) spec.fail("groups is 96, 98, 106 or 108");
  Model3YTruth truth = sampleModel3Y(static_cast<int>(groups));
  const std::string layout = spec.text("energy_layout", "newer");
  if (layout == "older") {
    truth.energyLayout = EnergyLayout352::Older;
  } else if (layout != "newer") {
    spec.fail("energy_layout is \"older\" or \"newer\"");
  }
  const std::string cells = spec.text("cell_frames", "broadcast");
  if (cells == "on_request") {
    truth.cellFrames = CellFrames::OnRequest;
  } else if (cells != "broadcast") {
    spec.fail("cell_frames is \"broadcast\" or \"on_request\"");
  }
  truth.vin = spec.text("vin", truth.vin);
  if (Error e = spec.finish()) return {nullptr, e};
  return {std::make_unique<Model3YVehicle>(std::move(truth)), {}};
}

Result<std::unique_ptr<SimNode>> makeTeslaLegacySXNode(ScenarioReader& spec, NodeContext&) {
  spec.text("name", "");
  LegacySXTruth truth = sampleLegacySX();
  truth.vin = spec.text("vin", truth.vin);
  if (Error e = spec.finish()) return {nullptr, e};
  return {std::make_unique<LegacySXVehicle>(std::move(truth)), {}};
}

}  // namespace twk::sim
