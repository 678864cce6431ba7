/*
 * Checks the Wi-Fi OBD wire format on plain byte vectors, with no socket or device involved. The
 * outgoing side is the hello and the subscription datagram; the incoming side is parsed first as
 * single 16-byte records and then as whole datagrams, which yield frames and a resubscribe flag.
 * Records for the parsing tests are built by hand from two 32-bit words, so an error shared by
 * encoder and decoder cannot hide there. Only the last test runs the encoder, and it feeds the
 * result to the decoder.
 */
#include "online/commander_protocol.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <vector>

#include "common/hex.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

// A record written byte by byte, so the test does not lean on the encoder.
std::vector<uint8_t> rawRecord(uint32_t wordA, uint32_t wordB, std::vector<uint8_t> data = {}) {
  // Both words go out low byte first. For identifier 0x132, word A is 0x132 << 21 = 0x26400000 and
  // becomes 00 00 40 26. Missing data bytes stay zero and anything past the eighth is dropped.
  std::vector<uint8_t> r(16, 0);
  for (int k = 0; k < 4; ++k) {
    r[k] = static_cast<uint8_t>(wordA >> (8 * k));
    r[4 + k] = static_cast<uint8_t>(wordB >> (8 * k));
  }
  for (std::size_t k = 0; k < data.size() && k < 8; ++k) r[8 + k] = data[k];
  return r;
}

// Adds no padding, so a part that is not 16 bytes long gives a datagram of uneven length, which
// one case below relies on.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CommanderProtocol, HelloAndOneSubscriptionDatagramOfAllThirtyFiveIdentifiers) {
  EXPECT_EQ(commanderHelloDatagram(), (std::vector<uint8_t>{'e', 'h', 'l', 'l', 'o'}));
  const auto subs = commanderSubscriptionDatagrams();
  ASSERT_EQ(subs.size(), 1u);
  // One leading byte plus three for each of the 35 identifiers: 1 + 35 * 3 = 106.
  ASSERT_EQ(subs[0].size(), 106u);
  EXPECT_EQ(hexBytes(std::span(subs[0]).first(10)), "0F FF 01 02 FF 01 16 FF 01 18");
  EXPECT_EQ(hexBytes(std::span(subs[0]).last(3)), "FF 07 FF");
  for (std::size_t k = 0; k < commanderDecoderIDs.size(); ++k) {
    EXPECT_EQ(subs[0][1 + 3 * k], 0xFF);
    // Identifiers are sent high byte first here, the opposite of the words in a record: 01 16 is
    // 0x116.
    EXPECT_EQ((subs[0][2 + 3 * k] << 8) | subs[0][3 + 3 * k], commanderDecoderIDs[k]);
  }
  EXPECT_TRUE(isOnlineCommanderDecoderID(0x7FF));
  EXPECT_TRUE(isOnlineCommanderDecoderID(0x401));
  EXPECT_FALSE(isOnlineCommanderDecoderID(0x3D9));
  // The low 16 bits of this value are 0x132, so a lookup that narrowed its argument would wrongly
  // accept it.
  EXPECT_FALSE(isOnlineCommanderDecoderID(0x132 + 0x10000));
}

