/*
 * Feeds hand-packed CAN frames to a fingerprint that tells two Tesla families, "3Y" and "SX", from
 * each other and from another make. Small builders pack physical values into raw bit fields, and
 * observeAll passes a list of frames, in order, through a fresh fingerprint. The tests then read
 * its state at several depths: counters of plausible frames, scores per family and bus, and the
 * confirmed platform with its source. The last test hands such a fingerprint to a rig's battery
 * state, where a platform already known takes precedence.
 */
#include "online/tesla_fingerprint.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/tesla/frame_pack.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;

CANFrame f(uint32_t id, const FramePacker& p) { return p.frame(id, testing::rigTime()); }
CANFrame plain(uint32_t id, std::size_t len = 8) { return f(id, FramePacker(len)); }

// The voltage word counts 0.01 V, so 38000 is 380.00 V. The 16-bit cast limits the argument to
// 0..65535, at most 655.35 V.
CANFrame sx102(int centivolts) { return f(0x102, FramePacker(4).u16(0, static_cast<uint16_t>(centivolts))); }
CANFrame sx302() { return f(0x302, FramePacker(3).bits(0, 10, 700).bits(10, 10, 720)); }
CANFrame sx382() {
  return f(0x382, FramePacker().bits(0, 11, 800).bits(11, 11, 600).bits(22, 11, 590).bits(33, 11, 610)
                      .bits(44, 11, 150).bits(55, 8, 40));
}
// Takes at most four voltages: the 14-bit fields start at bit 8, so the fourth ends at bit 63, the
// last of an 8-byte frame.
CANFrame sx6F2(int mux, std::vector<double> volts) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux));
  for (std::size_t k = 0; k < volts.size(); ++k) {
    // One count is 0.000305 V and the added 0.5 rounds to the nearest count: 3.9 V becomes 12787.
    // The field ends at 16383, about 4.997 V, so the 4.99 V used below still fits.
    p.bits(8 + 14 * static_cast<int>(k), 14, static_cast<int64_t>(volts[k] / 0.000305 + 0.5));
  }
  return f(0x6F2, p);
}
CANFrame y132(int centivolts) { return f(0x132, FramePacker(4).u16(0, static_cast<uint16_t>(centivolts))); }
CANFrame y292() { return f(0x292, FramePacker(5).bits(10, 10, 812)); }
CANFrame y352(int mux) {
  // Multiplexer 0: 75 kWh full, 60 remaining, 70 ideal; 1: 3.5 kWh buffer, 40 expected, 10 to charge.
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux));
  // The words have two scales: the buffer counts 0.01 kWh (350 is 3.5), the others 0.02 kWh (3750
  // is 75, 500 is 10). A mux other than 1 gets the words of multiplexer 0, so y352(4) differs from
  // a plausible frame in its mux byte alone.
  if (mux == 1) p.u16(2, 350).u16(4, 2000).u16(6, 500);
  else p.u16(2, 3750).u16(4, 3000).u16(6, 3500);
  return f(0x352, p);
}
CANFrame y401(int mux, int count) {
  return f(0x401, FramePacker().byte(0, static_cast<uint8_t>(mux)).byte(1, static_cast<uint8_t>(count)).u16(2, 38000));
}

onlineTeslaFingerprint observeAll(const std::vector<CANFrame>& frames) {
  onlineTeslaFingerprint fp = newOnlineTeslaFingerprint();
  for (const CANFrame& fr : frames) fp.Observe(fr);
  return fp;
}

