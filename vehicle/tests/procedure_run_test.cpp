// The native procedure run against the simulated car on the simulated
// pass-thru driver and a simulated DoIP entity: every way a run ends, with its
// log lines and the END line, and a DoIP start from the command to the END.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/file_write.h"
#include "common/hex.h"
#include "link/active_connection.h"
#include "link/doip_discovery.h"
#include "link/frames_mutex.h"
#include "services/folders.h"
#include "sim/doip_entity.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/frame_drain.h"
#include "testsupport/temp_dir.h"
#include "vehicle/frame_queue.h"
#include "vehicle/procedure_profiles.h"
#include "vehicle/procedure_run.h"
#include "vehicle/procedure_session.h"
#include "vehicle/procedure_start.h"
#include "vehicle/procedure_view.h"
#include "vehicle/runtime.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;
using sim::DoIPSimAction;

// The procedure page as the run sees it: the log lines without their time
// stamps, the status lines, and one thing to do when a line is added (the
// run adds its lines on its own task, in order, and waits for each).
class RecordingProcedureView final : public ProcedureView {
 public:
  // Stores the line without its stamp: "12:00:00  END: x" has eight characters of time and two
  // blanks, so "END: x" is kept. A line of ten characters or fewer is stored whole.
  void addLogLine(const std::string& line) override {
    std::function<void()> act;
    {
      std::lock_guard lock(mu_);
      lines_.push_back(line.size() > 10 ? line.substr(10) : line);  // "HH:MM:SS  "
      if (onLine_ && lines_.back().rfind(when_, 0) == 0) act = std::move(onLine_);
      changed_.notify_all();
    }
    // The action runs after the lock is released because it may call onLine, which takes the same
    // mutex; run under the lock it would block itself. The lost-connection case does just that to
    // set its second action.
    if (act) act();
  }
  void showStatus(const std::string& text) override {
    std::lock_guard lock(mu_);
    statuses_.push_back(text);
  }
  void updateAvailability() override {}
  void saveVitalsSnapshot() override {}

  // The next line that begins with `when` runs `act` on the run's task before the run goes on.
  void onLine(std::string when, std::function<void()> act) {
    std::lock_guard lock(mu_);
    when_ = std::move(when);
    onLine_ = std::move(act);
  }
  // Returns a copy made under the lock, since the run may still be adding lines while the test
  // reads them.
  std::vector<std::string> lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }
  std::vector<std::string> statuses() {
    std::lock_guard lock(mu_);
    return statuses_;
  }
  // Looks through the lines gathered so far before it sleeps, so a line logged ahead of the call
  // counts as well. False means the limit passed without a match.
  bool waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, limit, [&] {
      for (const std::string& l : lines_) {
        if (l.rfind(prefix, 0) == 0) return true;
      }
      return false;
    });
  }
  // Also drops an action whose line did not come, so it cannot fire in the next case with
  // references to objects that are gone.
  void clear() {
    std::lock_guard lock(mu_);
    lines_.clear();
    statuses_.clear();
    onLine_ = nullptr;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> lines_, statuses_;
  std::string when_;
  std::function<void()> onLine_;
};

// Message boxes answered Yes, from any thread.
class AnsweringWindowSystem final : public testing::FakeWindowSystem {
 public:
  // Answers at once, so a start that asks for confirmation goes on without a user, and keeps the
  // call for the test to inspect later.
  int messageBox(platform::Handle owner, std::string_view text, std::string_view title, uint32_t flags) override {
    std::lock_guard lock(mu);
    boxes.push_back({owner, std::string(title), std::string(text), flags});
    return 6;  // IDYES
  }
  std::mutex mu;
  std::vector<testing::MessageBoxCall> boxes;  // guarded by mu
};

// A line the run logs: exact, or a prefix when it ends in '*'.
bool lineMatches(const std::string& line, const std::string& want) {
  // Without its star the wanted text must stand at the very start of the line: "BŁĄD RX DoIP/UDS:
  // *" accepts whatever cause follows. A star elsewhere is an ordinary character.
  if (!want.empty() && want.back() == '*') return line.rfind(want.substr(0, want.size() - 1), 0) == 0;
  return line == want;
}

// Puts one line in each row, so a wrong line count fails with the whole log in view.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

