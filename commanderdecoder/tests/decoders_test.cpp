/*
 * Feeds frames packed from known values through the text and bit readers, both decoders and the
 * choice between them, and compares the summaries. Small builders make the frames of one quantity
 * or one cell-group cycle, and the tests join, alter or cut these lists to reach a rule. Most
 * boundary cases sit in tables whose rows hold the input and the expected outcome. The decoders
 * are called directly where one rule is at stake, and DecodeBest only where buses or decoders
 * compete.
 */
#include "commanderdecoder/decoders.h"

#include <gtest/gtest.h>

#include "commanderdecoder/frame_fields.h"
#include "commanderdecoder/tests/decoder_frames.h"

namespace twk::commanderdecoder {
namespace {

using testing::FramePacker;
using testing::groups401;
using testing::groups6F2;
using testing::stored;
using testing::vinParts;

// Raw steps are 0.01 V and 0.1 A, and the current's sign is turned round: -1234 wraps to 16 bits
// here and is expected back as 123.4 A.
Frame pack132(int64_t t, int voltRaw, int currentRaw) {
  return stored(t, 0x132, FramePacker(4).u16(0, static_cast<uint16_t>(voltRaw)).u16(2, static_cast<uint16_t>(currentRaw)));
}

// The energy frames of a Model 3/Y: multiplexer 0 (full, remaining, ideal) and 1
// (buffer, expected, to charge).
std::vector<Frame> energy352(double full, double remain, double ideal) {
  // Steps of 0.02 kWh, so 75.0 packs as 3750. Multiplexer 1 is fixed: 350 is expected as a buffer
  // of 3.5 kWh (0.01 steps), 2000 as 40 and 500 as 10.
  return {stored(1, 0x352, FramePacker().byte(0, 0).u16(2, static_cast<uint16_t>(full * 50 + 0.5))
                               .u16(4, static_cast<uint16_t>(remain * 50 + 0.5)).u16(6, static_cast<uint16_t>(ideal * 50 + 0.5))),
          stored(2, 0x352, FramePacker().byte(0, 1).u16(2, 350).u16(4, 2000).u16(6, 500))};
}

TEST(CommanderFrameFields, HexTextsAndIdentifiers) {
  EXPECT_EQ(decodeHexBytes(" 0aFf10 "), (std::vector<uint8_t>{0x0A, 0xFF, 0x10}));
  // An empty text is a valid frame without bytes, unlike the refused texts below.
  EXPECT_EQ(decodeHexBytes(""), std::vector<uint8_t>{});
  EXPECT_FALSE(decodeHexBytes("ABC"));
  EXPECT_FALSE(decodeHexBytes("0G"));
  EXPECT_EQ(parseFrameID("132"), 0x132u);
  EXPECT_EQ(parseFrameID("0x132"), 0x132u);
  // Identifiers longer than three digits must pass whole.
  EXPECT_EQ(parseFrameID("0x18DAF1DB"), 0x18DAF1DBu);
  EXPECT_FALSE(parseFrameID("0X132"));
  EXPECT_FALSE(parseFrameID("0x"));
  // Nine digits need 33 bits, one more than fits.
  EXPECT_FALSE(parseFrameID("1FFFFFFFF"));
  // Bit 0 is the least significant bit of byte 0; fields cross bytes upward.
  const std::vector<uint8_t> d = {0xA5, 0x0F, 0x80};
  EXPECT_EQ(sig(d, 0, 4), 0x5u);
  // The high digit A of byte 0 becomes the low half and the F of byte 1 the high half.
  EXPECT_EQ(sig(d, 4, 8), 0xFAu);
  // Bit 23 is the top bit of byte 2.
  EXPECT_EQ(sig(d, 23, 1), 1u);
}

// The bounds are exclusive, so a value exactly on a limit must already fail.
TEST(Model3YDecoder, PackValuesAndTheirBounds) {
  struct Case {
    std::vector<Frame> frames;
    bool havePack;
    double volts, amps;
  };
  // The text rows hold raw bytes: 409C is low byte first, so 0x9C40 = 40000 or 400.00 V.
  const Case cases[] = {
      {{pack132(1, 40000, -1234)}, true, 400.0, 123.4},
      {{pack132(1, 60000, 0)}, false, 0, 0},            // exactly 600 V
      {{pack132(1, 2000, 0)}, false, 0, 0},             // exactly 20 V
      {{pack132(1, 40000, -30000)}, false, 0, 0},       // exactly 3000 A
      {{pack132(1, 35000, 500), pack132(2, 60000, 0)}, true, 350.0, -50.0},  // a later bad frame clears nothing
      {{stored(1, 0x132, FramePacker(3).u16(0, 40000))}, false, 0, 0},      // too short
      {{Frame{1, 0, "0X132", 4, "409C0000"}}, false, 0, 0},                  // capital X
      {{Frame{1, 0, "132", 4, "409C000"}}, false, 0, 0},                     // odd digits
      {{Frame{1, 0, "132", 4, " 409c0000 "}}, true, 400.0, 0},
  };
  for (const Case& c : cases) {
    const DecodeResult r = decode3YFrames(c.frames);
    EXPECT_EQ(r.HavePack, c.havePack) << c.frames.front().ID << " " << c.frames.front().Data;
    EXPECT_DOUBLE_EQ(r.PackVoltage, c.volts);
    EXPECT_DOUBLE_EQ(r.PackCurrent, c.amps);
    // Holds for the rejected rows too, where voltage, current and power must all stay 0.
    EXPECT_DOUBLE_EQ(r.PackPowerKW, c.volts * c.amps / 1000);
    EXPECT_EQ(r.Family, "3Y/Palladium");
    // A decoder called directly does not fill in the bus; DecodeBest does that.
    EXPECT_EQ(r.Bus, -1);
    EXPECT_EQ(r.Frames, static_cast<int>(c.frames.size()));
  }
}

// One list with a frame for nearly every quantity, leaving out pack voltage and cell groups, so
// that the missing list can be checked as well.
TEST(Model3YDecoder, EveryValueGroupFromPackedFrames) {
  std::vector<Frame> f = energy352(75.0, 60.0, 70.0);
  // Contactor state 5 sits in three bits from bit 8; the isolation raw value 450 is expected as
  // 4.5.
  f.push_back(stored(3, 0x212, FramePacker(5).bits(8, 3, 5).bits(19, 10, 450)));
  // Four neighbouring 10-bit fields in tenths of a percent, in the order minimum, charge, maximum,
  // average. All four differ, so swapped fields would show.
  f.push_back(stored(4, 0x292, FramePacker(5).bits(0, 10, 801).bits(10, 10, 812).bits(20, 10, 830).bits(30, 10, 815)));
  // The two limits have different steps: 2500 x 0.1 is 250 A, 4000 x 0.128 is 512 A.
  f.push_back(stored(5, 0x2D2, FramePacker().bits(32, 14, 2500).bits(48, 14, 4000)));
  f.push_back(stored(6, 0x332, FramePacker(6).byte(0, 0x04).byte(2, 140).byte(3, 130)));  // low bits of byte 0 not 0
  // Half a degree per step from -40: 140 gives 30.0 and 130 gives 25.0.
  f.push_back(stored(7, 0x332, FramePacker(6).byte(0, 0x08).byte(2, 140).byte(3, 130)));
  f.push_back(stored(8, 0x392, FramePacker(7).byte(0, 1).byte(2, 180).u16(5, 820)));
  // Plain metres, unlike the S/X counter in miles: 123456789 is 123456.789 km.
  f.push_back(stored(9, 0x3B6, FramePacker(4).u32(0, 123456789)));
  for (const Frame& v : vinParts(0x405, "5YJ3E7EB9KF123456", {0x10, 0x11, 0x12})) f.push_back(v);

  const DecodeResult r = decode3YFrames(f);
  EXPECT_TRUE(r.HaveEnergy);
  EXPECT_DOUBLE_EQ(r.NominalFull, 75.0);
  EXPECT_DOUBLE_EQ(r.NominalRemain, 60.0);
  EXPECT_DOUBLE_EQ(r.IdealRemain, 70.0);
  EXPECT_DOUBLE_EQ(r.EnergyBuffer, 3.5);
  EXPECT_DOUBLE_EQ(r.ExpectedRemain, 40.0);
  EXPECT_DOUBLE_EQ(r.EnergyToCharge, 10.0);
  EXPECT_TRUE(r.HaveContactor);
  EXPECT_EQ(r.ContactorState, 5);
  EXPECT_TRUE(r.HaveIsolation);
  EXPECT_DOUBLE_EQ(r.Isolation, 4.5);
  EXPECT_TRUE(r.Notes.empty());
  EXPECT_TRUE(r.HaveSOC);
  EXPECT_DOUBLE_EQ(r.SOCMin, 80.1);
  EXPECT_DOUBLE_EQ(r.SOC, 81.2);
  EXPECT_DOUBLE_EQ(r.SOCMax, 83.0);
  EXPECT_DOUBLE_EQ(r.SOCAverage, 81.5);
  EXPECT_TRUE(r.HaveLimits);
  EXPECT_DOUBLE_EQ(r.MaxChargeA, 250.0);
  EXPECT_DOUBLE_EQ(r.MaxDischargeA, 512.0);
  EXPECT_TRUE(r.HaveTemps);
  EXPECT_DOUBLE_EQ(r.MaxTemperature, 30.0);
  EXPECT_DOUBLE_EQ(r.MinTemperature, 25.0);
  EXPECT_TRUE(r.HavePackMass);
  EXPECT_DOUBLE_EQ(r.PackMass, 480.0);
  EXPECT_TRUE(r.HaveBeginningOfLife);
  EXPECT_DOUBLE_EQ(r.BeginningOfLife, 82.0);
  EXPECT_TRUE(r.HaveEnergySOH);
  // 75.0 of 82.0 kWh is 91.46 percent.
  EXPECT_NEAR(r.EnergySOH, 91.46, 0.01);
  EXPECT_TRUE(r.HaveOdometer);
  EXPECT_DOUBLE_EQ(r.OdometerKM, 123456.789);
  EXPECT_EQ(r.VIN, "5YJ3E7EB9KF123456");
  // Only the two absent groups are listed, and either of them is enough to keep Ready false.
  EXPECT_EQ(r.Missing, (std::vector<std::string>{"pack voltage/current / 0x132", "complete voltage-group cycle / 0x401"}));
  EXPECT_FALSE(r.Ready);
}

TEST(Model3YDecoder, VinRulesAndTheEnergyConsistency) {
  // A missing VIN frame leaves no VIN; an S/X VIN takes the beginning-of-life energy away.
  std::vector<Frame> partial = vinParts(0x405, "5YJ3E7EB9KF123456", {0x10, 0x12});
  // Without part 0x11 the seven middle characters are gone, and the ten that remain must not be
  // reported as a VIN.
  const DecodeResult noVin = decode3YFrames(partial);
  EXPECT_EQ(noVin.VIN, "");
  ASSERT_FALSE(noVin.Missing.empty());
  EXPECT_EQ(noVin.Missing.front(), "VIN / 0x405");
  // The incomplete VIN also leaves one note behind.
  EXPECT_EQ(noVin.Notes.size(), 1u);

  // Here the 0x392 frame and the energies are good, so the VIN alone is what removes the
  // beginning-of-life energy.
  std::vector<Frame> sx = vinParts(0x405, "5YJSA1E26HF123456", {0x10, 0x11, 0x12});
  for (const Frame& e : energy352(75.0, 60.0, 70.0)) sx.push_back(e);
  sx.push_back(stored(8, 0x392, FramePacker(7).byte(0, 1).byte(2, 180).u16(5, 820)));
  const DecodeResult s = decode3YFrames(sx);
  EXPECT_EQ(s.VIN, "5YJSA1E26HF123456");
  EXPECT_FALSE(s.HaveBeginningOfLife);
  // The value must return to 0 along with its flag.
  EXPECT_DOUBLE_EQ(s.BeginningOfLife, 0);
  EXPECT_FALSE(s.HaveEnergySOH);
  // The mass comes from the same 0x392 frame and must survive.
  EXPECT_TRUE(s.HavePackMass);

  // Remaining energy above full + 5 passes the frame's own bound but not the summary's.
  EXPECT_FALSE(decode3YFrames(energy352(60.0, 66.0, 60.0)).HaveEnergy);
  // Exactly full + 5 is still accepted; the line above is one kilowatt-hour over.
  EXPECT_TRUE(decode3YFrames(energy352(60.0, 65.0, 60.0)).HaveEnergy);
  EXPECT_FALSE(decode3YFrames({energy352(60.0, 50.0, 60.0)[0]}).HaveEnergy);  // multiplexer 1 never heard
}

// Covers lower case with blanks around it, a text of just four characters, a foreign prefix and
// texts too short to decide.
TEST(CarTypeFromVIN, ByTheFirstFourCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"5YJSA1E26HF123456", "S"}, {" 5yjx ", "X"}, {"7SAXCDE5XNF000000", "X"}, {"5YJ3", "3"}, {"LRW3x", "3"},
      {"5YJY", "Y"}, {"7SAY", "Y"}, {"XP7Y", "Y"}, {"LRWY", "Y"}, {"WBA1", ""}, {"5YJ", ""}, {"", ""}};
  for (const auto& [vin, type] : cases) EXPECT_EQ(teslaCarTypeFromVIN(vin), type) << vin;
}

