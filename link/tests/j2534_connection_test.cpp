/*
 * Tests opening, reading, writing and closing a J2534 connection against an in-process fake
 * driver. A script tells the fake which exports are missing, which calls fail and what a read
 * returns; the fake logs the calls it gets, so tests can compare call order as well as error text.
 * When a required step of opening fails, the steps already done must be undone before the error is
 * returned. The tests on locking run a reader on a second thread and check that writing, closing
 * and asking for the state work beside it.
 */
#include "link/j2534_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "common/text.h"
#include "link/no_frame.h"
#include "testsupport/fake_j2534_driver.h"

namespace twk {
namespace {

using testing::FakeJ2534Driver;
using testing::FakeJ2534Script;

J2534Device deviceAt(const std::string& path, const std::string& name = "") {
  J2534Device d;
  d.Name = name;
  d.DLLPath = path;
  return d;
}

// A failed opening is reported but still returned as null, so callers check the pointer with
// ASSERT_NE before using it.
std::shared_ptr<J2534Connection> openOK(FakeJ2534Driver& drv, const std::string& bus = "Standard OBD 6/14") {
  auto [c, err] = openJ2534Device(deviceAt(drv.path()), 500000, bus);
  EXPECT_FALSE(err) << err.text();
  return c;
}

TEST(J2534Open, MissingFileIsReportedWithoutLoadingAnything) {
  auto [c, err] = openJ2534Device(deviceAt("/no/such/driver.dll"), 500000, "Standard OBD 6/14");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "nie znaleziono DLL: /no/such/driver.dll");
}

TEST(J2534Open, ALibraryLackingARequiredFunctionFailsWithTheLookUpError) {
  FakeJ2534Script s;
  s.missing = {"PassThruStartMsgFilter"};
  FakeJ2534Driver drv(s);
  auto [c, err] = openJ2534Device(deviceAt(drv.path()), 500000, "Standard OBD 6/14");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "DLL nie eksportuje PassThruStartMsgFilter: The specified procedure could not be found.");
  // The look-up error stays attached as the cause beneath the message.
  EXPECT_TRUE(err.cause());
  // An empty log shows that the missing export is noticed before the device is opened.
  EXPECT_TRUE(drv.calls().empty());
}

TEST(J2534Open, ALibraryLackingOnlyWriteMsgsOpensButCannotWrite) {
  FakeJ2534Script s;
  // This export is optional at opening, since a connection can still read without it; the lack is
  // reported at the first write.
  s.missing = {"PassThruWriteMsgs"};
  FakeJ2534Driver drv(s);
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  const uint8_t data[] = {1, 2};
  EXPECT_EQ(c->WriteFrame(0x123, data).text(), "DLL nie eksportuje PassThruWriteMsgs");
}

TEST(J2534Open, DeviceNamesAreTriedInOrderEachOnce) {
  struct Case {
    std::string name;
    std::vector<std::string> tried;
  };
  // The null name goes first, then the device's own name, then the built-in ones without repeating
  // it: "JLR VCI" moves ahead of "MongoosePro JLR" and is not tried again at the end.
  const Case cases[] = {
      {"", {"NULL", "MongoosePro JLR", "JLR VCI"}},
      {"JLR VCI", {"NULL", "JLR VCI", "MongoosePro JLR"}},
      {"Sim", {"NULL", "Sim", "MongoosePro JLR", "JLR VCI"}},
      {"  ", {"NULL", "NULL", "MongoosePro JLR", "JLR VCI"}},  // blank: passed as null, shown as NULL
  };
  for (const auto& c : cases) {
    FakeJ2534Script s;
    // With no accepted name the fake refuses each PassThruOpen, so the whole list is worked
    // through.
    s.acceptedNames = {};
    FakeJ2534Driver drv(s);
    auto [conn, err] = openJ2534Device(deviceAt(drv.path(), c.name), 500000, "Standard OBD 6/14");
    EXPECT_EQ(conn, nullptr);
    std::vector<std::string> expectedCalls, expectedTexts;
    // One attempt gives one logged call and one part of the error text, both in the same order.
    for (const auto& n : c.tried) {
      expectedCalls.push_back("PassThruOpen(" + n + ")");
      expectedTexts.push_back(n + " → PassThruOpen: kod 8 (ERR_DEVICE_NOT_CONNECTED)");
    }
    EXPECT_EQ(drv.calls(), expectedCalls) << c.name;
    EXPECT_EQ(err.text(), joinTexts(expectedTexts, " | "));
  }
}

