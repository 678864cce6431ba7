// The simulated interface's J2534 behaviour: what the program's connection
// code meets (statuses, filters, pins, loopback, blocking reads, texts, faults).
#include "sim/passthru_sim.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "sim/scenario.h"
#include "sim/tests/j2534_tester.h"

namespace twk::sim {
namespace {

using testing::canMsg;
using testing::J2534Tester;
using json = nlohmann::json;
namespace jc = twk::j2534;

// One frame every 10 ms on each bus: 0x100 (11-bit) and 0x18FF0010 (29-bit)
// on 6/14, 0x300 on 3/11, which runs at 250 kbit/s.
constexpr const char* kTwoBuses = R"({
  "clock": "virtual",
  "device": {"firmware_version": "FW 7", "dll_version": "DLL 8", "api_version": "04.04"},
  "buses": [
    {"pins": "6/14", "nodes": [{"type": "broadcast", "frames": [
       {"id": "0x100", "period_ms": 10, "data": "01 02"},
       {"id": "0x18FF0010", "period_ms": 10, "offset_ms": 5, "data": "0A"}]}]},
    {"pins": "3/11", "bitrate": 250000, "nodes": [{"type": "broadcast", "frames": [
       {"id": "0x300", "period_ms": 10, "data": "03"}]}]}
  ]})";

// Gives a test a driver of its own. A scenario error is recorded as a failure but does not stop
// the test, so the caller still gets the pointer and must check it where null is possible. The
// move is needed because a structured binding is not moved implicitly on return.
std::unique_ptr<SimPassThru> driverFor(const std::string& scenario) {
  auto [d, err] = makeSimPassThru(scenario);
  EXPECT_FALSE(err) << err.text();
  return std::move(d);
}

// Makes a fixed number of reads, each waiting up to 50 ms. A read that brings no frame adds
// nothing, so the list can be shorter than the number of reads.
std::vector<uint32_t> idsRead(J2534Tester& t, int reads) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < reads; ++i)
    if (auto r = t.read(50)) ids.push_back(r->id);
  return ids;
}

TEST(SimPassThru, OpenConnectAndStatusesOfWrongUse) {
  auto d = driverFor(kTwoBuses);
  uint32_t device = 0, channel = 0, other = 0;
  EXPECT_EQ(d->open(nullptr, nullptr), jc::kErrNullParameter);
  ASSERT_EQ(d->open("MongoosePro JLR", &device), 0);
  // One open at a time: the device stays in use until it is closed.
  EXPECT_EQ(d->open(nullptr, &other), jc::kErrDeviceInUse);
  EXPECT_EQ(d->connect(device + 1, jc::kProtocolCAN, 0, 500000, &channel), jc::kErrInvalidDeviceID);
  EXPECT_EQ(d->connect(device, 6, 0, 500000, &channel), jc::kErrInvalidProtocolID);
  EXPECT_EQ(d->connect(device, jc::kProtocolCAN, 0, 123456, &channel), jc::kErrInvalidBaudrate);
  ASSERT_EQ(d->connect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  // The limit holds for the protocol, not for the device: a plain CAN channel can be opened beside
  // a pin-switched one, as a later test does.
  EXPECT_EQ(d->connect(device, jc::kProtocolCAN, 0, 500000, &other), jc::kErrChannelInUse);
  jc::PassThruMsg m{};
  uint32_t n = 1;
  EXPECT_EQ(d->readMsgs(channel + 7, &m, &n, 0), jc::kErrInvalidChannelID);
  // Zero is refused like an unknown number, so a channel variable that was never filled cannot
  // reach a real channel.
  EXPECT_EQ(d->readMsgs(0, &m, &n, 0), jc::kErrInvalidChannelID);
  EXPECT_EQ(d->stopMsgFilter(channel, 99), jc::kErrInvalidFilterID);
  EXPECT_EQ(d->unsupported("PassThruStartPeriodicMsg"), jc::kErrNotSupported);
  EXPECT_EQ(d->disconnect(channel), 0);
  // An identifier ends with its channel or device. Using it a second time is an error, not a
  // repeated success.
  EXPECT_EQ(d->disconnect(channel), jc::kErrInvalidChannelID);
  EXPECT_EQ(d->close(device), 0);
  EXPECT_EQ(d->close(device), jc::kErrInvalidDeviceID);
}

TEST(SimPassThru, ReadVersionAndLastErrorTexts) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  t.open();
  char fw[128] = {}, dll[128] = {}, api[128] = {};
  ASSERT_EQ(d->readVersion(t.device, fw, dll, api), 0);
  EXPECT_STREQ(fw, "FW 7");
  EXPECT_STREQ(dll, "DLL 8");
  EXPECT_STREQ(api, "04.04");
  uint32_t channel = 0;
  // The tester's open has already connected CAN, so this connect fails on purpose and leaves a
  // text to ask for.
  d->connect(t.device, jc::kProtocolCAN, 0, 500000, &channel);
  EXPECT_EQ(t.lastError(), "protocol 0x5 is already connected");
  // Asking again gives the same text: GetLastError does not clear it.
  EXPECT_EQ(t.lastError(), "protocol 0x5 is already connected");
}