TEST(LegacySXDecoder, PackSocEnergyVinAndOdometer) {
  std::vector<Frame> f;
  // 0x102: 380.00 V, current raw 1500 -> 150.0 - 100 = 50 A; a negative raw reads two's complement.
  f.push_back(stored(1, 0x102, FramePacker(4).u16(0, 38000).bits(16, 15, 1500)));
  // The first field is the minimum, the second the charge shown as SOC; both are in tenths of a
  // percent.
  f.push_back(stored(2, 0x302, FramePacker(3).bits(0, 10, 700).bits(10, 10, 725)));
  // 0x382 in the 11-bit layout.
  f.push_back(stored(3, 0x382, FramePacker().bits(0, 11, 800).bits(11, 11, 600).bits(22, 11, 590).bits(33, 11, 610)
                                   .bits(44, 11, 150).bits(55, 8, 40)));
  // 99000 thousandths are 99 miles, and the added mile makes 100.
  f.push_back(stored(4, 0x562, FramePacker(4).u32(0, 99000)));
  for (const Frame& v : vinParts(0x538, "5YJSA1E26HF123456", {0, 1, 2})) f.push_back(v);
  const DecodeResult r = decodeSXFrames(f);
  EXPECT_EQ(r.Family, "S/X Legacy");
  EXPECT_TRUE(r.HavePack);
  EXPECT_DOUBLE_EQ(r.PackVoltage, 380.0);
  EXPECT_DOUBLE_EQ(r.PackCurrent, 50.0);
  EXPECT_DOUBLE_EQ(r.PackPowerKW, 19.0);
  EXPECT_DOUBLE_EQ(r.SOCMin, 70.0);
  EXPECT_DOUBLE_EQ(r.SOC, 72.5);
  EXPECT_TRUE(r.HaveEnergy);
  EXPECT_DOUBLE_EQ(r.NominalFull, 80.0);
  EXPECT_DOUBLE_EQ(r.NominalRemain, 60.0);
  EXPECT_DOUBLE_EQ(r.ExpectedRemain, 59.0);
  EXPECT_DOUBLE_EQ(r.IdealRemain, 61.0);
  EXPECT_DOUBLE_EQ(r.EnergyToCharge, 15.0);
  EXPECT_DOUBLE_EQ(r.EnergyBuffer, 4.0);
  EXPECT_NEAR(r.OdometerKM, 100.0 * 1.609344, 1e-9);
  EXPECT_EQ(r.VIN, "5YJSA1E26HF123456");
  // Everything else was heard, so the cell-group cycle is the one item left; the absent pack code
  // does not count as missing.
  EXPECT_EQ(r.Missing, std::vector<std::string>{"complete 96-group cycle / 0x6F2"});
  EXPECT_TRUE(r.Notes.empty());

  // -200 is cut to 15 bits by the packer, so this passes only if the decoder restores the sign:
  // -20.0 - 100 = -120 A.
  const DecodeResult neg = decodeSXFrames({stored(1, 0x102, FramePacker(4).u16(0, 38000).bits(16, 15, -200))});
  EXPECT_DOUBLE_EQ(neg.PackCurrent, -120.0);
  // 149.99 V lies just below the range, and the 500.00 V of the next line exactly on its excluded
  // upper end.
  EXPECT_FALSE(decodeSXFrames({stored(1, 0x102, FramePacker(4).u16(0, 14999))}).HavePack);
  EXPECT_FALSE(decodeSXFrames({stored(1, 0x102, FramePacker(4).u16(0, 50000))}).HavePack);

  // Read with 11-bit fields these bytes give E1 = 200.4 kWh (bit 10 is set); with 10-bit fields they pass.
  const Frame tenBit = stored(1, 0x382, FramePacker().bits(0, 10, 980).bits(10, 10, 501).bits(20, 10, 480)
                                            .bits(30, 10, 520).bits(40, 10, 100).bits(50, 8, 30));
  // The odd 501 is essential: its lowest bit is what falls on bit 10. With 500 the 11-bit reading
  // would give 98.0 kWh and pass its bounds, and the 10-bit layout would never be tried.
  const DecodeResult e10 = decodeSXFrames({tenBit});
  EXPECT_TRUE(e10.HaveEnergy);
  EXPECT_DOUBLE_EQ(e10.NominalFull, 98.0);
  EXPECT_DOUBLE_EQ(e10.NominalRemain, 50.1);
  EXPECT_DOUBLE_EQ(e10.EnergyBuffer, 3.0);
}

