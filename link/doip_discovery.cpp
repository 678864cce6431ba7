/*
 * Finds a vehicle by VIN: sends an identification request over UDP to each target and gathers the
 * answers until the wanted one has come and the others have had time to reply. Targets are the
 * broadcast addresses of the active interfaces, or a simulated loopback network when one is set
 * for tests. Each datagram passes a port, type and content check before it counts as an entity.
 * The simulated network is the state shared between calls, guarded by a mutex and copied out
 * before use.
 */
#include "link/doip_discovery.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "common/errorf.h"
#include "common/text.h"
#include "platform/process.h"
#include "platform/udp_receive.h"

namespace twk {
namespace asio = boost::asio;
using udp = asio::ip::udp;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kDatagramBytes = 4096;
// Longest single wait for a datagram; the loop looks at its end times again after each one.
constexpr auto kReadWindow = std::chrono::milliseconds(350);
// Entities answer the request after a random delay of up to 500 ms: after the
// wanted one, the others are still listened for until then and a little more.
constexpr auto kListenForOthers = std::chrono::milliseconds(1000);

std::mutex networkMu;
std::optional<std::vector<doIPTestEntity>> networkForTests;  // guarded by networkMu

bool isLoopbackText(const std::string& host) {
  boost::system::error_code ec;
  const auto a = asio::ip::make_address_v4(host, ec);
  return !ec && a.is_loopback();
}

Error checkTestNetwork(const std::vector<doIPTestEntity>& entities) {
  for (const auto& e : entities) {
    if (!isLoopbackText(e.address)) return errorf("DoIP: a test network lies in 127.0.0.0/8, not {}", e.address);
    if (e.port == 0) return errorf("DoIP: a test entity at {} needs a port", e.address);
  }
  return {};
}

std::optional<std::vector<doIPTestEntity>> testNetwork() {
  {
    // Held just for the copy. A network set in the process takes precedence over the one from the
    // environment.
    std::lock_guard lock(networkMu);
    if (networkForTests) return networkForTests;
  }
#ifdef TWK_TEST_HOOKS
  // A program started by a test learns the simulated entities from its environment.
  if (const auto v = platform::environmentVariable("TWK_TEST_DOIP_NETWORK"); v && !v->empty()) {
    std::vector<doIPTestEntity> entities;
    std::string_view list(*v);
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string item(trimSpace(list.substr(0, comma)));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
      const std::size_t colon = item.rfind(':');
      // A missing colon or a number outside 1 to 65535 gives port 0, which the check below
      // rejects. One item with port 70000 therefore empties the whole list.
      const int port = colon == std::string::npos ? 0 : std::atoi(item.c_str() + colon + 1);
      entities.push_back({item.substr(0, colon), static_cast<uint16_t>(port > 0 && port <= 65535 ? port : 0)});
    }
    // A wrong value never falls back to the real network: it finds nothing.
    if (checkTestNetwork(entities)) entities.clear();
    // An empty list is still a test network: discovery then has no targets and ends with "not
    // found", whereas nullopt selects the real interfaces.
    return entities;
  }
#endif
  return std::nullopt;
}

std::string dotted(const uint8_t a[4]) { return fmt::format("{}.{}.{}.{}", a[0], a[1], a[2], a[3]); }

using platform::UdpReceived;

}  // namespace