constexpr const char* kTitle = "Clear DTCs";

// Wires the process-wide session, view, frame queue and Tesla state for one test and clears them
// again. The view and the sessions folder belong to the fixture, so the globals that refer to them
// must be reset before it is destroyed.
class ProcedureRunTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    // The base goes first because it saves the workspace that the next statement overwrites; the
    // other way round, tear-down would restore 2 instead of the earlier value.
    VehicleRuntimeTest::SetUp();
    workspaceBrand.store(2);
    savedSessions_ = sessionsDir;
    sessionsDir = dir_.text("Sessions");
    installBMSRequestRoad({&allowTeslaDecoders, &currentVehicleProfileMode, &enqueueFrame});
    installProcedureView(&view_);
    resetTeslaBMSState();
    resetVehicleVitalsState();
    clearFrames();
    canActive.store(0);
  }
  void TearDown() override {
    (void)endProcedureSession();
    // The session is ended before this, while the view is still installed. Afterwards the global
    // pointer must not stay, because view_ dies with the fixture.
    installProcedureView(nullptr);
    (void)setDoIPNetworkForTests({});
    resetTeslaBMSState();
    resetVehicleVitalsState();
    clearFrames();
    canActive.store(0);
    sessionsDir = savedSessions_;
    // The base goes last, to restore the workspace, language and program folder once nothing here
    // depends on them.
    VehicleRuntimeTest::TearDown();
  }

  // Builds the JSON of a car with one 500 kbit/s bus. The fault text is put inside the "calls"
  // array as it is, so it must be one or more complete JSON objects; empty text leaves the
  // "faults" key out altogether.
  static std::string scenario(const std::string& faults) {
    return R"({"name": "procedure", "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [{"type": "tesla_model3y", )"
           R"("standing": true}]}])" +
           (faults.empty() ? std::string() : R"(, "faults": {"calls": [)" + faults + "]}") + "}";
  }

  RecordingProcedureView view_;
  testing::TempDir dir_{"procedure_run"};
  std::string savedSessions_;
};

// One way a run can end: the profile and the car's behaviour going in, the log, traffic and result
// coming out. Rows name just the fields that differ from the defaults. They use designated
// initialisers, which must follow the order of declaration, so moving a field here means moving it
// in the rows too.
struct EndingCase {
  const char* name;
  std::string transport;
  std::vector<NativeProcedureStep> steps;
  std::string testerAddress;
  // The car's side: faults of the pass-thru driver; the DoIP entity's routing
  // code and its answers by request prefix.
  std::string driverFaults;
  // The default lets the entity grant routing; the refusal row sets 0x00.
  uint8_t routingCode = 0x10;
  std::vector<std::pair<std::vector<uint8_t>, std::vector<DoIPSimAction>>> answers;
  // What happens before the run, and when a line beginning with `when` is logged.
  int profileBefore = 0;
  // The start of the log line that triggers `then`. Without a `then` no action is installed and
  // this text is ignored.
  std::string when;
  std::function<void(BrandSimRig&, RecordingProcedureView&)> then;
  // Leaves the run without a vehicle, as if none had been confirmed, although the entity is up and
  // could answer.
  bool noVehicle = false;
  // What the run logs, what it sends, and its result.
  std::vector<std::string> lines;
  // The data bytes of the frames that left the driver, without their identifiers. A frame whose
  // write failed does not belong here.
  std::vector<std::string> canSent;
  // Requests that reached the entity. The default 0 also states that a CAN run must not touch the
  // network.
  std::size_t udsRequests = 0;
  // The text expected after "wynik=" in the END line.
  std::string result;
};

// Used both for a run blocked before its first frame and for one blocked inside a step. With
// repeat=3 a single frame goes out before the profile changes, so the profile must be checked
// before every frame and not once per step.
const char* const kBlockedCAN =
    "BLOKADA: profil Renault Zoe blokuje procedury aktywne; transmisja procedury CAN/J2534 nie została wykonana.";
// CAN and DoIP runs share this result, while the log line that explains the block differs by
// transport.
const char* const kRenaultResult = "vehicle profile changed to read-only Renault";

