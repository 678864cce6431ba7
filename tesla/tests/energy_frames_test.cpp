/*
 * Checks how the 0x352 and 0x382 energy frames become a set of pack energies, and which sets are
 * refused. Builders pack raw field values into a frame, the decoder writes them to rig.bms, and a
 * plausibility gate decides whether haveEnergy is set and the values are published. 0x352 comes in
 * two layouts, and the newer one is adopted only after a plausible frame of both multiplexers, a
 * choice that then lasts in rig.bms. 0x382 is read with 11-bit fields first, and with 10-bit
 * fields when that reading fails the gate.
 */
#include <gtest/gtest.h>

#include "sim/tesla/frame_pack.h"
#include "tesla/bms_decoder.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;
using testing::makeFrame;
using testing::rigTime;
using testing::TeslaRig;

// Older layout: 0.1 kWh per bit in 11-bit fields (buffer 8 bits, then the flag).
CANFrame older352(int full, int remain, int expected, int ideal, int toCharge, int buffer, bool complete = false) {
  // Five 11-bit fields take bits 0 to 54, the buffer 55 to 62 and the flag bit 63; raw 750 stands
  // for 75.0 kWh.
  return FramePacker()
      .bits(0, 11, full)
      .bits(11, 11, remain)
      .bits(22, 11, expected)
      .bits(33, 11, ideal)
      .bits(44, 11, toCharge)
      .bits(55, 8, buffer)
      .bits(63, 1, complete ? 1 : 0)
      .frame(0x352, rigTime());
}

CANFrame newer352(uint8_t b0, uint16_t w1, uint16_t w2, uint16_t w3) {
  // Multiplexer 0 carries full, remaining and ideal energy, multiplexer 1 buffer, expected and
  // energy to charge. Buffer steps are 0.01 kWh and the others 0.02, so 3750 is 75.0 and buffer
  // 300 is 3.0.
  return FramePacker().byte(0, b0).u16(2, w1).u16(4, w2).u16(6, w3).frame(0x352, rigTime());
}

double hv(const TeslaRig& rig, const char* name) {
  const DecodedValue* v = rig.hv(name);
  // No expected value here is -1, so a name that was not published fails the comparison instead of
  // dereferencing null.
  return v ? v->Value : -1;
}

TEST(Energy352, OlderLayoutPublishesTheSet) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(older352(750, 400, 380, 410, 350, 30, true), rig.ctx());
  EXPECT_TRUE(rig.bms.haveEnergy);
  EXPECT_FALSE(rig.bms.energyFormatNew);
  EXPECT_TRUE(rig.bms.fullChargeComplete);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 75.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pozostała"), 40.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia oczekiwana pozostała"), 38.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia idealna pozostała"), 41.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia do pełnego naładowania"), 35.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 3.0);
  EXPECT_EQ(rig.hv("Bufor energii")->Unit, "kWh");
}

TEST(Energy352, NewerLayoutNeedsBothMultiplexers) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(newer352(0x00, 3750, 2000, 1900), rig.ctx());
  EXPECT_FALSE(rig.bms.energyFormatNew);  // one frame never switches the layout
  EXPECT_FALSE(rig.bms.haveEnergy);
  EXPECT_EQ(rig.hv("Energia nominalna pełnego pakietu"), nullptr);

  decodeTeslaBMSFrameLocked(newer352(0x01, 300, 1800, 1500), rig.ctx());
  EXPECT_TRUE(rig.bms.energyFormatNew);
  EXPECT_TRUE(rig.bms.energyMux0Seen);
  EXPECT_TRUE(rig.bms.energyMux1Seen);
  EXPECT_TRUE(rig.bms.haveEnergy);
  EXPECT_FALSE(rig.bms.fullChargeComplete);
  // Full energy came in the first frame only, so the decoder held it back until the second one
  // confirmed the layout.
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 75.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pozostała"), 40.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia idealna pozostała"), 38.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 3.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia oczekiwana pozostała"), 36.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia do pełnego naładowania"), 30.0);

  // Once adopted, the multiplexer is the two lowest bits whatever the rest.
  decodeTeslaBMSFrameLocked(newer352(0x05, 250, 1750, 1550), rig.ctx());
  // 0x05 & 0x03 is 1, so this was a multiplexer 1 frame: buffer and expected change, while full
  // stays as multiplexer 0 left it.
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 2.5);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia oczekiwana pozostała"), 35.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 75.0);
}