TEST(SimPassThru, WithoutAPassFilterNothingIsReceived) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  // Opened and connected by hand, because the tester's own open also sets pass filters.
  ASSERT_EQ(d->open(nullptr, &t.device), 0);
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, 0, 500000, &t.channel), 0);
  // The bus sends frames throughout these 100 ms, but none gets past a channel without filters. A
  // read that waited ends in a timeout, while one with timeout 0 reports an empty buffer.
  EXPECT_FALSE(t.read(100));
  EXPECT_EQ(t.lastStatus, jc::kErrTimeout);
  EXPECT_FALSE(t.read(0));
  EXPECT_EQ(t.lastStatus, jc::kErrBufferEmpty);
}

TEST(SimPassThru, PassFiltersChooseTheIdentifierLength) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  ASSERT_EQ(d->open(nullptr, &t.device), 0);
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, 0, 500000, &t.channel), 0);
  ASSERT_EQ(t.passAll(0), 0);
  // Both identifiers are on the bus, yet a filter with flags 0 lets only the 11-bit one through.
  for (uint32_t id : idsRead(t, 6)) EXPECT_EQ(id, 0x100u);
  ASSERT_EQ(t.passAll(jc::kCAN29BitID), 0);
  // The second filter adds to the first. The two frames are sent 5 ms apart in turn, so six reads
  // meet both.
  const auto both = idsRead(t, 6);
  EXPECT_NE(std::find(both.begin(), both.end(), 0x18FF0010u), both.end());
  EXPECT_NE(std::find(both.begin(), both.end(), 0x100u), both.end());
}

TEST(SimPassThru, AStrictInterfaceCarriesTheIdentifierLengthsTheConnectNamed) {
  const std::string api = "\"api_version\": \"04.04\"";
  std::string strict = kTwoBuses;
  // Adds the strict key right behind the version, so the two scenarios differ in nothing else. If
  // that text in kTwoBuses is reworded, find returns npos and replace throws.
  strict.replace(strict.find(api), api.size(), api + ", \"strict_id_flags\": true");
  struct Case {
    const char* name;
    // A reference, so the strings behind it must outlive the table.
    const std::string& scenario;
    uint32_t flags;
    bool hears11, hears29;
  };
  const std::string lenient = kTwoBuses;
  const Case cases[] = {
      {"lenient, no flags", lenient, 0, true, true},
      {"strict, no flags", strict, 0, true, false},
      {"strict, both", strict, jc::kCANIDBoth, true, true},
      {"strict, 29-bit", strict, jc::kCAN29BitID, false, true},
  };
  for (const auto& c : cases) {
    auto d = driverFor(c.scenario);
    ASSERT_NE(d, nullptr) << c.name;
    J2534Tester t(*d);
    ASSERT_EQ(d->open(nullptr, &t.device), 0);
    ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, c.flags, 500000, &t.channel), 0) << c.name;
    // Filters for both identifier lengths are set in each case, so a length that is not heard was
    // held back by the connect flags. On a strict interface flags 0 mean 11-bit only, and
    // kCAN29BitID alone means 29-bit only.
    ASSERT_EQ(t.passAll(0), 0);
    ASSERT_EQ(t.passAll(jc::kCAN29BitID), 0);
    const auto ids = idsRead(t, 8);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x100u) > 0, c.hears11) << c.name;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x18FF0010u) > 0, c.hears29) << c.name;
    // What the channel cannot carry it cannot send either.
    EXPECT_EQ(t.write(0x18DADBF1, "02 10 03", true) == 0, c.hears29) << c.name;
  }
}

