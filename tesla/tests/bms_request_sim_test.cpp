// The 0x333 request against the simulated Model 3/Y, whose cell-group frames
// come only while a well-formed request keeps arriving, through the program's
// own connection and frame road; the simulator's log shows what was written.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "services/language.h"
#include "services/status.h"
#include "services/workspace.h"
#include "common/hex.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "sim/passthru_exports.h"
#include "sim/passthru_sim.h"
#include "sim/simulation.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "testsupport/live_session.h"
#include "testsupport/tesla_rig.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/frame_drain.h"
#include "vehicle/frame_queue.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::BrandSimRig;

struct SentRecord {
  std::chrono::microseconds at;
  uint32_t id;
  std::string data;
};

std::vector<SentRecord> sentOnBus() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) {
    std::vector<SentRecord> out;
    for (const auto& r : s.log().sent.records()) out.push_back({r.time, r.id, hexBytes(r.data.span())});
    return out;
  });
}

std::chrono::microseconds simNow() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) { return s.now(); });
}

bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  return testing::drainFramesUntil(done, limit);
}


using testing::committedGroups;

class BMSRequestSimTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    workspaceBrand.store(2);
    installBMSRequestRoad({&allowTeslaDecoders, &currentVehicleProfileMode, &enqueueFrame});
    testing::clearLiveSession();
    (void)takePendingStatus();
  }
  void TearDown() override {
    stopBMSLoggingRequest("");
    testing::clearLiveSession();
    VehicleRuntimeTest::TearDown();
  }

  // Waits for the car's VIN and the first drained batch (canActive).
  static bool waitForCar(const char* type) {
    const bool ok = drainUntil([type] { return canActive.load() == 1 && testing::decodedCarType() == type; });
    if (!ok) {
      std::lock_guard lock(framesMu);
      ADD_FAILURE() << "canActive " << canActive.load() << " carType '" << vehicleVitals.carType << "' vin '"
                    << vehicleVitals.vin << "' stored " << storedFrames.size();
    }
    return ok;
  }
  // The request task ran to its own end; its end text.
  static std::string waitForEnd(std::chrono::milliseconds limit = 10s) {
    EXPECT_TRUE(drainUntil([] { return bmsRequestActive.load() == 0; }, limit));
    return pendingStatusText();
  }
  static std::size_t count333(const std::vector<SentRecord>& sent) {
    std::size_t n = 0;
    for (const auto& r : sent) n += r.id == 0x333;
    return n;
  }
};

std::string parkedCar(int groups, const std::string& more = "") {
  return BrandSimRig::scenario("tesla_model3y", R"("groups": )" + std::to_string(groups) +
                                                    R"(, "cell_frames": "on_request", "standing": true)" + more);
}

TEST_F(BMSRequestSimTest, TheRequestFillsEveryGroupAndStopsWritingWhenStopped) {
  for (int groups : {96, 108}) {
    SCOPED_TRACE(groups);
    BrandSimRig rig(parkedCar(groups));
    ASSERT_TRUE(rig.connection()) << rig.error();
    ASSERT_TRUE(waitForCar("3"));
    // Without the request the car keeps its cell groups to itself.
    const uint64_t heard = tesla333RxCount.load();
    ASSERT_TRUE(drainUntil([heard] { return tesla333RxCount.load() >= heard + 3; }));
    EXPECT_EQ(tesla401RxCount.load(), 0u);
    EXPECT_EQ(committedGroups(), 0);

    startBMSLoggingRequest();
    EXPECT_EQ(bmsRequestActive.load(), 1);
    ASSERT_TRUE(drainUntil([groups] { return committedGroups() == groups; })) << pendingStatusText();
    stopBMSLoggingRequest("");
    EXPECT_EQ(bmsRequestActive.load(), 0);
    EXPECT_EQ(pendingStatusText(), "Zatrzymano żądanie danych BMS.");

    const auto atStop = sentOnBus();
    ASSERT_GT(count333(atStop), 0u);
    for (const auto& r : atStop) EXPECT_EQ(r.data, "48 00 20 00 00") << "only bit 0x08 differs from the car's 40 00 20 00 00";
    EXPECT_EQ(bmsRequestSentCount.load(), count333(atStop));
    EXPECT_EQ(bmsWriteResult().error, "");
    // The sent frames were recorded as TX on the frame road (the store keeps the newest 10000 frames).
    drainPendingFrames();
    std::size_t tx = 0;
    for (const CANFrame& f : snapshotStoredFrames()) {
      if (!f.isTX()) continue;
      ++tx;
      EXPECT_EQ(f.ID, 0x333u);
      EXPECT_EQ(hexBytes(f.Data.span()), "48 00 20 00 00");
    }
    EXPECT_GT(tx, 0u);
    EXPECT_LE(tx, count333(atStop));
    // After the stop the car keeps talking and the program writes nothing more.
    const uint64_t before = tesla333RxCount.load();
    ASSERT_TRUE(drainUntil([before] { return tesla333RxCount.load() >= before + 4; }));
    EXPECT_EQ(sentOnBus().size(), atStop.size());
    testing::clearLiveSession();
  }
}

