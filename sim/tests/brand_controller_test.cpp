/*
 * Checks the simulated battery controllers at the level of whole diagnostic requests, with no
 * transport in between: bytes go in, and payloads with delays come out. The first tests run
 * request logs through the read-only policy, which lists a message for each request that could
 * change something in a car. The later ones cover scripted replies, standard negative answers,
 * reply sizes and a periodic broadcaster. Several tests depend on call order, because controllers
 * log requests, use up scripts and remember a started routine.
 */
#include <gtest/gtest.h>

#include "sim/brands/bmw_i3_sme.h"
#include "sim/brands/kia_ev6_bms.h"
#include "sim/brands/nissan_leaf_lbc.h"
#include "sim/brands/request_policy.h"
#include "sim/brands/volkswagen_meb_bms.h"

namespace twk::sim {
namespace {

using namespace std::chrono_literals;

RequestLog logOf(std::initializer_list<std::vector<uint8_t>> requests) {
  RequestLog log;
  for (const auto& r : requests) log.record(r, SimTime{0});
  return log;
}

TEST(ReadOnlyPolicy, OnlyReadsPass) {
  // The last request reads two identifiers, F190 and 028C, at once, which has to pass like a
  // single read.
  const RequestLog reads = logOf({{0x21, 0x01}, {0x22, 0x01, 0x01}, {0x22, 0xF1, 0x90, 0x02, 0x8C}});
  EXPECT_TRUE(readOnlyViolations(reads, {}).empty());
  const RequestLog routine = logOf({{0x31, 0x01, 0xAD, 0x6E, 0x05}, {0x31, 0x03, 0xAD, 0x6E}});
  // The policy names the one routine that counts as a read; both its start (01) and its results
  // request (03) pass.
  EXPECT_TRUE(readOnlyViolations(routine, ReadOnlyPolicy{0xAD6E}).empty());
  EXPECT_EQ(readOnlyViolations(routine, {}).size(), 2u);  // no routine is a read elsewhere
}

TEST(ReadOnlyPolicy, EverythingElseIsAViolation) {
  const RequestLog log = logOf({
      {0x10, 0x03},                    // session change
      {0x11, 0x01},                    // reset
      {0x14, 0xFF, 0xFF, 0xFF},        // clear fault codes
      {0x27, 0x01},                    // security access
      {0x2E, 0xF1, 0x90, 0x00},        // write by identifier
      {0x2F, 0x01, 0x00, 0x03},        // input/output control
      {0x3E, 0x00},                    // tester present
      {0x31, 0x02, 0xAD, 0x6E},        // stop of the routine
      {0x31, 0x01, 0x02, 0x03, 0x01},  // another routine
      {0x21},                          // no group
      {0x22, 0x01},                    // half an identifier
      {},
  });
  const std::vector<std::string> v = readOnlyViolations(log, ReadOnlyPolicy{0xAD6E});
  // One violation for each of the twelve requests, the empty one included, so the index into v is
  // the position in the list above: 7 is the stop, 8 the other routine.
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0], "10 03: service 0x10 is not a read");
  EXPECT_EQ(v[7], "31 02 AD 6E: RoutineControl type 0x02 is neither start nor results");
  EXPECT_EQ(v[8], "31 01 02 03 01: routine 0x0203 is not the read-only routine");
}

TEST(ScriptedController, RecordsEveryRequestAndAnswersUnknownOnesNegatively) {
  KiaEV6BMS bms(samplePack(32, 5));
  // A negative answer is 7F, the service, then a code: 0x11 for a service the controller does not
  // support, 0x31 below for an identifier out of range within a service it does support.
  EXPECT_EQ(bms.handle(std::vector<uint8_t>{0x10, 0x03}, SimTime{5}).at(0).payload, (std::vector<uint8_t>{0x7F, 0x10, 0x11}));
  EXPECT_EQ(bms.handle(std::vector<uint8_t>{0x22, 0x01, 0x03}, SimTime{6}).at(0).payload,
            (std::vector<uint8_t>{0x7F, 0x22, 0x31}));
  EXPECT_EQ(bms.handle(std::vector<uint8_t>{0x22, 0x01, 0x01}, SimTime{7}).at(0).payload.size(), 62u);
  ASSERT_EQ(bms.requests().size(), 3u);
  EXPECT_EQ(bms.requests().entries()[0].at, SimTime{5});
  // Only 10 03 breaks the policy. The refused 22 01 03 is still a read, since the policy judges
  // what was asked and not how it was answered.
  EXPECT_EQ(readOnlyViolations(bms.requests(), bms.policy()).size(), 1u);
}

