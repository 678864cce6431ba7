// The simulated diagnostic controllers, driven through the simulated interface
// the way a brand reader drives a car: raw CAN frames in, raw CAN frames out.
#include "sim/isotp_endpoint.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"
#include "sim/tests/j2534_tester.h"

namespace twk::sim {
namespace {

using testing::J2534Tester;
using testing::Received;
using json = nlohmann::json;

// The cast wraps the count at 256. Starting at 0x40, 150 bytes run from 40 to D5 without wrapping.
std::string countingHex(std::size_t n, uint8_t from = 0) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
  return hexBytes(v);
}

// 62 01 01 and 60 counting bytes: a first frame and nine consecutive frames.
const std::string kLongReply = "62 01 01 " + countingHex(60);
// 61 01 and 150 bytes: 21 consecutive frames, so the sequence number wraps.
const std::string kWrapReply = "61 01 " + countingHex(150, 0x40);

// Describes one bus with two controllers. The BMS uses 11-bit identifiers and asks testers for
// blocks of two frames 5 ms apart; the tests see its short frames filled up with AA. The virtual
// clock suits the tests' exact timestamp comparisons, which real time could not promise.
json scenario() {
  json bms = {
      {"type", "diagnostic"},
      {"name", "BMS"},
      {"request_id", "0x7E4"},
      {"response_id", "0x7EC"},
      {"block_size", 2},
      {"st_min", 5},
      {"unknown_request_nrc", "0x31"},
      {"services",
       json::array({
           {{"request", "22 02 02"}, {"reply", "62 02 02 11 22"}},
           {{"request", "22 01 01"}, {"reply", kLongReply}},
           {{"request", "21 01"}, {"reply", kWrapReply}},
           {{"request", "22 03 03"},
            {"replies", json::array({{{"payload", "7F 22 78"}}, {{"payload", "62 03 03 AA"}, {"delay_ms", 50}}})}},
           {{"request", "31 01 02 03 04 05 06 07 08 09"}, {"reply", "71 01 02 03"}},
       })}};
  // The second controller differs in two ways that its test relies on: 29-bit identifiers, and a
  // null padding that leaves short frames short.
  json gateway = {{"type", "diagnostic"},
                  {"name", "LBC"},
                  {"request_id", "0x18DADBF1"},
                  {"response_id", "0x18DAF1DB"},
                  {"padding", nullptr},
                  {"services", json::array({{{"request", "22 90 01"}, {"reply", "62 90 01 5A"}}})}};
  return {{"clock", "virtual"},
          {"buses", json::array({{{"pins", "6/14"}, {"bitrate", 500000}, {"nodes", json::array({bms, gateway})}}})}};
}

class IsoTpEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [d, err] = makeSimPassThru(scenario().dump());
    ASSERT_FALSE(err) << err.text();
    driver = std::move(d);
    // The tester keeps a reference to the driver, so the driver has to be in its final place
    // first.
    tester = std::make_unique<J2534Tester>(*driver);
    tester->open();
  }

  std::optional<Received> reply(uint32_t timeoutMs = 200) { return tester->readFrom(0x7EC, timeoutMs); }

  // Reads consecutive frames until count have come; their data bytes after the control byte.
  std::vector<Received> consecutive(std::size_t count) {
    // Stops at the first 2 s without a frame, so the result can be shorter than asked and callers
    // check its size. The control bytes are not checked here.
    std::vector<Received> out;
    while (out.size() < count) {
      auto r = reply(2000);
      if (!r) break;
      out.push_back(*r);
    }
    return out;
  }

  json log() { return json::parse(driver->logJSON()); }

  // Declared before the tester so that it is destroyed after it.
  std::unique_ptr<SimPassThru> driver;
  std::unique_ptr<J2534Tester> tester;
};

// Each byte takes three characters in the hex text, two digits and a space, so skipping one byte
// drops the control byte.
std::string payloadOf(const Received& frame, std::size_t skip) { return frame.data.substr(skip * 3); }

