// The program started by a test finds the simulated DoIP entities through its
// environment (only the x86_64 test build reads it).
#include <gtest/gtest.h>

#include "link/doip_discovery.h"
#include "sim/doip_entity.h"
#include "testsupport/environment.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

TEST(DoIPNetworkFromEnvironment, OnlyLoopbackEntities) {
#ifdef TWK_TEST_HOOKS
  auto [entity, err] = sim::DoIPEntitySim::start({.vin = "5YJ3E7EB2KF000001"});
  ASSERT_FALSE(err) << err.text();
  const std::string here = "127.0.0.1:" + std::to_string(entity->port());
  struct Case {
    std::string value;
    bool found;
  } cases[] = {
      {here, true},
      {" " + here + " ", true},
      {here + ",192.168.1.255:13400", false},  // one address outside loopback: none is used
      {"127.0.0.1", false},
  };
  for (const Case& c : cases) {
    testing::ScopedEnvironmentVariable network("TWK_TEST_DOIP_NETWORK", c.value);
    auto [found, ferr] = discoverDoIPVehicle("5YJ3E7EB2KF000001", 400ms);
    EXPECT_EQ(!ferr, c.found) << c.value << ": " << ferr.text();
  }
  // Each bad value sent nothing.
  EXPECT_EQ(entity->identificationRequests(), 2);
#else
  GTEST_SKIP() << "only the test build reads the environment";
#endif
}

}  // namespace
}  // namespace twk
