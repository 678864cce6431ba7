/*
 * Turns a scenario entry into a simulated controller that sits on the bus as one node. Each make
 * function reads its own options and builds a controller around a sample pack, then passes both to
 * controllerNode. There the shared options and reply scripts are read, and the controller goes
 * behind an ISO-TP endpoint, joined by an optional broadcast and a traffic checker. Make-specific
 * options have to be read first, because controllerNode calls finish() on the entry. A fail() does
 * not leave the function, so building carries on until finish() is asked for the error.
 */
#include "sim/brands/brand_nodes.h"

#include <algorithm>

#include "sim/brands/bmw_i3_sme.h"
#include "sim/brands/kia_ev6_bms.h"
#include "sim/brands/nissan_leaf_lbc.h"
#include "sim/brands/porsche_taycan_bms.h"
#include "sim/brands/renault_zoe_lbc.h"
#include "sim/brands/tx_checker.h"
#include "sim/brands/volkswagen_meb_bms.h"
#include "sim/isotp_endpoint.h"
#include "sim/simulation.h"

namespace twk::sim {
namespace {

// Several parts of one car on the bus as one node.
class CompositeNode : public SimNode {
 public:
  // Takes ownership. Parts are polled and receive frames in the order they were added.
  void add(std::unique_ptr<SimNode> node) { parts_.push_back(std::move(node)); }
  void poll(SimTime now, std::vector<CANFrame>& out) override {
    for (auto& p : parts_) p->poll(now, out);
  }
  std::optional<SimTime> nextDue(SimTime now) const override {
    std::optional<SimTime> next;
    for (const auto& p : parts_) {
      const auto t = p->nextDue(now);
      // Keeps the earliest time and skips parts that have none: nothing, 40 ms and 20 ms give 20
      // ms. The result is empty only when no part reports a time.
      if (t && (!next || *t < *next)) next = t;
    }
    return next;
  }
  void receive(const CANFrame& frame, SimTime now) override {
    for (auto& p : parts_) p->receive(frame, now);
  }

 private:
  std::vector<std::unique_ptr<SimNode>> parts_;
};

// The endpoint owns its server; the controller stays reachable for the scripts.
class Forwarding : public DiagnosticServer {
 public:
  explicit Forwarding(std::unique_ptr<ScriptedController> c) : c_(std::move(c)) {}
  std::vector<ServiceReply> handle(std::span<const uint8_t> request, SimTime now) override {
    return c_->handle(request, now);
  }

