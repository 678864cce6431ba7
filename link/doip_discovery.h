#pragma once
// Finding the vehicle's DoIP entity on the local network: the vehicle
// identification request goes to every broadcast address once, and the
// answers of the next moments are read. Only an answer from the DoIP port
// counts; the entity whose VIN is the one read over CAN is the result, and
// every other entity that answered is reported beside it, so that the caller
// can ask before it talks to a car that is not alone on the network.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "link/doip_messages.h"
#include "platform/network_interfaces.h"

namespace twk {

struct doIPDiscovery {
  doIPVehicle vehicle;                // the first entity whose VIN matched
  std::vector<doIPVehicle> answered;  // every entity that answered (address and logical
                                      // address told apart), in the order met; vehicle among them
};

// The limited broadcast, then the directed broadcast of every IPv4 network of
// an interface that is up and not loopback, without repeats.
std::vector<std::string> interfaceBroadcasts();

// The broadcast list of interfaceBroadcasts for these interface addresses.
std::vector<std::string> broadcastsOf(const std::vector<platform::IPv4InterfaceAddress>& addresses);

// Finds the entity whose VIN (trimmed, upper case) is vin; an empty VIN is
// refused. Blocks for at most the time-out.
Result<doIPDiscovery> discoverDoIPVehicle(std::string_view vin, std::chrono::milliseconds timeout);

// Whether one datagram from this sender is an identification response that
// discovery takes in, and the entity it names (portable part of discovery):
// only an answer from a port the request went to counts.
Result<doIPVehicle> doIPAnsweringEntity(std::span<const uint8_t> datagram, const std::string& senderIP,
                                        uint16_t senderPort, const std::vector<uint16_t>& requestPorts);

// Tests only: the identification request goes to these entities instead of
// the broadcasts on port 13400. Every address must lie in 127.0.0.0/8 and
// every port be given, else nothing changes and an error is returned. None:
// the real network again. A test program started by a test of the x86_64
// build reads the same from TWK_TEST_DOIP_NETWORK ("127.0.0.1:40001,127.0.0.1:40002").
struct doIPTestEntity {
  std::string address;
  uint16_t port = 0;
};
Error setDoIPNetworkForTests(std::vector<doIPTestEntity> entities);

}  // namespace twk
