// The Renault Zoe identification and battery-controller reader against the
// simulated controllers, through the program's own connection and frame
// road; the drain (the window thread's step) adopts what was confirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "services/status.h"
#include "services/workspace.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "testsupport/brand_sim_rig.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/connection_readers.h"
#include "vehicle/frame_queue.h"
#include "vehicle/renault_readers.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/zoe_identification.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

class ZoeIdentificationSimTest : public testing::VehicleRuntimeTest {
 protected:
  void TearDown() override {
    stopRenaultZoeIdentification();
    stopRenaultZoeLBC();
    (void)takePendingStatus();
    testing::VehicleRuntimeTest::TearDown();
  }
};

// Drains as the timer would until done() or the deadline (generous: the sanitizer build on a loaded machine is slow).
bool drainUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    drainPendingFrames();
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

bool statusIs(const std::string& text) { return pendingStatusText() == text; }

struct IdentificationCase {
  const char* scenario;  // node type and members
  const char* members;
  int workspace;
  int profile;
  bool adopted;
  const char* status;  // the status line once the identification is over
};

TEST_F(ZoeIdentificationSimTest, EachCarEndsWithItsVerdict) {
  const IdentificationCase cases[] = {
      {"renault_zoe_ph2", "", 3, 3, true, "Potwierdzono Renault Zoe Phase 2 — ZE50 przez OBD."},
      {"renault_zoe_ph1", "", 1, 0, true, "Automatycznie wykryto Renault Zoe Phase 1 — ZE20/ZE40 przez OBD."},
      // Confirmed by its second answer in the second pass.
      {"renault_zoe_ph1", R"("groups": "only_0x01")", 3, 3, true, "Potwierdzono Renault Zoe Phase 1 — ZE20/ZE40 przez OBD."},
      // Same identifiers and service, but its 96-cell group gives it away.
      {"nissan_leaf", "", 1, 0, false, "Na 0x7BB odpowiada sterownik baterii Nissan Leaf, nie Renault Zoe. Wybierz markę Nissan."},
      {"kia_ev6", "", 3, 3, false,
       "Brak potwierdzonej odpowiedzi Renault Zoe. Sprawdź: zapłon/READY, OBD 6/14, 500000 bit/s i zamknięte inne "
       "programy diagnostyczne."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + c.members);
    workspaceBrand.store(c.workspace);
    setProfile(c.profile);
    {
      std::unique_lock lock(vehicleRuntime.runtimeMu);
      vehicleRuntime.zoeDetection = {};
      vehicleRuntime.resetDecodersLocked(true);
    }
    BrandSimRig rig(BrandSimRig::scenario(c.scenario, c.members));
    ASSERT_TRUE(rig.connection()) << rig.error();
    (void)takePendingStatus();
    startRenaultZoeIdentification(rig.connection());
    EXPECT_TRUE(drainUntil([&] { return statusIs(c.status); }, 45s)) << pendingStatusText();
    EXPECT_EQ(currentVehicleProfileMode() == kProfileRenaultZoe, c.adopted || c.profile == kProfileRenaultZoe);
    {
      std::shared_lock lock(vehicleRuntime.runtimeMu);
      EXPECT_EQ(!isZeroTime(vehicleRuntime.zoeDetection.confirmedAt), c.adopted);
    }
    stopRenaultZoeIdentification();
    stopRenaultZoeLBC();
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
    // Without an adoption only the identification sent: each probe at most twice.
    const std::vector<std::string> sent = rig.sentFrames();
    if (!c.adopted) EXPECT_LE(std::count(sent.begin(), sent.end(), "02 21 01 00 00 00 00 00"), 2);
  }
}