// What the automatic profile does when it adopts a confirmed Renault Zoe.
void adoptRenaultZoe(BrandSimRig&, RecordingProcedureView&) {
  // This runs inside addLogLine, on the task of the run. The run must therefore not hold runtimeMu
  // while it logs, or this lock would wait for its own thread. The selected mode stays as it was,
  // so the block has to depend on the effective one.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.effectiveMode = kProfileRenaultZoe;
}

// The rows list what is logged before the closing lines, which the test appends itself. The first
// failure stops the run: later steps and repeats are neither logged nor sent. A CAN frame gets its
// TX line once it is written, so with the second write failing the log holds one TX line and then
// the error. A DoIP request has its TX line even when no reply follows.
std::vector<EndingCase> endingCases() {
  const auto adoptRenault = adoptRenaultZoe;
  return {
      {.name = "CAN: every step sent",
       .transport = "CAN_J2534",
       .steps = {{.canID = "7DF", .data = "02 10 01"}, {.canID = "0x7df", .data = "02,11;01", .repeat = 2}},
       .lines = {"TX CAN/J2534 0x7DF  02 10 01", "TX CAN/J2534 0x7DF  02 11 01", "TX CAN/J2534 0x7DF  02 11 01"},
       .canSent = {"02 10 01", "02 11 01", "02 11 01"},
       .result = "completed"},
      {.name = "CAN: a step that cannot be read",
       .transport = " can_j2534 ",
       .steps = {{.canID = "7DF", .data = "02 10 01"}, {.canID = "7DF", .data = "1 2 3 4 5 6 7 8 9"}},
       .lines = {"TX CAN/J2534 0x7DF  02 10 01", "BŁĄD profil krok 2: payload musi zawierać 1..8 bajtów"},
       .canSent = {"02 10 01"},
       .result = "profile error"},
      {.name = "CAN: the connection is lost before a frame",
       .transport = "",
       .steps = {{.canID = "7DF", .data = "02 10 01"}, {.canID = "7DF", .data = "02 11 01"}},
       .when = "TX CAN/J2534",
       .then =
           [](BrandSimRig& rig, RecordingProcedureView& view) {
             // The first frame is already out when its TX line triggers this, so it is the second
             // frame that finds no connection.
             storeActiveConnection(nullptr);
             // Back for the end of the run, which waits for CAN.
             auto connection = rig.connection();
             // The action holds its own copy of the connection, because the local variable is gone
             // by the time the error line is logged.
             view.onLine("BŁĄD TX", [connection] { storeActiveConnection(connection); });
           },
       .lines = {"TX CAN/J2534 0x7DF  02 10 01", "BŁĄD TX: utracono połączenie J2534."},
       .canSent = {"02 10 01"},
       .result = "connection lost"},
      {.name = "CAN: the driver cannot write a frame",
       .transport = "CAN_J2534",
       .steps = {{.canID = "18DAF1DB", .data = "02 10 01", .repeat = 2}},
       .driverFaults = R"({"function": "PassThruWriteMsgs", "skip": 1, "times": 0, "status": 7, "description": "bus off"})",
       .lines = {"TX CAN/J2534 0x18DAF1DB  02 10 01", "BŁĄD TX 0x18DAF1DB: PassThruWriteMsgs 0x18DAF1DB: kod 7*"},
       .canSent = {"02 10 01"},
       .result = "TX error"},
      {.name = "CAN: Renault Zoe profile from the start",
       .transport = "CAN_J2534",
       .steps = {{.canID = "7DF", .data = "02 10 01"}},
       .profileBefore = kProfileRenaultZoe,
       .lines = {kBlockedCAN},
       .result = kRenaultResult},
      {.name = "CAN: a Renault Zoe adopted between two frames of a step",
       .transport = "CAN_J2534",
       .steps = {{.canID = "7DF", .data = "02 10 01", .repeat = 3}},
       .when = "TX CAN/J2534",
       .then = adoptRenault,
       .lines = {"TX CAN/J2534 0x7DF  02 10 01", kBlockedCAN},
       .canSent = {"02 10 01"},
       .result = kRenaultResult},
      {.name = "LEGACY_SECETH",
       .transport = "legacy_seceth",
       .steps = {{.canID = "7DF", .data = "02 10 01"}},
       .lines = {"LEGACY SECETH: profil wymaga zweryfikowanego mechanizmu sesji/security dla Tegra S/X; transmisja nie "
                 "została rozpoczęta."},
       .result = "legacy SECETH profile required"},
      {.name = "an unknown transport",
       .transport = " uds_over_can ",
       .steps = {{.canID = "7DF", .data = "02 10 01"}},
       .lines = {"BŁĄD: nieobsługiwany transport UDS_OVER_CAN"},
       .result = "unsupported transport"},
      {.name = "DoIP: every request answered",
       .transport = "DOIP_UDS",
       .steps = {{.data = "22 f1 90", .expectedResponsePrefix = "62 F1 90"}, {.data = "0x14:ff:ff:ff"}},
       .answers = {{{0x22}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x62, 0xF1, 0x90, 0x35, 0x59, 0x4A})}},
                   {{0x14}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x54})}}},
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  22 F1 90",
                 "RX DoIP/UDS source=0x1001  62 F1 90 35 59 4A", "TX DoIP/UDS target=0x1001  14 FF FF FF",
                 "RX DoIP/UDS source=0x1001  54"},
       .udsRequests = 2,
       .result = "completed"},
      {.name = "DoIP: a negative response",
       .transport = "DOIP_UDS",
       .steps = {{.data = "31 01 FF 00"}, {.data = "14 FF FF FF"}},
       .answers = {{{0x31}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x7F, 0x31, 0x22})}}},
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  31 01 FF 00",
                 "RX DoIP/UDS source=0x1001  7F 31 22", "UDS NEGATIVE RESPONSE: service=0x31 NRC=0x22"},
       .udsRequests = 1,
       .result = "UDS negative response"},
      {.name = "DoIP: a reply without the expected prefix",
       .transport = "DOIP_UDS",
       .steps = {{.data = "31 01 FF 00", .expectedResponsePrefix = "71 01 02"}},
       .answers = {{{0x31}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x71, 0x01})}}},
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  31 01 FF 00",
                 "RX DoIP/UDS source=0x1001  71 01", "BŁĄD: odpowiedź UDS nie pasuje do expected_response_prefix"},
       .udsRequests = 1,
       .result = "unexpected UDS response"},
      {.name = "DoIP: an expected prefix that cannot be read",
       .transport = "DOIP_UDS",
       .steps = {{.data = "31 01 FF 00", .expectedResponsePrefix = "zz"}},
       .answers = {{{0x31}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x71, 0x01, 0xFF, 0x00})}}},
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  31 01 FF 00",
                 "RX DoIP/UDS source=0x1001  71 01 FF 00", "BŁĄD expected response: nieprawidłowy bajt \"zz\""},
       .udsRequests = 1,
       .result = "profile error"},
      {.name = "DoIP: no reply within the time-out",
       .transport = "DOIP_UDS",
       .steps = {{.data = "31 01 FF 00", .responseTimeoutMs = 300}},
       .answers = {{{0x31}, {DoIPSimAction::ack()}}},
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  31 01 FF 00",
                 "BŁĄD RX DoIP/UDS: *"},
       .udsRequests = 1,
       .result = "UDS error"},
      {.name = "DoIP: Renault Zoe profile from the start",
       .transport = "DOIP_UDS",
       .steps = {{.data = "14 FF FF FF"}},
       .profileBefore = kProfileRenaultZoe,
       .lines = {"BLOKADA: profil Renault Zoe blokuje procedury aktywne; sesja DoIP/UDS nie została rozpoczęta."},
       .result = kRenaultResult},
      {.name = "DoIP: a Renault Zoe adopted between two requests",
       .transport = "DOIP_UDS",
       .steps = {{.data = "22 F1 90"}, {.data = "14 FF FF FF"}},
       .answers = {{{0x22}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x62, 0xF1, 0x90})}}},
       .when = "RX DoIP/UDS",
       .then = adoptRenault,
       .lines = {"DoIP routing active: tester=0x0E00 target=0x1001", "TX DoIP/UDS target=0x1001  22 F1 90",
                 "RX DoIP/UDS source=0x1001  62 F1 90",
                 "BLOKADA: profil Renault Zoe blokuje procedury aktywne; żądanie DoIP/UDS nie zostało wysłane."},
       .udsRequests = 1,
       .result = kRenaultResult},
      {.name = "DoIP: a tester address that cannot be read",
       .transport = "DOIP_UDS",
       .steps = {{.data = "14 FF FF FF"}},
       .testerAddress = "0x1FFFF",
       .lines = {"BŁĄD profilu tester address: nieprawidłowy adres logiczny \"1ffff\""},
       .result = "profile error"},
      {.name = "DoIP: routing refused",
       .transport = "DOIP_UDS",
       .steps = {{.data = "14 FF FF FF"}},
       .routingCode = 0x00,
       .lines = {"BŁĄD DoIP routing activation: *"},
       .result = "DoIP routing activation failed"},
      {.name = "DoIP: no confirmed vehicle",
       .transport = "DOIP_UDS",
       .steps = {{.data = "14 FF FF FF"}},
       .noVehicle = true,
       .lines = {"BŁĄD DoIP discovery: brak potwierdzonego pojazdu"},
       .result = "DoIP vehicle not found"},
  };
}