TEST(J2534Open, AFailedConnectClosesTheDeviceAndTriesNoFurtherName) {
  FakeJ2534Script s;
  s.failures = {{"PassThruConnect", 25}};
  FakeJ2534Driver drv(s);
  // "Sim" must not appear in the log: the null name opened the device, and a refused channel is
  // not a reason to try another name.
  auto [c, err] = openJ2534Device(deviceAt(drv.path(), "Sim"), 500000, "Standard OBD 6/14");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "PassThruConnect: kod 25 (ERR_INVALID_BAUDRATE)");
  // Refused with both identifier lengths and again without flags: the second answer is the one shown.
  EXPECT_EQ(drv.calls(),
            (std::vector<std::string>{"PassThruOpen(NULL)", "PassThruReadVersion", "PassThruConnect(1,5,2048,500000)",
                                      "PassThruConnect(1,5,0,500000)", "PassThruClose(1)"}));
}

TEST(J2534Open, TheChannelAsksForBothIdentifierLengthsAndFallsBackToNoFlags) {
  struct Case {
    const char* name;
    // Flag values the fake refuses in PassThruConnect; 0x800 is the 2048 seen in the logged calls.
    std::set<uint32_t> refused;
    std::vector<std::string> connects;
    uint32_t flags;
  };
  const Case cases[] = {
      {"accepted", {}, {"PassThruConnect(1,5,2048,500000)"}, 0x800},
      {"refused", {0x800}, {"PassThruConnect(1,5,2048,500000)", "PassThruConnect(1,5,0,500000)"}, 0},
  };
  for (const auto& c : cases) {
    FakeJ2534Script s;
    s.refusedConnectFlags = c.refused;
    FakeJ2534Driver drv(s);
    auto conn = openOK(drv);
    ASSERT_NE(conn, nullptr) << c.name;
    EXPECT_EQ(conn->connectFlags(), c.flags) << c.name;
    std::vector<std::string> connects;
    for (const auto& call : drv.calls()) {
      // Only the connect calls are kept, so the comparison does not depend on the rest of the
      // opening.
      if (call.rfind("PassThruConnect", 0) == 0) connects.push_back(call);
    }
    EXPECT_EQ(connects, c.connects) << c.name;
    // The fallback changes the connect flags only; both filters are set up in either case.
    EXPECT_EQ(conn->filterIDs().size(), 2u) << c.name;
  }
}

TEST(J2534Open, BusProfileChoosesProtocolAndPins) {
  {
    FakeJ2534Driver drv;
    auto c = openOK(drv, "Alternatywny OBD 3/11");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->protocolID(), 0x8004u);
    // Index 2 follows PassThruOpen and PassThruReadVersion, and 32772 is 0x8004 in decimal.
    EXPECT_EQ(drv.calls()[2], "PassThruConnect(1,32772,2048,500000)");
    const auto cfg = drv.ioctlConfigs();
    ASSERT_GE(cfg.size(), 1u);
    // The pin pair is packed into one value with a byte for each pin: 0x03 is pin 3 and 0x0B is
    // pin 11.
    EXPECT_EQ(cfg[0], (std::pair<uint32_t, uint32_t>{0x8001, 0x030B}));
  }
  {
    FakeJ2534Driver drv;
    auto c = openOK(drv, "Standard OBD 6/14");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->protocolID(), 5u);
    // The standard bus needs no pin choice, so the pin parameter must not be sent at all.
    for (const auto& [param, value] : drv.ioctlConfigs()) EXPECT_NE(param, 0x8001u);
  }
}

TEST(J2534Open, PinSelectionNeedsIoctl) {
  FakeJ2534Script s;
  s.missing = {"PassThruIoctl"};
  FakeJ2534Driver drv(s);
  auto [c, err] = openJ2534Device(deviceAt(drv.path()), 500000, "Alternatywny OBD 3/11");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "DLL nie obsługuje PassThruIoctl wymaganego dla pinów 3/11");
  const auto calls = drv.calls();
  // The channel was already connected when the lack was noticed, so it is disconnected first and
  // the device closed after it. The fake numbers the channel 2 and the device 1.
  EXPECT_EQ(calls[calls.size() - 2], "PassThruDisconnect(2)");
  EXPECT_EQ(calls.back(), "PassThruClose(1)");
}

