// Before a DoIP procedure: the entity of the car's VIN only, and a question
// when another entity answered too.
#include <gtest/gtest.h>

#include "link/doip_discovery.h"
#include "sim/doip_entity.h"
#include "vehicle/procedure_start.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kVIN = "5YJ3E7EB2KF123456";
constexpr const char* kOtherVIN = "5YJYGDEE1LF000002";

// Runs discovery twice for the same VIN, first with one simulated entity and then with two, and
// compares what the user would be asked.
TEST(ProcedureDoIP, ASecondEntityMakesAQuestionNamingEveryEntity) {
  auto [entity, err] = sim::DoIPEntitySim::start({.address = "127.0.0.1", .vin = kVIN});
  ASSERT_FALSE(err) << err.text();
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", entity->port()}}));

  auto [alone, aloneErr] = discoverDoIPVehicle(kVIN, 2s);
  ASSERT_FALSE(aloneErr) << aloneErr.text();
  // A single answer leaves nothing to confuse, so no question is made.
  EXPECT_FALSE(doIPAmbiguityQuestion(alone));

  auto [second, serr] = sim::startDoIPEntityBeside(*entity, "127.0.0.1", kOtherVIN, 0x1002);
  ASSERT_FALSE(serr) << serr.text();
  // Both entities share one address and differ only by port, so the search list must name each of
  // them.
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", entity->port()}, {"127.0.0.1", second->port()}}));
  auto [found, ferr] = discoverDoIPVehicle(kVIN, 2s);
  ASSERT_FALSE(ferr) << ferr.text();
  // Although both answer, the result must be the entity with the requested VIN.
  EXPECT_EQ(found.vehicle.Port, entity->port());
  const auto question = doIPAmbiguityQuestion(found);
  ASSERT_TRUE(question);
  for (const std::string& part : std::vector<std::string>{
           std::string("VIN=") + kVIN + " IP=127.0.0.1 entity=0x1001", std::string("VIN=") + kOtherVIN + " IP=127.0.0.1 entity=0x1002",
        std::string("tylko do pojazdu VIN=") + kVIN}) {
    EXPECT_NE(question->find(part), std::string::npos) << part << "\n" << *question;
  }
  // Finding the car must stay passive: no diagnostic request reaches the first entity and no
  // routing activation the second.
  EXPECT_TRUE(entity->requests().empty());
  EXPECT_TRUE(second->routingActivations().empty());
  (void)setDoIPNetworkForTests({});
}

}  // namespace
}  // namespace twk
