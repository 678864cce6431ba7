// The program's own pass-thru road end to end under Windows: discovery in the
// registry, the connection through the simulated driver library, the reader
// task, the pending queue and the timer's drain into the session store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "services/workspace.h"
#include "app/status.h"
#include "common/hex.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "link/j2534_discovery.h"
#include "link/no_frame.h"
#include "platform/win32/wide.h"
#include "sim/passthru_exports.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/can_reader.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using json = nlohmann::json;
using testing::DriverCopy;
using testing::DriverLibrary;
using testing::simDriverPath;

// 200 numbered frames on 0x132, one every 2 ms from 300 ms after the device
// opened (the channel is listening by then): count and order can be checked.
constexpr const char* kCountedScenario = R"({
  "name": "counted frames",
  "device": {"firmware_version": "SIM FW 1.2", "dll_version": "SIM DLL 3.4", "api_version": "04.04"},
  "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [
    {"type": "broadcast", "frames": [
      {"id": "0x132", "period_ms": 2, "offset_ms": 300, "count": 200, "counter_byte": 0, "data": "00 11 22 33 44 55 66 77"}]}]}]
})";

std::string utf8(const std::wstring& w) { return platform::narrow(w); }

// One driver library of the test's own, opened by the program, with the
// simulator's controls bound from the same library.
struct SimDriver {
  explicit SimDriver(const std::wstring& file = L"twk_passthru_sim.dll", const char* scenario = kCountedScenario)
      : copy(simDriverPath(file), L"road_sim.dll", scenario), controls(copy.path()) {
    device.Name = "TWK Road Sim";
    // Opening the same path gives the module that controls is bound to, so injected faults and the
    // call log concern the connection under test.
    device.DLLPath = utf8(copy.path());
    inject = controls.get<sim::TwkSimInjectFaultsFn>("TwkSimInjectFaults");
  }
  // A failed ASSERT leaves only this helper, not the calling test; gtest also requires the void
  // return type for it.
  void faults(const std::string& faultsJSON) {
    char error[256] = {};
    ASSERT_EQ(inject(faultsJSON.c_str(), error, sizeof error), 0) << error;
  }
  json log() {
    return json::parse(controls.log());
  }
  std::vector<std::string> callNames() {
    std::vector<std::string> names;
    // The named copy keeps the parsed log alive through the loop; looping over log()["calls"]
    // directly would refer into a temporary that is already gone before C++23.
    const json all = log();
    for (const auto& c : all["calls"]) names.push_back(c["function"].get<std::string>());
    return names;
  }
  Result<std::shared_ptr<J2534Connection>> open(const std::string& bus = "Standard OBD 6/14") {
    return openJ2534Device(device, 500000, bus);
  }

  // Must stay declared before controls, whose construction needs the path of the finished copy.
  DriverCopy copy;
  DriverLibrary controls;
  J2534Device device;
  sim::TwkSimInjectFaultsFn inject = nullptr;
};

// The store and the pending queue share framesMu, and the reader works on its own thread, so even
// a size is read under the lock.
std::size_t storedCount() {
  std::lock_guard lock(framesMu);
  return storedFrames.size();
}
std::size_t pendingCount() {
  std::lock_guard lock(framesMu);
  return pendingFrames.size();
}

// Polls every 10 ms, by default up to 500 times, and checks once more after the last sleep. Only
// the sleeps are counted, so a slow condition stretches the limit. The condition may do work on
// each call, as the ones that drain the queue do.
bool eventually(const std::function<bool()>& done, int milliseconds = 5000) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

