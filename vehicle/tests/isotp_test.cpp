/*
 * Checks the ISO-TP sender and receiver as state machines driven by explicit times, with no real
 * clock or bus. Most cases are tables of wire traffic: the '<' frames are fed in, and what the
 * machine hands out must equal the '>' frames in bytes, time and order. runSender and runReceiver
 * play the part of the owner, who must poll at nextEvent and pass on arriving frames. Further
 * tests pin the exact timeout limit, the restart of a sender, the wrap of sequence numbers and the
 * separation time codes, and one connects a sender directly to a receiver.
 */
#include "vehicle/isotp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "common/hex.h"

namespace twk {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// One frame on the wire at a time (µs): '<' fed to the machine, '>' handed out by it.
struct Wire {
  int64_t at;
  char dir;
  std::string hex;
};

// Bad hex in a table, or more bytes than a frame takes, is reported as a test failure with the
// text itself. The check is not fatal, so the case still runs on.
FrameData dataOf(const std::string& hex) {
  FrameData f;
  const auto bytes = parseHexBytes(hex);
  EXPECT_TRUE(bytes && f.assign(*bytes)) << hex;
  return f;
}

// Time and bytes become one string, so a single vector comparison covers both, and a mismatch
// prints in readable form.
std::string show(int64_t at, const FrameData& f) { return std::to_string(at) + " " + hexBytes(f.span()); }

// The hex is parsed and printed again so that its format matches what show produces, however the
// table spells it.
std::vector<std::string> expectedOut(const std::vector<Wire>& wire) {
  std::vector<std::string> out;
  for (const auto& w : wire)
    if (w.dir == '>') out.push_back(std::to_string(w.at) + " " + hexBytes(*parseHexBytes(w.hex)));
  return out;
}

// Byte i holds the value i, so a lost, doubled or swapped piece shows up at once in the expected
// frames. Above 255 the value wraps to 0.
std::vector<uint8_t> counting(std::size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t{0});
  return v;
}

// Runs a sender from time 0 the way an owner does: feeds the '<' frames at
// their times, polls at every time the machine asks for, records what it sends.
std::vector<std::string> runSender(IsoTpSender& s, std::vector<uint8_t> payload, const std::vector<Wire>& wire) {
  std::vector<std::string> sent;
  std::vector<Wire> in;
  for (const auto& w : wire)
    if (w.dir == '<') in.push_back(w);
  // Input frames are consumed in table order and only when their time equals t, so the '<' entries
  // must be in ascending time.
  std::size_t next = 0;
  int64_t t = 0;
  s.start(payload, microseconds(t));
  // The limit ends the run if a machine keeps asking for the same time; a normal case leaves
  // through the break below.
  for (int guard = 0; guard < 10000; ++guard) {
    // What is due goes out first; a frame arriving at the same time answers it.
    while (auto f = s.poll(microseconds(t))) sent.push_back(show(t, *f));
    while (next < in.size() && in[next].at == t) s.onFrame(dataOf(in[next++].hex), microseconds(t));
    while (auto f = s.poll(microseconds(t))) sent.push_back(show(t, *f));
    std::optional<int64_t> wake;
    if (auto e = s.nextEvent()) wake = e->count();
    // The next stop is the earlier of the machine's own event and the next input. With an event at
    // 1000000 and a frame at 900000, t goes to 900000 first, so the frame arrives before the
    // timeout.
    if (next < in.size()) wake = std::min(wake.value_or(in[next].at), in[next].at);
    // No event and no input left means that nothing more can happen, whether the transfer
    // succeeded or failed.
    if (!wake) break;
    // Keeps time from running backwards if the machine names a moment that has already passed.
    t = std::max(t, *wake);
  }
  return sent;
}

// One row of the sender table. The payload is given only by its size, because counting supplies
// the bytes, and state and failure are those left when the run ends.
struct SenderCase {
  const char* name;
  std::size_t payloadSize;
  IsoTpOptions options;
  std::vector<Wire> wire;
  IsoTpSender::State state;
  IsoTpSender::Failure failure;
};