// One whole cycle with all 96 groups at the same voltage, 10 ms between frames, so it spans 230
// ms.
std::vector<Frame> sxCycle(int64_t start, double volts, int bus = 0) {
  std::vector<Frame> out;
  for (int m = 0; m < 24; ++m) out.push_back(groups6F2(start + 10 * m, m, volts, bus));
  return out;
}

// Only the full energy varies. The next three fields are half of it, which keeps them inside the
// bounds that depend on it, so the 11-bit layout is accepted for the values used here.
std::vector<Frame> sxEnergy(double full, int packCode) {
  const int raw = static_cast<int>(full * 10 + 0.5);
  return {stored(1, 0x382, FramePacker().bits(0, 11, raw).bits(11, 11, raw / 2).bits(22, 11, raw / 2)
                               .bits(33, 11, raw / 2).bits(44, 11, 100).bits(55, 8, 30)),
          stored(2, 0x5D2, FramePacker().byte(0, 0x10).u16(2, static_cast<uint16_t>(packCode)))};
}

// The reference depends on the pack code, on the full energy and, for code 93, on a complete group
// cycle.
TEST(LegacySXDecoder, BeginningOfLifeByPackCode) {
  struct Case {
    int code;
    double full;
    bool withGroups;
    bool haveBOL;
    double bol;
    bool haveSOH;
  };
  // The pair of rows with code 93 and 70.0 kWh differs only in the group cycle. The row with code
  // 90 sits exactly on the 86 kWh threshold, which is inclusive.
  const Case cases[] = {
      {87, 80.0, true, false, 0, false},
      {86, 80.0, false, true, 81.8, true},
      {88, 78.0, false, false, 0, false},  // below 78.5
      {86, 92.0, false, false, 0, false},  // above 1.12 x 81.8
      {93, 70.0, true, true, 98.4, true},
      {93, 70.0, false, false, 0, false},  // neither 96 groups nor 86 kWh
      {90, 86.0, false, true, 98.4, true},
      {99, 80.0, true, false, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<Frame> f = sxEnergy(c.full, c.code);
    if (c.withGroups) {
      // The voltage does not matter here, only that 96 groups are found.
      for (const Frame& g : sxCycle(100, 3.9)) f.push_back(g);
    }
    const DecodeResult r = decodeSXFrames(f);
    EXPECT_EQ(r.HaveBeginningOfLife, c.haveBOL) << c.code << " " << c.full;
    EXPECT_DOUBLE_EQ(r.BeginningOfLife, c.bol) << c.code;
    EXPECT_EQ(r.HaveEnergySOH, c.haveSOH) << c.code;
    // Without a reference bol is 0, so the quotient would mean nothing.
    if (c.haveBOL) {
      EXPECT_NEAR(r.EnergySOH, c.full / c.bol * 100, 1e-9);
    }
  }
  std::vector<Frame> f = sxEnergy(80.0, 86);
  // 80.0 / 81.8 is 97.8 percent; below, 70.0 / 98.4 is 71.1.
  EXPECT_NEAR(decodeSXFrames(f).EnergySOH, 97.8, 0.05);
  f = sxEnergy(70.0, 93);
  for (const Frame& g : sxCycle(100, 3.9)) f.push_back(g);
  EXPECT_NEAR(decodeSXFrames(f).EnergySOH, 71.1, 0.05);
}

TEST(LegacySXDecoder, GroupCycleOf96) {
  std::vector<Frame> f = sxCycle(1000, 3.9);
  // Keeps the time slot of multiplexer 10 and lowers its four groups, 41 to 44; the first of them
  // must be reported as the minimum.
  f[10] = groups6F2(1100, 10, 3.7);
  const DecodeResult r = decodeSXFrames(f);
  ASSERT_TRUE(r.HaveGroups);
  EXPECT_EQ(r.ValidGroups, 96);
  EXPECT_EQ(r.GroupMuxCount, 24);
  EXPECT_EQ(r.GroupCycleMS, 230);
  EXPECT_EQ(r.MinGroup, 41);
  EXPECT_NEAR(r.MinGroupV, 3.7, 0.001);
  EXPECT_EQ(r.MaxGroup, 1);  // ties keep the first group
  // One step is 0.305 mV, so packing rounds both voltages and the difference is not exactly 200
  // mV.
  EXPECT_NEAR(r.DeltaMV, 200, 1);

  // Multiplexer 24, or one value out of range, is not a cell-group frame.
  std::vector<Frame> bad = sxCycle(1000, 3.9);
  // Takes the place of multiplexer 23, so 24 frames arrive but 23 are accepted, and the count
  // falls back to plain coverage.
  bad[23] = groups6F2(1230, 24, 3.9);
  const DecodeResult noCycle = decodeSXFrames(bad);
  EXPECT_FALSE(noCycle.HaveGroups);
  EXPECT_EQ(noCycle.GroupMuxCount, 23);
}

// Three voltages per multiplexer, so lastMux 31 makes 96 groups and 35 makes 108. The cycle stays
// open, because no terminal frame or new multiplexer 0 follows.
std::vector<Frame> cycle3Y(int64_t start, int lastMux, double volts = 3.8, int bus = 0) {
  std::vector<Frame> out;
  for (int m = 0; m <= lastMux; ++m) out.push_back(groups401(start + 10 * m, m, {volts, volts, volts}, 42, bus));
  return out;
}

// When no cycle is found, the expected muxCount is the coverage within the window rather than the
// size of a cycle.
TEST(Model3YGroupSnapshot, CyclesOf96To111Groups) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    bool found;
    int groups, muxCount;
  };
  std::vector<Frame> lowLast = cycle3Y(1, 31);
  // 1.4 V is below the plausible 1.5 V. The whole frame is refused, which leaves multiplexers 0 to
  // 30 and a coverage of 31.
  lowLast[31] = groups401(311, 31, {3.8, 1.4, 3.8});
  std::vector<Frame> terminal1 = cycle3Y(1, 31);
  // The count byte 2 marks a frame with one voltage, which closes the cycle at 96 + 1 = 97 groups.
  terminal1.push_back(groups401(400, 32, {3.8}, 2));
  std::vector<Frame> terminal2 = cycle3Y(1, 31);
  terminal2.push_back(groups401(400, 32, {3.8, 3.8}, 10));
  // Live order: two whole cycles of 108, then a third cut off at multiplexer 33.
  std::vector<Frame> live = cycle3Y(1000, 35);
  for (const Frame& g : cycle3Y(2000, 35)) live.push_back(g);
  // Taken alone, this cut cycle would be contiguous and give 34 x 3 = 102 groups; the expected 108
  // shows that a properly closed cycle is preferred.
  for (const Frame& g : cycle3Y(3000, 33)) live.push_back(g);
  // Live order with 96 groups: each cycle closed by the next multiplexer 0.
  std::vector<Frame> live96 = cycle3Y(1000, 31);
  for (const Frame& g : cycle3Y(2000, 31)) live96.push_back(g);
  // Two halves more than 15 s apart never join.
  std::vector<Frame> split;
  // Sixteen multiplexers on either side of the gap, so the coverage within one window is 16.
  for (int m = 0; m <= 31; ++m) split.push_back(groups401(m < 16 ? 1 + m : 20000 + m, m, {3.8, 3.8, 3.8}));
  // The same with stamps at both ends of 64 bits (a file's times): still more than 15 s apart.
  std::vector<Frame> ends;
  for (int m = 0; m <= 31; ++m) {
    // The distance between the halves does not fit into 64 signed bits; it must saturate, since a
    // wrapped difference could look small and join them.
    ends.push_back(groups401(m < 16 ? INT64_MIN + 1 + m : INT64_MAX - 31 + m, m, {3.8, 3.8, 3.8}));
  }
  const Case cases[] = {
      {"compacted 96", cycle3Y(1, 31), true, 96, 32},
      {"compacted 108", cycle3Y(1, 35), true, 108, 36},
      {"compacted 111", cycle3Y(1, 36), true, 111, 37},
      {"low voltage on 31", lowLast, false, 0, 31},
      {"terminal 97", terminal1, true, 97, 33},
      {"terminal 98", terminal2, true, 98, 33},
      {"live 108", live, true, 108, 36},
      {"live 96", live96, true, 96, 32},
      {"window", split, false, 0, 16},
      {"window at the ends of the clock", ends, false, 0, 16},
      {"too few", cycle3Y(1, 30), false, 0, 31},
  };
  // An unsuccessful search must also leave the group count at 0 and the voltage list empty.
  for (const Case& c : cases) {
    const DecodeResult r = decode3YFrames(c.frames);
    EXPECT_EQ(r.HaveGroups, c.found) << c.name;
    EXPECT_EQ(r.ValidGroups, c.groups) << c.name;
    EXPECT_EQ(static_cast<int>(r.GroupVoltages.size()), c.groups) << c.name;
    EXPECT_EQ(r.GroupMuxCount, c.muxCount) << c.name;
  }
  const DecodeResult live108 = decode3YFrames(live);
  EXPECT_EQ(live108.GroupCycleMS, 1000);  // from the second cycle's start to the third's
  const DecodeResult compact = decode3YFrames(cycle3Y(1, 35));
  // An open cycle ends at its last frame, not at a following one: 35 steps of 10 ms.
  EXPECT_EQ(compact.GroupCycleMS, 350);
}