TEST(J2534Open, RefusedPinSelectionUndoesTheOpening) {
  FakeJ2534Script s;
  // The key names one parameter and value in decimal, 0x8001 and 0x030B, so the failure hits the
  // pin selection alone.
  s.failures = {{"PassThruIoctl,32769=779", 19}};
  FakeJ2534Driver drv(s);
  auto [c, err] = openJ2534Device(deviceAt(drv.path()), 500000, "Alternatywny OBD 3/11");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "PassThruIoctl J1962_PINS=3/11: kod 19 (ERR_PIN_INVALID)");
  EXPECT_EQ(drv.calls().back(), "PassThruClose(1)");
}

TEST(J2534Open, FiltersPassEveryIdentifierAndLoopbackIsTurnedOff) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->filterIDs(), (std::vector<uint32_t>{70, 71}));
  EXPECT_TRUE(c->extendedFilterError().empty());
  const auto masks = drv.filterMasks();
  // Two filters give four messages, a mask and a pattern for each, so index 0 belongs to the first
  // filter and index 2 to the second.
  ASSERT_EQ(masks.size(), 4u);
  for (const auto& m : masks) {
    EXPECT_EQ(m.DataSize, 4u);
    EXPECT_EQ(m.ProtocolID, 5u);
    // The OR is zero only when all four bytes are. A mask of zeros compares no identifier bits, so
    // the filter lets every identifier through.
    EXPECT_EQ(m.Data[0] | m.Data[1] | m.Data[2] | m.Data[3], 0);
  }
  EXPECT_EQ(masks[0].TxFlags, 0u);
  // 0x100 marks the filter for 29-bit identifiers; the first one has no flag and covers the 11-bit
  // ones.
  EXPECT_EQ(masks[2].TxFlags, 0x100u);
  // Comparing the whole list also proves that turning loopback off is the only setting sent on
  // this bus.
  EXPECT_EQ(drv.ioctlConfigs(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x03, 0}}));
  EXPECT_EQ(c->firmwareVersion(), "FW 1.0");
  EXPECT_EQ(c->dllVersion(), "DLL 2.0");
  EXPECT_EQ(c->apiVersion(), "04.04");
  EXPECT_EQ(c->baud(), 500000u);
}

TEST(J2534Open, RefusedElevenBitFilterUndoesTheOpening) {
  FakeJ2534Script s;
  // The suffix limits the failure to the 11-bit filter. Without that filter the opening is given
  // up, unlike the 29-bit case below.
  s.failures = {{"PassThruStartMsgFilter11", 7}};
  // The driver's own description is trimmed and shown in place of the constant's name.
  s.lastError = "  filter table full  ";
  FakeJ2534Driver drv(s);
  auto [c, err] = openJ2534Device(deviceAt(drv.path()), 500000, "Standard OBD 6/14");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err.text(), "PassThruStartMsgFilter 11-bit: kod 7 (filter table full)");
  const auto calls = drv.calls();
  EXPECT_EQ(calls[calls.size() - 2], "PassThruDisconnect(2)");
  EXPECT_EQ(calls.back(), "PassThruClose(1)");
}

TEST(J2534Open, RefusedTwentyNineBitFilterStillConnects) {
  FakeJ2534Script s;
  s.failures = {{"PassThruStartMsgFilter29", 12}};
  FakeJ2534Driver drv(s);
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->filterIDs(), (std::vector<uint32_t>{70}));
  // The refusal is kept for the caller to show instead of failing the opening.
  EXPECT_EQ(c->extendedFilterError(), "PassThruStartMsgFilter 29-bit: kod 12 (ERR_EXCEEDED_LIMIT)");
  EXPECT_FALSE(c->Close());
  int stops = 0;
  // The comparison adds 1 for a matching call and 0 otherwise. Only the filter that was really
  // started may be stopped.
  for (const auto& call : drv.calls()) stops += call.rfind("PassThruStopMsgFilter", 0) == 0;
  EXPECT_EQ(stops, 1);
}