TEST(IsoTpSender, FrameSequences) {
  IsoTpOptions unpadded;
  unpadded.padding.reset();
  // One wait frame is accepted and the second one fails the transfer; the rows with default
  // options get through two.
  IsoTpOptions oneWait;
  oneWait.maxWaitFrames = 1;
  using S = IsoTpSender::State;
  using F = IsoTpSender::Failure;
  // A first frame carries 6 payload bytes and each consecutive frame up to 7. With 34 bytes and
  // block size 2, frames 21 and 22 bring the total to 20, a second flow control is needed, and 23
  // and 24 carry the last 14. In the wait row the flow controls come 900 ms apart, so the transfer
  // lasts past 1000 ms only because each wait restarts the timeout. The last two rows bound the
  // length: 0 has nothing to send, and 4096 is one more than 12 bits can hold.
  const SenderCase cases[] = {
      {"single frame", 3, {}, {{0, '>', "03 00 01 02 00 00 00 00"}}, S::Done, F::None},
      {"seven bytes still fit one frame", 7, {}, {{0, '>', "07 00 01 02 03 04 05 06"}}, S::Done, F::None},
      {"unpadded single frame", 2, unpadded, {{0, '>', "02 00 01"}}, S::Done, F::None},
      {"no limit, no separation",
       20,
       {},
       {{0, '>', "10 14 00 01 02 03 04 05"},
        {1000, '<', "30 00 00 00 00 00 00 00"},
        {1000, '>', "21 06 07 08 09 0A 0B 0C"},
        {1000, '>', "22 0D 0E 0F 10 11 12 13"}},
       S::Done,
       F::None},
      {"unpadded last frame is short",
       15,
       unpadded,
       {{0, '>', "10 0F 00 01 02 03 04 05"},
        {500, '<', "30 00 00"},
        {500, '>', "21 06 07 08 09 0A 0B 0C"},
        {500, '>', "22 0D 0E"}},
       S::Done,
       F::None},
      {"separation time in milliseconds",
       20,
       {},
       {{0, '>', "10 14 00 01 02 03 04 05"},
        {2000, '<', "30 00 0A"},
        {2000, '>', "21 06 07 08 09 0A 0B 0C"},
        {12000, '>', "22 0D 0E 0F 10 11 12 13"}},
       S::Done,
       F::None},
      {"separation time in hundreds of microseconds",
       27,
       {},
       {{0, '>', "10 1B 00 01 02 03 04 05"},
        {0, '<', "30 00 F5"},
        {0, '>', "21 06 07 08 09 0A 0B 0C"},
        {500, '>', "22 0D 0E 0F 10 11 12 13"},
        {1000, '>', "23 14 15 16 17 18 19 1A"}},
       S::Done,
       F::None},
      {"reserved separation code waits 127 ms",
       20,
       {},
       {{0, '>', "10 14 00 01 02 03 04 05"},
        {0, '<', "30 00 80"},
        {0, '>', "21 06 07 08 09 0A 0B 0C"},
        {127000, '>', "22 0D 0E 0F 10 11 12 13"}},
       S::Done,
       F::None},
      {"block size two asks again",
       34,
       {},
       {{0, '>', "10 22 00 01 02 03 04 05"},
        {100, '<', "30 02 00"},
        {100, '>', "21 06 07 08 09 0A 0B 0C"},
        {100, '>', "22 0D 0E 0F 10 11 12 13"},
        {300, '<', "30 02 00"},
        {300, '>', "23 14 15 16 17 18 19 1A"},
        {300, '>', "24 1B 1C 1D 1E 1F 20 21"}},
       S::Done,
       F::None},
      {"wait frames hold the sender, then it goes on",
       13,
       {},
       {{0, '>', "10 0D 00 01 02 03 04 05"},
        {900000, '<', "31 00 00"},
        {1800000, '<', "31 00 00"},
        {2700000, '<', "30 00 00"},
        {2700000, '>', "21 06 07 08 09 0A 0B 0C"}},
       S::Done,
       F::None},
      {"too many wait frames",
       13,
       oneWait,
       {{0, '>', "10 0D 00 01 02 03 04 05"}, {10, '<', "31 00 00"}, {20, '<', "31 00 00"}},
       S::Failed,
       F::TooManyWaits},
      {"no flow control: gives up after the timeout", 13, {}, {{0, '>', "10 0D 00 01 02 03 04 05"}}, S::Failed,
       F::FlowControlTimeout},
      {"no flow control after the first block",
       34,
       {},
       {{0, '>', "10 22 00 01 02 03 04 05"},
        {0, '<', "30 01 00"},
        {0, '>', "21 06 07 08 09 0A 0B 0C"}},
       S::Failed,
       F::FlowControlTimeout},
      {"overflow", 13, {}, {{0, '>', "10 0D 00 01 02 03 04 05"}, {5, '<', "32 00 00"}}, S::Failed, F::Overflow},
      {"unknown flow status", 13, {}, {{0, '>', "10 0D 00 01 02 03 04 05"}, {5, '<', "35 00 00"}}, S::Failed,
       F::InvalidFlowControl},
      {"frames that are not flow control are ignored",
       13,
       {},
       {{0, '>', "10 0D 00 01 02 03 04 05"},
        {5, '<', "21 00 00"},
        {6, '<', "30"},
        {7, '<', "30 00 00"},
        {7, '>', "21 06 07 08 09 0A 0B 0C"}},
       S::Done,
       F::None},
      {"empty message", 0, {}, {}, S::Failed, F::InvalidLength},
      {"longer than a first frame can announce", 4096, {}, {}, S::Failed, F::InvalidLength},
  };
  for (const auto& c : cases) {
    // Each row gets a new sender, so no state or options carry over.
    IsoTpSender s(c.options);
    EXPECT_EQ(runSender(s, counting(c.payloadSize), c.wire), expectedOut(c.wire)) << c.name;
    EXPECT_EQ(s.state(), c.state) << c.name;
    EXPECT_EQ(s.failure(), c.failure) << c.name;
  }
}