TEST(SimPassThru, MaskPatternAndBlockFilters) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  ASSERT_EQ(d->open(nullptr, &t.device), 0);
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, 0, 500000, &t.channel), 0);
  // Exactly 0x18FF0010 with first data byte 0x0A.
  jc::PassThruMsg mask = canMsg(jc::kProtocolCAN, 0x1FFFFFFF, "FF", jc::kCAN29BitID);
  // A frame passes when its bits under the mask equal the pattern. This mask covers all 29
  // identifier bits and the first data byte, so 18FF0010 with 0A passes and 0x100 does not.
  jc::PassThruMsg pattern = canMsg(jc::kProtocolCAN, 0x18FF0010, "0A", jc::kCAN29BitID);
  uint32_t id = 0;
  ASSERT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &mask, &pattern, nullptr, &id), 0);
  const auto r = t.read(50);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, 0x18FF0010u);
  EXPECT_TRUE(r->extended);
  EXPECT_EQ(r->rxStatus, jc::kCAN29BitID);
  EXPECT_EQ(r->data, "0A");
  // A pattern on a data byte the frame does not match passes nothing.
  ASSERT_EQ(d->stopMsgFilter(t.channel, id), 0);
  pattern = canMsg(jc::kProtocolCAN, 0x18FF0010, "0B", jc::kCAN29BitID);
  ASSERT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &mask, &pattern, nullptr, &id), 0);
  EXPECT_FALSE(t.read(50));
  // Pass everything 11-bit but block 0x100.
  ASSERT_EQ(t.passAll(0), 0);
  jc::PassThruMsg blockMask = canMsg(jc::kProtocolCAN, 0x7FF, "", 0);
  jc::PassThruMsg blockPattern = canMsg(jc::kProtocolCAN, 0x100, "", 0);
  // Frame 0x100 now matches a pass filter and a block filter, and the block wins. The 29-bit frame
  // still fails on 0B against 0A, so the read below stays empty.
  ASSERT_EQ(d->startMsgFilter(t.channel, jc::kBlockFilter, &blockMask, &blockPattern, nullptr, &id), 0);
  EXPECT_FALSE(t.read(50));
}

TEST(SimPassThru, FilterArgumentsAreChecked) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  ASSERT_EQ(d->open(nullptr, &t.device), 0);
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, 0, 500000, &t.channel), 0);
  jc::PassThruMsg mask = canMsg(jc::kProtocolCAN, 0, "", 0), pattern = mask, shortPattern = mask;
  // Three bytes cannot hold the four identifier bytes, and the size no longer equals the mask's.
  shortPattern.DataSize = 3;
  jc::PassThruMsg otherProtocol = canMsg(6, 0, "", 0);
  uint32_t id = 0;
  EXPECT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, nullptr, &pattern, nullptr, &id), jc::kErrNullParameter);
  EXPECT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &mask, &shortPattern, nullptr, &id), jc::kErrInvalidMsg);
  EXPECT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &otherProtocol, &pattern, nullptr, &id),
            jc::kErrMsgProtocolID);
  EXPECT_EQ(d->startMsgFilter(t.channel, jc::kFlowControlFilter, &mask, &pattern, &pattern, &id),
            jc::kErrNotSupported);
  // Ten filters fit on a channel and equal ones count separately. The refused attempts above took
  // no place, or the tenth start would fail.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &mask, &pattern, nullptr, &id), 0);
  EXPECT_EQ(d->startMsgFilter(t.channel, jc::kPassFilter, &mask, &pattern, nullptr, &id), jc::kErrExceededLimit);
}