TEST_F(IsoTpEndpointTest, AnswersASingleFrameRequestWithASingleFrame) {
  ASSERT_EQ(tester->write(0x7E4, "03 22 02 02 00 00 00 00"), 0);
  const auto r = reply();
  ASSERT_TRUE(r);
  // 05 is the payload length; the two AA bytes fill the frame to eight and are no part of the
  // reply.
  EXPECT_EQ(r->data, "05 62 02 02 11 22 AA AA");
  EXPECT_FALSE(r->extended);
  const json requests = log()["requests"];
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["server"], "BMS");
  EXPECT_EQ(requests[0]["request"], "22 02 02");
}

TEST_F(IsoTpEndpointTest, MultiFrameReplyFollowsTheTestersSeparationTime) {
  tester->write(0x7E4, "03 22 01 01 00 00 00 00");
  const auto first = reply();
  ASSERT_TRUE(first);
  // 10 3F announces 0x03F = 63 bytes, the 3 echoed ones plus 60. Six of them travel in this first
  // frame.
  EXPECT_EQ(first->data, "10 3F 62 01 01 00 01 02");
  ASSERT_EQ(tester->write(0x7E4, "30 00 0A 00 00 00 00 00"), 0);  // no block limit, 10 ms apart
  // The remaining 57 bytes need nine frames of seven: eight full ones and a last one with a single
  // byte.
  const auto cfs = consecutive(9);
  ASSERT_EQ(cfs.size(), 9u);
  std::string reassembled = "62 01 01 00 01 02";
  for (std::size_t i = 0; i < cfs.size(); ++i) {
    EXPECT_EQ(cfs[i].data.substr(0, 2), "2" + std::to_string(i + 1)) << i;
    if (i > 0) {
      // Timestamps count microseconds, so 10 ms is 10000. The first frame is left out as it has no
      // predecessor to measure from.
      EXPECT_EQ(cfs[i].timestamp - cfs[i - 1].timestamp, 10000u) << i;
    }
    reassembled += " " + payloadOf(cfs[i], 1);
  }
  // The last frame is padded after the message's end.
  EXPECT_EQ(reassembled.substr(0, kLongReply.size()), kLongReply);
  EXPECT_EQ(log()["replies"][0]["outcome"], "sent");
}

TEST_F(IsoTpEndpointTest, StopsAfterEachBlockUntilTheNextFlowControl) {
  tester->write(0x7E4, "03 22 01 01 00 00 00 00");
  ASSERT_TRUE(reply());
  tester->write(0x7E4, "30 02 00 00 00 00 00 00");
  EXPECT_EQ(consecutive(2).size(), 2u);
  // The wait of 500 ms must stay below the 1 s after which the controller drops a reply lacking
  // flow control, or the rest could not be fetched below.
  EXPECT_FALSE(reply(500)) << "a third frame came without flow control";
  tester->write(0x7E4, "30 00 00 00 00 00 00 00");
  // Two of nine frames have come, so seven are left. Numbering goes on at 3 and does not restart
  // with the new block.
  const auto rest = consecutive(7);
  ASSERT_EQ(rest.size(), 7u);
  EXPECT_EQ(rest.front().data.substr(0, 2), "23");
  EXPECT_EQ(rest.back().data.substr(0, 2), "29");
}

TEST_F(IsoTpEndpointTest, SequenceNumbersWrapAfterF) {
  tester->write(0x7E4, "02 21 01 00 00 00 00 00");
  const auto first = reply();
  ASSERT_TRUE(first);
  // 0x098 is 152 bytes: 61 01 and the 150 counting ones.
  EXPECT_EQ(first->data.substr(0, 5), "10 98");
  tester->write(0x7E4, "30 00 00 00 00 00 00 00");
  // Asks for one frame more than is due, so that a surplus frame would be noticed; the read of the
  // 22nd ends by timeout.
  const auto cfs = consecutive(22);
  ASSERT_EQ(cfs.size(), 21u);  // 6 + 21 * 7 >= 152
  std::string sequence;
  for (const auto& cf : cfs) sequence += cf.data.substr(1, 1);
  // Numbering starts at 1, because the first frame counts as 0, and goes from F back to 0: fifteen
  // frames up to F, then six from 0 to 5.
  EXPECT_EQ(sequence, "123456789ABCDEF012345");
}

