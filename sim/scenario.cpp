/*
 * Turns scenario and fault JSON into a ready simulation or simulated driver, and fault JSON into
 * changes on a running driver. Reading and applying are separate: the text first becomes plain
 * structs, and faults are applied only once the whole text has been read without error. Bus and
 * node entries are the exception, as they build up a fresh Simulation during reading, which is
 * dropped if a later part fails. Scenario faults and faults sent later go through the same
 * FaultPlan, so both accept the same keys.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/errorf.h"
#include "sim/node_types.h"
#include "sim/scenario_reader.h"

namespace twk::sim {
using json = nlohmann::json;

namespace {

// Changes to one bus's faults; only what the text names changes.
struct BusFaultEdit {
  std::optional<double> dropRate;
  std::optional<std::vector<uint32_t>> dropIDs;
  std::optional<SimTime> delay;
  // True starts a silence at the moment the edit is applied, false ends it; an absent value keeps
  // the current window.
  std::optional<bool> silentNow;
  std::optional<SimTime> silentFrom;
  std::optional<SimTime> silentUntil;
};

// A complete set of fault changes, held apart from the driver so that a text with an error changes
// nothing.
struct FaultPlan {
  // Clears scripted call faults only; bus faults and the plugged state stay as they are.
  bool reset = false;
  std::vector<CallFault> calls;
  std::optional<bool> unplugged;
  std::optional<SimTime> unplugAt;
  // Indexed by the BusPins value; an empty entry leaves that bus alone.
  std::array<std::optional<BusFaultEdit>, kBusPinsCount> buses;
};

// A failed check only records the fault and reading goes on, so the returned edit counts only if
// the caller's finish() reports no error.
BusFaultEdit readBusFaultEdit(ScenarioReader& r) {
  BusFaultEdit e;
  if (r.has("drop_rate")) {
    e.dropRate = r.number("drop_rate", 0);
    if (*e.dropRate < 0 || *e.dropRate > 1) r.fail("drop_rate is a share from 0 to 1");
  }
  if (r.has("drop_ids")) e.dropIDs = r.listOfU32("drop_ids");
  e.delay = r.optionalMillis("delay_ms");
  if (r.has("silent")) e.silentNow = r.flag("silent", false);
  e.silentFrom = r.optionalMillis("silent_from_ms");
  e.silentUntil = r.optionalMillis("silent_until_ms");
  return e;
}

void applyBusFaultEdit(const BusFaultEdit& e, BusFaults& f, SimTime now) {
  if (e.dropRate) f.dropRate = *e.dropRate;
  // Replaces the whole set instead of adding to it, so an empty list ends the dropping by
  // identifier.
  if (e.dropIDs) f.dropIDs = std::set<uint32_t>(e.dropIDs->begin(), e.dropIDs->end());
  if (e.delay) f.delay = *e.delay;
  // Must come before the explicit times, since it overwrites both ends of the window. At 500 ms,
  // silent true with silent_until_ms 800 gives a silence from 500 to 800; in the other order the
  // 800 would be wiped.
  if (e.silentNow) {
    f.silentFrom = *e.silentNow ? std::optional<SimTime>(now) : std::nullopt;
    f.silentUntil.reset();
  }
  if (e.silentFrom) f.silentFrom = e.silentFrom;
  if (e.silentUntil) f.silentUntil = e.silentUntil;
}

bool isPassThruFunction(const std::string& name) {
  return std::any_of(std::begin(kPassThruFunctions), std::end(kPassThruFunctions),
                     [&](const char* f) { return name == f; });
}

CallFault readCallFault(ScenarioReader& r) {
  CallFault f;
  f.function = r.text("function", "");
  if (!isPassThruFunction(f.function)) r.fail("function names a J2534 function, not \"" + f.function + "\"");
  f.skip = r.u32("skip", 0);
  f.times = r.u32("times", 1);
  f.description = r.optionalText("description");
  f.numMsgs = r.optionalU32("num_msgs");
  if (r.has("message")) {
    ScenarioReader m = r.object("message");
    ScriptedMessage s;
    s.id = m.u32("id", 0);
    s.data = m.bytes("data");
    s.dataSize = m.optionalU32("data_size");
    s.rxStatus = m.u32("rx_status", 0);
    s.protocolID = m.optionalU32("protocol");
    (void)m.finish();  // its fault is the parent's too, checked once at the end
    f.message = std::move(s);
  }
  // Tests presence, not value: num_msgs 0 is still a scripted result.
  const bool result = f.numMsgs || f.message;
  // The default depends on the kind of fault: with num_msgs or a message it is 0, a successful
  // call; with neither it is 7, so naming just a function scripts a failure.
  f.status = static_cast<int32_t>(r.u32("status", result ? 0 : 7));
  if (result && f.status != 0) r.fail("num_msgs and message script a successful call: leave status out");
  if (f.numMsgs && f.function != "PassThruReadMsgs" && f.function != "PassThruWriteMsgs")
    r.fail("num_msgs is for PassThruReadMsgs and PassThruWriteMsgs");
  if (f.message && f.function != "PassThruReadMsgs") r.fail("message is for PassThruReadMsgs");
  if (!result && f.status == 0) r.fail("status 0 scripts nothing");
  return f;
}

// Reads the same layout from a scenario's "faults" object and from the top level of a text given
// to applySimFaults.
FaultPlan readFaultPlan(ScenarioReader& r) {
  FaultPlan plan;
  plan.reset = r.flag("reset", false);
  for (ScenarioReader& c : r.objects("calls")) {
    plan.calls.push_back(readCallFault(c));
    (void)c.finish();  // likewise
  }
  if (r.has("unplugged")) plan.unplugged = r.flag("unplugged", false);
  plan.unplugAt = r.optionalMillis("unplug_at_ms");
  ScenarioReader buses = r.object("buses");
  for (std::size_t i = 0; i < kBusPinsCount; ++i) {
    const std::string pins(busPinsText(static_cast<BusPins>(i)));
    if (!buses.has(pins.c_str())) continue;
    ScenarioReader b = buses.object(pins.c_str());
    plan.buses[i] = readBusFaultEdit(b);
    (void)b.finish();
  }
  (void)buses.finish();
  return plan;
}

void applyBusEdits(const FaultPlan& plan, Simulation& sim) {
  for (std::size_t i = 0; i < kBusPinsCount; ++i)
    if (plan.buses[i]) applyBusFaultEdit(*plan.buses[i], sim.bus(static_cast<BusPins>(i)).faults(), sim.now());
}

// Takes the plan by value so the call faults can be moved out of it; the later steps use only its
// other fields.
void applyFaultPlan(FaultPlan plan, SimPassThru& driver) {
  // Reset goes first, or it would also remove the faults this plan adds.
  if (plan.reset) driver.clearCallFaults();
  for (auto& c : plan.calls) driver.addCallFault(std::move(c));
  // withSimulation brings the clock up to date first, so a silence starting now gets the current
  // time. It holds the driver's non-recursive mutex meanwhile, so the lambda must not call back
  // into a driver method that locks it.
  driver.withSimulation([&](Simulation& sim) { applyBusEdits(plan, sim); });
  if (plan.unplugged) driver.setUnplugged(*plan.unplugged);
  if (plan.unplugAt) driver.unplugAt(*plan.unplugAt);
}

struct ParsedScenario {
  std::unique_ptr<Simulation> simulation;
  DeviceInfo device;
  SimClockMode clock = SimClockMode::RealTime;
  FaultPlan faults;
};

// Fills sim as it reads. After an error it is left partly built, and parseScenario then discards
// it.
Error readBuses(ScenarioReader& root, Simulation& sim) {
  std::array<bool, kBusPinsCount> seen{};
  for (ScenarioReader& b : root.objects("buses")) {
    const std::string pinsText = b.text("pins", "");
    const auto pins = parseBusPins(pinsText);
    if (!pins) {
      b.fail("pins is \"6/14\" or \"3/11\"");
      // Returns at once, because without valid pins there is no bus to index or configure.
      return b.finish();
    }
    // Reading goes on after a duplicate; the finish() at the end of this pass reports it.
    if (seen[static_cast<std::size_t>(*pins)]) b.fail("a second bus on pins " + pinsText);
    seen[static_cast<std::size_t>(*pins)] = true;
    VirtualBus& bus = sim.bus(*pins);
    const uint32_t rate = b.u32("bitrate", kDefaultBitRate);
    if (!isSupportedBitRate(rate)) b.fail("bitrate " + std::to_string(rate) + " is not one an interface offers");
    bus.setBitRate(rate);
    for (ScenarioReader& n : b.objects("nodes")) {
      const std::string type = n.text("type", "");
      const auto types = simNodeTypes();
      const auto it = std::find_if(types.begin(), types.end(), [&](const NodeType& t) { return t.type == type; });
      if (it == types.end()) {
        n.fail("no node type \"" + type + "\"");
        return n.finish();
      }
      // Keeps the factory from running on an entry whose reading has already failed.
      if (Error e = n.firstError()) return e;
      NodeContext context{sim, *pins};
      auto [node, err] = it->make(n, context);
      if (err) return err;
      bus.addNode(std::move(node));
    }
    if (Error e = b.finish()) return e;
  }
  return {};
}

Result<ParsedScenario> parseScenario(std::string_view text) {
  auto [doc, err] = parseScenarioJSON(text);
  if (err) return {{}, err};
  ScenarioReader root(*doc, "");
  ParsedScenario out;
  root.text("name", "");
  out.simulation = std::make_unique<Simulation>(root.u32("seed", 1));
  const std::string clock = root.text("clock", "real");
  if (clock == "virtual") {
    out.clock = SimClockMode::Virtual;
  } else if (clock != "real") {
    // Only recorded here; a later finish() turns it into the returned error.
    root.fail("clock is \"real\" or \"virtual\"");
  }
  ScenarioReader device = root.object("device");
  // The current value serves as the default, so a missing key keeps what DeviceInfo sets.
  out.device.firmwareVersion = device.text("firmware_version", out.device.firmwareVersion);
  out.device.dllVersion = device.text("dll_version", out.device.dllVersion);
  out.device.apiVersion = device.text("api_version", out.device.apiVersion);
  out.device.strictIdFlags = device.flag("strict_id_flags", false);
  if (Error e = device.finish()) return {{}, e};
  if (Error e = readBuses(root, *out.simulation)) return {{}, e};
  ScenarioReader faults = root.object("faults");
  out.faults = readFaultPlan(faults);
  if (Error e = faults.finish()) return {{}, e};
  if (Error e = root.finish()) return {{}, e};
  return {std::move(out), {}};
}

}  // namespace

// With no driver here, only the bus faults take effect; clock, device, call faults and unplugging
// are still read and checked, then dropped.
Result<std::unique_ptr<Simulation>> makeSimulation(std::string_view scenarioJSON) {
  auto [parsed, err] = parseScenario(scenarioJSON);
  if (err) return {nullptr, errorf("scenario: {}", wrap(err))};
  applyBusEdits(parsed.faults, *parsed.simulation);
  return {std::move(parsed.simulation), {}};
}

Result<std::unique_ptr<SimPassThru>> makeSimPassThru(std::string_view scenarioJSON) {
  auto [parsed, err] = parseScenario(scenarioJSON);
  if (err) return {nullptr, errorf("scenario: {}", wrap(err))};
  auto driver = std::make_unique<SimPassThru>(std::move(parsed.simulation), parsed.device, parsed.clock);
  // The driver owns the simulation by now and parsed.simulation is null, so bus faults have to go
  // through the driver.
  applyFaultPlan(std::move(parsed.faults), *driver);
  return {std::move(driver), {}};
}

Error applySimFaults(SimPassThru& driver, std::string_view faultsJSON) {
  auto [doc, err] = parseScenarioJSON(faultsJSON);
  if (err) return errorf("faults: {}", wrap(err));
  ScenarioReader r(*doc, "");
  FaultPlan plan = readFaultPlan(r);
  // Checked before anything is applied, so a faulty text leaves the running driver unchanged.
  if (Error e = r.finish()) return errorf("faults: {}", wrap(e));
  applyFaultPlan(std::move(plan), driver);
  return {};
}

Result<std::string> readScenarioFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, errorf("cannot read scenario file {}", path.string())};
  std::ostringstream text;
  // An empty file sets the fail bit on text, not on in, so it comes back as an empty string and
  // not as a read error.
  text << in.rdbuf();
  if (in.bad()) return {{}, errorf("cannot read scenario file {}", path.string())};
  return {text.str(), {}};
}

}  // namespace twk::sim