TEST(J2534Read, FramesAndEmptyReads) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // The fake hands these messages out in this order, one for each read below.
  auto& in = drv.script().incoming;
  in.push_back(FakeJ2534Driver::message(0x132, {0x10, 0x20, 0x30}));
  in.push_back(FakeJ2534Driver::message(0x18DAF1DB, {0x62, 0xF1}, 0x100));
  in.push_back(FakeJ2534Driver::message(0x333, {}, 0));
  // Status bit 0x1 marks the driver's echo of a sent message, which has to come back as TX.
  auto echo = FakeJ2534Driver::message(0x333, {1, 2}, 0x1);
  in.push_back(echo);
  auto shortMsg = FakeJ2534Driver::message(0x1, {});
  // DataSize counts the four identifier bytes as well, so a size of 3 cannot even hold the
  // identifier.
  shortMsg.DataSize = 3;
  in.push_back(shortMsg);
  in.push_back(FakeJ2534Driver::message(0x2, {1, 2, 3, 4, 5, 6, 7, 8, 9}));  // longer than classic CAN
  auto huge = FakeJ2534Driver::message(0x3, {});
  // One more than the 4128 bytes a J2534 message has room for, so trusting this size would read
  // past the buffer.
  huge.DataSize = 4129;
  in.push_back(huge);

  auto [f1, e1] = c->ReadFrame(100);
  ASSERT_FALSE(e1);
  EXPECT_EQ(f1.ID, 0x132u);
  EXPECT_FALSE(f1.Extended);
  EXPECT_EQ(f1.Data, (FrameData{0x10, 0x20, 0x30}));
  EXPECT_EQ(f1.Timestamp, 1234u);
  EXPECT_EQ(f1.Direction, FrameDirection::RX);
  EXPECT_FALSE(isZeroTime(f1.Time));

  auto [f2, e2] = c->ReadFrame(100);
  EXPECT_EQ(f2.ID, 0x18DAF1DBu);
  EXPECT_TRUE(f2.Extended);
  EXPECT_EQ(f2.RxStatus, 0x100u);

  auto [f3, e3] = c->ReadFrame(100);
  ASSERT_FALSE(e3);
  EXPECT_TRUE(f3.Data.empty());

  auto [f4, e4] = c->ReadFrame(100);
  ASSERT_FALSE(e4);
  EXPECT_EQ(f4.Direction, FrameDirection::TX);  // our own echo, never the car's frame

  // The three malformed messages are used up one per read and look like an empty read, so one bad
  // message does not end the reading.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c->ReadFrame(100).error.is(errNoFrame)) << i;
  EXPECT_TRUE(c->ReadFrame(100).error.is(errNoFrame));  // buffer empty
  drv.script().readStatusWhenEmpty = 9;
  EXPECT_TRUE(c->ReadFrame(100).error.is(errNoFrame));  // timeout
}

TEST(J2534Read, DriverErrorsCarryTheirDescription) {
  struct Case {
    int32_t status;
    std::string lastError, text;
  };
  // The driver's own text wins when it has one, then the name of a known code, then a general text
  // for unknown codes.
  const Case cases[] = {
      {8, "", "PassThruReadMsgs: kod 8 (ERR_DEVICE_NOT_CONNECTED)"},
      {8, "  cable unplugged \t", "PassThruReadMsgs: kod 8 (cable unplugged)"},
      {27, "", "PassThruReadMsgs: kod 27 (nieznany błąd J2534)"},
      {0x10000, "", "PassThruReadMsgs: kod 65536 (nieznany błąd J2534)"},
  };
  for (const auto& k : cases) {
    FakeJ2534Driver drv;
    auto c = openOK(drv);
    ASSERT_NE(c, nullptr);
    drv.script().failures["PassThruReadMsgs"] = k.status;
    drv.script().lastError = k.lastError;
    auto [f, err] = c->ReadFrame(100);
    EXPECT_EQ(err.text(), k.text);
    // A real failure must stay distinct from an empty read, or a reader would go on polling a lost
    // device.
    EXPECT_FALSE(err.is(errNoFrame));
  }
}

