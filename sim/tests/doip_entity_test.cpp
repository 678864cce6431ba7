/*
 * Checks how a script text of the form PREFIX=ACTIONS is parsed into a request prefix and timed
 * actions, and which addresses the simulated entity refuses to start on. Waiting and choosing a
 * source are not actions of their own in the result: they show up as the delay and source of the
 * action that follows.
 */
#include "sim/doip_entity.h"

#include <gtest/gtest.h>

#include "common/hex.h"

namespace twk::sim {
namespace {

using namespace std::chrono_literals;
using K = DoIPSimAction::Kind;

TEST(DoIPSimScript, ReadsThePrograms) {
  // Rows for texts that fail give only the text and the message; the remaining members are then
  // empty. In the pending row, 7F 31 78 is built from the prefix's service byte 31, which is why
  // pending with an empty prefix is an error while nack is not.
  struct Case {
    const char* text;
    std::string error;  // empty: read
    std::string prefix;
    std::vector<std::tuple<K, std::string, int, int>> actions;  // kind, bytes, delay ms, source (-1 none)
  } cases[] = {
      {"31 01=ack;reply:71 01 FF 00", "", "31 01", {{K::Ack, "", 0, -1}, {K::Reply, "71 01 FF 00", 0, -1}}},
      {"31=pending;wait:50;from:0x2000;reply:71 01", "", "31",
       {{K::Reply, "7F 31 78", 0, -1}, {K::Reply, "71 01", 50, 0x2000}}},
      {"=nack:0x03", "", "", {{K::Nack, "", 0, -1}}},
      {"11=wait:10;close", "", "11", {{K::Close, "", 10, -1}}},
      {"22", "script: PREFIX=ACTIONS expected"},
      {"2=ack", "script: bad prefix 2"},
      {"22=reply:7", "script: bad action reply:7"},
      {"22=nack:300", "script: bad action nack:300"},
      {"=pending", "script: bad action pending"},  // no service to be pending for
      {"22=shout", "script: bad action shout"},
  };
  for (const Case& c : cases) {
    auto [s, err] = parseDoIPSimScript(c.text);
    EXPECT_EQ(err.text(), c.error) << c.text;
    // A failed parse has no program to compare, so only its message is checked.
    if (!c.error.empty()) continue;
    EXPECT_EQ(hexBytes(s.prefix), c.prefix) << c.text;
    ASSERT_EQ(s.actions.size(), c.actions.size()) << c.text;
    for (std::size_t k = 0; k < s.actions.size(); ++k) {
      const auto& [kind, bytes, delay, source] = c.actions[k];
      EXPECT_EQ(s.actions[k].kind, kind) << c.text;
      EXPECT_EQ(hexBytes(s.actions[k].bytes), bytes) << c.text;
      EXPECT_EQ(s.actions[k].delay, std::chrono::milliseconds(delay)) << c.text;
      // An absent source becomes -1, which no 16-bit address can equal.
      EXPECT_EQ(s.actions[k].source ? int(*s.actions[k].source) : -1, source) << c.text;
    }
  }
}

TEST(DoIPEntitySim, RefusesAddressesOutsideLoopback) {
  // The name localhost is refused as well, although it normally resolves to loopback.
  for (const char* address : {"192.168.1.20", "0.0.0.0", "localhost"}) {
    auto [e, err] = DoIPEntitySim::start({.address = address});
    EXPECT_FALSE(e) << address;
    EXPECT_TRUE(err) << address;
  }
}

}  // namespace
}  // namespace twk::sim
