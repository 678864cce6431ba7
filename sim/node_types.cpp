/*
 * Turns scenario descriptions into simulated bus nodes. A table pairs type names with builder
 * functions, and the builders defined here read their settings from a ScenarioReader, falling back
 * to defaults. A failed check calls fail and reading goes on; a builder gives up only where finish
 * returns an error, so finish has to be checked on each nested reader and on the node itself
 * before anything is constructed. The settings then move into the new node, which the caller owns.
 */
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
    {"renault_zoe_ph1", &makeRenaultZoePhase1Node},
    {"renault_zoe_ph2", &makeRenaultZoePhase2Node},
};

// Returns a frame even when the bytes don't fit, having called fail on the reader, so the caller
// must still check that reader's finish.
FrameData frameData(ScenarioReader& node, const std::vector<uint8_t>& bytes) {
  FrameData d;
  if (!d.assign(bytes)) node.fail("a CAN frame carries at most 8 data bytes");
  return d;
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const NodeType> simNodeTypes() { return kNodeTypes; }

Result<std::unique_ptr<SimNode>> makeBroadcastNode(ScenarioReader& node, NodeContext&) {
  std::vector<BroadcastFrame> frames;
  for (ScenarioReader& f : node.objects("frames")) {
    BroadcastFrame b;
    b.id = f.u32("id", 0);
    // The identifier picks the default: 0x7FF stays 11-bit, 0x800 becomes 29-bit. Setting the flag
    // allows a small identifier in a 29-bit frame.
    b.extended = f.flag("extended", b.id > 0x7FF);
    // The limit follows the flag, so 0x800 with extended set to false is refused.
    if (b.id > (b.extended ? 0x1FFFFFFFu : 0x7FFu)) f.fail("identifier does not fit");
    b.period = f.millis("period_ms", SimTime{0});
    b.offset = f.millis("offset_ms", SimTime{0});
    for (const auto& bytes : f.listOfBytes("data")) b.payloads.push_back(frameData(f, bytes));
    b.count = f.u32("count", 0);
    if (auto at = f.optionalU32("counter_byte")) {
      // Checked before the cast to one byte, which would turn 256 into a valid-looking 0.
      if (*at >= FrameData::kCapacity) f.fail("counter_byte is a data byte index, 0 to 7");
      b.counterByte = static_cast<uint8_t>(*at);
    }
    if (Error e = f.finish()) return {nullptr, e};
    frames.push_back(std::move(b));
  }
  // The name is read and dropped; BroadcastNode is given only the frames.
  node.text("name", "");
  if (Error e = node.finish()) return {nullptr, e};
  return {std::make_unique<BroadcastNode>(std::move(frames)), {}};
}

Result<std::unique_ptr<SimNode>> makeDiagnosticNode(ScenarioReader& node, NodeContext& context) {
  IsoTpEndpointConfig c;
  c.name = node.text("name", "");
  c.requestID = node.u32("request_id", 0);
  c.responseID = node.u32("response_id", 0);
  // One flag covers both directions, so a single identifier above 0x7FF makes requests and
  // responses 29-bit by default.
  c.extended = node.flag("extended", c.requestID > 0x7FF || c.responseID > 0x7FF);
  if (!node.has("request_id") || !node.has("response_id")) node.fail("request_id and response_id are needed");
  // An explicit null differs from a missing key: null turns padding off, a missing key pads with
  // 0xAA.
  if (node.isNull("padding")) {
    c.options.padding.reset();  // frames carry only the bytes they use
  } else {
    const uint32_t pad = node.u32("padding", 0xAA);
    if (pad > 0xFF) node.fail("padding is one byte");
    c.options.padding = static_cast<uint8_t>(pad);
  }
  // Both timeouts default to the values IsoTpOptions starts with.
  c.options.flowControlTimeout = node.millis("flow_control_timeout_ms", c.options.flowControlTimeout);
  c.options.consecutiveFrameTimeout = node.millis("consecutive_frame_timeout_ms", c.options.consecutiveFrameTimeout);
  const uint32_t blockSize = node.u32("block_size", 0);
  const uint32_t stMin = node.u32("st_min", 0);
  if (blockSize > 0xFF || stMin > 0xFF) node.fail("block_size and st_min are one byte each");
  c.flowControl.blockSize = static_cast<uint8_t>(blockSize);
  c.flowControl.stMin = static_cast<uint8_t>(stMin);

  std::vector<ScriptedService> services;
  for (ScenarioReader& s : node.objects("services")) {
    ScriptedService service;
    service.request = s.bytes("request");
    if (service.request.empty()) s.fail("request is needed");
    // "reply" is the short form for a single reply without delay; if "replies" is given too, this
    // one goes out ahead of them.
    if (s.has("reply")) service.replies.push_back({s.bytes("reply"), {}});
    for (ScenarioReader& r : s.objects("replies")) {
      service.replies.push_back(
          {r.bytes("payload"), std::chrono::duration_cast<std::chrono::milliseconds>(r.millis("delay_ms", SimTime{0}))});
      if (Error e = r.finish()) return {nullptr, e};
    }
    if (Error e = s.finish()) return {nullptr, e};
    services.push_back(std::move(service));
  }
  // Left empty when the key is missing, which makes the server stay silent on requests it doesn't
  // know.
  std::optional<uint8_t> unknownCode;
  if (auto code = node.optionalU32("unknown_request_nrc")) {
    if (*code > 0xFF) node.fail("unknown_request_nrc is one byte");
    unknownCode = static_cast<uint8_t>(*code);
  }
  if (Error e = node.finish()) return {nullptr, e};
  // The endpoint owns the server but keeps only a raw pointer to the simulation's log, so the log
  // must outlive the node.
  auto server = std::make_unique<ScriptedServer>(std::move(services), unknownCode);
  return {std::make_unique<IsoTpEndpoint>(std::move(c), std::move(server), &context.simulation.log()), {}};
}

Result<std::unique_ptr<SimNode>> makeTeslaModel3YNode(ScenarioReader& node, NodeContext&) {
  node.text("name", "");
  const uint32_t groups = node.u32("groups", 96);
  if (groups != 96 && groups != 98 && groups != 106 && groups != 108) node.fail("groups is 96, 98, 106 or 108");
  Model3YTruth truth = sampleModel3Y(static_cast<int>(groups));
  // "newer" sets nothing and leaves the layout sampleModel3Y chose; only "older" overrides it.
  // cell_frames works the same way with "broadcast".
  const std::string layout = node.text("energy_layout", "newer");
  if (layout == "older") {
    truth.energyLayout = EnergyLayout352::Older;
  } else if (layout != "newer") {
    node.fail("energy_layout is \"older\" or \"newer\"");
  }
  const std::string cells = node.text("cell_frames", "broadcast");
  if (cells == "on_request") {
    truth.cellFrames = CellFrames::OnRequest;
  } else if (cells != "broadcast") {
    node.fail("cell_frames is \"broadcast\" or \"on_request\"");
  }
  // Parking comes before the remaining settings, so the values read below are the ones that stand.
  if (node.flag("standing", false)) parkModel3Y(truth);
  truth.own333StopsAfterMs = static_cast<int>(node.u32("own_333_stops_after_ms", 0));
  truth.own333RequestUntilMs = static_cast<int>(node.u32("own_333_request_until_ms", 0));
  truth.vin = node.text("vin", truth.vin);
  if (Error e = node.finish()) return {nullptr, e};
  return {std::make_unique<Model3YVehicle>(std::move(truth)), {}};
}

Result<std::unique_ptr<SimNode>> makeTeslaLegacySXNode(ScenarioReader& node, NodeContext&) {
  node.text("name", "");
  LegacySXTruth truth = sampleLegacySX();
  // The sample's own VIN serves as the default, so a scenario without one still gets a complete
  // vehicle.
  truth.vin = node.text("vin", truth.vin);
  if (Error e = node.finish()) return {nullptr, e};
  return {std::make_unique<LegacySXVehicle>(std::move(truth)), {}};
}

}  // namespace twk::sim