TEST(J2534Write, FramesAreSentAsTheDriverExpects) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // Length and identifier are checked before the driver is called, which the empty list of written
  // messages confirms.
  const uint8_t nine[9] = {};
  EXPECT_EQ(c->WriteFrame(0x123, nine).text(), "ramka CAN ma więcej niż 8 bajtów");
  EXPECT_EQ(c->WriteFrame(0x20000000, {}).text(), "identyfikator CAN 0x20000000 przekracza 29 bitów");
  EXPECT_TRUE(drv.written().empty());

  const uint8_t req[] = {0x03, 0x22, 0xF1, 0x90};
  EXPECT_FALSE(c->WriteFrame(0x18DADBF1, req));
  EXPECT_FALSE(c->WriteFrame(0x7FF, req));
  // No caller passes a frame format: it follows from the identifier. 0x7FF is the largest that
  // fits 11 bits, so 0x800 is sent as 29-bit even though it carries no data.
  EXPECT_FALSE(c->WriteFrame(0x800, {}));
  const auto w = drv.written();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].TxFlags, 0x100u);
  // Four identifier bytes, highest first, and then the four data bytes.
  EXPECT_EQ(w[0].DataSize, 8u);
  EXPECT_EQ((std::vector<uint8_t>(w[0].Data, w[0].Data + 8)),
            (std::vector<uint8_t>{0x18, 0xDA, 0xDB, 0xF1, 0x03, 0x22, 0xF1, 0x90}));
  EXPECT_EQ(w[1].TxFlags, 0u);
  EXPECT_EQ(w[2].TxFlags, 0x100u);
  EXPECT_EQ(w[2].DataSize, 4u);
  EXPECT_EQ(drv.calls().back(), "PassThruWriteMsgs(2,1,100)");

  // The driver reports success but sent nothing, so the count has to be checked apart from the
  // status.
  drv.script().writeCount = 0;
  EXPECT_EQ(c->WriteFrame(0x123, req).text(), "PassThruWriteMsgs wysłał 0 z 1 ramek");
  drv.script().failures["PassThruWriteMsgs"] = 17;
  EXPECT_EQ(c->WriteFrame(0x18DADBF1, req).text(), "PassThruWriteMsgs 0x18DADBF1: kod 17 (ERR_BUFFER_FULL)");
  // A null connection gives the same text as a closed one, so callers need no check of their own.
  EXPECT_EQ(writeFrameTo(nullptr, 0x123, req).text(), "brak aktywnego kanału J2534");
}

TEST(J2534Close, StopsFiltersLastFirstAndTwiceIsHarmless) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // The log already holds the opening calls; counting them lets the slice below show only what
  // Close did.
  const std::size_t before = drv.calls().size();
  EXPECT_FALSE(c->Close());
  auto calls = drv.calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
            (std::vector<std::string>{"PassThruStopMsgFilter(2,71)", "PassThruStopMsgFilter(2,70)",
                                      "PassThruDisconnect(2)", "PassThruClose(1)"}));
  EXPECT_FALSE(c->Close());
  EXPECT_EQ(drv.calls().size(), calls.size());
  const uint8_t d[] = {1};
  EXPECT_EQ(c->WriteFrame(0x123, d).text(), "brak aktywnego kanału J2534");
  EXPECT_EQ(c->ReadFrame(100).error.text(), "brak aktywnego kanału J2534");
  EXPECT_EQ(drv.calls().size(), calls.size());  // the driver was not called again
}

TEST(J2534Close, CollectsEveryFailure) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // Both filters fail, so their text comes twice. A failed step does not stop the later ones, and
  // the errors are joined in call order.
  drv.script().failures = {{"PassThruStopMsgFilter", 22}, {"PassThruDisconnect", 2}, {"PassThruClose", 26}};
  EXPECT_EQ(c->Close().text(),
            "PassThruStopMsgFilter: kod 22 (ERR_INVALID_FILTER_ID); PassThruStopMsgFilter: kod 22 "
            "(ERR_INVALID_FILTER_ID); PassThruDisconnect: kod 2 (ERR_INVALID_CHANNEL_ID); PassThruClose: kod 26 "
            "(ERR_INVALID_DEVICE_ID)");
  // The connection counts as closed in spite of the failures, so a second Close has nothing left
  // to do or report.
  EXPECT_FALSE(c->connected());
  EXPECT_FALSE(c->Close());
}

TEST(J2534Lock, AWaitingWriterGoesBeforeTheReaderReadsAgain) {
  FakeJ2534Script s;
  // Slow empty reads keep the reader inside the driver nearly all the time, so each write has to
  // wait for its turn.
  s.emptyReadSleepMs = 30;
  FakeJ2534Driver drv(s);
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) (void)c->ReadFrame(100);
  });
  // The loop has to be running before the first write, or there would be nothing to compete with.
  EXPECT_TRUE(drv.waitForReadCalls(2));
  const uint8_t d[] = {1};
  for (int i = 0; i < 5; ++i) {
    const int before = drv.readCalls();
    EXPECT_FALSE(c->WriteFrame(0x123, d));
    // The read in progress when the writer arrived finishes before it, and on a
    // loaded machine the count may also catch the one begun before the writer
    // asked; a reader that kept the lock would run up many more.
    EXPECT_LE(drv.readCalls() - before, 2) << i;
  }
  stop = true;
  reader.join();
}