// Gives every row a new rig and a new entity, runs the procedure to its end and compares the log,
// the last status, the CAN frames and the DoIP requests. An entity is started for CAN rows as
// well, so stray network traffic would show.
TEST_F(ProcedureRunTest, EveryEndingLogsItsLinesAndEndsTheSessionWithItsResult) {
  for (EndingCase& c : endingCases()) {
    SCOPED_TRACE(c.name);
    // Has to come before the action is set below, since it removes the action along with the old
    // lines.
    view_.clear();
    // Only the effective profile is set and the selected one stays 0, the state an automatic
    // choice leaves behind.
    setProfile(0, c.profileBefore);
    BrandSimRig rig(scenario(c.driverFaults));
    ASSERT_TRUE(rig.connection()) << rig.error();
    canActive.store(1);  // frames arrive, as the drain would have said
    auto [entity, entityErr] = sim::DoIPEntitySim::start({.address = "127.0.0.1", .routingCode = c.routingCode});
    ASSERT_FALSE(entityErr) << entityErr.text();
    for (auto& [prefix, actions] : c.answers) entity->script(prefix, actions);
    // The action refers to the rig and the row, both of which live until the end of this turn of
    // the loop.
    if (c.then) view_.onLine(c.when, [this, &c, &rig] { c.then(rig, view_); });

    NativeProcedureProfile profile;
    profile.key = "clear_dtc";
    profile.transport = c.transport;
    profile.testerLogicalAddress = c.testerAddress;
    profile.verified = true;
    profile.steps = c.steps;
    ConfirmedProcedure run{profile, std::nullopt};
    if (!c.noVehicle) {
      // The address and port come from the running entity, so the run can connect straight to it
      // and needs no discovery.
      run.vehicle = doIPVehicle{entity->address(), entity->options().vin, entity->options().logicalAddress, 2,
                                entity->port()};
    }
    // The session must be open before the run, which closes it. A result other than Started would
    // mean an earlier case left its session active.
    ASSERT_EQ(beginProcedureSession("clear_dtc", kTitle, "3Y", now(), {}), ProcedureBegin::Started);
    // Called directly, without the confirmation and discovery of a normal start. The session is
    // over when it returns, so the checks below need no waiting.
    runNativeProcedure(run);

    EXPECT_FALSE(serviceProcedureActive());
    std::vector<std::string> want = c.lines;
    // Blocked and failed runs end like completed ones: snapshot, saved log, then the END line with
    // the result.
    want.insert(want.end(), {"Snapshot AFTER zapisany.", "Zapisano log TX/RX procedury: *",
                             std::string("END: ") + kTitle + " | platform=3Y | wynik=" + c.result + " | czas=*"});
    const std::vector<std::string> got = view_.lines();
    // The count is asserted first because the loop below indexes both lists by the same position.
    ASSERT_EQ(got.size(), want.size()) << joined(got);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(lineMatches(got[i], want[i])) << got[i] << " / " << want[i];
    EXPECT_EQ(view_.statuses().back(), std::string("Status: gotowy — ostatnia procedura: ") + kTitle);
    // In the DoIP rows the wanted list is empty, so this also proves that nothing was sent on the
    // CAN bus.
    EXPECT_EQ(rig.sentFrames(), c.canSent);
    EXPECT_EQ(entity->requests().size(), c.udsRequests);
    // A request needs routing first, and exactly one activation must serve all of them: the
    // two-request row still expects a single 0x0E00, the address used when the profile names no
    // tester.
    if (c.udsRequests > 0) {
      EXPECT_EQ(entity->routingActivations(), std::vector<uint16_t>{0x0E00});
    }
    setProfile(0, 0);
    canActive.store(0);
  }
}