TEST(Energy352, OlderFrameThatLooksMultiplexedStaysOlder) {
  // Nominal full 77.0 kWh (raw 770 = 0x302): byte 0 is 2, which reads as
  // multiplexer 2 of the newer layout. Such frames must keep the older reading.
  TeslaRig rig;
  const CANFrame f = older352(770, 500, 480, 520, 270, 25);
  ASSERT_EQ(f.Data[0], 0x02);
  for (int i = 0; i < 50; ++i) decodeTeslaBMSFrameLocked(f, rig.ctx());
  EXPECT_FALSE(rig.bms.energyFormatNew);
  EXPECT_TRUE(rig.bms.haveEnergy);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 77.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 2.5);

  // A byte 0 of 0 or 1 may read plausibly as one multiplexer, never as both:
  // 179.2 kWh (raw 0x700) whose bytes 2-7 happen to read as a plausible
  // multiplexer-0 frame of 60 kWh.
  TeslaRig zero;
  // Read as the newer layout, bytes 2-3 give 3000 (60.0 kWh full), bytes 4-5 give 2000 (40.0
  // remaining) and bytes 6-7 give 2570 (51.4 ideal), which passes as multiplexer 0. The missing
  // multiplexer 1 keeps the older reading.
  const CANFrame g = older352(1792, 1792, 46, 1000, 160, 20);
  ASSERT_EQ(g.Data[0], 0x00);
  for (int i = 0; i < 50; ++i) decodeTeslaBMSFrameLocked(g, zero.ctx());
  EXPECT_TRUE(zero.bms.energyNewMux0Candidate);
  EXPECT_FALSE(zero.bms.energyFormatNew);
  EXPECT_TRUE(zero.bms.haveEnergy);
  EXPECT_DOUBLE_EQ(hv(zero, "Energia nominalna pełnego pakietu"), 179.2);
  EXPECT_DOUBLE_EQ(hv(zero, "Energia oczekiwana pozostała"), 4.6);
}

TEST(Energy352, GateBounds) {
  // Bounds are inclusive: with full at 70.0, remaining may reach 75.0 and ideal 90.0. The older
  // fields cannot go past 204.7 or, for the buffer, 25.5, so the upper limits of those two are
  // tested with the newer layout below.
  struct Case {
    const char* what;
    int full, remain, expected, ideal, toCharge, buffer;
    bool pass;
    bool toChargePublished;
  } cases[] = {
      {"full 20.0 passes", 200, 100, 100, 100, 100, 10, true, true},
      {"full 19.9 fails", 199, 100, 100, 100, 100, 10, false, false},
      {"full 204.7, the field's most, passes", 2047, 100, 100, 100, 100, 10, true, true},
      {"remain full + 5 passes", 700, 750, 100, 100, 100, 10, true, true},
      {"remain full + 5.1 fails", 700, 751, 100, 100, 100, 10, false, false},
      {"ideal full + 20 passes", 700, 100, 100, 900, 100, 10, true, true},
      {"ideal full + 20.1 fails", 700, 100, 100, 901, 100, 10, false, false},
      {"expected full + 20.1 fails", 700, 100, 901, 100, 100, 10, false, false},
      {"buffer 25.5 passes", 700, 100, 100, 100, 100, 255, true, true},
  };
  for (const Case& c : cases) {
    // A fresh rig for each row, since published values outlive a failed set and would hide a
    // missing one.
    TeslaRig rig;
    decodeTeslaBMSFrameLocked(older352(c.full, c.remain, c.expected, c.ideal, c.toCharge, c.buffer), rig.ctx());
    EXPECT_EQ(rig.bms.haveEnergy, c.pass) << c.what;
    EXPECT_EQ(rig.hv("Energia do pełnego naładowania") != nullptr, c.toChargePublished) << c.what;
  }
}