std::vector<std::string> broadcastsOf(const std::vector<platform::IPv4InterfaceAddress>& addresses) {
  std::vector<std::string> out{"255.255.255.255"};
  for (const auto& a : addresses) {
    if (!a.up || a.loopback) continue;
    uint8_t b[4];
    // Sets the host bits of the address: byte 37 under mask byte 240 gives 37 | 15 = 47, and under
    // 255 it stays 37. The cast drops the upper bits that ~ sets after promotion to int.
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(a.address[k] | ~a.mask[k]);
    std::string text = dotted(b);
    // Two adapters on the same subnet give the same broadcast address, which should be asked once.
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

std::vector<std::string> interfaceBroadcasts() { return broadcastsOf(platform::listIPv4InterfaceAddresses()); }

Error setDoIPNetworkForTests(std::vector<doIPTestEntity> entities) {
  std::lock_guard lock(networkMu);
  if (entities.empty()) {
    networkForTests.reset();
    return {};
  }
  // Checked before the assignment, so a rejected list leaves the earlier test network in place.
  if (Error err = checkTestNetwork(entities)) return err;
  networkForTests = std::move(entities);
  return {};
}

Result<doIPVehicle> doIPAnsweringEntity(std::span<const uint8_t> datagram, const std::string& senderIP,
                                        uint16_t senderPort, const std::vector<uint16_t>& requestPorts) {
  // An entity answers from the port it was asked on, so datagrams from other ports are dropped
  // before parsing.
  if (std::find(requestPorts.begin(), requestPorts.end(), senderPort) == requestPorts.end()) {
    return {{}, errorf("DoIP: odpowiedź z portu {}", senderPort)};
  }
  auto [m, err] = parseDoIPPacket(datagram);
  if (err) return {{}, err};
  if (m.payloadType != kDoIPVehicleIdentificationResponse) {
    return {{}, errorf("DoIP: typ 0x{:04X} zamiast odpowiedzi identyfikacyjnej", m.payloadType)};
  }
  auto found = parseDoIPVehicleResponse(m.version, m.payload, senderIP);
  // Set even when parsing failed; callers must look at the error before using the value.
  found.value.Port = senderPort;
  return found;
}

Result<doIPDiscovery> discoverDoIPVehicle(std::string_view vin, std::chrono::milliseconds timeout) {
  // Trimmed and upper-cased once, to match the upper-cased VIN of each answer below.
  const std::string wanted = toUpperAscii(trimSpace(vin));
  if (wanted.empty()) return {{}, Error("DoIP: VIN pojazdu nie został jeszcze odczytany przez CAN")};
  const auto test = testNetwork();
  std::vector<doIPTestEntity> targets;
  if (test) {
    targets = *test;
  } else {
    for (auto& b : interfaceBroadcasts()) targets.push_back({std::move(b), kDoIPPort});
  }
  std::vector<uint16_t> ports;
  for (const auto& t : targets) ports.push_back(t.port);

  asio::io_context io;
  udp::socket sock(io);
  boost::system::error_code ec;
  sock.open(udp::v4(), ec);
  // A test binds loopback only: nothing it sends or hears leaves 127.0.0.0/8.
  const auto local = test ? asio::ip::address_v4::loopback() : asio::ip::address_v4::any();
  // Port 0 lets the system choose a free local port, to which the entities reply. Each set-up step
  // is skipped once ec holds an error, so the check below reports the first one.
  if (!ec) sock.bind(udp::endpoint(local, 0), ec);
  // Sending to a broadcast address is refused without this option; the loopback targets of a test
  // do not need it.
  if (!ec && !test) sock.set_option(asio::socket_base::broadcast(true), ec);
  if (ec) return {{}, errorf("DoIP discovery: {}", wrap(Error(ec.message())))};

  const auto request = doIPVehicleIdentificationRequest();
  for (const auto& t : targets) {
    const auto address = asio::ip::make_address_v4(t.address, ec);
    if (ec) continue;
    boost::system::error_code ignored;
    // A send that fails on one interface is ignored so that the remaining targets are still asked.
    // If none gets through, the search ends at the deadline.
    sock.send_to(asio::buffer(request), udp::endpoint(address, t.port), 0, ignored);
  }
  const auto sentAt = SteadyClock::now();
  const auto deadline = sentAt + timeout;

  doIPDiscovery found;
  bool matched = false;
  SteadyClock::time_point listenUntil = deadline;
  std::vector<uint8_t> buf(kDatagramBytes);
  for (;;) {
    const auto now = SteadyClock::now();
    if (matched && now >= listenUntil) return {std::move(found), {}};
    if (now >= deadline) break;
    // Before a match the wait is capped by the deadline, afterwards by the end of the extra
    // listening time.
    const auto windowEnd = std::min(now + kReadWindow, matched ? listenUntil : deadline);
    std::size_t got = 0;
    udp::endpoint from;
    Error failure;
    switch (platform::receiveDatagramWithin(io, sock, buf, got, &from, windowEnd - now, failure)) {
      case UdpReceived::Nothing: continue;
      case UdpReceived::Failed: return {{}, errorf("DoIP discovery RX: {}", wrap(failure))};
      case UdpReceived::Datagram: break;
    }
    auto answer = doIPAnsweringEntity(std::span<const uint8_t>(buf.data(), got), from.address().to_string(),
                                      from.port(), ports);
    // Foreign or malformed datagrams are dropped without ending the search.
    if (answer.error) continue;
    doIPVehicle& entity = answer.value;
    // One entity can answer several times, as the request goes out to several broadcast addresses.
    // Address, port and logical address together identify it, so two entities behind one IP stay
    // separate.
    const bool known = std::any_of(found.answered.begin(), found.answered.end(), [&](const doIPVehicle& v) {
      return v.IP == entity.IP && v.Port == entity.Port && v.LogicalAddress == entity.LogicalAddress;
    });
    // This copy must come before the move below, which would leave the list with an emptied entry.
    if (!known) found.answered.push_back(entity);
    if (!matched && toUpperAscii(entity.VIN) == wanted) {
      matched = true;
      found.vehicle = std::move(entity);
      // Listens until 1000 ms after sending, or one read window past the match if that is later,
      // but not beyond the deadline. With a 3000 ms time-out, a match at 200 ms ends at 1000 ms
      // and one at 900 ms at 1250 ms; with an 800 ms time-out both the deadline and the end are
      // 800 ms.
      listenUntil = std::min(deadline, std::max(sentAt + kListenForOthers, SteadyClock::now() + kReadWindow));
    }
  }
  if (matched) return {std::move(found), {}};
  return {{}, errorf("nie znaleziono pojazdu DoIP o VIN {}", wanted)};
}

}  // namespace twk