// Takes the full path: the car is identified from its CAN frames, the profile is read from the
// file, the vehicle is looked up by VIN, the user confirms, and the run goes over DoIP.
TEST_F(ProcedureRunTest, ADoIPStartNamesTheVehicleFoundThenRunsToItsEnd) {
  AnsweringWindowSystem windows;
  platform::installWindowSystem(&windows);
  // Declared after the window system, so it is destroyed first and the global pointer is cleared
  // while the object still exists, also when an ASSERT leaves the test early.
  struct Restore {
    ~Restore() { platform::installWindowSystem(nullptr); }
  } restore;

  BrandSimRig rig(scenario(""));
  ASSERT_TRUE(rig.connection()) << rig.error();
  std::string vin;
  // The start depends on a known VIN and platform, so frames are drained until both have been
  // decoded. The VIN is copied under framesMu, which guards the vitals.
  ASSERT_TRUE(testing::drainFramesUntil(
      [&] {
        std::lock_guard lock(framesMu);
        vin = vehicleVitals.vin;
        return canActive.load() == 1 && !vin.empty() && currentTeslaPlatform() == "3Y";
      },
      10s));
  // The entity takes the VIN just read from the CAN side, because discovery searches for that VIN
  // and has to find it here.
  auto [entity, entityErr] = sim::DoIPEntitySim::start({.address = "127.0.0.1", .vin = vin});
  ASSERT_FALSE(entityErr) << entityErr.text();
  entity->script({0x14}, {DoIPSimAction::ack(), DoIPSimAction::reply({0x54})});
  // Sends discovery to the loopback port of the entity instead of the real network; the fixture's
  // tear-down undoes it.
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", entity->port()}}));
  // Must be written before the start, which looks the profile up. The path lies in the temporary
  // program folder set by the base fixture.
  ASSERT_FALSE(writeFileAtomic(nativeProcedureProfilePath(),
                               R"({"version": 2, "profiles": [{"key": "clear_dtc", "platform": "ANY", )"
                               R"("action": "PROC_X_CLEAR-DTCS", "transport": "DOIP_UDS", "verified": true, )"
                               R"("source": "capture", "steps": [{"data": "14 FF FF FF"}]}]})"));

  startProcedureSession("clear_dtc");
  // The run goes on in another task, so the test waits for END, the last line, before it takes the
  // list.
  ASSERT_TRUE(view_.waitForLine("END: ", 20s)) << joined(view_.lines());
  const std::vector<std::string> lines = view_.lines();
  // The vehicle is searched for and named before START NATIVE, and routing is opened after it.
  const std::vector<std::string> want = {
      "DoIP discovery: szukam VIN=" + vin,
      "DoIP vehicle: IP=127.0.0.1 VIN=" + vin + " entity=0x1001",
      "START NATIVE: Clear DTCs | PROC_X_CLEAR-DTCS | platform=3Y | transport=DOIP_UDS",
      "DoIP routing active: tester=0x0E00 target=0x1001",
      "TX DoIP/UDS target=0x1001  14 FF FF FF",
      "RX DoIP/UDS source=0x1001  54",
      "Snapshot AFTER zapisany.",
      "Zapisano log TX/RX procedury: *",
      "END: Clear DTCs | platform=3Y | wynik=completed | czas=*",
  };
  ASSERT_EQ(lines.size(), want.size()) << joined(lines);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(lineMatches(lines[i], want[i])) << lines[i];
  std::lock_guard lock(windows.mu);
  // A single box means the user is asked once for the whole start.
  ASSERT_EQ(windows.boxes.size(), 1u);
  EXPECT_EQ(windows.boxes[0].title, "Uruchom procedurę natywną");
  EXPECT_EQ(entity->requests().size(), 1u);
}

}  // namespace
}  // namespace twk