TEST_F(BMSRequestSimTest, ACarThatStopsSending0x333EndsTheRequestAndNoStaleBaseIsUsed) {
  // Late enough that a loaded machine has the car identified by then.
  static constexpr auto kStopsAfter = 4000ms;
  BrandSimRig rig(parkedCar(96, R"(, "own_333_stops_after_ms": )" + std::to_string(kStopsAfter.count())));
  ASSERT_TRUE(rig.connection()) << rig.error();
  ASSERT_TRUE(waitForCar("3"));
  ASSERT_LT(simNow(), kStopsAfter - 500ms) << "the car must still be sending its 0x333";
  startBMSLoggingRequest();
  EXPECT_EQ(waitForEnd(), "Przerwano żądanie BMS — samochód od 3 s nie wysyła ramki 0x333.");
  const auto sent = sentOnBus();
  ASSERT_GT(count333(sent), 0u);
  // The car's last 0x333 left before it stopped: no frame was built on a base older than 1 s.
  for (const auto& r : sent) EXPECT_LE(r.at, kStopsAfter + 1000ms + 150ms);
  const std::size_t n = sent.size();
  ASSERT_TRUE(drainUntil([] { return simNow() > kStopsAfter + 4500ms; }));
  EXPECT_EQ(sentOnBus().size(), n);
}

TEST_F(BMSRequestSimTest, ACarAskingForTheChargePortHoldsTheRequestAndTheStatusSaysSo) {
  // The car's 0x333 carries a charge-port request for some seconds after the
  // request starts, well within the 15 s a request may go without a send.
  static constexpr auto kAskingUntil = 8000ms;
  BrandSimRig rig(parkedCar(96, R"(, "own_333_request_until_ms": )" + std::to_string(kAskingUntil.count())));
  ASSERT_TRUE(rig.connection()) << rig.error();
  ASSERT_TRUE(waitForCar("3"));
  ASSERT_LT(simNow(), kAskingUntil - 2s) << "the request must start while the car still asks";
  startBMSLoggingRequest();
  EXPECT_TRUE(drainUntil([] { return pendingStatusText() == bmsRequestHeldStatusText(); }, 5s)) << pendingStatusText();
  EXPECT_EQ(pendingStatusText(),
            "Aktywny odczyt BMS — ramka 0x333 z samochodu zawiera żądanie portu ładowania; oczekiwanie na ramkę bez "
            "niego.");
  EXPECT_EQ(count333(sentOnBus()), 0u);
  // The car stops asking: the request goes out and the groups arrive.
  ASSERT_TRUE(drainUntil([] { return committedGroups() == 96; }, 15s)) << pendingStatusText();
  EXPECT_EQ(bmsRequestActive.load(), 1);
  EXPECT_EQ(pendingStatusText(), "Aktywny odczyt BMS — oczekiwanie na świeżą ramkę RX 0x333 z samochodu.");
  for (const auto& r : sentOnBus()) {
    EXPECT_GE(r.at, kAskingUntil);
    EXPECT_EQ(r.data, "48 00 20 00 00");
  }
}