TEST(SimPassThru, AWrongBitRateHearsASilentBusAndReachesNobody) {
  const char* scenario = R"({"clock": "virtual", "buses": [{"pins": "6/14", "nodes": [
      {"type": "broadcast", "frames": [{"id": "0x100", "period_ms": 10, "data": "01"}]},
      {"type": "diagnostic", "request_id": "0x7E0", "response_id": "0x7E8",
       "services": [{"request": "3E 00", "reply": "7E 00"}]}]}]})";
  auto d = driverFor(scenario);
  J2534Tester t(*d);
  // The scenario names no bit rate, so the bus runs at the default 500 kbit/s while this channel
  // listens at 250.
  t.open(jc::kProtocolCAN, 250000);
  EXPECT_FALSE(t.read(200));
  EXPECT_EQ(t.lastStatus, jc::kErrTimeout);
  ASSERT_EQ(t.write(0x7E0, "02 3E 00"), 0);  // the interface sends it; the bus does not take it
  EXPECT_FALSE(t.readFrom(0x7E8, 200));
  const json sent = json::parse(d->logJSON())["sent"];
  ASSERT_EQ(sent.size(), 1u);
  // The log keeps a frame that left the interface but was not carried, and on_bus tells the two
  // apart.
  EXPECT_FALSE(sent[0]["on_bus"]);
  // At the right rate the same request is answered.
  ASSERT_EQ(t.setConfig(jc::kConfigDataRate, 500000), 0);
  ASSERT_EQ(t.write(0x7E0, "02 3E 00"), 0);
  EXPECT_TRUE(t.readFrom(0x7E8, 200));
}

TEST(SimPassThru, LoopbackEchoesSentFramesMarkedTX) {
  // There are no nodes here, so a frame that is received can only be an echo.
  auto d = driverFor(R"({"clock": "virtual"})");
  J2534Tester t(*d);
  t.open();
  ASSERT_EQ(t.write(0x333, "01 02 03 04 05"), 0);
  EXPECT_FALSE(t.read(50)) << "loopback is off by default";
  ASSERT_EQ(t.setConfig(jc::kConfigLoopback, 1), 0);
  // Loopback applies to frames sent after it is switched on. The earlier 0x333 is not delivered
  // late, so the next read gets this frame.
  ASSERT_EQ(t.write(0x18DADBF1, "02 10 01", true), 0);
  const auto echo = t.read(50);
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->id, 0x18DADBF1u);
  EXPECT_EQ(echo->data, "02 10 01");
  // An echo keeps the flag for its identifier length beside the transmit mark, so a program has to
  // test bits instead of comparing with a single value.
  EXPECT_EQ(echo->rxStatus, jc::kRxTxEcho | jc::kCAN29BitID);
  ASSERT_EQ(t.setConfig(jc::kConfigLoopback, 0), 0);
  ASSERT_EQ(t.write(0x333, "01"), 0);
  EXPECT_FALSE(t.read(50));
}