TEST(DecodeBest, PicksTheBestBusAndDecoder) {
  // With no frames the default result comes back, which has no family and no missing list.
  EXPECT_EQ(DecodeBest({}).Bus, -1);
  // Bus 5 does not exist for DecodeBest, so a good frame there counts as no frame at all.
  const DecodeResult none = DecodeBest({groups401(1, 0, {3.8, 3.8, 3.8}, 42, 5)});
  EXPECT_EQ(none.Bus, -1);
  EXPECT_EQ(none.Family, "");
  EXPECT_TRUE(none.Missing.empty());
  EXPECT_FALSE(none.Ready);

  // Bus 2 carries a Model 3/Y cycle, bus 1 an S/X cycle with a VIN: the S/X bus scores higher.
  std::vector<Frame> f = cycle3Y(1, 31, 3.8, 2);
  for (const Frame& g : sxCycle(1, 3.9, 1)) f.push_back(g);
  const DecodeResult best3Y = DecodeBest(f);
  EXPECT_EQ(best3Y.Bus, 2);
  EXPECT_EQ(best3Y.Family, "3Y/Palladium");  // 30 + 32 against 30 + 24
  EXPECT_EQ(best3Y.Frames, 32);
  // The VIN adds 12 to the S/X result, 54 + 12 = 66, which now passes the 62 of bus 2.
  for (const Frame& v : vinParts(0x538, "5YJSA1E26HF123456", {0, 1, 2}, 5, 1)) f.push_back(v);
  const DecodeResult bestSX = DecodeBest(f);
  EXPECT_EQ(bestSX.Bus, 1);
  EXPECT_EQ(bestSX.Family, "S/X Legacy");
  // The 24 group frames and three VIN frames of bus 1 alone; the 32 frames of bus 2 are not
  // counted.
  EXPECT_EQ(bestSX.Frames, 27);
  EXPECT_EQ(decoderScore(bestSX), 12 + 30 + 24);

  // Equal scores on one bus keep the Model 3/Y result: 12 (VIN) + 10 + 10 + 2 + 3 + 3 against the S/X
  // decoder's VIN + pack + SOC + odometer + ... arranged to score the same.
  std::vector<Frame> tie = vinParts(0x405, "5YJ3E7EB9KF123456", {0x10, 0x11, 0x12});
  // The two decoders read their VIN from different identifiers, so each finds one in the shared
  // list and scores 12.
  for (const Frame& v : vinParts(0x538, "5YJ3E7EB9KF123456", {0, 1, 2})) tie.push_back(v);
  const DecodeResult t = DecodeBest(tie);
  EXPECT_EQ(decoderScore(decode3YFrames(tie)), decoderScore(decodeSXFrames(tie)));
  // The frame counts are equal too, so the order in which DecodeBest tries the decoders settles
  // it.
  EXPECT_EQ(t.Family, "3Y/Palladium");
  EXPECT_EQ(t.Bus, 0);
}

}  // namespace
}  // namespace twk::commanderdecoder