 private:
  std::unique_ptr<ScriptedController> c_;
};

// Sets the controller's latency and adds its scripts in the order listed. The first faulty script
// ends the reading with its error; scripts before it are already on the controller, which the
// caller then discards.
Error readScripts(ScenarioReader& node, ScriptedController& controller) {
  controller.latency = std::chrono::duration_cast<std::chrono::milliseconds>(
      node.millis("latency_ms", std::chrono::milliseconds(15)));
  for (ScenarioReader& s : node.objects("scripts")) {
    std::vector<uint8_t> prefix = s.bytes("request");
    const std::string kind = s.text("kind", "");
    const int times = static_cast<int>(s.number("times", -1));
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(s.millis("delay_ms", SimTime{0}));
    ReplyScript script;
    if (kind == "negative") {
      const uint32_t code = s.u32("code", 0x22);
      // Checked before the cast, which would otherwise quietly turn 0x122 into 0x22.
      if (code > 0xFF) s.fail("code is one byte");
      script = ReplyScript::negative(static_cast<uint8_t>(code), times);
    } else if (kind == "pending") {
      script = ReplyScript::pending(static_cast<int>(s.u32("count", 1)), delay, times);
    } else if (kind == "late") {
      script = ReplyScript::late(delay, times);
    } else if (kind == "silent") {
      script = ReplyScript::silent(times);
    } else if (kind == "lose_consecutive") {
      script = ReplyScript::loseConsecutive(static_cast<int>(s.u32("frame", 1)), times);
    } else if (kind == "answer_as") {
      script = ReplyScript::answerWith(s.bytes("as"), times);
    } else {
      // An entry without a kind ends here as well, so kind is required.
      s.fail("kind is negative, pending, late, silent, lose_consecutive or answer_as");
    }
    // Comes before the script is handed over, so one with a reported error never reaches the
    // controller.
    if (Error e = s.finish()) return e;
    controller.script(std::move(prefix), script);
  }
  return {};
}

// Takes over the controller and the optional broadcast. All options are read and checked before
// anything is assembled or registered on the bus, so an error returns no node and leaves no
// observer behind.
Result<std::unique_ptr<SimNode>> controllerNode(ScenarioReader& node, NodeContext& context,
                                                std::unique_ptr<ScriptedController> controller, const char* name,
                                                uint32_t requestID, uint32_t responseID, CheckedMake make,
                                                std::unique_ptr<SimNode> broadcast = nullptr) {
  if (Error e = readScripts(node, *controller)) return {nullptr, e};
  const bool check = node.flag("tx_check", true);
  // The value is dropped: the endpoint is named by the make's fixed name instead.
  node.text("name", "");
  if (Error e = node.finish()) return {nullptr, e};
  IsoTpEndpointConfig c;
  c.name = name;
  c.requestID = requestID;
  c.responseID = responseID;
  // Standard CAN identifiers have 11 bits and end at 0x7FF, so 0x615 stays standard and 0x800
  // would be extended. The request ID decides for both directions.
  c.extended = requestID > 0x7FF;
  c.options.padding = static_cast<uint8_t>(0xAA);
  auto composite = std::make_unique<CompositeNode>();
  composite->add(std::make_unique<IsoTpEndpoint>(std::move(c), std::make_unique<Forwarding>(std::move(controller)),
                                                 &context.simulation.log()));
  if (broadcast) composite->add(std::move(broadcast));
  if (check) {
    auto checker = std::make_unique<ReadOnlyTxChecker>(make, &context.simulation.log());
    // The bus gets a plain pointer while the composite gets ownership, so this must precede the
    // move, after which get() would return null. The object itself stays where it is, and the
    // pointer holds for as long as the composite lives.
    context.simulation.bus(context.pins).addObserver(checker.get());
    composite->add(std::move(checker));
  }
  return {std::move(composite), {}};
}

// The BMW broadcast of a foreign car: 0x112 alone, every 20 ms.
class Only112 : public SimNode {
 public:
  explicit Only112(BatteryTruth truth) : all_(std::move(truth)) {}
  void poll(SimTime now, std::vector<CANFrame>& out) override {
    // A separate list is needed because out may already hold frames from other parts, which this
    // filter must not touch.
    std::vector<CANFrame> frames;
    all_.poll(now, frames);
    for (const CANFrame& f : frames)
      if (f.ID == 0x112) out.push_back(f);
  }

