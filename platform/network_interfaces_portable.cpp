/*
 * Walks the system's interface list and copies out the IPv4 entries, so the result does not depend
 * on the list after it is freed.
 */
#ifndef _WIN32
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/network_interfaces.h"

namespace twk::platform {

std::vector<IPv4InterfaceAddress> listIPv4InterfaceAddresses() {
  std::vector<IPv4InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null pointer here, so that is tested before the family
    // is read.
    if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET) continue;
    IPv4InterfaceAddress a;
    // Copied in network order, so address[0] is the first number of the dotted form.
    std::memcpy(a.address, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
    std::memcpy(a.mask, &reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr, 4);
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    out.push_back(a);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace twk::platform
#endif