TEST(SimPassThru, PinSwitchedChannelListensOnThePinsItSelected) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  ASSERT_EQ(d->open(nullptr, &t.device), 0);
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCANPinSwitched, 0, 250000, &t.channel), 0);
  // The connect was made by hand, so the tester has to be told which protocol its channel uses.
  t.protocol = jc::kProtocolCANPinSwitched;
  t.passAll(0);
  EXPECT_EQ(t.write(0x7E0, "01"), jc::kErrPinInvalid) << "no pins chosen yet";
  EXPECT_FALSE(t.read(50));
  // A pin value holds one pin in each byte, so 0x0102 asks for pins 1 and 2, which carry no bus
  // here. The refusal does not stop the valid choice that follows.
  EXPECT_EQ(t.selectPins(0x0102), jc::kErrPinInvalid);
  ASSERT_EQ(t.selectPins(jc::kPins3And11), 0);
  // Pins 3 and 11 carry only 0x300, and the channel's 250 kbit/s matches that bus. Nothing from
  // 6/14 may show up.
  for (uint32_t id : idsRead(t, 4)) EXPECT_EQ(id, 0x300u);
  // The value starts at 0, so the pins compared below can only have been written by the driver.
  // GetConfig fills the input list in place and needs no output argument.
  jc::SConfig c{jc::kConfigJ1962Pins, 0};
  jc::SConfigList list{1, &c};
  ASSERT_EQ(d->ioctl(t.channel, jc::kIoctlGetConfig, &list, nullptr), 0);
  EXPECT_EQ(c.Value, jc::kPins3And11);

  // On a plain CAN channel the pins cannot be chosen.
  J2534Tester plain(*d);
  // Borrows the open device, because a second open would be refused.
  plain.device = t.device;
  ASSERT_EQ(d->connect(t.device, jc::kProtocolCAN, 0, 500000, &plain.channel), 0);
  EXPECT_EQ(plain.selectPins(jc::kPins3And11), jc::kErrNotSupported);
}

TEST(SimPassThru, SentFramesAreLoggedWithTheirFlags) {
  auto d = driverFor(R"({"clock": "virtual"})");
  J2534Tester t(*d);
  t.open();
  ASSERT_EQ(t.write(0x18DADBF1, "02 21 01 00 00 00 00 00", true), 0);
  ASSERT_EQ(t.write(0x7FF, "30 00 00"), 0);
  EXPECT_EQ(t.write(0x800, "00"), jc::kErrInvalidMsg) << "an 11-bit message cannot carry 0x800";
  // Nine data bytes exceed the eight a CAN frame can carry. The count goes in as 1 and comes back
  // as 0, which tells the caller that no message was taken.
  jc::PassThruMsg tooLong = canMsg(jc::kProtocolCAN, 0x123, "00 01 02 03 04 05 06 07 08", 0);
  uint32_t n = 1;
  EXPECT_EQ(d->writeMsgs(t.channel, &tooLong, &n, 100), jc::kErrInvalidMsg);
  EXPECT_EQ(n, 0u);
  const json sent = json::parse(d->logJSON())["sent"];
  // Four writes were tried and two are logged: a message refused for its form leaves no entry
  // under sent.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["id"], 0x18DADBF1u);
  EXPECT_EQ(sent[0]["extended"], true);
  EXPECT_EQ(sent[0]["tx_flags"], jc::kCAN29BitID);
  EXPECT_EQ(sent[0]["data"], "02 21 01 00 00 00 00 00");
  EXPECT_EQ(sent[0]["bus"], "6/14");
  EXPECT_EQ(sent[1]["id"], 0x7FFu);
  EXPECT_EQ(sent[1]["tx_flags"], 0u);
}

TEST(SimPassThru, CallLogShowsWhatTheProgramAsked) {
  auto d = driverFor(R"({"clock": "virtual"})");
  J2534Tester t(*d);
  t.open(jc::kProtocolCANPinSwitched);
  const json calls = json::parse(d->logJSON())["calls"];
  std::vector<std::string> functions;
  for (const auto& c : calls) functions.push_back(c["function"]);
  // For a pin-switched channel the tester adds an ioctl for the pins between the connect and the
  // two filters, one filter for each identifier length.
  EXPECT_EQ(functions, (std::vector<std::string>{"PassThruOpen", "PassThruConnect", "PassThruIoctl",
                                                 "PassThruStartMsgFilter", "PassThruStartMsgFilter"}));
  EXPECT_TRUE(calls[0]["args"]["name"].is_null());
  EXPECT_EQ(calls[1]["args"]["protocol"], jc::kProtocolCANPinSwitched);
  // Each inner list is a parameter number and its value. Here 779 is 0x030B, that is 3 * 256 + 11,
  // for pins 3 and 11.
  EXPECT_EQ(calls[2]["args"]["params"], json::parse("[[32769, 779]]"));
  EXPECT_EQ(calls[4]["args"]["pattern_tx_flags"], jc::kCAN29BitID);
  // Four zero bytes compare no identifier bit, so the filter admits all identifiers of its length.
  EXPECT_EQ(calls[4]["args"]["mask"], "00000000");
}

