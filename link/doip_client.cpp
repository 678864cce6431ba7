/*
 * Drives a DoIP session over TCP with blocking calls built on asynchronous socket operations, so
 * that each operation can have a deadline. Connecting opens the socket, sends the routing
 * activation and checks the reply before a client object exists. A request is then written as a
 * diagnostic message, and incoming messages are read and judged one by one until one settles it or
 * time runs out. All waiting goes through one helper that runs the connection's own io_context, so
 * two operations must not overlap on a connection.
 */
#include "link/doip_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <optional>

#include "common/errorf.h"

namespace twk {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using SteadyClock = std::chrono::steady_clock;

struct doIPClient::Connection {
  // Declared before the socket so that it is destroyed after it; the socket needs its context
  // while closing.
  asio::io_context io;
  tcp::socket sock{io};
};

namespace {

// Runs one asynchronous operation until it ends or the deadline passes.
template <class Start>
Error runUntil(doIPClient::Connection& c, SteadyClock::time_point deadline, Start start) {
  // Stays empty until the handler has run, which is how a passed deadline is told apart from a
  // finished operation.
  std::optional<boost::system::error_code> result;
  // The trailing pack takes the byte count that reads and writes report; a connect passes the
  // error code alone.
  start([&](const boost::system::error_code& ec, auto&&...) { result = ec; });
  // A context that ran out of work stays stopped, and without the restart the next run would
  // return at once without doing anything.
  c.io.restart();
  c.io.run_until(deadline);
  if (!result) {
    boost::system::error_code ignored;
    // The pending handler refers to result on this stack frame and to the caller's buffer, so the
    // operation is cancelled and the context run until the handler has been called. Returning
    // earlier would leave it with dangling references. If the operation completed just as the
    // deadline passed, its own outcome stands.
    c.sock.cancel(ignored);
    c.io.restart();
    c.io.run();
  }
  if (!result || *result == asio::error::operation_aborted) return Error("przekroczony czas oczekiwania");
  if (*result == asio::error::eof) return Error("połączenie zamknięte przez pojazd");
  if (*result) return Error(result->message());
  return {};
}

Error writeAll(doIPClient::Connection& c, const std::vector<uint8_t>& bytes, SteadyClock::time_point deadline) {
  return runUntil(c, deadline, [&](auto done) { asio::async_write(c.sock, asio::buffer(bytes), done); });
}

// One whole message from the stream; one deadline covers header and payload.
Result<doIPMessage> readDoIPStreamPacket(doIPClient::Connection& c, std::chrono::milliseconds timeout) {
  // Fixed once, so a header that takes 300 ms of a 500 ms time-out leaves 200 ms for the payload.
  const auto deadline = SteadyClock::now() + timeout;
  std::vector<uint8_t> header(kDoIPHeaderSize);
  if (Error err = runUntil(c, deadline, [&](auto done) { asio::async_read(c.sock, asio::buffer(header), done); })) {
    return {{}, err};
  }
  auto [h, err] = parseDoIPStreamHeader(header);
  if (err) return {{}, err};
  doIPMessage m{h.version, h.payloadType, std::vector<uint8_t>(h.payloadLength)};
  if (h.payloadLength > 0) {
    if (Error e = runUntil(c, deadline, [&](auto done) { asio::async_read(c.sock, asio::buffer(m.payload), done); })) {
      return {{}, e};
    }
  }
  return {std::move(m), {}};
}

void closeQuietly(doIPClient::Connection& c) {
  boost::system::error_code ignored;
  c.sock.close(ignored);
}

std::chrono::milliseconds timeLeft(SteadyClock::time_point deadline) {
  // Rounds up so that a remainder of 0.4 ms becomes 1 ms and not a zero time-out.
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
}

}  // namespace

doIPClient::doIPClient(std::unique_ptr<Connection> conn, uint16_t source, uint16_t target)
    : conn_(std::move(conn)), source_(source), target_(target) {}

doIPClient::~doIPClient() { (void)Close(); }

Error doIPClient::Close() {
  if (!conn_ || !conn_->sock.is_open()) return {};
  boost::system::error_code ec;
  // The error of the shutdown is overwritten by that of the close, so a peer that has already gone
  // is not reported.
  conn_->sock.shutdown(tcp::socket::shutdown_both, ec);
  conn_->sock.close(ec);
  return ec ? Error(ec.message()) : Error();
}

Result<std::vector<uint8_t>> doIPClient::SendUDS(uint16_t target, std::span<const uint8_t> request,
                                                 std::chrono::milliseconds timeout) {
  if (!conn_ || !conn_->sock.is_open()) return {{}, Error("DoIP: brak aktywnego połączenia")};
  if (request.empty()) return {{}, Error("UDS: pusty payload")};
  if (target == 0) target = target_;
  // Covers the send and all the replies together: each skipped message uses up part of the same
  // time-out.
  const auto deadline = SteadyClock::now() + timeout;
  if (Error err = writeAll(*conn_, doIPDiagnosticMessage(source_, target, request), deadline)) {
    return {{}, errorf("DoIP UDS TX: {}", wrap(err))};
  }
  while (SteadyClock::now() < deadline) {
    auto [m, err] = readDoIPStreamPacket(*conn_, timeLeft(deadline));
    if (err) return {{}, errorf("DoIP UDS RX: {}", wrap(err))};
    // The first request byte is the service the reply must belong to; the empty check above makes
    // reading it valid. A step that is neither a reply nor a failure goes round the loop for the
    // next message.
    doIPReplyStep step = judgeDoIPReply(m, source_, target, request[0]);
    if (step.kind == doIPReplyStep::Kind::Reply) return {std::move(step.reply), {}};
    if (step.kind == doIPReplyStep::Kind::Failed) return {{}, step.error};
  }
  return {{}, Error("DoIP UDS: timeout odpowiedzi")};
}

Result<std::unique_ptr<doIPClient>> connectDoIPVehicle(const doIPVehicle& vehicle, uint16_t testerAddress,
                                                       uint16_t targetAddress, std::chrono::milliseconds timeout) {
  if (vehicle.IP.empty()) return {nullptr, Error("DoIP: brak adresu IP pojazdu")};
  const uint16_t tester = testerAddress ? testerAddress : kDoIPDefaultTesterAddress;
  const uint16_t target = targetAddress ? targetAddress : vehicle.LogicalAddress;

  auto conn = std::make_unique<doIPClient::Connection>();
  boost::system::error_code ec;
  // Accepts a numeric IPv4 address and does no name lookup, so a host name ends here with an
  // error.
  const auto address = asio::ip::make_address_v4(vehicle.IP, ec);
  if (ec) return {nullptr, errorf("DoIP TCP {}: {}", vehicle.IP, wrap(Error("adres nie jest adresem IPv4")))};
  const tcp::endpoint peer(address, vehicle.Port ? vehicle.Port : kDoIPPort);
  if (Error err = runUntil(*conn, SteadyClock::now() + timeout,
                           [&](auto done) { conn->sock.async_connect(peer, done); })) {
    closeQuietly(*conn);
    return {nullptr, errorf("DoIP TCP {}: {}", vehicle.IP, wrap(err))};
  }

  const uint8_t version = vehicle.ProtocolVersion ? vehicle.ProtocolVersion : kDoIPVersion;
  // Connect, send and reply each start a fresh time-out, so with 2 s the whole call can take about
  // 6 s.
  if (Error err = writeAll(*conn, doIPRoutingActivationRequest(version, tester), SteadyClock::now() + timeout)) {
    closeQuietly(*conn);
    return {nullptr, errorf("DoIP routing activation TX: {}", wrap(err))};
  }
  auto [reply, err] = readDoIPStreamPacket(*conn, timeout);
  if (err) {
    closeQuietly(*conn);
    return {nullptr, errorf("DoIP routing activation RX: {}", wrap(err))};
  }
  if (Error refused = doIPRoutingActivationResult(reply)) {
    closeQuietly(*conn);
    return {nullptr, refused};
  }
  // The connection passes to the client once routing is accepted; from here the client's
  // destructor closes it.
  return {std::make_unique<doIPClient>(std::move(conn), tester, target), {}};
}

}  // namespace twk