TEST(CommanderProtocol, RecordFields) {
  struct Case {
    // The identifier is the top 11 bits of word A. In word B the low 4 bits are the length and the
    // bits above them the bus, so (4000 << 4) | 4 gives bus 4000 and length 4. Only lengths 1 to 8
    // are valid, but the fields are filled in either way.
    const char* name;
    uint32_t wordA, wordB;
    uint32_t id;
    int bus, length;
    bool valid;
  };
  const Case cases[] = {
      {"0x132 on bus 1, 8 bytes", 0x132u << 21, (1u << 4) | 8, 0x132, 1, 8, true},
      {"low 21 bits of A unused", (0x401u << 21) | 0x1FFFFF, (3u << 4) | 1, 0x401, 3, 1, true},
      {"top identifier", 0x7FFu << 21, 2, 0x7FF, 0, 2, true},
      {"large bus number", 0x118u << 21, (4000u << 4) | 4, 0x118, 4000, 4, true},
      {"length 0", 0x132u << 21, 1u << 4, 0x132, 1, 0, false},
      {"length 9", 0x132u << 21, (1u << 4) | 9, 0x132, 1, 9, false},
      {"length 15", 0x132u << 21, 0xF, 0x132, 0, 15, false},
  };
  for (const Case& c : cases) {
    const auto bytes = rawRecord(c.wordA, c.wordB, {1, 2, 3, 4, 5, 6, 7, 8});
    const onlineCommanderRecord r = parseOnlineCommanderFrame(std::span<const uint8_t, 16>(bytes.data(), 16));
    EXPECT_EQ(r.id, c.id) << c.name;
    EXPECT_EQ(r.bus, c.bus) << c.name;
    EXPECT_EQ(r.length, c.length) << c.name;
    EXPECT_EQ(r.valid, c.valid) << c.name;
    if (c.valid) {
      // The data counts up from 1, so the last used byte equals the length. Invalid records are
      // left out, as length 0 would index before the array.
      EXPECT_EQ(r.data[c.length - 1], c.length) << c.name;
    }
  }
}

TEST(CommanderProtocol, DatagramsGiveFramesAndTheDevicesResubscribeRequest) {
  const TimePoint at = testing::rigTime();
  // A bad record is skipped and the ones after it still count, but a datagram whose size is not a
  // multiple of 16 is lost entirely. Identifier 6 on bus 15 is the device's request and gives no
  // frame; on bus 14 it is ordinary traffic.
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
    std::vector<std::string> frames;  // "bus id: data"
    bool resubscribe;
  };
  const auto frame132 = rawRecord(0x132u << 21, (1u << 4) | 8, {0x90, 0x8D, 0xF1, 0xFF, 0xF1, 0xFF, 0xFF, 0x0F});
  const Case cases[] = {
      {"length 9, resubscribe, one frame",
       join({rawRecord(0x132u << 21, (1u << 4) | 9, {1}), rawRecord(6u << 21, (15u << 4) | 1, {0}), frame132}),
       {"1 132: 90 8D F1 FF F1 FF FF 0F"},
       true},
      {"20 bytes dropped whole", join({frame132, {1, 2, 3, 4}}), {}, false},
      {"empty", {}, {}, false},
      {"identifier 0 skipped", join({rawRecord(0, (1u << 4) | 2, {1, 2}), frame132}), {"1 132: 90 8D F1 FF F1 FF FF 0F"},
       false},
      {"short frame keeps only its bytes", rawRecord(0x3B6u << 21, (2u << 4) | 3, {1, 2, 3, 4}), {"2 3B6: 01 02 03"},
       false},
      {"identifier 6 on another bus is a frame", rawRecord(6u << 21, (14u << 4) | 1, {7}), {"14 6: 07"}, false},
  };
  for (const Case& c : cases) {
    const CommanderDatagram d = decodeCommanderDatagram(c.datagram, at);
    std::vector<std::string> got;
    for (const auto& q : d.frames) {
      got.push_back(std::to_string(q.bus) + " " + fmt::format("{:X}", q.frame.ID) + ": " + hexBytes(q.frame.Data.span()));
      // All frames of a datagram carry the one time passed in, since the records hold none of
      // their own.
      EXPECT_EQ(q.frame.Time, at) << c.name;
      EXPECT_FALSE(q.frame.Extended) << c.name;
      EXPECT_FALSE(q.frame.isTX()) << c.name;
    }
    EXPECT_EQ(got, c.frames) << c.name;
    EXPECT_EQ(d.resubscribe, c.resubscribe) << c.name;
  }
}

TEST(CommanderProtocol, EncodedRecordsDecodeBack) {
  const uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF};
  // Four bytes on bus 3 make word B 0x34, so both halves of that byte have to survive the round
  // trip.
  const auto r = encodeCommanderRecord(0x2D2, 3, data);
  const CommanderDatagram d = decodeCommanderDatagram(r, testing::rigTime());
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].frame.ID, 0x2D2u);
  EXPECT_EQ(d.frames[0].bus, 3);
  EXPECT_EQ(hexBytes(d.frames[0].frame.Data.span()), "DE AD BE EF");
}

}  // namespace
}  // namespace twk