TEST(Energy352, GateOnTheNewerLayoutsFinerSteps) {
  // Nominal full exactly 205.0 fails and energy to charge exactly 205.0 is not
  // published; buffer 30.0 passes and 30.01 fails (the layout already adopted).
  struct Case {
    uint16_t full, buffer, toCharge;
    bool pass, toChargePublished;
  } cases[] = {
      {10250, 300, 1000, false, false},   // full 205.0
      {10000, 3000, 10250, true, false},  // buffer 30.0, to charge 205.0
      {10000, 3001, 1000, false, false},  // buffer 30.01
      {1000, 0, 0, true, true},           // full 20.0
  };
  for (const Case& c : cases) {
    TeslaRig rig;
    // Setting the flag directly skips the adoption step, so an implausible pair is judged by the
    // gate and not by layout detection.
    rig.bms.energyFormatNew = true;
    decodeTeslaBMSFrameLocked(newer352(0, c.full, 0, 0), rig.ctx());
    decodeTeslaBMSFrameLocked(newer352(1, c.buffer, 0, c.toCharge), rig.ctx());
    EXPECT_EQ(rig.bms.haveEnergy, c.pass) << c.full << " " << c.buffer;
    // Energy to charge has its own check: at 205.0 it is left unpublished while the rest of the
    // set still passes.
    EXPECT_EQ(rig.hv("Energia do pełnego naładowania") != nullptr, c.toChargePublished) << c.full;
  }
}

TEST(Energy352, FailedSetClearsTheFlagAndKeepsThePublishedValues) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(older352(750, 400, 380, 410, 350, 30), rig.ctx());
  decodeTeslaBMSFrameLocked(older352(150, 100, 100, 100, 100, 10), rig.ctx());
  EXPECT_FALSE(rig.bms.haveEnergy);
  // State and published list part here: nominalFull takes the refused 15.0, below the minimum of
  // 20.0, while the list keeps 75.0. A reader of the state has to look at haveEnergy first.
  EXPECT_DOUBLE_EQ(rig.bms.nominalFull, 15.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 75.0);
  decodeTeslaBMSFrameLocked(makeFrame(0x352, {1, 2, 3, 4, 5, 6, 7}), rig.ctx());  // too short
  EXPECT_DOUBLE_EQ(rig.bms.nominalFull, 15.0);
}

// Same field order as the older 0x352, with fields of 11 or 10 bits: the buffer starts at bit 55
// or at bit 50, and no full-charge flag follows.
CANFrame legacy382(int width, int full, int remain, int expected, int ideal, int toCharge, int buffer) {
  return FramePacker()
      .bits(0, width, full)
      .bits(width, width, remain)
      .bits(2 * width, width, expected)
      .bits(3 * width, width, ideal)
      .bits(4 * width, width, toCharge)
      .bits(5 * width, 8, buffer)
      .frame(0x382, rigTime());
}

TEST(Energy382, ElevenBitReading) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(legacy382(11, 850, 600, 580, 610, 240, 40), rig.ctx());
  EXPECT_TRUE(rig.bms.haveEnergy);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 85.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia oczekiwana pozostała"), 58.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 4.0);
}

TEST(Energy382, TenBitReadingWhenTheElevenBitOneFails) {
  // Remaining 40.0 and expected 38.2 kWh in 10-bit fields make the 11-bit
  // reading's remaining 122.4 kWh against a full pack of 85.0: implausible.
  TeslaRig rig;
  // In the 11-bit reading, remaining takes 400 >> 1 = 200 plus the low two bits of 382, which are
  // 2, times 512: 1224, or 122.4 kWh. The limit is 85.0 + 5. Full still reads 85.0 because the
  // lowest bit of 400 is 0.
  decodeTeslaBMSFrameLocked(legacy382(10, 850, 400, 382, 410, 450, 30), rig.ctx());
  EXPECT_TRUE(rig.bms.haveEnergy);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pełnego pakietu"), 85.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia nominalna pozostała"), 40.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia oczekiwana pozostała"), 38.2);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia idealna pozostała"), 41.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Energia do pełnego naładowania"), 45.0);
  EXPECT_DOUBLE_EQ(hv(rig, "Bufor energii"), 3.0);
}

TEST(Energy382, DroppedOnA3YAndNoFullChargeBit) {
  TeslaRig rig;
  // A platform already known as 3Y makes the decoder ignore 0x382, even though this same frame
  // passes in the 11-bit test.
  rig.bms.platform = "3Y";
  decodeTeslaBMSFrameLocked(legacy382(11, 850, 600, 580, 610, 240, 40), rig.ctx());
  EXPECT_FALSE(rig.bms.haveEnergy);
  TeslaRig sx;
  // 0x382 has no such bit, so decoding it must leave the flag as it was.
  sx.bms.fullChargeComplete = true;
  decodeTeslaBMSFrameLocked(legacy382(11, 850, 600, 580, 610, 240, 40), sx.ctx());
  EXPECT_TRUE(sx.bms.fullChargeComplete);
}

}  // namespace
}  // namespace twk
