/*
 * Pins down which tester frames the read-only checker lets through for two makes, and what it must
 * have heard from the car first. The tests ask refusal about one frame at a time, where an empty
 * string means allowed, and use nodeSent to feed in the car's own traffic, since some answers
 * depend on that history. testerSent is the call that puts a violation into the SimLog.
 */
#include "sim/brands/tx_checker.h"

#include <gtest/gtest.h>

#include "common/hex.h"

namespace twk::sim {
namespace {

CANFrame frame(uint32_t id, FrameData d) {
  CANFrame f;
  f.ID = id;
  // 0x7FF is the largest 11-bit identifier, so 0x7E4 stays a standard frame and a larger id
  // becomes extended.
  f.Extended = id > 0x7FF;
  f.Data = d;
  return f;
}

TEST(ReadOnlyTxChecker, AllowsOnlyTheMakesReadsAndAnsweringFlowControl) {
  SimLog log;
  ReadOnlyTxChecker kia(CheckedMake::KiaEV6, &log);
  const struct {
    CANFrame f;
    bool allowed;
  } cases[] = {
      {frame(0x7E4, {0x03, 0x22, 0x01, 0x01, 0, 0, 0, 0}), true},
      {frame(0x7E4, {0x03, 0x22, 0x01, 0x03, 0, 0, 0, 0}), false},  // not in the table
      {frame(0x7E4, {0x02, 0x10, 0x03, 0, 0, 0, 0, 0}), false},     // session change
      {frame(0x7E4, {0x02, 0x14, 0xFF, 0xFF, 0, 0, 0, 0}), false},  // clear DTCs
      {frame(0x7E5, {0x03, 0x22, 0x01, 0x01, 0, 0, 0, 0}), false},  // another controller
      {frame(0x7E4, {0x03, 0x22, 0x01}), false},                    // short frame
      {frame(0x7E4, {0x30, 0, 0, 0, 0, 0, 0, 0}), false},           // flow control without a first frame
  };
  for (const auto& c : cases) EXPECT_EQ(kia.refusal(c.f).empty(), c.allowed) << hexBytes(c.f.Data.span());
  kia.nodeSent(frame(0x7EC, {0x10, 0x20, 0x62, 0x01, 0x01, 0, 0, 0}), SimTime{0});
  EXPECT_EQ(kia.refusal(frame(0x7E4, {0x30, 0, 0, 0, 0, 0, 0, 0})), "");
  // The first frame from 0x7EC has been heard, yet a block size of 1 and a separation time of 5
  // are refused where zeros passed.
  EXPECT_NE(kia.refusal(frame(0x7E4, {0x30, 0x01, 0x05, 0, 0, 0, 0, 0})), "");
  kia.testerSent(frame(0x7E4, {0x02, 0x11, 0x01, 0, 0, 0, 0, 0}), SimTime{5});
  // One record, although refusal has turned down several frames by now: asking logs nothing,
  // sending does.
  ASSERT_EQ(log.txViolations.records().size(), 1u);
  EXPECT_EQ(log.txViolations.records()[0].checker, "kia_ev6");
}

TEST(ReadOnlyTxChecker, BMWRoutineOnlyAfterTheSignature) {
  ReadOnlyTxChecker bmw(CheckedMake::BMWi3, nullptr);
  const CANFrame start = frame(0x615, {0x05, 0x31, 0x01, 0xAD, 0x6E, 0x07, 0, 0});
  EXPECT_NE(bmw.refusal(start), "");
  // Three 0x112 frames and a 0x1FA are not enough; the start is allowed only once 0x239 has
  // followed.
  for (int i = 0; i < 3; ++i) bmw.nodeSent(frame(0x112, {0, 0, 0, 0, 0, 0, 0, 0}), SimTime{i});
  bmw.nodeSent(frame(0x1FA, {0}), SimTime{4});
  EXPECT_NE(bmw.refusal(start), "");
  bmw.nodeSent(frame(0x239, {0}), SimTime{5});
  EXPECT_EQ(bmw.refusal(start), "");
  EXPECT_EQ(bmw.refusal(frame(0x615, {0x04, 0x31, 0x03, 0xAD, 0x6E, 0, 0, 0})), "");
  EXPECT_NE(bmw.refusal(frame(0x615, {0x05, 0x31, 0x01, 0xAD, 0x6E, 97, 0, 0})), "");  // no cell 97
  EXPECT_NE(bmw.refusal(frame(0x615, {0x04, 0x31, 0x02, 0xAD, 0x6E, 0, 0, 0})), "");   // stop routine
  EXPECT_NE(bmw.refusal(frame(0x615, {0x05, 0x31, 0x01, 0x12, 0x34, 0x01, 0, 0})), "");  // another routine
}

}  // namespace
}  // namespace twk::sim