TEST(SimPassThru, ScriptedFailuresHitTheChosenCalls) {
  auto d = driverFor(R"({"clock": "virtual", "faults": {"calls": [
      {"function": "PassThruOpen", "status": 8, "times": 2, "description": "  no interface  "},
      {"function": "PassThruConnect", "skip": 1, "status": 25, "description": ""}]}})");
  uint32_t device = 0, channel = 0;
  char text[256];
  // With times 2 the first two opens fail with status 8, whatever name they pass, and the third
  // succeeds.
  EXPECT_EQ(d->open(nullptr, &device), jc::kErrDeviceNotConnected);
  d->getLastError(text);
  EXPECT_STREQ(text, "  no interface  ");
  EXPECT_EQ(d->open("JLR VCI", &device), jc::kErrDeviceNotConnected);
  ASSERT_EQ(d->open("MongoosePro JLR", &device), 0);
  ASSERT_EQ(d->connect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  // With skip 1 the first connect passes, the second fails with 25 and the third passes again.
  // Without this disconnect the third would find the protocol in use.
  d->disconnect(channel);
  EXPECT_EQ(d->connect(device, jc::kProtocolCAN, 0, 500000, &channel), jc::kErrInvalidBaudrate);
  EXPECT_EQ(d->getLastError(text), 0);
  EXPECT_STREQ(text, "") << "an empty description leaves the program to name the status";
  EXPECT_EQ(d->connect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  std::vector<json> opens;
  // The parsed log gets a name because the loop walks through a part of it. A temporary could be
  // destroyed before the loop ran.
  const json log = json::parse(d->logJSON());
  for (const auto& c : log["calls"])
    if (c["function"] == "PassThruOpen") opens.push_back(c);
  ASSERT_EQ(opens.size(), 3u);
  // Scripted failures are logged like real calls and carry a mark, so a test can tell them apart.
  EXPECT_EQ(opens[0]["args"]["scripted"], true);
  EXPECT_EQ(opens[1]["args"]["name"], "JLR VCI");
  EXPECT_EQ(opens[2]["status"], 0);
}

TEST(SimPassThru, ScriptedResultsOfReadsAndWrites) {
  auto d = driverFor(R"({"clock": "virtual"})");
  J2534Tester t(*d);
  t.open();
  // Each rule counts the reads for itself, including those another rule answers. So read 1 gets
  // the first message, read 2 the one with skip 1, and read 3 the empty result with skip 2.
  ASSERT_FALSE(applySimFaults(*d, R"({"calls": [
      {"function": "PassThruReadMsgs", "message": {"id": "0x7E8", "data": "01 02", "data_size": 3}},
      {"function": "PassThruReadMsgs", "skip": 1, "message": {"id": "0x123", "data": "", "rx_status": 1}},
      {"function": "PassThruReadMsgs", "skip": 2, "num_msgs": 0},
      {"function": "PassThruWriteMsgs", "num_msgs": 0}]})"));
  jc::PassThruMsg m{};
  uint32_t n = 1;
  ASSERT_EQ(d->readMsgs(t.channel, &m, &n, 100), 0);
  EXPECT_EQ(n, 1u);
  // Four identifier bytes and two data bytes would make 6. The scripted size replaces that, giving
  // the program a message too short for its own identifier.
  EXPECT_EQ(m.DataSize, 3u);
  n = 1;
  ASSERT_EQ(d->readMsgs(t.channel, &m, &n, 100), 0);
  // With no data the size is just the four identifier bytes.
  EXPECT_EQ(m.DataSize, 4u);
  EXPECT_EQ(m.RxStatus, jc::kRxTxEcho);
  n = 1;
  ASSERT_EQ(d->readMsgs(t.channel, &m, &n, 100), 0);
  // The status is success but no message came, so a program has to look at the count as well.
  EXPECT_EQ(n, 0u);
  jc::PassThruMsg w = canMsg(jc::kProtocolCAN, 0x7E0, "01", 0);
  n = 1;
  ASSERT_EQ(d->writeMsgs(t.channel, &w, &n, 100), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(json::parse(d->logJSON())["sent"].empty()) << "nothing went out";
}

TEST(SimPassThru, FaultTextsNameTheirPlace) {
  auto d = driverFor(R"({"clock": "virtual"})");
  // Each text holds one mistake, and the wanted part of the message includes its place. A misspelt
  // key such as time for times is refused instead of ignored, so a fault cannot quietly lose a
  // setting.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"calls": [{"function": "PassThruRead", "status": 8}]})", "calls[0]: function names a J2534 function"},
      {R"({"calls": [{"function": "PassThruOpen", "num_msgs": 0}]})", "calls[0]: num_msgs is for"},
      {R"({"calls": [{"function": "PassThruOpen", "status": 8, "time": 2}]})", "calls[0].time: unknown key"},
      {R"({"buses": {"6/14": {"drop_rate": 2}}})", "buses.6/14: drop_rate is a share"},
      {R"({"unplugged": "yes"})", "unplugged: not true or false"},
      {R"([1, 2])", "faults: must be a JSON object"},
  };
  for (const auto& [text, want] : cases) {
    const Error e = applySimFaults(*d, text);
    EXPECT_NE(e.text().find(want), std::string::npos) << text << " gave " << e.text();
  }
}