TEST(IsoTpSender, TimeoutEndsExactlyAtTheDeadline) {
  IsoTpSender s;
  s.start(counting(13), microseconds(0));
  // start alone hands out nothing; this poll gives the first frame, and the wait for flow control
  // begins.
  ASSERT_TRUE(s.poll(microseconds(0)));
  EXPECT_EQ(s.nextEvent(), microseconds(milliseconds(1000)));
  // One microsecond before the deadline the sender must still be waiting; at 1000000 exactly it
  // must have failed.
  s.poll(microseconds(999999));
  EXPECT_EQ(s.state(), IsoTpSender::State::WaitingForFlowControl);
  s.poll(microseconds(1000000));
  EXPECT_EQ(s.failure(), IsoTpSender::Failure::FlowControlTimeout);
  // A finished machine must name no further event, or an owner would keep waking up for it.
  EXPECT_FALSE(s.nextEvent());
  // A late flow control changes nothing.
  s.onFrame(dataOf("30 00 00"), microseconds(1000001));
  EXPECT_FALSE(s.poll(microseconds(1000001)));
  EXPECT_EQ(s.state(), IsoTpSender::State::Failed);
}

TEST(IsoTpSender, SequenceNumbersWrapFromFToZero) {
  // 6 bytes in the first frame, then 18 consecutive frames of 7.
  IsoTpSender s;
  // The payload is 132 bytes. The flow control has block size 0 and no separation, so this one
  // answer releases all 18 consecutive frames.
  const auto sent = runSender(s, counting(6 + 18 * 7), {{1, '<', "30 00 00"}});
  ASSERT_EQ(sent.size(), 19u);
  std::string sequence;
  // Each entry reads like "1 2A ...". The position after the space plus one skips the frame type
  // digit 2 and leaves the sequence digit, here A.
  for (std::size_t i = 1; i < sent.size(); ++i) sequence += sent[i].substr(sent[i].find(' ') + 2, 1);
  // Fifteen digits run from 1 to F and the last three are 0, 1 and 2: after the wrap the count
  // continues at 0, although the first consecutive frame starts at 1.
  EXPECT_EQ(sequence, "123456789ABCDEF012");
  EXPECT_EQ(s.state(), IsoTpSender::State::Done);
}

TEST(IsoTpSender, StartingAgainAbandonsTheMessageInProgress) {
  IsoTpSender s;
  s.start(counting(20), microseconds(0));
  ASSERT_TRUE(s.poll(microseconds(0)));
  // The first message is still waiting for its flow control here. The new start must drop that
  // wait, so the next poll gives the two-byte message as a single frame.
  s.start(counting(2), microseconds(10));
  EXPECT_EQ(hexBytes(s.poll(microseconds(10))->span()), "02 00 01 00 00 00 00 00");
  EXPECT_EQ(s.state(), IsoTpSender::State::Done);
}

// --- receiver -----------------------------------------------------------------

struct ReceiverCase {
  const char* name;
  IsoTpReceiver::Config config;
  std::vector<Wire> wire;
  IsoTpReceiver::State state;
  IsoTpReceiver::Failure failure;
  std::string message;  // hex, when Done
};

// Feeds only the '<' frames and collects the flow controls the receiver answers with, each stamped
// with the time of the frame that caused it. completions counts how often the end of a message is
// reported, which the final state alone wouldn't show.
std::vector<std::string> runReceiver(IsoTpReceiver& r, const std::vector<Wire>& wire, int& completions) {
  std::vector<std::string> sent;
  completions = 0;
  for (const auto& w : wire) {
    if (w.dir != '<') continue;
    // Time moves on to the frame; timeouts due before it run first.
    if (auto e = r.nextEvent(); e && e->count() <= w.at) r.poll(*e);
    const auto step = r.onFrame(dataOf(w.hex), microseconds(w.at));
    if (step.flowControl) sent.push_back(show(w.at, *step.flowControl));
    if (step.complete) ++completions;
  }
  // Lets a timeout that is still pending expire, so a reception left unfinished by the table ends
  // as Failed. A completed one has no event left and stays as it is.
  if (auto e = r.nextEvent()) r.poll(*e);
  return sent;
}

