// The brand readers against the simulated controllers, through the
// program's own J2534 connection and frame road, at real ISO-TP timing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/tests/runtime_fixture.h"
#include "testsupport/brand_sim_rig.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

class BrandReaderSimTest : public testing::VehicleRuntimeTest {};

struct FullReadCase {
  const char* type;
  int profile;
  int (*read)(const std::shared_ptr<J2534Connection>&);
  multibrand::BatterySnapshot (*snapshot)();
  std::size_t cells;
};

TEST_F(BrandReaderSimTest, AFullReadFillsTheSnapshotWithReadsOnly) {
  const FullReadCase cases[] = {
      {"nissan_leaf", 4, fullReadNissanLeaf, nissanLeafSnapshot, 96},
      {"kia_ev6", 7, fullReadKiaEV6, kiaEV6Snapshot, 20},
      {"porsche_taycan", 8, fullReadPorscheTaycan, porscheTaycanSnapshot, 198},
      {"vw_meb", 5, fullReadVolkswagenMEB, volkswagenMEBSnapshot, 108},
      {"bmw_i3", 6, fullReadBMWi3, bmwI3Snapshot, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    setProfile(c.profile);
    BrandSimRig rig(BrandSimRig::scenario(c.type, R"("latency_ms": 1)"));
    ASSERT_TRUE(rig.connection()) << rig.error();
    EXPECT_GT(c.read(rig.connection()), 0);
    const multibrand::BatterySnapshot s = c.snapshot();
    EXPECT_EQ(s.CellVoltages.size(), c.cells);
    EXPECT_TRUE(s.PackVoltage.Valid);
    EXPECT_TRUE(s.SOC.Valid);
    EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
  }
}

// Waits (bounded) until the reader has a query out.
bool waitForPending(BrandReader& reader, std::chrono::milliseconds limit = 5s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (reader.hasPendingRequest()) return true;
    std::this_thread::yield();
  }
  return false;
}

struct FaultCase {
  const char* name;
  const char* kind;       // the controller's script for the faulty request, without "request"
  bool replied;           // the faulty query still gives the reply
  const char* errorPart;  // else: a part of its error text
};

// One controller: a request read first (its values must survive), the
// request the faults hit, and how a reply reaches the decoder.
struct FaultTarget {
  const char* type;
  const char* members;  // further members of the controller's node
  int profile;
  BrandReader& (*reader)();
  const ReadRequest& first;
  const ReadRequest& faulty;
  const char* faultyText;   // the faulty request as the controller's script names it
  const char* otherText;    // another request of the same controller
  bool (*apply)(const ReadRequest&, const std::vector<uint8_t>&);
  multibrand::BatterySnapshot (*snapshot)();
  bool matcherChecksEcho;   // else the reply for another request reaches the decoder, which refuses it
};

bool applyKia(const ReadRequest& r, const std::vector<uint8_t>& reply) {
  return vehicleRuntime.kiaEV6->ApplyDID(r.key(), reply, now());
}
bool applyNissan(const ReadRequest& r, const std::vector<uint8_t>& reply) {
  return vehicleRuntime.nissanLeaf->ApplyLBC(static_cast<uint8_t>(r.key()), reply, now());
}

// What a fault must leave alone: the values read before it.
std::string valuesOf(const multibrand::BatterySnapshot& s) {
  std::string out = std::to_string(s.SOH.Valid) + "/" + std::to_string(s.SOH.Value) + "/" +
                    std::to_string(s.PackVoltage.Valid) + "/" + std::to_string(s.PackVoltage.Value) + "/";
  for (const auto& c : s.CellVoltages) out += std::to_string(c.Index) + "=" + std::to_string(c.Value) + ",";
  return out;
}