TEST_F(ZoeIdentificationSimTest, APhase1CarSilentAfterTheVerdictIsStillAdopted) {
  // The Leaf check's last frame can be drained a moment before its verdict is
  // recorded; this car sends nothing unasked, so no later batch comes.
  workspaceBrand.store(1);
  setProfile(kProfileAuto);
  BrandSimRig rig(BrandSimRig::scenario("renault_zoe_ph1"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  startRenaultZoeIdentification(rig.connection());
  ASSERT_TRUE(zoeIdentificationReader().waitEnded(45s));
  const auto [detection, confirmed] = currentZoeDetection();
  ASSERT_TRUE(confirmed);
  ASSERT_EQ(zoePhase1Verdict(detection), ZoePhase1Verdict::Zoe);
  {
    std::lock_guard lock(framesMu);
    pendingFrames.clear();  // as if drained just before the verdict
  }
  (void)takePendingStatus();
  drainPendingFrames();
  EXPECT_EQ(currentVehicleProfileMode(), kProfileRenaultZoe);
  EXPECT_EQ(pendingStatusText(), "Automatycznie wykryto Renault Zoe Phase 1 — ZE20/ZE40 przez OBD.");
}

TEST_F(ZoeIdentificationSimTest, NoPassiveOrForeignProfileStartsIt) {
  BrandSimRig rig(BrandSimRig::scenario("renault_zoe_ph2"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  const struct {
    int workspace, profile;
  } cases[] = {{4, 4}, {2, 0}};  // the Nissan profile; the Tesla workspace
  for (const auto& c : cases) {
    workspaceBrand.store(c.workspace);
    setProfile(c.profile);
    startRenaultZoeIdentification(rig.connection());
    EXPECT_FALSE(zoeIdentificationReader().running());
  }
  EXPECT_TRUE(rig.sentFrames().empty());
}

// Connecting identifies a Zoe in the Renault workspace only; the automatic
// workspace starts nothing on the connection (its profile application does).
TEST_F(ZoeIdentificationSimTest, ConnectingStartsItInTheRenaultWorkspaceOnly) {
  BrandSimRig rig(BrandSimRig::scenario("renault_zoe_ph2"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  const struct {
    int workspace, profile;
    bool starts;
  } cases[] = {{1, 0}, {3, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workspace);
    workspaceBrand.store(c.workspace);
    setProfile(c.profile);
    startBrandReadersForConnection(rig.connection());
    EXPECT_EQ(zoeIdentificationReader().running(), c.starts);
    stopRenaultZoeIdentification();
  }
}

// The last cell identifier the Phase 2 sweep asked before its final status.
std::string lastSweepRequest(const std::vector<std::string>& requests) {
  std::string last;
  for (const std::string& r : requests) {
    if (r.size() == 8 && r.rfind("22 90 ", 0) == 0 && r >= "22 90 21") last = r;
    if (r.rfind("22 91 ", 0) == 0) last = r;
  }
  return last;
}

TEST_F(ZoeIdentificationSimTest, Phase2SweepStopsAfterTheLastCellOrGoesToTheEnd) {
  const struct {
    const char* members;
    std::size_t cells;
    const char* lastAsked;
  } cases[] = {
      {R"("cells": 96, "latency_ms": 1)", 96, "22 90 8B"},  // eight unanswered after 0x9083
      {R"("cells": 40, "latency_ms": 1)", 40, "22 91 02"},  // the 219th identifier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    workspaceBrand.store(3);
    setProfile(3);
    {
      std::unique_lock lock(vehicleRuntime.runtimeMu);
      vehicleRuntime.zoeDetection = {};
      vehicleRuntime.resetDecodersLocked(true);
    }
    BrandSimRig rig(BrandSimRig::scenario("renault_zoe_ph2", c.members));
    ASSERT_TRUE(rig.connection()) << rig.error();
    startRenaultZoeIdentification(rig.connection());
    const std::string done = "Renault Zoe LBC: odczyt aktywny • " + std::to_string(c.cells) + " cel";
    EXPECT_TRUE(drainUntil([&] { return statusIs(done); }, 90s)) << pendingStatusText();
    stopRenaultZoeLBC();
    EXPECT_EQ(renaultZoeSnapshot().CellVoltages.size(), c.cells);
    EXPECT_EQ(lastSweepRequest(rig.serverRequests()), c.lastAsked);
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
    // The requests are in the capture as sent frames; flow control is not.
    const RenaultCaptureCounts counts = renaultCaptureCounts();
    EXPECT_GT(counts.txFrames, 100);
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    for (std::size_t i = 0; i < vehicleRuntime.renaultCapture.size(); ++i) {
      const CapturedFrame& f = vehicleRuntime.renaultCapture.at(i);
      if (f.tx) EXPECT_NE(f.data[0], 0x30);
    }
  }
}

TEST(ZoeCellSweep, StopRule) {
  const struct {
    std::size_t cells;
    int since;
    bool any;
    bool done;
  } cases[] = {
      {96, 7, true, false}, {96, 8, true, true}, {59, 100, true, false},
      {0, 15, false, false}, {0, 16, false, true}, {40, 16, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(zoeCellSweepDone(c.cells, c.since, c.any), c.done) << c.cells << " " << c.since;
}

TEST(ZoeIdentificationTexts, SummaryAndLeafReply) {
  multibrand::ZoeDetection d;
  d.Platform = "Renault Zoe Phase 1 — ZE20/ZE40";
  d.ResponseID = 0x7BB;
  d.EvidenceDIDs = {0x0001, 0x0003};
  EXPECT_EQ(zoeProbeSummary(d), "Renault Zoe Phase 1 — ZE20/ZE40 • RX 0x7BB • DID 0x0001, 0x0003");
  std::vector<uint8_t> reply(198, 0);
  reply[0] = 0x61;
  reply[1] = 0x02;
  EXPECT_TRUE(isNissanLeafCellGroupReply(reply));
  reply.pop_back();
  EXPECT_FALSE(isNissanLeafCellGroupReply(reply));
  for (int language = 0; language <= 4; ++language) {
    const std::string start = zoeIdentificationText(ZoeIdentificationText::Start, language);
    EXPECT_NE(start.find("0x21"), std::string::npos) << language;
    EXPECT_NE(start.find("0x22"), std::string::npos) << language;
  }
}

}  // namespace
}  // namespace twk