TEST(IsoTpReceiver, FrameSequences) {
  using S = IsoTpReceiver::State;
  using F = IsoTpReceiver::Failure;
  IsoTpReceiver::Config plain;
  IsoTpReceiver::Config blocks;
  // These two values must reappear in the answers: block size 2 and separation 5 give "30 02 05".
  blocks.flowControl.blockSize = 2;
  blocks.flowControl.stMin = 5;
  IsoTpReceiver::Config lenient;
  // With this policy a frame out of order is skipped and the reception goes on, instead of ending
  // as WrongSequence.
  lenient.wrongSequence = IsoTpReceiver::SequencePolicy::Ignore;
  IsoTpReceiver::Config small;
  // The matching row announces 0x65, which is 101 bytes and so one more than allowed; the answer
  // is the overflow status 32.
  small.maxMessage = 100;
  // A first frame's length is the 12 bits after the type digit: "10 1B" announces 27 bytes, 6 in
  // that frame and 21 in three more. With blocks of two, a flow control follows frame 22 but not
  // 23, because the message is complete by then. Length 0 in those bits is the escape to a 32-bit
  // length, here 4096, and is refused as overflow. Malformed frames that arrive while idle must
  // leave the receiver Idle, without an answer.
  const ReceiverCase cases[] = {
      {"single frame", plain, {{0, '<', "03 62 F1 90 AA AA AA AA"}}, S::Done, F::None, "62 F1 90"},
      {"single frame of length 0 is ignored", plain, {{0, '<', "00 62 F1 90"}}, S::Idle, F::None, ""},
      {"single frame longer than its bytes is ignored", plain, {{0, '<', "05 62 F1 90"}}, S::Idle, F::None, ""},
      {"first and consecutive frames",
       plain,
       {{0, '<', "10 0A 62 01 01 AA BB CC"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {800, '<', "21 DD EE FF 11 55 55 55"}},
       S::Done,
       F::None,
       "62 01 01 AA BB CC DD EE FF 11"},
      {"flow control after every block but the last",
       blocks,
       {{0, '<', "10 1B 00 01 02 03 04 05"},
        {0, '>', "30 02 05 00 00 00 00 00"},
        {10, '<', "21 06 07 08 09 0A 0B 0C"},
        {20, '<', "22 0D 0E 0F 10 11 12 13"},
        {20, '>', "30 02 05 00 00 00 00 00"},
        {30, '<', "23 14 15 16 17 18 19 1A"}},
       S::Done,
       F::None,
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A"},
      {"wrong sequence number aborts",
       plain,
       {{0, '<', "10 14 00 01 02 03 04 05"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {10, '<', "22 0D 0E 0F 10 11 12 13"},
        {20, '<', "21 06 07 08 09 0A 0B 0C"}},
       S::Failed,
       F::WrongSequence,
       ""},
      {"wrong sequence number skipped by a lenient reader",
       lenient,
       {{0, '<', "10 14 00 01 02 03 04 05"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {10, '<', "22 0D 0E 0F 10 11 12 13"},
        {20, '<', "21 06 07 08 09 0A 0B 0C"},
        {30, '<', "22 0D 0E 0F 10 11 12 13"}},
       S::Done,
       F::None,
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13"},
      {"no consecutive frame in time",
       plain,
       {{0, '<', "10 14 00 01 02 03 04 05"}, {0, '>', "30 00 00 00 00 00 00 00"}},
       S::Failed,
       F::Timeout,
       ""},
      {"a consecutive frame after the timeout is too late",
       plain,
       {{0, '<', "10 14 00 01 02 03 04 05"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {1000000, '<', "21 06 07 08 09 0A 0B 0C"}},
       S::Failed,
       F::Timeout,
       ""},
      {"each consecutive frame restarts the timeout",
       plain,
       {{0, '<', "10 0F 00 01 02 03 04 05"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {999000, '<', "21 06 07 08 09 0A 0B 0C"},
        {1998000, '<', "22 0D 0E"}},
       S::Done,
       F::None,
       "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"},
      {"a new first frame starts over",
       plain,
       {{0, '<', "10 14 00 01 02 03 04 05"},
        {0, '>', "30 00 00 00 00 00 00 00"},
        {10, '<', "10 08 A0 A1 A2 A3 A4 A5"},
        {10, '>', "30 00 00 00 00 00 00 00"},
        {20, '<', "21 A6 A7 00 00 00 00 00"}},
       S::Done,
       F::None,
       "A0 A1 A2 A3 A4 A5 A6 A7"},
      {"a single frame replaces a reception in progress",
       plain,
       {{0, '<', "10 14 00 01 02 03 04 05"}, {0, '>', "30 00 00 00 00 00 00 00"}, {10, '<', "02 7E 00"}},
       S::Done,
       F::None,
       "7E 00"},
      {"a first frame announcing a single frame's length is ignored",
       plain,
       {{0, '<', "10 05 00 01 02 03 04 05"}},
       S::Idle,
       F::None,
       ""},
      {"a short first frame is ignored", plain, {{0, '<', "10 14 00 01 02"}}, S::Idle, F::None, ""},
      {"too long for this receiver: overflow",
       small,
       {{0, '<', "10 65 00 01 02 03 04 05"}, {0, '>', "32 00 00 00 00 00 00 00"}},
       S::Failed,
       F::Overflow,
       ""},
      {"escape length is more than we take",
       plain,
       {{0, '<', "10 00 00 00 10 00 00 01"}, {0, '>', "32 00 00 00 00 00 00 00"}},
       S::Failed,
       F::Overflow,
       ""},
      {"consecutive frame without a first frame is ignored",
       plain,
       {{0, '<', "21 06 07 08 09 0A 0B 0C"}},
       S::Idle,
       F::None,
       ""},
      {"flow control and unknown frames are ignored",
       plain,
       {{0, '<', "30 00 00"}, {1, '<', "F0 00"}},
       S::Idle,
       F::None,
       ""},
  };
  for (const auto& c : cases) {
    IsoTpReceiver r({}, c.config);
    int completions = 0;
    EXPECT_EQ(runReceiver(r, c.wire, completions), expectedOut(c.wire)) << c.name;
    EXPECT_EQ(r.state(), c.state) << c.name;
    EXPECT_EQ(r.failure(), c.failure) << c.name;
    // A message must be reported as complete exactly once, and a failed or ignored one not at all.
    EXPECT_EQ(completions, c.state == S::Done ? 1 : 0) << c.name;
    // The message is compared only after success; the other rows leave the column empty.
    if (c.state == S::Done) {
      EXPECT_EQ(hexBytes(r.message()), c.message) << c.name;
    }
  }
}

// Both machines must agree on the numbering across the wrap, so the payload again needs 18
// consecutive frames.
TEST(IsoTpReceiver, SequenceNumbersWrapFromFToZero) {
  IsoTpReceiver r;
  const auto payload = counting(6 + 18 * 7);
  IsoTpSender s;
  s.start(payload, microseconds(0));
  // Sender and receiver talk to each other directly.
  int64_t t = 0;
  bool complete = false;
  for (int guard = 0; guard < 100 && !complete; ++guard) {
    // The flow control is handed back inside this loop, so the next poll can already give a
    // consecutive frame at the same time t.
    while (auto f = s.poll(microseconds(t))) {
      const auto step = r.onFrame(*f, microseconds(t));
      if (step.flowControl) s.onFrame(*step.flowControl, microseconds(t));
      complete = complete || step.complete;
    }
    // Time moves only when the sender waits for something; the guard ends the exchange if the two
    // never finish.
    if (auto e = s.nextEvent()) t = e->count();
  }
  ASSERT_TRUE(complete);
  EXPECT_EQ(r.message(), payload);
  EXPECT_EQ(s.state(), IsoTpSender::State::Done);
}

TEST(IsoTpSeparationTime, Codes) {
  // Codes up to 0x7F are milliseconds, so 0x7F gives 127000 µs. F1 to F9 are steps of 100 µs, so
  // F9 gives 900. The values on either side of that range, such as 80, F0 and FA, are reserved and
  // count as the longest time, 127 ms.
  const std::pair<uint8_t, int64_t> cases[] = {
      {0x00, 0}, {0x01, 1000}, {0x7F, 127000}, {0x80, 127000}, {0xF0, 127000},
      {0xF1, 100}, {0xF9, 900}, {0xFA, 127000}, {0xFF, 127000},
  };
  // The cast prints the failing code as a number; a uint8_t would be streamed as a character.
  for (const auto& [code, us] : cases) EXPECT_EQ(isoTpSeparationTime(code).count(), us) << int(code);
}

}  // namespace
}  // namespace twk
