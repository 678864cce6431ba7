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
// discovery takes in, and the entity it names (portable part of discovery).
// expectedPort is the port the request went to.
Result<doIPVehicle> doIPAnsweringEntity(std::span<const uint8_t> datagram, const std::string& senderIP,
                                        uint16_t senderPort, uint16_t expectedPort);

// Tests only: the identification request goes to these addresses instead of
// the broadcasts, and the entity is sought on this port (UDP and TCP) instead
// of 13400. Every address must lie in 127.0.0.0/8, else nothing changes and
// an error is returned. No addresses: the real network again.
Error setDoIPNetworkForTests(std::vector<std::string> addresses, uint16_t port);

// The port in use (13400 unless a test set another).
uint16_t doIPPort();

}  // namespace twk
