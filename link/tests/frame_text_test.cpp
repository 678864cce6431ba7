/*
 * Tests the text forms of CAN frames: the typed hexadecimal filter, the rows of the recorder page,
 * and the CSV export with its file names. The frames come from one helper with a fixed time, and
 * expected time texts are computed by the shared formatters so that the checks do not depend on
 * the local time zone.
 */
#include "link/frame_text.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/time_format.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

// The instant is 2023-11-14 22:13:20 UTC plus 123456 microseconds; the fraction lets the tests see
// how many digits are kept.
TimePoint at() { return TimePoint(std::chrono::seconds(1'700'000'000)) + std::chrono::microseconds(123'456); }

CANFrame textFrame(uint32_t id, bool extended, std::initializer_list<uint8_t> data,
               FrameDirection dir = FrameDirection::RX) {
  CANFrame f;
  f.Time = at();
  f.ID = id;
  f.Extended = extended;
  f.Data = FrameData(data);
  f.Direction = dir;
  // Larger than the signed 32-bit maximum of 2147483647, so treating the timestamp as signed would
  // print a negative number.
  f.Timestamp = 4000000123u;
  f.RxStatus = 0x100;
  return f;
}

TEST(ParseHexFilter, ReadsTheTypedIdentifier) {
  struct Case {
    const char* text;
    // An empty optional means the text gives no filter, which is different from a filter for
    // identifier 0.
    std::optional<uint32_t> filter;
  } cases[] = {
      {"0X1A", 0x1A},         {"  1a  ", 0x1A},   {"0x7bb", 0x7BB},       {"18DAF1DB", 0x18DAF1DB},
      {"0x 1a", 0x1A},        {" 0x1A", std::nullopt},  // the prefix is removed before trimming
      {"zz", std::nullopt},   {"", std::nullopt}, {"0x", std::nullopt},  {"   ", std::nullopt},
      {"100000000", std::nullopt},  // more than 32 bits
      {"-1", std::nullopt},   {"0x0x1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHexFilter(c.text), c.filter) << "'" << c.text << "'";
}

TEST(FormatFrame, RowsOfTheRecorderPage) {
  const std::string t = formatTimeOfDayMillis(at());
  struct Case {
    CANFrame f;
    std::string row;
  } cases[] = {
      {textFrame(0x7BB, false, {0x02, 0x1A, 0xFF}), t + "  RX ID=7BB  DLC=3  02 1A FF"},
      {textFrame(0x18DAF1DB, true, {0x10}), t + "  RX ID=18DAF1DB  DLC=1  10"},
      {textFrame(0x12, false, {0x01}), t + "  RX ID=012  DLC=1  01"},
      {textFrame(0x12, true, {0x01}), t + "  RX ID=00000012  DLC=1  01"},
      {textFrame(0x800, false, {}), t + "  RX ID=00000800  DLC=0  "},  // above 0x7FF in standard format
      {textFrame(0x333, false, {0x01}, FrameDirection::TX), t + "  TX ID=333  DLC=1  01"},
  };
  // Standard identifiers up to 0x7FF are padded to three digits and others to eight, so 0x12 gives
  // 012 or 00000012 depending on the extended flag.
  for (const Case& c : cases) EXPECT_EQ(formatFrame(c.f), c.row);
}

TEST(FramesCSV, HeaderAndOneRecordPerFrame) {
  const std::string pc = formatRFC3339Local(at(), Fraction::Nanos);
  const CANFrame frames[] = {textFrame(0x7BB, false, {0x02, 0x1A}), textFrame(0x18DAF1DB, true, {}),
                             textFrame(0x12, false, {0xAB}, FrameDirection::TX)};
  // Unlike the rows, the CSV does not pad the identifier: 0x12 is written as 12. A frame without
  // data leaves its field empty between two commas.
  EXPECT_EQ(framesCSV(frames),
            "PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n" + pc +
                ",RX,4000000123,7BB,false,2,02 1A,00000100\n" + pc + ",RX,4000000123,18DAF1DB,true,0,,00000100\n" +
                pc + ",TX,4000000123,12,false,1,AB,00000100\n");
  EXPECT_NE(pc.find(".123456"), std::string::npos);  // the fraction without trailing zeros
}

TEST(FramesCSV, FileNameAndNeverOverwriting) {
  const CivilTime c = localCivilTime(at());
  const std::string name = frameCSVFileName(at());
  // The date and hour depend on the time zone, so only the length and the year are compared.
  EXPECT_EQ(name.size(), std::string("CAN_20231114_221320.csv").size());
  EXPECT_EQ(name.substr(0, 8), "CAN_" + std::to_string(c.year));

  testing::TempDir dir("frame-csv");
  EXPECT_EQ(freeFilePath(dir.path(), "CAN_1.csv"), dir.path() / "CAN_1.csv");
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // call. Numbering starts at 2 and takes the first free name.
  std::ofstream(dir.path() / "CAN_1.csv") << "x";
  EXPECT_EQ(freeFilePath(dir.path(), "CAN_1.csv"), dir.path() / "CAN_1_2.csv");
  std::ofstream(dir.path() / "CAN_1_2.csv") << "x";
  EXPECT_EQ(freeFilePath(dir.path(), "CAN_1.csv"), dir.path() / "CAN_1_3.csv");
}

}  // namespace
}  // namespace twk
