/*
 * Runs the DoIP client from discovery to UDS exchange against simulated entities on loopback. The
 * fixture starts one entity per test and points discovery at its port; connect() then goes from
 * the VIN to a client with routing activated. Entities answer by default or from scripts keyed by
 * the first request byte, and tests read back what they recorded. The test network is process-wide
 * state, so it is set before discovery and cleared after each test. Error texts are compared
 * literally, so rewording a message breaks tests here.
 */
#include "link/doip_client.h"

#include <gtest/gtest.h>

#include "link/tests/test_values.h"

#include "common/hex.h"
#include "link/doip_discovery.h"
#include "sim/doip_entity.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using sim::DoIPEntitySim;
using sim::DoIPSimAction;

constexpr const char* kVIN = "5YJ3E7EB2KF000001";
constexpr const char* kOtherVIN = "5YJYGDEE1LF000002";

using testing::bytes;

class DoIPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [e, err] = DoIPEntitySim::start({.vin = kVIN});
    ASSERT_FALSE(err) << err.text();
    entity = std::move(e);
    ASSERT_FALSE(setDoIPNetworkForTests({{entity->address(), entity->port()}}));
  }
  // The fixture's entity and these answer the identification request.
  void alsoOnTheNetwork(const std::vector<const DoIPEntitySim*>& others) {
    std::vector<doIPTestEntity> all{{entity->address(), entity->port()}};
    for (const auto* o : others) all.push_back({o->address(), o->port()});
    ASSERT_FALSE(setDoIPNetworkForTests(all));
  }
  // The network outlives the fixture object, so an empty list drops ports that mean nothing once
  // the entity is destroyed.
  void TearDown() override { (void)setDoIPNetworkForTests({}); }

  // Zero leaves an address to connectDoIPVehicle: the tester becomes 0x0E00 and the target the
  // logical address from discovery, here 0x1001. ASSERT needs a void function, so failures are
  // only EXPECTed and callers must check the pointer.
  std::unique_ptr<doIPClient> connect(uint16_t tester = 0, uint16_t target = 0) {
    auto [found, err] = discoverDoIPVehicle(kVIN, 2s);
    EXPECT_FALSE(err) << err.text();
    auto [client, cerr] = connectDoIPVehicle(found.vehicle, tester, target, 2s);
    EXPECT_FALSE(cerr) << cerr.text();
    return std::move(client);
  }

  std::unique_ptr<DoIPEntitySim> entity;
};

TEST_F(DoIPTest, DiscoveryFindsTheEntityOfTheVINReadOverCAN) {
  // Surrounding spaces and lower case must not matter: the input is normalised before it is
  // matched with the upper-case VIN in the answer.
  auto [found, err] = discoverDoIPVehicle("  5yj3e7eb2kf000001 ", 2s);
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(found.vehicle.IP, "127.0.0.1");
  EXPECT_EQ(found.vehicle.Port, entity->port());
  EXPECT_EQ(found.vehicle.VIN, kVIN);
  EXPECT_EQ(found.vehicle.LogicalAddress, 0x1001);
  EXPECT_EQ(found.vehicle.ProtocolVersion, 0x02);
  ASSERT_EQ(found.answered.size(), 1u);
  EXPECT_EQ(entity->identificationRequests(), 1);
}

TEST_F(DoIPTest, DiscoveryReportsEveryOtherEntityThatAnswered) {
  auto [second, err] = sim::startDoIPEntityBeside(*entity, "127.0.0.1", kOtherVIN, 0x1002);
  ASSERT_FALSE(err) << err.text();
  alsoOnTheNetwork({second.get()});
  for (const char* vin : {kVIN, kOtherVIN}) {
    auto [found, ferr] = discoverDoIPVehicle(vin, 2s);
    ASSERT_FALSE(ferr) << ferr.text();
    EXPECT_EQ(found.vehicle.VIN, vin);
    // This compares pointers, which works because the loop runs over these same two constants.
    EXPECT_EQ(found.vehicle.Port, vin == kVIN ? entity->port() : second->port());
    EXPECT_EQ(found.vehicle.LogicalAddress, vin == kVIN ? 0x1001 : 0x1002);
    ASSERT_EQ(found.answered.size(), 2u) << vin;
    EXPECT_NE(found.answered[0].Port, found.answered[1].Port);
  }
}

