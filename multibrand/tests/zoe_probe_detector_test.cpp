/*
 * Exercises the detector that decides which Zoe generation is answering. A test arms read probes
 * with a start time and a lifetime, passes CAN frames to `Observe` and asks `Result` for the
 * verdict. Two positive replies of one generation, each to a probe still alive, confirm it, and
 * the verdict then holds until `Reset`. Time comes from the frames and `Arm` calls, so no test has
 * to wait. `AnyListening` is shared by all detectors in the process, so each must give up its
 * share when it confirms, runs out of probes, is reset or is destroyed.
 */
#include "multibrand/zoe_probe_detector.h"

#include <gtest/gtest.h>

#include "common/time_format.h"
#include "multibrand/snapshot_json.h"
#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using namespace std::chrono_literals;
using testing::replyTime;

using testing::atMs;

ZoeReadProbe phase1(uint16_t groupNumber) { return {ZoePhase1, 0x79B, 0x7BB, 0x21, groupNumber, "LBC group"}; }
ZoeReadProbe phase2(uint16_t identifier) { return {ZoePhase2, 0x18DADBF1, 0x18DAF1DB, 0x22, identifier, "LBC DID"}; }

// IDs above 0x7FF don't fit in 11 bits, so the frame is marked extended from the ID alone.
Frame reply(uint32_t id, std::vector<uint8_t> data, int64_t ms, const char* direction = "RX") {
  return Frame{.Time = atMs(ms), .ID = id, .Extended = id > 0x7FF, .Data = std::move(data), .Direction = direction};
}

// The key joins the generation, the response ID in eight hex digits and the group or identifier in
// four. It uses 0x7BB, where the reply comes from, not the request ID 0x79B.
TEST(ZoeProbeDetector, KeyForm) { EXPECT_EQ(zoeProbeKey(phase1(1)), "phase_1_11bit:000007BB:0001"); }