// Registers one library of this build in the 64-bit registry view and an i686 one in the 32-bit
// view. Both must be listed, but a 64-bit process can't load the second, so it has to be marked
// and ranked accordingly.
TEST(PassThruRoad, DiscoveryFindsTheRegisteredDriversAndRanksTheOtherMachineLast) {
  const std::wstring own = simDriverPath();
  const std::wstring other = testing::besideTestProgram(L"..\\win32\\twk_passthru_sim.dll");  // the i686 build
  if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "the i686 tree is not built";
  testing::ScopedPassThruRegistration a(L"TWK Discovery Own", {{L"Name", L"TWK Discovery Own"},
                                                               {L"Vendor", L"Tarnwick Test"},
                                                               {L"FunctionLibrary", own}},
                                        testing::RegistryView::Bits64);
  testing::ScopedPassThruRegistration b(L"TWK Discovery Other", {{L"Name", L"TWK Discovery Other"},
                                                                 {L"Vendor", L"Tarnwick Test"},
                                                                 {L"FunctionLibrary", other}},
                                        testing::RegistryView::Bits32);
  ASSERT_EQ(a.status(), ERROR_SUCCESS);
  ASSERT_EQ(b.status(), ERROR_SUCCESS);

  auto [devices, err] = discoverJ2534Devices();
  EXPECT_FALSE(err);
  // The machine may have other drivers registered, so the two entries are looked up by name and
  // not by position; -1 means not found.
  int ownAt = -1, otherAt = -1;
  for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
    if (devices[i].Name == "TWK Discovery Own") ownAt = i;
    if (devices[i].Name == "TWK Discovery Other") otherAt = i;
  }
  ASSERT_GE(ownAt, 0);
  ASSERT_GE(otherAt, 0);
  const J2534Device& o = devices[ownAt];
  EXPECT_EQ(o.Vendor, "Tarnwick Test");
  // Compared through pathKey, since discovery may spell the path differently from the
  // registration.
  EXPECT_EQ(pathKey(o.DLLPath), pathKey(utf8(own)));
  EXPECT_EQ(o.Arch, "x64");
  EXPECT_TRUE(o.Compatible);
  EXPECT_EQ(o.Source, "rejestr 64-bit / FunctionLibrary");
  EXPECT_EQ(o.Registry, "SOFTWARE\\PassThruSupport.04.04\\TWK Discovery Own");
  const J2534Device& x = devices[otherAt];
  EXPECT_EQ(x.Arch, "x86");
  EXPECT_FALSE(x.Compatible);
  // rfind from position 0 is a test for the beginning; the rest of the source text is left open.
  EXPECT_EQ(x.Source.rfind("rejestr 32-bit", 0), 0u);
  EXPECT_LT(ownAt, otherAt);
  // From the first i686 entry on, no compatible device may follow, whatever else is registered.
  for (int i = otherAt; i < static_cast<int>(devices.size()); ++i) EXPECT_FALSE(devices[i].Compatible);
}

// Follows frames through the whole road in one connection: the counted broadcast in, two written
// frames out, a read error in between, and finally the order in which everything is closed.
TEST(PassThruRoad, FramesFlowFromTheDriverIntoTheSessionStore) {
  workspaceBrand = -1;
  clearFrames();  // the store counts only this driver's frames
  SimDriver sim;
  ASSERT_TRUE(sim.copy.ok());
  auto [c, err] = sim.open();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(c->firmwareVersion(), "SIM FW 1.2");
  EXPECT_EQ(c->dllVersion(), "SIM DLL 3.4");
  EXPECT_EQ(c->baud(), 500000u);
  // One filter for 11-bit and one for 29-bit identifiers.
  EXPECT_EQ(c->filterIDs().size(), 2u);
  // startReader() takes no argument, so the connection has to be stored before the reader starts.
  storeActiveConnection(c);

  startReader();
  ASSERT_TRUE(eventually([] { return pendingCount() > 0; }));  // the reader fills the queue
  // Timer ticks move the frames into the store.
  ASSERT_TRUE(eventually([] {
    // The test drains by itself in place of the timer. Each poll moves what has arrived so far,
    // until all 200 frames of the scenario are stored.
    drainPendingFrames();
    return storedCount() == 200;
  })) << storedCount() << " stored; status: " << pendingStatusText();
  const auto frames = snapshotStoredFrames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].ID, 0x132u);
    // The scenario's counter sits in byte 0 and runs from 0 to 199, so it never wraps in a uint8_t
    // and a lost, doubled or swapped frame shows at its index.
    EXPECT_EQ(frames[i].Data[0], static_cast<uint8_t>(i)) << i;  // in the order sent, none lost
    EXPECT_EQ(frames[i].Direction, FrameDirection::RX);
  }

  // A written frame reaches the bus with its identifier and bytes.
  const uint8_t request[] = {0x02, 0x21, 0x01};
  EXPECT_FALSE(c->WriteFrame(0x7E4, request));
  const uint8_t extended[] = {0x03, 0x22, 0xF1, 0x90};
  // Only the identifier is passed, so its value decides the format: 0x7E4 fits in 11 bits and goes
  // out as standard, 0x18DADBF1 doesn't and goes out as extended.
  EXPECT_FALSE(c->WriteFrame(0x18DADBF1, extended));
  const json sent = sim.log()["sent"];
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["id"], 0x7E4);
  EXPECT_EQ(sent[0]["data"], hexBytes(request));
  EXPECT_EQ(sent[0]["extended"], false);
  EXPECT_EQ(sent[1]["id"], 0x18DADBF1u);
  EXPECT_EQ(sent[1]["extended"], true);
  EXPECT_EQ(sent[1]["data"], hexBytes(extended));

  // A read error is reported and reading goes on.
  sim.faults(R"({"calls":[{"function":"PassThruReadMsgs","status":8,"description":"cable pulled"}]})");
  // The scripted description stands in the brackets; with an empty one, as in the tests below, the
  // name of the error code stands there instead.
  ASSERT_TRUE(eventually([] { return pendingStatusText() == "Błąd odczytu CAN: PassThruReadMsgs: kod 8 (cable pulled)"; }));
  EXPECT_EQ(readerRunning.load(), 1);
  sim.faults(R"({"calls":[{"function":"PassThruReadMsgs","message":{"id":"0x3D2","data":"AA BB"}}]})");
  ASSERT_TRUE(eventually([] {
    drainPendingFrames();
    // The broadcast ended after 200 frames, so the injected one is the only frame that can bring
    // the count to 201.
    return storedCount() == 201;
  }));
  EXPECT_EQ(snapshotStoredFrames().back().ID, 0x3D2u);

  // The reader is stopped before the connection is withdrawn and closed, so no read is under way
  // on a channel that is being shut. The local c keeps the object alive until then.
  stopReader();
  EXPECT_EQ(readerRunning.load(), 0);
  storeActiveConnection(nullptr);
  EXPECT_FALSE(c->Close());
  auto names = sim.callNames();
  ASSERT_GE(names.size(), 4u);
  // Closing undoes the opening in reverse: both filters, then the channel, then the device. Only
  // the last four calls are compared, because the number of reads before them varies.
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"PassThruStopMsgFilter", "PassThruStopMsgFilter", "PassThruDisconnect",
                                      "PassThruClose"}));
  EXPECT_FALSE(c->Close());
  EXPECT_EQ(sim.callNames().size(), names.size());  // the second close calls nothing
}