// Each fault hits one query; the snapshot read before stays whole and the
// next query (same reader, same connection) gets its reply.
TEST_F(BrandReaderSimTest, FaultTableAgainstTheControllers) {
  const FaultCase faults[] = {
      {"pending then reply", R"("kind": "pending", "count": 3, "delay_ms": 900, "times": 1)", true, ""},
      {"negative reply", R"("kind": "negative", "code": 49, "times": 1)", false, "negatywna 0x31"},
      {"late reply", R"("kind": "late", "delay_ms": 2700, "times": 1)", false, "timeout"},
      {"no reply", R"("kind": "silent", "times": 1)", false, "timeout"},
      {"lost consecutive frame", R"("kind": "lose_consecutive", "frame": 2, "times": 1)", false, "timeout"},
      {"reply for another identifier", nullptr, false, "timeout"},
  };
  const FaultTarget targets[] = {
      {"kia_ev6", "", 7, kiaEV6Reader, kKiaFastDIDs[1], kKiaFastDIDs[0], "22 01 01", "22 01 05", applyKia,
       kiaEV6Snapshot, true},
      {"nissan_leaf", R"("generation": "ze1", )", 4, nissanLeafReader, kNissanFastGroups[0], kNissanCellGroups[0],
       "21 02", "21 01", applyNissan, nissanLeafSnapshot, false},
  };
  for (const auto& t : targets) {
    setProfile(t.profile);
    for (const auto& c : faults) {
      SCOPED_TRACE(std::string(t.type) + ": " + c.name);
      const std::string kind = c.kind ? std::string(c.kind)
                                      : std::string(R"("kind": "answer_as", "as": ")") + t.otherText + R"(", "times": 1)";
      const std::string script = std::string(R"({"request": ")") + t.faultyText + R"(", )" + kind + "}";
      BrandSimRig rig(BrandSimRig::scenario(t.type, std::string(t.members) + R"("latency_ms": 1, "scripts": [)" + script + "]"));
      ASSERT_TRUE(rig.connection()) << rig.error();
      BrandReader& reader = t.reader();
      auto [first, firstErr] = reader.query(rig.connection(), t.first, 2500ms);
      ASSERT_FALSE(firstErr) << firstErr.text();
      ASSERT_TRUE(t.apply(t.first, first));
      const std::string before = valuesOf(t.snapshot());

      auto [reply, err] = reader.query(rig.connection(), t.faulty, 2500ms);
      if (!c.kind && !t.matcherChecksEcho) {
        ASSERT_FALSE(err) << err.text();
        EXPECT_FALSE(t.apply(t.faulty, reply));
      } else if (c.replied) {
        EXPECT_FALSE(err) << err.text();
        EXPECT_GE(reply.size(), 3u);
      } else {
        ASSERT_TRUE(err);
        EXPECT_NE(err.text().find(c.errorPart), std::string::npos) << err.text();
      }
      EXPECT_EQ(valuesOf(t.snapshot()), before);

      auto [again, againErr] = reader.query(rig.connection(), t.faulty, 2500ms);
      EXPECT_FALSE(againErr) << againErr.text();
      EXPECT_TRUE(t.apply(t.faulty, again));
      EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
    }
  }
}

// Frames the controller would never send: injected into the matcher while a
// query waits on a silent controller.
TEST_F(BrandReaderSimTest, MatcherIgnoresShortFirstFramesAndForeignIdentifiers) {
  setProfile(7);
  BrandSimRig rig(BrandSimRig::scenario("kia_ev6", R"("latency_ms": 1, "scripts": [{"request": "22 01 01", "kind": "silent"}])"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  BrandReader& reader = kiaEV6Reader();
  std::thread inject([&] {
    if (!waitForPending(reader)) return;
    CANFrame f;
    f.ID = 0x7EC;
    f.Data = FrameData{0x10, 0x06, 0x62, 0x01, 0x01, 0x11, 0x22, 0x33};  // announces 6 bytes: no first frame
    reader.observe(f);
    f.Data = FrameData{0x10, 0x00, 0x62, 0x01, 0x01, 0x11, 0x22, 0x33};  // announces 0 bytes
    reader.observe(f);
    f.ID = 0x7ED;                                                        // another controller's reply
    f.Data = FrameData{0x05, 0x62, 0x01, 0x01, 0x11, 0x22};
    reader.observe(f);
    f.ID = 0x7EC;                                                        // a single frame longer than its frame
    f.Data = FrameData{0x07, 0x62, 0x01, 0x01};
    reader.observe(f);
  });
  auto [reply, err] = reader.query(rig.connection(), kKiaFastDIDs[0], 1500ms);
  inject.join();
  ASSERT_TRUE(err);
  EXPECT_NE(err.text().find("timeout"), std::string::npos);
  // No flow control answered any of them.
  const std::vector<std::string> sent = rig.sentFrames();
  ASSERT_FALSE(sent.empty());
  for (const std::string& v : sent) EXPECT_EQ(v.rfind("30", 0), std::string::npos) << v;
  EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
}

TEST_F(BrandReaderSimTest, AForeignCarGetsNoRoutineFrame) {
  setProfile(6);
  BrandSimRig rig(BrandSimRig::scenario("bmw_i3", R"("latency_ms": 1, "signature": "only_0x112")"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  EXPECT_EQ(fullReadBMWi3(rig.connection()), 0);
  EXPECT_EQ(rig.serverRequests(), std::vector<std::string>{});
  EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
}

struct StopCase {
  const char* type;
  int profile;
  const char* script;
  void (*start)(std::shared_ptr<J2534Connection>);
  void (*stop)();
  BrandReader& (*reader)();
};

// Every reader is stopped while its query waits on a controller that stays
// silent; the stop comes back before the query's own wait could end (how
// fast it is, scripts/bench measures: reader_stop_<make>_ms).
TEST_F(BrandReaderSimTest, StoppingAReaderInTheMiddleOfAQueryReturnsAtOnce) {
  const StopCase cases[] = {
      {"nissan_leaf", 4, R"({"request": "21", "kind": "silent"})", startNissanLeafLBC, stopNissanLeafLBC, nissanLeafReader},
      {"kia_ev6", 7, R"({"request": "22", "kind": "silent"})", startKiaEV6, stopKiaEV6, kiaEV6Reader},
      {"porsche_taycan", 8, R"({"request": "22", "kind": "silent"})", startPorscheTaycan, stopPorscheTaycan, porscheTaycanReader},
      {"vw_meb", 5, R"({"request": "22", "kind": "silent"})", startVolkswagenMEB, stopVolkswagenMEB, volkswagenMEBReader},
      {"bmw_i3", 6, R"({"request": "31", "kind": "silent"})", startBMWi3, stopBMWi3, bmwI3Reader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    setProfile(c.profile);
    BrandSimRig rig(BrandSimRig::scenario(c.type, std::string(R"("latency_ms": 1, "scripts": [)") + c.script + "]"));
    ASSERT_TRUE(rig.connection()) << rig.error();
    c.start(rig.connection());
    ASSERT_TRUE(waitForPending(c.reader(), 10s));
    const auto t0 = std::chrono::steady_clock::now();
    c.stop();
    const auto took = std::chrono::steady_clock::now() - t0;
    // Well under the shortest wait of a query (1.8 s) that a silent controller would run out.
    EXPECT_LT(took, 1000ms) << std::chrono::duration_cast<std::chrono::microseconds>(took).count() << " us";
    EXPECT_FALSE(c.reader().running());
    EXPECT_FALSE(c.reader().hasPendingRequest());
  }
}

// The Nissan Leaf and the Renault Zoe phase 1 controller share 0x79B: a
// second reader asking there waits until the first one's request is done.
TEST_F(BrandReaderSimTest, OneRequestIdentifierHasOnePendingRequest) {
  setProfile(4);
  BrandSimRig rig(BrandSimRig::scenario("nissan_leaf", R"("latency_ms": 1, "scripts": [{"request": "21 01", "kind": "silent"}])"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  BrandReader other("Renault Zoe LBC");
  std::thread first([&] { (void)nissanLeafReader().query(rig.connection(), kNissanFastGroups[0], 1500ms); });
  ASSERT_TRUE(waitForPending(nissanLeafReader()));
  auto [reply, err] = other.query(rig.connection(), kNissanCellGroups[0], 300ms);
  EXPECT_TRUE(err);  // gave up waiting for the identifier
  first.join();
  // Free again: its request goes out (this test reader has no matcher on the road, so it sees no reply).
  (void)other.query(rig.connection(), kNissanCellGroups[0], 300ms);
  const std::vector<std::string> asked = rig.serverRequests();
  EXPECT_EQ(asked, (std::vector<std::string>{"21 01", "21 02"}));
}

TEST_F(BrandReaderSimTest, TwoStartsAtOnceLeaveOneTask) {
  setProfile(4);
  BrandSimRig rig(BrandSimRig::scenario("nissan_leaf", R"("latency_ms": 1)"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  std::thread a([&] { startNissanLeafLBC(rig.connection()); });
  std::thread b([&] { startNissanLeafLBC(rig.connection()); });
  a.join();
  b.join();
  ASSERT_TRUE(waitForPending(nissanLeafReader()));
  stopNissanLeafLBC();
  EXPECT_FALSE(nissanLeafReader().running());
  EXPECT_EQ(rig.txViolations(), std::vector<std::string>{});
}

}  // namespace
}  // namespace twk