TEST(ScriptedController, ScriptsApplyInOrderAndRunOut) {
  NissanLeafLBC lbc(samplePack(96, 4), NissanLeafLBC::Generation::ZE1);
  // The last argument of these three scripts is how many requests each one serves. The first
  // matching script with uses left answers, so the calls below get pending, late, negative and
  // then the normal reply.
  lbc.script({0x21, 0x01}, ReplyScript::pending(2, 100ms, 1));
  lbc.script({0x21, 0x01}, ReplyScript::late(3s, 1));
  // The shorter prefix 21 also matches 21 01, which is how this script gets its turn third.
  lbc.script({0x21}, ReplyScript::negative(0x22, 1));
  const std::vector<uint8_t> ask{0x21, 0x01};
  std::vector<ServiceReply> r = lbc.handle(ask, SimTime{0});
  // Two response-pending messages, 100 ms apart, come before the real answer, all from one
  // request.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].payload, (std::vector<uint8_t>{0x7F, 0x21, 0x78}));
  EXPECT_EQ(r[0].delay, 0ms);
  EXPECT_EQ(r[1].delay, 100ms);
  EXPECT_EQ(r[2].payload.size(), 53u);
  r = lbc.handle(ask, SimTime{0});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].delay, 3000ms);
  EXPECT_EQ(lbc.handle(ask, SimTime{0}).at(0).payload, (std::vector<uint8_t>{0x7F, 0x21, 0x22}));
  EXPECT_EQ(lbc.handle(ask, SimTime{0}).at(0).payload.size(), 53u);
  lbc.script({0x21, 0x02}, ReplyScript::silent());
  // Given without a count, the silent script does not run out after the first request, hence the
  // second identical check.
  EXPECT_TRUE(lbc.handle(std::vector<uint8_t>{0x21, 0x02}, SimTime{0}).empty());
  EXPECT_TRUE(lbc.handle(std::vector<uint8_t>{0x21, 0x02}, SimTime{0}).empty());
}

TEST(BrandControllers, ReplyLengthsAndLayouts) {
  VolkswagenMEBBMS meb(samplePack(108, 1));
  for (uint16_t did : {0x028C, 0x1E3B, 0x1E3D, 0x2A0B, 0x1E40, 0x1EAB}) {
    const auto reply = meb.answer(std::vector<uint8_t>{0x22, uint8_t(did >> 8), uint8_t(did)}, SimTime{0});
    ASSERT_TRUE(reply.has_value()) << did;
    // A classic CAN frame has eight bytes and a single frame spends one on the length, leaving
    // seven for the reply.
    EXPECT_LE(reply->size(), 7u) << "a single frame";
  }
  BMWi3SME sme(samplePack(96, 4));
  // Results asked for before the routine was started give code 0x24, a sequence error. The same
  // request succeeds two lines down because the start came between them, so these three calls must
  // keep their order.
  EXPECT_EQ(sme.answer(std::vector<uint8_t>{0x31, 0x03, 0xAD, 0x6E}, SimTime{0}), (std::vector<uint8_t>{0x7F, 0x31, 0x24}));
  EXPECT_EQ(sme.answer(std::vector<uint8_t>{0x31, 0x01, 0xAD, 0x6E, 96}, SimTime{0}), (std::vector<uint8_t>{0x71, 0x01, 0xAD, 0x6E}));
  EXPECT_EQ(sme.answer(std::vector<uint8_t>{0x31, 0x03, 0xAD, 0x6E}, SimTime{0})->size(), 6u);
  BMWi3Broadcast node(samplePack(96, 4));
  std::vector<CANFrame> frames;
  node.poll(SimTime{0}, frames);
  ASSERT_EQ(frames.size(), 6u);
  for (const CANFrame& f : frames) EXPECT_GE(f.Data.size(), 5u);
  // poll appends to the vector, so it is emptied to count the second poll's frames alone.
  frames.clear();
  node.poll(std::chrono::milliseconds(20), frames);
  // Of the six messages sent at time 0, only 0x112 is due again by 20 ms.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].ID, 0x112u);
}

}  // namespace
}  // namespace twk::sim
