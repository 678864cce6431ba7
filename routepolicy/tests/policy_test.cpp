/*
 * Runs one table of ports and requested links through both TransportForPort and Force, expecting
 * the same link from each.
 */
#include "routepolicy/policy.h"

#include <gtest/gtest.h>

namespace twk::routepolicy {
namespace {

TEST(RoutePolicy, PortAloneDecidesTheLink) {
  struct Case {
    const char* port;
    const char* requested;
    const char* link;
  };
  // "176320" and "1763 2" show that neither a longer number nor a blank inside matches.
  const Case cases[] = {
      {"17632", "", "commander"},        {" 17632\t", "j2534", "commander"}, {"17632", "commander", "commander"},
      {"17631", "commander", "j2534"},   {"17631", "", "j2534"},             {"", "commander", "j2534"},
      {"176320", "commander", "j2534"},  {"1763 2", "commander", "j2534"},   {"80", "COMMANDER", "j2534"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransportForPort(c.port), c.link) << c.port;
    EXPECT_EQ(Force(c.port, c.requested), c.link) << c.port << " " << c.requested;
  }
}

}  // namespace
}  // namespace twk::routepolicy