struct OpenFailure {
  const char* faults;
  const char* bus;
  std::string text;
};

TEST(PassThruRoad, EachScriptedFailureOfOpeningGivesItsText) {
  // With times 0 each PassThruOpen fails, so the first text lists every device name tried,
  // starting with NULL. The pin failure needs the 3/11 bus, where the pins are set through
  // PassThruIoctl. The last case shows that blanks around a driver's description are trimmed.
  const OpenFailure cases[] = {
      {R"({"calls":[{"function":"PassThruOpen","status":8,"times":0,"description":""}]})", "Standard OBD 6/14",
       "NULL → PassThruOpen: kod 8 (ERR_DEVICE_NOT_CONNECTED) | TWK Road Sim → PassThruOpen: kod 8 "
       "(ERR_DEVICE_NOT_CONNECTED) | MongoosePro JLR → PassThruOpen: kod 8 (ERR_DEVICE_NOT_CONNECTED) | JLR VCI → "
       "PassThruOpen: kod 8 (ERR_DEVICE_NOT_CONNECTED)"},
      {R"({"calls":[{"function":"PassThruConnect","status":25,"times":2,"description":"no such rate"}]})", "Standard OBD 6/14",
       "PassThruConnect: kod 25 (no such rate)"},
      {R"({"calls":[{"function":"PassThruIoctl","status":19,"description":""}]})", "Alternatywny OBD 3/11",
       "PassThruIoctl J1962_PINS=3/11: kod 19 (ERR_PIN_INVALID)"},
      {R"({"calls":[{"function":"PassThruStartMsgFilter","status":12,"description":"  filters full "}]})",
       "Standard OBD 6/14", "PassThruStartMsgFilter 11-bit: kod 12 (filters full)"},
  };
  for (const auto& k : cases) {
    // A new library copy for each case, so the call counts below belong to one failure only.
    SimDriver sim;
    ASSERT_TRUE(sim.copy.ok());
    sim.faults(k.faults);
    auto [c, err] = sim.open(k.bus);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(err.text(), k.text);
    // Nothing is left open.
    int opened = 0, closed = 0, connected = 0, disconnected = 0;
    const json all = sim.log();
    for (const auto& call : all["calls"]) {
      const std::string f = call["function"];
      const bool ok = call["status"] == 0;
      // Opens and connects count only when they succeeded, closes and disconnects on every call.
      // When all opens are refused, both sides must therefore be 0: nothing may be closed that was
      // never opened.
      opened += f == "PassThruOpen" && ok;
      closed += f == "PassThruClose";
      connected += f == "PassThruConnect" && ok;
      disconnected += f == "PassThruDisconnect";
    }
    EXPECT_EQ(opened, closed) << k.text;
    EXPECT_EQ(connected, disconnected) << k.text;
  }
}