 private:
  BMWi3Broadcast all_;
};

}  // namespace

Result<std::unique_ptr<SimNode>> makeNissanLeafNode(ScenarioReader& node, NodeContext& context) {
  const std::string generation = node.text("generation", "ze1");
  if (generation != "ze1" && generation != "ze0") node.fail("generation is \"ze1\" or \"ze0\"");
  auto lbc = std::make_unique<NissanLeafLBC>(samplePack(96, 4), generation == "ze0" ? NissanLeafLBC::Generation::ZE0
                                                                                      : NissanLeafLBC::Generation::ZE1);
  return controllerNode(node, context, std::move(lbc), "nissan_leaf", NissanLeafLBC::RequestID,
                        NissanLeafLBC::ResponseID, CheckedMake::NissanLeaf);
}

Result<std::unique_ptr<SimNode>> makeKiaEV6Node(ScenarioReader& node, NodeContext& context) {
  return controllerNode(node, context, std::make_unique<KiaEV6BMS>(samplePack(192, 5)), "kia_ev6", KiaEV6BMS::RequestID,
                        KiaEV6BMS::ResponseID, CheckedMake::KiaEV6);
}

Result<std::unique_ptr<SimNode>> makePorscheTaycanNode(ScenarioReader& node, NodeContext& context) {
  // The pack voltage follows from the cell count: 198 cells averaging about 3.7 V come to roughly
  // 733 V.
  return controllerNode(node, context, std::make_unique<PorscheTaycanBMS>(samplePack(198, 106)), "porsche_taycan",
                        PorscheTaycanBMS::RequestID, PorscheTaycanBMS::ResponseID, CheckedMake::PorscheTaycan);
}

Result<std::unique_ptr<SimNode>> makeVolkswagenMEBNode(ScenarioReader& node, NodeContext& context) {
  return controllerNode(node, context, std::make_unique<VolkswagenMEBBMS>(samplePack(108, 1)), "vw_meb",
                        VolkswagenMEBBMS::RequestID, VolkswagenMEBBMS::ResponseID, CheckedMake::VolkswagenMEB);
}

Result<std::unique_ptr<SimNode>> makeBMWi3Node(ScenarioReader& node, NodeContext& context) {
  BatteryTruth truth = samplePack(96, 4);
  // These replace the sample limits to suit frame 0x40D, which carries power in 16 bits at 0.003
  // kW per count. The sample's 210.5 kW would need about 70167 counts, above the maximum of 65535,
  // while 147.3 kW needs 49100.
  truth.chargeLimitKW = 50.1;
  truth.dischargeLimitKW = 147.3;
  truth.regenLimitKW = 40.2;
  const std::string signature = node.text("signature", "full");
  if (signature != "full" && signature != "only_0x112") node.fail("signature is \"full\" or \"only_0x112\"");
  std::unique_ptr<SimNode> broadcast;
  if (signature == "full") {
    // The broadcast and the controller below each get a copy of the same values, so they agree at
    // the start but a later change to one does not reach the other.
    broadcast = std::make_unique<BMWi3Broadcast>(truth);
  } else {
    broadcast = std::make_unique<Only112>(truth);
  }
  return controllerNode(node, context, std::make_unique<BMWi3SME>(truth), "bmw_i3", BMWi3SME::RequestID,
                        BMWi3SME::ResponseID, CheckedMake::BMWi3, std::move(broadcast));
}

Result<std::unique_ptr<SimNode>> makeRenaultZoePhase1Node(ScenarioReader& node, NodeContext& context) {
  const std::string groups = node.text("groups", "all");
  if (groups != "all" && groups != "only_0x01") node.fail("groups is \"all\" or \"only_0x01\"");
  auto lbc = std::make_unique<ZoePhase1LBC>(samplePack(96, 12));
  // Has to be set before the controller is moved into controllerNode, which leaves lbc empty.
  lbc->onlyGroup01 = groups == "only_0x01";
  return controllerNode(node, context, std::move(lbc), "renault_zoe_ph1", ZoePhase1LBC::RequestID,
                        ZoePhase1LBC::ResponseID, CheckedMake::RenaultZoePhase1);
}

Result<std::unique_ptr<SimNode>> makeRenaultZoePhase2Node(ScenarioReader& node, NodeContext& context) {
  const int cells = static_cast<int>(node.number("cells", 96));
  if (cells < 1 || cells > 219) node.fail("cells is 1 to 219");
  const std::string beyond = node.text("beyond", "negative");
  if (beyond != "negative" && beyond != "silent") node.fail("beyond is \"negative\" or \"silent\"");
  // Clamped even though the range was checked above, since fail() lets the code run on and a huge
  // number would still build that many cells.
  auto lbc = std::make_unique<ZoePhase2LBC>(samplePack(std::clamp(cells, 1, 219), 12));
  if (beyond == "silent") {
    // Gives each cell number past the pack a silent script: with 96 cells, 97 to 219 get one. They
    // are added before controllerNode reads the scenario's own scripts.
    for (int n = cells + 1; n <= 219; ++n) {
      const uint16_t did = ZoePhase2LBC::cellDID(n);
      // The prefix is the service byte and then the DID, high byte first, so a DID of 0x1234 would
      // give 22 12 34.
      lbc->script({0x22, uint8_t(did >> 8), uint8_t(did)}, ReplyScript::silent());
    }
  }
  return controllerNode(node, context, std::move(lbc), "renault_zoe_ph2", ZoePhase2LBC::RequestID,
                        ZoePhase2LBC::ResponseID, CheckedMake::RenaultZoePhase2);
}

}  // namespace twk::sim