// Recorded-style buses: what a Model 3/Y, a legacy S/X and another make put on
// the diagnostic socket, with the platform and the strength each gives.
TEST(TeslaFingerprint, PlatformsAndEvidenceOfRecordedBuses) {
  std::vector<CANFrame> model3Y = {y132(38000), y292(), plain(0x212, 5), y352(0), y132(38010), plain(0x20A),
                                   y292(), y352(1), plain(0x3B6, 4), y132(38020)};
  CANFrame ownRequest = plain(0x333, 8);
  ownRequest.Direction = FrameDirection::TX;
  model3Y.push_back(ownRequest);
  // Copied after the own request was added, so the two lists differ by one 0x401 frame. That frame
  // alone moves the expected source from the score text to "0x401".
  std::vector<CANFrame> model3YCells = model3Y;
  model3YCells.push_back(y401(5, 42));
  const std::vector<CANFrame> legacySX = {sx102(38000), sx302(), sx382(), plain(0x232), sx102(38100),
                                          sx302(), plain(0x3D2), plain(0x562, 4)};
  std::vector<CANFrame> otherMake;
  for (int i = 0; i < 150; ++i) otherMake.push_back(plain(0x7E8 + static_cast<uint32_t>(i % 3)));
  // Holds cell frames of both families, 0x401 first and 0x6F2 last, and must still come out as SX
  // despite its many 3Y frames.
  std::vector<CANFrame> sxAfter3Y = model3YCells;
  sxAfter3Y.push_back(sx6F2(3, {3.9, 3.9, 3.9, 3.9}));
  // Both families complete with scores 61 and 62: neither wins, the evidence is strong.
  std::vector<CANFrame> both = {sx102(38000), sx102(38000), sx302(), sx302(), sx382(), y132(38000), y132(38000),
                                y292(), y292(), y352(0), plain(0x212, 5)};

  struct Case {
    const char* name;
    std::vector<CANFrame> frames;
    const char* platform;
    const char* source;
    // Checked apart from the platform, because evidence can be strong while no platform is
    // confirmed, as in "both close".
    bool strong;
  };
  const Case cases[] = {
      {"3Y", model3Y, "3Y", "CAN fingerprint: Model 3/Y pack + SOC + energy", true},
      {"3Y cells", model3YCells, "3Y", "0x401", true},
      {"SX", legacySX, "SX", "CAN fingerprint: Legacy S/X pack + SOC + energy", true},
      {"SX cells after 3Y", sxAfter3Y, "SX", "0x6F2", true},
      {"other make", otherMake, "", "", false},
      {"both close", both, "", "", true},
      {"one 3Y frame", {y132(38000)}, "", "", false},
  };
  for (const Case& c : cases) {
    const onlineTeslaFingerprint fp = observeAll(c.frames);
    const ConfirmedTeslaPlatform p = fp.ConfirmedPlatform();
    EXPECT_EQ(p.platform, c.platform) << c.name;
    EXPECT_EQ(p.source, c.source) << c.name;
    EXPECT_EQ(fp.StrongTeslaEvidence(), c.strong) << c.name;
  }

  const onlineTeslaFingerprint y = observeAll(model3Y);
  EXPECT_EQ(y.frames, 10);  // the own 0x333 request is not counted
  EXPECT_EQ(y.idCounts.count(0x333), 0u);
  EXPECT_EQ(y.valid3Y132, 3);
  EXPECT_EQ(y.valid3Y352, 2);
  const auto [sxScore, yScore] = y.familyScores();
  EXPECT_EQ(sxScore, 0);
  // Plausible 0x132, 0x292 and 0x352 frames give 24 + 16 + 24, the frame counts of five
  // identifiers 9, and those five identifiers 3 each: 88. The bus has six identifiers, so one of
  // those seen once adds nothing.
  EXPECT_EQ(yScore, 8 * 3 + 8 * 2 + 12 * 2 + (3 + 2 + 1 + 2 + 1) + 3 * 5);
  // With a family score of 88 this is 10 + 8800 + 100000 = 108810.
  EXPECT_EQ(y.BusScore(), 10 + 100 * yScore + 100000);
  // 150 frames give 100, so the share of the frame count is capped and a busy bus of another make
  // stays far below a Tesla bus.
  EXPECT_EQ(observeAll(otherMake).BusScore(), 100);
  const auto [bothSX, both3Y] = observeAll(both).familyScores();
  EXPECT_EQ(bothSX, 61);
  EXPECT_EQ(both3Y, 62);
}