TEST_F(IsoTpEndpointTest, GivesUpAReplyWhoseFlowControlNeverComes) {
  tester->write(0x7E4, "03 22 01 01 00 00 00 00");
  const auto first = reply();
  ASSERT_TRUE(first);
  // Waits well past the 1 s limit, so the controller has given up by the time the log is read.
  EXPECT_FALSE(reply(3000));
  const json replies = log()["replies"];
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["outcome"], "no flow control");
  // The outcome is logged exactly 1 s after the first frame. The timestamp is widened to 64 bits
  // to keep the subtraction signed.
  EXPECT_EQ(replies[0]["time_us"].get<int64_t>() - int64_t{first->timestamp}, 1000000);
  // A flow control after giving up starts nothing; the next request is answered.
  tester->write(0x7E4, "30 00 00 00 00 00 00 00");
  EXPECT_FALSE(reply(200));
  tester->write(0x7E4, "03 22 02 02 00 00 00 00");
  const auto r = reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->data, "05 62 02 02 11 22 AA AA");
}

TEST_F(IsoTpEndpointTest, ReassemblesAMultiFrameRequestWithItsOwnFlowControl) {
  tester->write(0x7E4, "10 0A 31 01 02 03 04 05");
  const auto fc = reply();
  ASSERT_TRUE(fc);
  // The controller's own flow control carries the scenario's block_size 2 and st_min 5.
  EXPECT_EQ(fc->data, "30 02 05 AA AA AA AA AA");
  // Of the announced ten bytes six came in the first frame, so four count here. The three trailing
  // zeros are padding and must not appear in the logged request.
  tester->write(0x7E4, "21 06 07 08 09 00 00 00");
  const auto r = reply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->data, "04 71 01 02 03 AA AA AA");
  EXPECT_EQ(log()["requests"][0]["request"], "31 01 02 03 04 05 06 07 08 09");
}

TEST_F(IsoTpEndpointTest, ResponsePendingThenTheReplyAfterItsDelay) {
  tester->write(0x7E4, "03 22 03 03 00 00 00 00");
  // Both reads belong to one request and take the frames in order of arrival.
  const auto pending = reply();
  const auto final = reply();
  ASSERT_TRUE(pending && final);
  EXPECT_EQ(pending->data, "03 7F 22 78 AA AA AA AA");
  EXPECT_EQ(final->data, "04 62 03 03 AA AA AA AA");
  // The scenario's delay_ms of 50 runs from the pending message.
  EXPECT_EQ(final->timestamp - pending->timestamp, 50000u);
}

TEST_F(IsoTpEndpointTest, UnknownRequestGetsTheNegativeResponse) {
  tester->write(0x7E4, "03 22 09 09 00 00 00 00");
  const auto r = reply();
  ASSERT_TRUE(r);
  // 22 repeats the refused service and 31 is the scenario's unknown_request_nrc.
  EXPECT_EQ(r->data, "03 7F 22 31 AA AA AA AA");
}

TEST_F(IsoTpEndpointTest, ExtendedIdentifiersAndUnpaddedFrames) {
  tester->write(0x18DADBF1, "03 22 90 01 00 00 00 00", true);
  const auto r = tester->readFrom(0x18DAF1DB, 200);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->extended);
  // Five bytes and no AA filling, unlike the BMS's replies.
  EXPECT_EQ(r->data, "04 62 90 01 5A");
  // An 11-bit frame with the same number is not the controller's.
  tester->write(0x7E4, "03 22 90 01 00 00 00 00");
  EXPECT_FALSE(tester->readFrom(0x18DAF1DB, 200));
}

}  // namespace
}  // namespace twk::sim
