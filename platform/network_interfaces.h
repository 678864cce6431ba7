#pragma once
// The IPv4 addresses of the machine's network interfaces.
#include <cstdint>
#include <vector>

namespace twk::platform {

struct IPv4InterfaceAddress {
  uint8_t address[4] = {};
  uint8_t mask[4] = {};
  bool up = false;
  bool loopback = false;
};

// Every IPv4 address with its mask; a failure to list them gives fewer (or none).
std::vector<IPv4InterfaceAddress> listIPv4InterfaceAddresses();

}  // namespace twk::platform