TEST(SimPassThru, UnpluggingEndsEverything) {
  auto d = driverFor(kTwoBuses);
  J2534Tester t(*d);
  t.open();
  // The moment is given on the driver's own clock, hence the sum with now().
  d->unplugAt(d->now() + std::chrono::milliseconds(300));
  // A read waiting past the moment of the unplug ends at that moment.
  while (t.read(1000)) {
  }
  // Frames keep arriving every few milliseconds, so the loop runs until the unplug and ends with
  // its status, not with a timeout.
  EXPECT_EQ(t.lastStatus, jc::kErrDeviceNotConnected);
  EXPECT_EQ(t.write(0x7E0, "01"), jc::kErrDeviceNotConnected);
  uint32_t device = 0;
  EXPECT_EQ(d->open(nullptr, &device), jc::kErrDeviceNotConnected);
  d->setUnplugged(false);
  // Plugging in again does not bring back the earlier open: the program has to open and connect
  // anew.
  ASSERT_EQ(d->open(nullptr, &device), 0);
  EXPECT_EQ(t.write(0x7E0, "01"), jc::kErrInvalidChannelID) << "the old channel is gone";
}

TEST(SimPassThru, RealTimeReadWakesWhenAFrameArrives) {
  auto d = driverFor(R"({})");
  J2534Tester t(*d);
  t.open();
  // The bus is silent, so the reader can only be woken by the echo of the frame the second thread
  // writes.
  ASSERT_EQ(t.setConfig(jc::kConfigLoopback, 1), 0);
  std::thread writer([&] {
    EXPECT_TRUE(d->waitUntilAReadWaits(std::chrono::seconds(10)));  // the read below is blocked by now
    t.write(0x321, "AA");
  });
  const auto r = t.read(10000);  // blocked until the echo, long before the timeout
  // The join comes before the ASSERT because a failed ASSERT leaves the test at once, and
  // destroying a thread that was not joined ends the process.
  writer.join();
  ASSERT_TRUE(r) << t.lastStatus;
  EXPECT_EQ(r->id, 0x321u);
}

TEST(SimPassThru, RealTimeReadTimesOutOnASilentBus) {
  auto d = driverFor(R"({})");
  J2534Tester t(*d);
  t.open();
  EXPECT_FALSE(t.read(30));
  EXPECT_EQ(t.lastStatus, jc::kErrTimeout);
  // Only a lower bound is checked: a busy machine may wake the read late, but it must not return
  // before its timeout.
  EXPECT_GE(d->now(), std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace twk::sim