TEST_F(DoIPTest, DiscoveryRefusesWhatItMustNotTake) {
  // This one answers from another port than the DoIP port.
  auto [stray, err] = DoIPEntitySim::start({.vin = kOtherVIN, .answerFromOtherPort = true});
  ASSERT_FALSE(err) << err.text();
  alsoOnTheNetwork({stray.get()});
  struct Case {
    const char* vin;
    std::string error;
  } cases[] = {
      {"5YJ3E7EB2KF999999", "nie znaleziono pojazdu DoIP o VIN 5YJ3E7EB2KF999999"},
      {kOtherVIN, std::string("nie znaleziono pojazdu DoIP o VIN ") + kOtherVIN},
      {"  ", "DoIP: VIN pojazdu nie został jeszcze odczytany przez CAN"},
  };
  for (const Case& c : cases) {
    auto [found, ferr] = discoverDoIPVehicle(c.vin, 500ms);
    EXPECT_EQ(ferr.text(), c.error) << c.vin;
  }
  // Three searches but two requests: the blank VIN is refused before anything is sent. The stray
  // did receive the search for its own VIN, so it is missing from the result because of the port
  // it answered from.
  EXPECT_EQ(stray->identificationRequests(), 2);
}

TEST_F(DoIPTest, RoutingActivationWithTheTesterAddress) {
  struct Case {
    uint16_t tester, target;
    // What the entity must see as tester and what the client keeps as target. Non-zero values pass
    // unchanged, even a target that differs from the discovered address.
    uint16_t sentTester, clientTarget;
  } cases[] = {{0, 0, 0x0E00, 0x1001}, {0x0E80, 0x2000, 0x0E80, 0x2000}};
  for (const Case& c : cases) {
    auto client = connect(c.tester, c.target);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->source(), c.sentTester);
    EXPECT_EQ(client->target(), c.clientTarget);
    EXPECT_EQ(entity->routingActivations().back(), c.sentTester);
    EXPECT_FALSE(client->Close());
    EXPECT_FALSE(client->Close());
  }
}

TEST_F(DoIPTest, RoutingActivationRefusedOrNobodyThere) {
  auto [refusing, err] = sim::DoIPEntitySim::start({.routingCode = 0x11});
  ASSERT_FALSE(err) << err.text();
  const doIPVehicle refusingVehicle{"127.0.0.1", kOtherVIN, 0x1002, 2, refusing->port()};
  auto [none, rerr] = connectDoIPVehicle(refusingVehicle, 0, 0, 2s);
  EXPECT_FALSE(none);
  EXPECT_EQ(rerr.text(), "DoIP: routing activation odrzucone, kod 0x11");

  auto [noIP, ierr] = connectDoIPVehicle(doIPVehicle{}, 0, 0, 2s);
  EXPECT_EQ(ierr.text(), "DoIP: brak adresu IP pojazdu");

  const doIPVehicle nobody{"127.0.0.1", kVIN, 0x1001, 2, 1};
  auto [gone, gerr] = connectDoIPVehicle(nobody, 0, 0, 2s);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(gerr.text().starts_with("DoIP TCP 127.0.0.1: ")) << gerr.text();
}

