/*
 * Opens a UDP socket to the device and turns its datagrams into single frames for a reader.
 * Opening picks the address, connects, and sends the first hello and subscriptions; after that
 * only a waiting read repeats them, as there is no timer or thread here. A read serves the queue
 * first and goes to the socket when the queue is empty. The socket, the queue and the time of the
 * next hello share one mutex, so reads, hellos and Close take turns.
 */
#include "online/commander_transport.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/text.h"
#include "link/no_frame.h"
#include "online/technical_log.h"
#include "platform/process.h"
#include "platform/udp_receive.h"

namespace twk {
namespace asio = boost::asio;
using udp = asio::ip::udp;
using SteadyClock = std::chrono::steady_clock;

struct onlineCommanderTransport::Socket {
  asio::io_context io;
  // Declared after io because it is built on it and must be destroyed before it.
  udp::socket sock{io};
};

namespace {

constexpr auto kKeepAliveEvery = std::chrono::milliseconds(900);
// A long read wakes this often to see whether the hello is due, so a repeat is late by about one
// slice at most.
constexpr auto kWaitSlice = std::chrono::milliseconds(160);
// The largest value of UDP's 16-bit length field, so no datagram is cut short.
constexpr std::size_t kDatagramBytes = 65535;
constexpr int kReceiveBufferBytes = 2 * 1024 * 1024;

struct DeviceAddress {
  std::string host;
  uint16_t port = 0;
};

std::mutex addressMu;
std::optional<DeviceAddress> addressForTests;  // guarded by addressMu

// Takes numeric IPv4 text only: a name such as "localhost" does not parse and gives false.
bool isLoopbackText(const std::string& host) {
  boost::system::error_code ec;
  const auto a = asio::ip::make_address_v4(host, ec);
  return !ec && a.is_loopback();
}

// An address set by a test wins, then the environment in builds with test hooks, then the fixed
// constant.
Result<DeviceAddress> deviceAddress() {
  {
    std::lock_guard lock(addressMu);
    if (addressForTests) return {*addressForTests, {}};
  }
#ifdef TWK_TEST_HOOKS
  // A worker process started by a test learns the simulated device from its environment.
  if (const auto v = platform::environmentVariable("TWK_TEST_COMMANDER_ADDRESS"); v && !v->empty()) {
    const std::size_t colon = v->rfind(':');
    const std::string host = v->substr(0, colon);
    const int port = colon == std::string::npos ? 0 : std::atoi(v->c_str() + colon + 1);
    if (!isLoopbackText(host) || port <= 0 || port > 65535) {
      return {{}, Error("TWK_TEST_COMMANDER_ADDRESS must be a 127.0.0.0/8 address with a port")};
    }
    return {{host, static_cast<uint16_t>(port)}, {}};
  }
#endif
  return {{std::string(kCommanderDeviceHost), kCommanderDevicePort}, {}};
}

using platform::UdpReceived;

}  // namespace

bool setOnlineCommanderAddressForTests(const std::string& host, uint16_t port) {
  std::lock_guard lock(addressMu);
  if (host.empty()) {
    addressForTests.reset();
    return true;
  }
  if (!isLoopbackText(host)) return false;
  addressForTests = DeviceAddress{host, port};
  return true;
}

onlineCommanderTransport::onlineCommanderTransport(std::unique_ptr<Socket> c) : conn(std::move(c)) {}

onlineCommanderTransport::~onlineCommanderTransport() { (void)Close(); }

// Waits for a read in progress to return, since that read holds mu. A second call finds the socket
// closed and returns no error, so the destructor can call it again.
Error onlineCommanderTransport::Close() {
  std::lock_guard lock(mu);
  if (!conn || !conn->sock.is_open()) return {};
  boost::system::error_code ec;
  conn->sock.close(ec);
  return ec ? Error(ec.message()) : Error();
}

// Refuses every frame without touching the socket, in line with SupportsWrite.
Error onlineCommanderTransport::WriteFrame(uint32_t, std::span<const uint8_t>) {
  return Error("Enhance Zariridaz CAN TX is disabled in this validated beta transport");
}

void onlineCommanderTransport::sendHelloAndSubscriptions() {
  std::lock_guard lock(mu);
  sendHelloAndSubscriptionsLocked();
}

// The caller holds mu. The read loop must use this form, because mu is not recursive and the
// public one would lock it again.
void onlineCommanderTransport::sendHelloAndSubscriptionsLocked() {
  boost::system::error_code ignored;
  conn->sock.send(asio::buffer(commanderHelloDatagram()), 0, ignored);
  for (const auto& d : commanderSubscriptionDatagrams()) conn->sock.send(asio::buffer(d), 0, ignored);
  // Set even when the sends failed, so the next try comes 900 ms later and not on every pass of
  // the loop.
  nextKeep = SteadyClock::now() + kKeepAliveEvery;
}

Result<CANFrame> onlineCommanderTransport::ReadFrame(uint32_t timeoutMs) {
  auto [q, err] = ReadFrameWithBus(timeoutMs);
  return {q.frame, err};
}

Result<onlineCommanderQueuedFrame> onlineCommanderTransport::ReadFrameWithBus(uint32_t timeoutMs) {
  std::lock_guard lock(mu);
  auto handOut = [this]() -> Result<onlineCommanderQueuedFrame> {
    onlineCommanderQueuedFrame q = queued.front();
    queued.pop_front();
    return {q, {}};
  };
  // Queued frames go out at once whatever the timeout, without a receive or a hello. With an empty
  // queue, a timeout of 0 returns errNoFrame without looking at the socket.
  if (!queued.empty()) return handOut();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> buf(kDatagramBytes);
  while (SteadyClock::now() < deadline) {
    if (SteadyClock::now() > nextKeep) sendHelloAndSubscriptionsLocked();
    const auto wait = std::min<SteadyClock::duration>(deadline - SteadyClock::now(), kWaitSlice);
    // The deadline can pass between the loop's test and this subtraction, which would leave a zero
    // or negative wait.
    if (wait <= SteadyClock::duration::zero()) break;
    std::size_t got = 0;
    Error failure;
    switch (platform::receiveDatagramWithin(conn->io, conn->sock, buf, got, nullptr, wait, failure)) {
      // Only this slice ran out; the loop goes on until the deadline.
      case UdpReceived::Nothing: continue;
      case UdpReceived::Failed: return {{}, failure};
      case UdpReceived::Datagram: break;
    }
    CommanderDatagram d = decodeCommanderDatagram(std::span<const uint8_t>(buf.data(), got), now());
    if (d.resubscribe) sendHelloAndSubscriptionsLocked();
    for (auto& f : d.frames) queued.push_back(std::move(f));
    // Of three frames in a datagram, the first is returned now and two wait for later calls. A
    // datagram that gave none keeps the loop waiting.
    if (!queued.empty()) return handOut();
  }
  return {{}, errNoFrame};
}

Result<std::unique_ptr<onlineCommanderTransport>> openOnlineCommanderTransport(std::string_view label) {
  const auto who = fromOutside(label);
  const std::string ssid = onlineCurrentSSID();
  // A different network name is only logged; opening goes on regardless.
  if (!equalsIgnoreCase(trimSpace(ssid), kCommanderSSID)) {
    onlineTechnicalLog("session {}: Zariridaz SSID check informational only; detected={} expected={}", who,
                       fromOutside(ssid), fromOutside(kCommanderSSID));
  }
  auto [address, addressErr] = deviceAddress();
  if (addressErr) return {nullptr, addressErr};
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address.host, ec);
  if (ec) return {nullptr, Error(ec.message())};
  auto s = std::make_unique<onlineCommanderTransport::Socket>();
  s->sock.open(ip.is_v6() ? udp::v6() : udp::v4(), ec);
  // Connecting a UDP socket sends nothing: it fixes the peer for send and filters out datagrams
  // from other addresses. Success does not show that the device is there.
  if (!ec) s->sock.connect(udp::endpoint(ip, address.port), ec);
  if (ec) return {nullptr, Error(ec.message())};
  boost::system::error_code ignored;
  s->sock.set_option(asio::socket_base::receive_buffer_size(kReceiveBufferBytes), ignored);
  auto t = std::make_unique<onlineCommanderTransport>(std::move(s));
  // Also sets nextKeep, which otherwise lies in the past and would make the first read send
  // everything again.
  t->sendHelloAndSubscriptions();
  onlineTechnicalLog("session {}: transport selected: {} wifi={}", who, "Enhance Zariridaz", fromOutside(ssid));
  onlineStage("COMMANDER_OPEN_OK");
  return {std::move(t), {}};
}

}  // namespace twk