// The reader's read may wait long for a frame; a writer is let in while it
// waits, and the read still waits on for its frame. Outcomes only: the read's
// timeout is a minute, the write's limit on a busy driver 3 s.
TEST(J2534Lock, AWriterGetsInWhileAReadWaitsAndTheReadWaitsOnForItsFrame) {
  FakeJ2534Script s;
  s.emptyReadWaits = true;
  FakeJ2534Driver drv(s);
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // Counted before the read starts, so that the wait below cannot mistake an earlier call for it.
  const int before = drv.readCalls();
  auto read = std::async(std::launch::async, [&] { return c->ReadFrame(60000); });
  ASSERT_TRUE(drv.waitForReadCalls(before + 1));
  const uint8_t d[] = {0x02, 0x21, 0x01};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(c->WriteFrame(0x79B, d)) << i;
    // Waiting zero seconds only asks for the state: the read must still be pending after each
    // write.
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the read gave up at write " << i;
  }
  EXPECT_EQ(drv.written().size(), 3u);
  // The reader is active now, so the script is changed through edit rather than directly.
  drv.edit([](FakeJ2534Script& script) { script.incoming.push_back(FakeJ2534Driver::message(0x7BB, {0x06, 0x61})); });
  // Thirty seconds is well short of the read's own minute, so being ready means the frame arrived
  // and not that the time ran out.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  auto [frame, err] = read.get();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(frame.ID, 0x7BBu);
  EXPECT_EQ(frame.Data, (FrameData{0x06, 0x61}));
}

TEST(J2534Lock, AReadWithNoFrameEndsWithNoFrameAfterItsTimeout) {
  struct Case {
    const char* name;
    bool driverWaits;
  };
  // A driver that answers an empty read at once is asked again until the time is up.
  for (const Case& k : {Case{"waiting driver", true}, Case{"driver answering at once", false}}) {
    FakeJ2534Script s;
    s.emptyReadWaits = k.driverWaits;
    FakeJ2534Driver drv(s);
    auto c = openOK(drv);
    ASSERT_NE(c, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c->ReadFrame(40).error.is(errNoFrame)) << k.name;
    // Only the lower bound is checked, since a loaded machine may take any time longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40)) << k.name;
  }
}

TEST(J2534Lock, AskingWhetherConnectedNeverWaitsForAReadInTheDriver) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  drv.holdReads(true);
  const int before = drv.readCalls();
  std::thread reader([&] { (void)c->ReadFrame(100); });
  // No ASSERT is used while the thread runs: returning early would destroy a joinable thread and
  // end the whole program.
  if (drv.waitForReadCalls(before + 1)) {
    // The window thread asks this while the reader sits in the driver.
    auto asked = std::async(std::launch::async, [&] { return c->connected(); });
    const bool answered = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Reads are released before the result is checked, so that even a blocked query can finish and
    // neither get nor join hangs.
    drv.holdReads(false);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(asked.get());
  } else {
    drv.holdReads(false);
    ADD_FAILURE() << "the read did not begin";
  }
  reader.join();
  EXPECT_FALSE(c->Close());
  EXPECT_FALSE(c->connected());
}

TEST(J2534Lock, WritingAndClosingGiveUpOnADriverHungInARead) {
  FakeJ2534Driver drv;
  auto c = openOK(drv);
  ASSERT_NE(c, nullptr);
  // A short limit makes the two calls below give up quickly.
  c->setIOLockLimit(std::chrono::milliseconds(20));
  drv.holdReads(true);
  const int before = drv.readCalls();
  std::thread reader([&] { (void)c->ReadFrame(100); });
  const uint8_t d[] = {1};
  // Once the read has begun the reader holds the connection inside the driver.
  if (drv.waitForReadCalls(before + 1)) {
    EXPECT_EQ(c->WriteFrame(0x123, d).text(), "interfejs J2534 nie odpowiada — ramki nie wysłano");
    // Unlike a Close whose driver calls fail, this one never got to the driver, so the connection
    // stays open and can be closed later.
    EXPECT_EQ(c->Close().text(), "interfejs J2534 nie odpowiada — połączenia nie zamknięto");
    EXPECT_TRUE(drv.written().empty());
  } else {
    ADD_FAILURE() << "the read did not begin";
  }
  // The reader cannot return while reads are held, so they must be released before the join.
  drv.holdReads(false);
  reader.join();
  // Once the driver answers again both work.
  EXPECT_FALSE(c->WriteFrame(0x123, d));
  EXPECT_FALSE(c->Close());
  EXPECT_FALSE(c->connected());
}

}  // namespace
}  // namespace twk