TEST_F(DoIPTest, SendUDSWaitsForTheReplyToItsService) {
  struct Case {
    const char* name;
    // Sent in this order for one request. An empty list sets no script, so the entity gives its
    // default answer.
    std::vector<DoIPSimAction> actions;
    std::string reply;  // or the error
    bool failed = false;
  } cases[] = {
      {"positive after the acknowledgement", {}, "71 01 FF 00"},
      {"pending, then the final reply",
       {DoIPSimAction::ack(), DoIPSimAction::reply(bytes("7F 31 78")), DoIPSimAction::reply(bytes("7F 31 78"), 20ms),
        DoIPSimAction::reply(bytes("71 01 FF 00 01"), 20ms)},
       "71 01 FF 00 01"},
      {"another ECU is skipped",
       {DoIPSimAction::reply(bytes("71 01 FF 00 09"), {}, 0x2000), DoIPSimAction::reply(bytes("71 01 FF 00 02"))},
       "71 01 FF 00 02"},
      {"pending and replies of another service are skipped",
       {DoIPSimAction::reply(bytes("7F 22 78")), DoIPSimAction::reply(bytes("62 F1 90 41")),
        DoIPSimAction::reply(bytes("7F 22 31")), DoIPSimAction::reply(bytes("71 01 FF 00 03"))},
       "71 01 FF 00 03"},
      {"a generic negative acknowledgement and an alive check are skipped",
       {DoIPSimAction::raw(doIPPacket(2, kDoIPGenericNack, bytes("02"))), DoIPSimAction::raw(doIPPacket(2, 0x0007, {})),
        DoIPSimAction::reply(bytes("71 01 FF 00 04"))},
       "71 01 FF 00 04"},
      {"a negative reply is the reply", {DoIPSimAction::ack(), DoIPSimAction::reply(bytes("7F 31 22"))}, "7F 31 22"},
      {"negative acknowledgement", {DoIPSimAction::nack(0x03)}, "DoIP diagnostic NACK 0x03", true},
      {"negative acknowledgement without its code",
       {DoIPSimAction::raw(doIPPacket(2, kDoIPDiagnosticNack, bytes("10 01 0E 00")))}, "DoIP diagnostic NACK 0xFF",
       true},
      {"only pending until the time-out",
       {DoIPSimAction::reply(bytes("7F 31 78"))}, "DoIP UDS RX: przekroczony czas oczekiwania", true},
      {"a silent peer", {DoIPSimAction::ack()}, "DoIP UDS RX: przekroczony czas oczekiwania", true},
  };
  // One client serves all cases, so a case that follows a NACK or a time-out also shows that the
  // connection is still usable.
  auto client = connect();
  ASSERT_TRUE(client);
  for (const Case& c : cases) {
    entity->clearScripts();
    if (!c.actions.empty()) entity->script({0x31}, c.actions);
    // Target 0 means the client's own target. Scripted delays add up to 40 ms at most, well inside
    // the 400 ms, while the two time-out cases never get a final reply.
    auto [reply, err] = client->SendUDS(0, bytes("31 01 FF 00"), 400ms);
    if (c.failed) {
      EXPECT_EQ(err.text(), c.reply) << c.name;
    } else {
      EXPECT_FALSE(err) << c.name << ": " << err.text();
      EXPECT_EQ(hexBytes(reply), c.reply) << c.name;
    }
  }
  // Every request went to the client's target, once.
  const auto requests = entity->requests();
  // Equal counts also prove that neither a time-out nor a NACK makes the client send its request
  // again.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (const auto& r : requests) {
    EXPECT_EQ(r.source, 0x0E00);
    EXPECT_EQ(r.target, 0x1001);
    EXPECT_EQ(hexBytes(r.userData), "31 01 FF 00");
  }
}

TEST_F(DoIPTest, ALateReplyDoesNotAnswerTheNextRequest) {
  auto client = connect();
  ASSERT_TRUE(client);
  // The first request gives up at about 100 ms, but its reply leaves at about 300 ms, and the
  // second request gets its own reply later still. The stale 62 thus arrives while 0x31 waits for
  // 71 (0x31 + 0x40) and must be passed over without ending the wait.
  entity->script({0x22}, {DoIPSimAction::reply(bytes("62 F1 90 41 42"), 300ms)});
  entity->script({0x31}, {DoIPSimAction::ack(), DoIPSimAction::reply(bytes("71 01 FF 00"), 500ms)});
  auto [late, lerr] = client->SendUDS(0, bytes("22 F1 90"), 100ms);
  EXPECT_EQ(lerr.text(), "DoIP UDS RX: przekroczony czas oczekiwania");
  // The client stays usable; the stale reply is skipped, whenever it arrives.
  auto [reply, err] = client->SendUDS(0x1001, bytes("31 01 FF 00"), 3s);
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(hexBytes(reply), "71 01 FF 00");
}

TEST_F(DoIPTest, SendUDSRefusals) {
  auto client = connect();
  ASSERT_TRUE(client);
  auto [none, err] = client->SendUDS(0, {}, 1s);
  EXPECT_EQ(err.text(), "UDS: pusty payload");

  entity->script({0x11}, {DoIPSimAction::close()});
  auto [closed, cerr] = client->SendUDS(0x2000, bytes("11 01"), 2s);
  EXPECT_EQ(cerr.text(), "DoIP UDS RX: połączenie zamknięte przez pojazd");
  // The request must have been recorded before back() is read, which is undefined on an empty
  // vector.
  ASSERT_TRUE(entity->waitForRequests(1, 2s));
  EXPECT_EQ(entity->requests().back().target, 0x2000);

  EXPECT_FALSE(client->Close());
  // After a local Close the send is refused with its own error, distinct from a connection closed
  // by the vehicle.
  auto [after, aerr] = client->SendUDS(0, bytes("11 01"), 1s);
  EXPECT_EQ(aerr.text(), "DoIP: brak aktywnego połączenia");
}

}  // namespace
}  // namespace twk