TEST(PassThruRoad, ScriptedFailuresAfterOpeningGiveTheirTexts) {
  SimDriver sim;
  ASSERT_TRUE(sim.copy.ok());
  // The second filter (29-bit) refused: the connection stands with one filter.
  sim.faults(R"({"calls":[{"function":"PassThruStartMsgFilter","skip":1,"status":12,"description":""}]})");
  auto [c, err] = sim.open();
  ASSERT_FALSE(err) << err.text();
  // The fault skips the first filter call, so the 11-bit filter stands. The refusal of the other
  // is kept as text and doesn't fail the opening.
  EXPECT_EQ(c->filterIDs().size(), 1u);
  EXPECT_EQ(c->extendedFilterError(), "PassThruStartMsgFilter 29-bit: kod 12 (ERR_EXCEEDED_LIMIT)");

  const uint8_t data[] = {1, 2, 3};
  sim.faults(R"({"calls":[{"function":"PassThruWriteMsgs","status":17,"description":""}]})");
  EXPECT_EQ(c->WriteFrame(0x7E4, data).text(), "PassThruWriteMsgs 0x7E4: kod 17 (ERR_BUFFER_FULL)");
  sim.faults(R"({"calls":[{"function":"PassThruWriteMsgs","num_msgs":0}]})");
  // The driver reports no error but says that 0 messages were written; the count alone makes this
  // a failure.
  EXPECT_EQ(c->WriteFrame(0x7E4, data).text(), "PassThruWriteMsgs wysłał 0 z 1 ramek");
  sim.faults(R"({"calls":[{"function":"PassThruReadMsgs","message":{"id":"0x123","data_size":3}}]})");
  // A CAN message in J2534 begins with four identifier bytes, so one of 3 bytes can't name a
  // frame. It counts as no frame rather than as a read error.
  EXPECT_TRUE(c->ReadFrame(100).error.is(errNoFrame));
  sim.faults(R"({"calls":[{"function":"PassThruReadMsgs","message":{"id":"0x123","data":"01 02","rx_status":1}}]})");
  auto [echo, echoErr] = c->ReadFrame(100);
  ASSERT_FALSE(echoErr) << echoErr.text();
  // Bit 0 of the receive status marks the driver's echo of a sent message, so the frame is stored
  // as TX.
  EXPECT_EQ(echo.Direction, FrameDirection::TX);

  sim.faults(R"({"calls":[{"function":"PassThruStopMsgFilter","status":22,"description":""},
                          {"function":"PassThruDisconnect","status":2,"description":""},
                          {"function":"PassThruClose","status":26,"description":"gone"}]})");
  // All three steps fail, yet each is still tried and the texts are joined in call order. The
  // filter appears once because only one was set.
  EXPECT_EQ(c->Close().text(),
            "PassThruStopMsgFilter: kod 22 (ERR_INVALID_FILTER_ID); PassThruDisconnect: kod 2 "
            "(ERR_INVALID_CHANNEL_ID); PassThruClose: kod 26 (gone)");
  // Even a failed close gives up its handles, so a second one has nothing to report and writing
  // finds no channel.
  EXPECT_FALSE(c->Close());
  EXPECT_EQ(c->WriteFrame(0x7E4, data).text(), "brak aktywnego kanału J2534");
}

TEST(PassThruRoad, LibrariesLackingFunctions) {
  {
    // Without the filter function no connection can be made, so opening itself fails. Only the
    // beginning of the text is compared, since the system's own message follows it and is kept as
    // the cause.
    SimDriver sim(L"twk_passthru_sim_no_filter.dll");
    ASSERT_TRUE(sim.copy.ok());
    auto [c, err] = sim.open();
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(err.text().rfind("DLL nie eksportuje PassThruStartMsgFilter: ", 0), 0u) << err.text();
    EXPECT_TRUE(err.cause());
  }
  {
    // A missing write function doesn't prevent opening; it is reported by the first WriteFrame,
    // and closing still works.
    SimDriver sim(L"twk_passthru_sim_no_write.dll");
    ASSERT_TRUE(sim.copy.ok());
    auto [c, err] = sim.open();
    ASSERT_FALSE(err) << err.text();
    const uint8_t data[] = {1};
    EXPECT_EQ(c->WriteFrame(0x123, data).text(), "DLL nie eksportuje PassThruWriteMsgs");
    EXPECT_FALSE(c->Close());
  }
  // The path is reported as not found before any driver function is looked up.
  J2534Device missing;
  missing.DLLPath = "C:\\no\\such\\driver.dll";
  EXPECT_EQ(openJ2534Device(missing, 500000, "Standard OBD 6/14").error.text(),
            "nie znaleziono DLL: C:\\no\\such\\driver.dll");
}

}  // namespace
}  // namespace twk
