/*
 * Lists the machine's IPv4 interfaces by asking Winsock through a short-lived UDP socket that
 * sends nothing; a failure at startup, socket or query leaves the list empty.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>

#include "platform/network_interfaces.h"

namespace twk::platform {

std::vector<IPv4InterfaceAddress> listIPv4InterfaceAddresses() {
  std::vector<IPv4InterfaceAddress> out;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return out;
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s != INVALID_SOCKET) {
    // Room for 64 interfaces; bytes then tells how much was filled.
    INTERFACE_INFO info[64];
    DWORD bytes = 0;
    if (WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, info, sizeof info, &bytes, nullptr, nullptr) == 0) {
      for (DWORD k = 0; k < bytes / sizeof(INTERFACE_INFO); ++k) {
        if (info[k].iiAddress.Address.sa_family != AF_INET) continue;
        IPv4InterfaceAddress a;
        std::memcpy(a.address, &info[k].iiAddress.AddressIn.sin_addr, 4);
        std::memcpy(a.mask, &info[k].iiNetmask.AddressIn.sin_addr, 4);
        a.up = (info[k].iiFlags & IFF_UP) != 0;
        a.loopback = (info[k].iiFlags & IFF_LOOPBACK) != 0;
        out.push_back(a);
      }
    }
    closesocket(s);
  }
  WSACleanup();
  return out;
}

}  // namespace twk::platform