// A car that never stops asking: nothing goes out, and the request ends like
// one that found no fresh frame, at its first step past 15 s, saying why.
TEST_F(BMSRequestSimTest, ACarAskingForTheChargePortThroughoutEndsTheRequestAfter15s) {
  BrandSimRig rig(parkedCar(96, R"(, "own_333_request_until_ms": 600000)"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  ASSERT_TRUE(waitForCar("3"));
  (void)takeBMSRequestEnded();
  startBMSLoggingRequest();
  EXPECT_TRUE(drainUntil([] { return pendingStatusText() == bmsRequestHeldStatusText(); }, 5s)) << pendingStatusText();
  EXPECT_EQ(waitForEnd(30s),
            "Przerwano żądanie BMS — nic nie wysłano przez 15 s: ramki 0x333 z samochodu zawierały żądanie portu "
            "ładowania.");
  EXPECT_EQ(count333(sentOnBus()), 0u);
  EXPECT_EQ(bmsRequestSentCount.load(), 0u);
  // The window's tick puts the start button's caption back.
  EXPECT_TRUE(takeBMSRequestEnded());
}

// The texts of a request that the car's charge-port request holds back: while
// it waits, and when it ends for it.
TEST(BMSRequestHeldStatus, SaysTheSameInEveryLanguage) {
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* texts[5];
  };
  const Case cases[] = {
      {"waiting", [] { return bmsRequestHeldStatusText(); },
       {"Aktywny odczyt BMS — ramka 0x333 z samochodu zawiera żądanie portu ładowania; oczekiwanie na ramkę bez niego.",
        "Active BMS reading — the vehicle's 0x333 frame carries a charge-port request; waiting for a frame without it.",
        "Aktiver BMS-Lesevorgang — der 0x333-Frame vom Fahrzeug enthält eine Ladeport-Anforderung; warte auf einen "
        "Frame ohne sie.",
        "Активное чтение BMS — кадр 0x333 от автомобиля содержит запрос порта зарядки; ожидание кадра без него.",
        "Aktivní čtení BMS — rámec 0x333 z vozidla obsahuje požadavek nabíjecího portu; čekání na rámec bez něj."}},
      {"ended after 15 s", [] { return bmsRequestHeldEndStatusText(15s); },
       {"Przerwano żądanie BMS — nic nie wysłano przez 15 s: ramki 0x333 z samochodu zawierały żądanie portu ładowania.",
        "BMS request stopped — nothing sent for 15 s: the vehicle's 0x333 frames carried a charge-port request.",
        "BMS-Anforderung abgebrochen — 15 s nichts gesendet: Die 0x333-Frames vom Fahrzeug enthielten eine "
        "Ladeport-Anforderung.",
        "Запрос BMS прерван — 15 с ничего не отправлено: кадры 0x333 от автомобиля содержали запрос порта зарядки.",
        "Požadavek BMS přerušen — 15 s nic neodesláno: rámce 0x333 z vozidla obsahovaly požadavek nabíjecího portu."}},
  };
  const int saved = uiLanguage.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int language = 0; language < 5; ++language) {
      uiLanguage.store(language);
      EXPECT_EQ(c.text(), c.texts[language]);
      // The status hand-off passes it on as it is.
      setStatus(c.text());
      EXPECT_EQ(takePendingStatus(), c.texts[language]);
    }
  }
  uiLanguage.store(saved);
}

struct RefusalCase {
  const char* name;
  std::string scenario;
  int profile;
  const char* carType;  // what the VIN gives, to wait for
  BMSInterlock interlock;
  const char* endText;
};

TEST_F(BMSRequestSimTest, EachInterlockEndsTheRequestWithItsTextAndWritesNothing) {
  const RefusalCase cases[] = {
      {"moving car", BrandSimRig::scenario("tesla_model3y", R"("cell_frames": "on_request")"), 0, "3",
       BMSInterlock::NotStanding,
       "Przerwano żądanie BMS — pojazd nie stoi (wymagany bieg P, prędkość do 1 km/h, brak stanu jazdy)."},
      {"platform unknown (7SA VIN)", parkedCar(96, R"(, "vin": "7SAYGDEE1NF300001")"), 0, "", BMSInterlock::No3YEvidence,
       "Przerwano żądanie BMS — brak potwierdzenia Tesli Model 3/Y (VIN lub profil Model 3/Y)."},
      {"legacy S/X", BrandSimRig::scenario("tesla_legacy_sx"), 0, "S", BMSInterlock::LegacySX,
       "Zatrzymano żądanie 0x333 — wykryto Tesla Legacy S/X."},
      {"Nissan profile", parkedCar(96), 4, "", BMSInterlock::OtherMakeProfile,
       "Błąd żądania BMS: aktywna transmisja Tesla jest zablokowana poza profilem Tesla"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setProfile(c.profile);
    BrandSimRig rig(c.scenario);
    ASSERT_TRUE(rig.connection()) << rig.error();
    if (*c.carType) {
      ASSERT_TRUE(waitForCar(c.carType));
    } else {
      ASSERT_TRUE(drainUntil([] { return canActive.load() == 1 && tesla333RxCount.load() + teslaBMSKnownFrameCount() > 0; }) ||
                  c.profile != 0);
      ASSERT_TRUE(drainUntil([] { return canActive.load() == 1; }));
      ASSERT_TRUE(drainUntil([] { return simNow() > 800ms; }));  // the VIN had its time
    }
    EXPECT_EQ(checkBMSInterlocks(currentBMSInterlockInputs()), c.interlock);
    startBMSLoggingRequest();
    EXPECT_EQ(waitForEnd(), c.endText);
    EXPECT_EQ(count333(sentOnBus()), 0u);
    EXPECT_EQ(bmsRequestSentCount.load(), 0u);
    testing::clearLiveSession();
    setProfile(0);
  }
}

}  // namespace
}  // namespace twk