TEST(TeslaFingerprint, PlausibilityEdges) {
  struct Case {
    const char* name;
    CANFrame frame;
    bool plausible;
  };
  // Read with 11-bit fields E1 is 200.4 kWh; read with 10-bit fields the frame is plausible.
  const CANFrame tenBit382 = f(0x382, FramePacker().bits(0, 10, 980).bits(10, 10, 501).bits(20, 10, 480)
                                          .bits(30, 10, 520).bits(40, 10, 100).bits(50, 8, 30));
  // In tenBit382 the second field, 501, is odd: its lowest bit lands in bit 10, and an 11-bit read
  // of the first field gives 980 + 1024 = 2004. In "352 mux 0 too much remaining", 4251 counts are
  // 85.02 kWh against 75 kWh full.
  const Case cases[] = {
      {"102 149.99 V", sx102(14999), false},
      {"102 150.01 V", sx102(15001), true},
      {"102 500 V", sx102(50000), false},
      {"132 20 V", y132(2000), false},
      {"132 599.99 V", y132(59999), true},
      {"6F2 mux 24", sx6F2(24, {3.9, 3.9, 3.9, 3.9}), false},
      {"6F2 one value", sx6F2(0, {3.9, 1.0, 1.0, 1.0}), false},
      {"6F2 two values", sx6F2(23, {3.9, 4.99, 1.0, 1.0}), true},
      {"352 mux 4", y352(4), false},
      {"352 mux 2", f(0x352, FramePacker().byte(0, 2).u16(2, 0xFFFF)), true},
      {"352 mux 0 too much remaining", f(0x352, FramePacker().byte(0, 0).u16(2, 3750).u16(4, 4251)), false},
      {"382 10-bit", tenBit382, true},
      {"401 byte 1 = 3", y401(0, 3), false},
      {"401 mux 37", y401(37, 42), false},
      {"302 1006", f(0x302, FramePacker(3).bits(10, 10, 1006)), false},
      {"292 short", f(0x292, FramePacker(4).bits(10, 10, 500)), false},
  };
  for (const Case& c : cases) {
    // A fresh fingerprint per frame lets the sum of the nine counters show whether this one frame
    // was accepted.
    const onlineTeslaFingerprint fp = observeAll({c.frame});
    const int valid = fp.validSX102 + fp.validSX302 + fp.validSX382 + fp.validSX6F2 + fp.valid3Y132 + fp.valid3Y292 +
                      fp.valid3Y333 + fp.valid3Y352 + fp.valid3Y401;
    EXPECT_EQ(valid, c.plausible ? 1 : 0) << c.name;
    // An implausible frame still counts as a seen identifier; plausibility affects the valid
    // counters alone.
    EXPECT_EQ(fp.idCounts.at(c.frame.ID), 1) << c.name;
  }
}

TEST(TeslaFingerprint, SeenIdentifiers) {
  onlineTeslaFingerprint fp;
  EXPECT_TRUE(fp.SeenIDStrings(16).empty());
  // Nineteen identifiers, 0x7F0 to 0x802, cross the 11-bit limit of 0x7FF. With the two observed
  // below that makes 21.
  for (uint32_t id = 0x7F0; id < 0x7F0 + 19; ++id) fp.Observe(plain(id));
  CANFrame extended = plain(0x18DAF1DB);
  extended.Extended = true;
  fp.Observe(extended);
  fp.Observe(plain(0x45));
  ASSERT_EQ(fp.UniqueIDs(), 21);
  const std::vector<std::string> first = fp.SeenIDStrings(16);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first[0], "0x045");
  EXPECT_EQ(first[1], "0x7F0");
  EXPECT_EQ(first[15], "0x7FE");
  // A limit of 0 returns the whole list, whereas 16 above cut it after the lowest sixteen.
  const std::vector<std::string> all = fp.SeenIDStrings(0);
  ASSERT_EQ(all.size(), 21u);
  EXPECT_EQ(all[19], "0x00000802");  // above 0x7FF: eight digits
  EXPECT_EQ(all.back(), "0x18DAF1DB");
}

TEST(TeslaFingerprint, AdoptionKeepsAKnownPlatform) {
  const onlineTeslaFingerprint sx = observeAll({sx6F2(0, {3.9, 3.9, 3.9, 3.9})});
  {
    testing::TeslaRig rig;
    rig.bms.platform = "3Y";
    rig.bms.platformSource = "VIN";
    // The fingerprint says SX, but the result is the platform in force, and the source "VIN" must
    // survive as well.
    EXPECT_EQ(applyOnlineTeslaFingerprint(&sx, rig.ctx()), "3Y");
    EXPECT_EQ(rig.bms.platformSource, "VIN");
  }
  {
    testing::TeslaRig rig;
    EXPECT_EQ(applyOnlineTeslaFingerprint(nullptr, rig.ctx()), "");
    const onlineTeslaFingerprint nothing = observeAll({y132(38000)});
    EXPECT_EQ(applyOnlineTeslaFingerprint(&nothing, rig.ctx()), "");
    EXPECT_EQ(rig.bms.platform, "");
    // The same rig adopts SX now, which shows that the null and the unconfirmed fingerprint before
    // it left the platform open.
    EXPECT_EQ(applyOnlineTeslaFingerprint(&sx, rig.ctx()), "SX");
    EXPECT_EQ(rig.bms.platform, "SX");
    EXPECT_EQ(rig.bms.platformSource, "0x6F2");
  }
}

}  // namespace
}  // namespace twk