TEST(ZoeProbeDetector, Verdicts) {
  struct Case {
    const char* what;
    std::vector<ZoeReadProbe> probes;  // armed at 0 ms with 4 s
    std::vector<Frame> frames;
    bool confirmed;
    ZoeGeneration generation;
    std::vector<uint16_t> evidence;
    // Expected as 0 in every unconfirmed case, even where one reply did count: `Result` gives no
    // partial evidence.
    int32_t positives;
  };
  // Evidence lists each group or identifier once, while the positives count replies. That is why
  // one probe answered twice gives one entry and a count of 2. In a multi-frame reply the first
  // frame is enough, as it already holds 61 01; the frame after it adds nothing. One reply from
  // each generation confirms neither.
  const Case cases[] = {
      {"phase 1 over two groups",
       {phase1(0x01), phase1(0x03)},
       {reply(0x7BB, {0x10, 0x2E, 0x61, 0x01, 0, 0, 0, 0}, 10), reply(0x7BB, {0x21, 1, 2, 3, 4, 5, 6, 7}, 11),
        reply(0x7BB, {0x03, 0x61, 0x03, 0x00}, 20)},
       true, ZoePhase1, {0x0001, 0x0003}, 2},
      {"phase 1 once only", {phase1(0x01), phase1(0x03)}, {reply(0x7BB, {0x02, 0x61, 0x01}, 10)}, false, "", {}, 0},
      {"the same probe answered twice",
       {phase1(0x01)},
       {reply(0x7BB, {0x02, 0x61, 0x01}, 10), reply(0x7BB, {0x02, 0x61, 0x01}, 3000)},
       true, ZoePhase1, {0x0001}, 2},
      {"phase 2",
       {phase2(0x9001), phase2(0x9005)},
       {reply(0x18DAF1DB, {0x05, 0x62, 0x90, 0x01, 0x88, 0xB8}, 10), reply(0x18DAF1DB, {0x05, 0x62, 0x90, 0x05, 0x0F, 0xA0}, 20)},
       true, ZoePhase2, {0x9001, 0x9005}, 2},
      {"mixed generations",
       {phase1(0x01), phase2(0x9001)},
       {reply(0x7BB, {0x02, 0x61, 0x01}, 10), reply(0x18DAF1DB, {0x04, 0x62, 0x90, 0x01, 0x00}, 20)},
       false, "", {}, 0},
      {"silent", {phase1(0x01), phase2(0x9001)}, {}, false, "", {}, 0},
      {"negative replies, sent frames and short frames",
       {phase1(0x01)},
       {reply(0x7BB, {0x03, 0x7F, 0x21, 0x12}, 10), reply(0x7BB, {0x02, 0x61, 0x01}, 11, "TX"),
        reply(0x7BB, {0x02, 0x61, 0x01}, 12, "tx"), reply(0x7BB, {0x05, 0x61, 0x01}, 13), reply(0x7BB, {0x02}, 14),
        reply(0x7BB, {0x10, 0x61}, 15), reply(0x7BB, {0x01, 0x61}, 16), reply(0x7BC, {0x02, 0x61, 0x01}, 17),
        reply(0x7BB, {0x02, 0x61, 0x01}, 18)},
       false, "", {}, 0},
      {"late replies do not count",
       {phase1(0x01), phase1(0x03)},
       {reply(0x7BB, {0x02, 0x61, 0x01}, 4001), reply(0x7BB, {0x02, 0x61, 0x03}, 4002)},
       false, "", {}, 0},
      {"a DID reply must announce three payload bytes",
       {phase2(0x9001)},
       {reply(0x18DAF1DB, {0x02, 0x62, 0x90, 0x01}, 10), reply(0x18DAF1DB, {0x03, 0x62, 0x90, 0x01}, 11),
        reply(0x18DAF1DB, {0x03, 0x62, 0x90, 0x01}, 12)},
       true, ZoePhase2, {0x9001}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoeProbeDetector d;
    // All probes are armed before the first frame, from time 0 for 4 s. A reply at 4001 ms is
    // therefore too late.
    for (const ZoeReadProbe& p : c.probes) d.Arm(p, atMs(0), 4s);
    for (const Frame& f : c.frames) d.Observe(f);
    const auto [detection, confirmed] = d.Result();
    EXPECT_EQ(confirmed, c.confirmed);
    EXPECT_EQ(detection.Generation, c.generation);
    EXPECT_EQ(detection.EvidenceDIDs, c.evidence);
    EXPECT_EQ(detection.PositiveResponses, c.positives);
    if (confirmed) {
      // The confirming reply is the last frame in each confirmed case. If a frame that shouldn't
      // count were counted, such as the DID reply that announces two bytes, the time would be
      // earlier and this would fail.
      EXPECT_EQ(detection.ConfirmedAt, c.frames.back().Time);
      const bool p2 = c.generation == ZoePhase2;
      EXPECT_EQ(detection.Platform, p2 ? "Renault Zoe Phase 2 — ZE50" : "Renault Zoe Phase 1 — ZE20/ZE40");
      EXPECT_EQ(detection.RequestID, p2 ? 0x18DADBF1u : 0x79Bu);
      EXPECT_EQ(detection.ResponseID, p2 ? 0x18DAF1DBu : 0x7BBu);
    } else {
      EXPECT_TRUE(isZeroTime(detection.ConfirmedAt));
    }
  }
}

TEST(ZoeProbeDetector, ExpiredProbesGoAndConfirmationHoldsUntilReset) {
  ZoeProbeDetector d;
  // A lifetime of 0 means the default of 3 s, so the probe is gone when the frame at 3001 arrives.
  d.Arm(phase1(0x01), atMs(0), 0s);  // 3 s
  d.Observe(reply(0x7BB, {0x02, 0x61, 0x01}, 3001));
  d.Arm(phase1(0x03), atMs(3000), 1s);
  d.Observe(reply(0x7BB, {0x02, 0x61, 0x01}, 3002));  // group 1 was removed at 3001
  EXPECT_FALSE(d.Result().second);
  // The first reply that counts. Had either earlier one been counted, the detector would be
  // confirmed here already.
  d.Observe(reply(0x7BB, {0x02, 0x61, 0x03}, 3003));
  EXPECT_FALSE(d.Result().second);
  d.Observe(reply(0x7BB, {0x02, 0x61, 0x03}, 3004));
  const auto [first, confirmed] = d.Result();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(first.EvidenceDIDs, (std::vector<uint16_t>{0x0003}));

  // Two good Phase 2 replies after the confirmation must change neither the generation nor the
  // time.
  d.Arm(phase2(0x9001), atMs(3005), 4s);
  d.Observe(reply(0x18DAF1DB, {0x04, 0x62, 0x90, 0x01, 0}, 3006));
  d.Observe(reply(0x18DAF1DB, {0x04, 0x62, 0x90, 0x01, 0}, 3007));
  EXPECT_EQ(d.Result().first.Generation, ZoePhase1);
  EXPECT_EQ(d.Result().first.ConfirmedAt, atMs(3004));

  d.Reset();
  EXPECT_FALSE(d.Result().second);
  // The clock starts again at 0 after the reset, earlier than the frames before it, so no old time
  // may be held against new probes.
  d.Arm(phase2(0x9001), atMs(0), 4s);
  d.Observe(reply(0x18DAF1DB, {0x04, 0x62, 0x90, 0x01, 0}, 1));
  d.Observe(reply(0x18DAF1DB, {0x04, 0x62, 0x90, 0x01, 0}, 2));
  EXPECT_EQ(d.Result().first.Generation, ZoePhase2);
}

// The frame road passes every frame over while no detector listens.
TEST(ZoeProbeDetector, ListensWhileAProbeIsArmedAndNothingIsConfirmed) {
  // A precondition for the rest: detectors from earlier tests must have given up their share of
  // the common state.
  ASSERT_FALSE(ZoeProbeDetector::AnyListening());
  {
    ZoeProbeDetector d;
    EXPECT_FALSE(ZoeProbeDetector::AnyListening());
    d.Arm(phase1(0x01), atMs(0), 1s);
    EXPECT_TRUE(ZoeProbeDetector::AnyListening());
    d.Observe(reply(0x7BB, {0x02, 0x61, 0x01}, 1001));  // the probe expired: removed
    EXPECT_FALSE(ZoeProbeDetector::AnyListening());
    d.Arm(phase1(0x01), atMs(2000), 4s);
    d.Observe(reply(0x7BB, {0x02, 0x61, 0x01}, 2001));
    // One positive reply isn't a verdict, so the detector still needs frames.
    EXPECT_TRUE(ZoeProbeDetector::AnyListening());
    d.Observe(reply(0x7BB, {0x02, 0x61, 0x01}, 2002));
    ASSERT_TRUE(d.Result().second);
    EXPECT_FALSE(ZoeProbeDetector::AnyListening());  // confirmed: nothing can change any more
    d.Reset();
    d.Arm(phase2(0x9001), atMs(0), 4s);
    {
      ZoeProbeDetector other;
      other.Arm(phase1(0x03), atMs(0), 4s);
      // Resetting one detector must withdraw that one alone. A plain shared flag would be cleared
      // here and leave `other` without frames.
      d.Reset();
      EXPECT_TRUE(ZoeProbeDetector::AnyListening());  // the other one still listens
    }
    EXPECT_FALSE(ZoeProbeDetector::AnyListening());
    // Armed again so that the detector is still listening when the scope ends, which leaves the
    // withdrawal to its destructor.
    d.Arm(phase2(0x9001), atMs(0), 4s);
  }
  EXPECT_FALSE(ZoeProbeDetector::AnyListening());  // an armed detector that goes stops listening
}

TEST(ZoeProbeDetector, DetectionJSON) {
  ZoeDetection d{ZoePhase2, "Renault Zoe Phase 2 — ZE50", 0x18DADBF1, 0x18DAF1DB, {0x9001, 0x9005}, 2, atMs(5)};
  // IDs and identifiers are written as decimal numbers: 0x9001 is 36865. The expected time is made
  // with the same local formatter, so the test holds in any time zone.
  EXPECT_EQ(ZoeDetectionJSON(d), "{\n  \"generation\": \"phase_2_29bit\",\n  \"platform\": \"Renault Zoe Phase 2 — ZE50\",\n"
                                 "  \"request_id\": 416996337,\n  \"response_id\": 417001947,\n  \"evidence_dids\": [\n    36865,\n"
                                 "    36869\n  ],\n  \"positive_responses\": 2,\n  \"confirmed_at\": \"" +
                                     formatRFC3339Local(atMs(5)) + "\"\n}");
}

}  // namespace
}  // namespace twk::multibrand
