/*
 * Acts as a DoIP entity for a tester: it answers identification requests over UDP and, over TCP,
 * routing activations and diagnostic messages. Once started, the socket work runs as chained
 * asynchronous handlers on one io thread; a TCP message goes from readHeader to onMessage, which
 * for a diagnostic message picks a script or a default answer, and run carries that out through
 * act. Other threads add scripts and read what was recorded, and mu_ guards this shared state.
 */
#include "sim/doip_entity.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/errorf.h"
#include "common/hex.h"
#include "common/text.h"
#include "link/doip_messages.h"

namespace twk::sim {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

DoIPSimAction DoIPSimAction::ack(uint8_t code) {
  DoIPSimAction a;
  a.kind = Kind::Ack;
  a.code = code;
  return a;
}

DoIPSimAction DoIPSimAction::nack(uint8_t code) {
  DoIPSimAction a;
  a.kind = Kind::Nack;
  a.code = code;
  return a;
}

// An empty source means that act replies from the address the request was sent to.
DoIPSimAction DoIPSimAction::reply(std::vector<uint8_t> userData, std::chrono::milliseconds delay,
                                   std::optional<uint16_t> source) {
  DoIPSimAction a;
  a.kind = Kind::Reply;
  a.bytes = std::move(userData);
  a.delay = delay;
  a.source = source;
  return a;
}

// act adds no DoIP header to these bytes, so a malformed message can be sent as well.
DoIPSimAction DoIPSimAction::raw(std::vector<uint8_t> message, std::chrono::milliseconds delay) {
  DoIPSimAction a;
  a.kind = Kind::Raw;
  a.bytes = std::move(message);
  a.delay = delay;
  return a;
}

DoIPSimAction DoIPSimAction::close(std::chrono::milliseconds delay) {
  DoIPSimAction a;
  a.kind = Kind::Close;
  a.delay = delay;
  return a;
}

namespace {

// One tester's TCP connection; lives as long as a read or a scripted action holds it.
struct Session : std::enable_shared_from_this<Session> {
  explicit Session(tcp::socket s) : sock(std::move(s)) {}
  tcp::socket sock;
  std::array<uint8_t, kDoIPHeaderSize> header{};
  std::vector<uint8_t> payload;

  // Write errors are ignored and a closed socket is skipped, so the rest of a script still runs
  // after the tester hangs up or a Close action.
  void send(const std::vector<uint8_t>& bytes) {
    boost::system::error_code ignored;
    if (sock.is_open()) asio::write(sock, asio::buffer(bytes), ignored);
  }
};

}  // namespace

struct DoIPEntitySim::Io {
  explicit Io(DoIPEntitySim& o) : owner(o) {}
  DoIPEntitySim& owner;
  asio::io_context io;
  udp::socket datagrams{io};
  udp::socket otherPort{io};
  tcp::acceptor acceptor{io};
  udp::endpoint from;
  std::array<uint8_t, 4096> datagram{};
  std::vector<std::weak_ptr<Session>> sessions;

  void receiveDatagrams() {
    datagrams.async_receive_from(asio::buffer(datagram), from, [this](const boost::system::error_code& ec, std::size_t n) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) onDatagram(n);
      receiveDatagrams();
    });
  }

  void onDatagram(std::size_t n) {
    auto [m, err] = parseDoIPPacket(std::span<const uint8_t>(datagram.data(), n));
    if (err || m.payloadType != kDoIPVehicleIdentificationRequest) return;
    // Copied under the lock, as setAnswerDiscovery may run on another thread, and the send happens
    // after it is released. The request is counted even when it stays unanswered.
    bool answer;
    {
      std::lock_guard lock(owner.mu_);
      ++owner.identificationRequests_;
      answer = owner.answerDiscovery_;
      owner.log_.push_back("UDP identification request");
      owner.cv_.notify_all();
    }
    if (!answer) return;
    const auto& o = owner.options_;
    const auto response = doIPVehicleIdentificationResponse(o.vin, o.logicalAddress, o.protocolVersion);
    boost::system::error_code ignored;
    (o.answerFromOtherPort ? otherPort : datagrams).send_to(asio::buffer(response), from, 0, ignored);
  }

  void accept() {
    acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket s) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        auto session = std::make_shared<Session>(std::move(s));
        sessions.push_back(session);
        readHeader(session);
      }
      accept();
    });
  }

  void readHeader(std::shared_ptr<Session> s) {
    // async_read succeeds only with the whole header, however TCP splits the stream. An error ends
    // the chain without a new read and releases this hold on the session.
    asio::async_read(s->sock, asio::buffer(s->header), [this, s](const boost::system::error_code& ec, std::size_t) {
      if (ec) return;
      auto parsed = parseDoIPStreamHeader(s->header);
      const doIPHeader h = parsed.value;
      // After a bad header the start of the next message is unknown, so the connection is closed.
      if (parsed.error) {
        boost::system::error_code ignored;
        s->sock.close(ignored);
        return;
      }
      s->payload.assign(h.payloadLength, 0);
      asio::async_read(s->sock, asio::buffer(s->payload), [this, s, h](const boost::system::error_code& e, std::size_t) {
        if (e) return;
        onMessage(s, h.payloadType);
        // The next header is read once onMessage is done with the payload buffer, but without
        // waiting for scripted actions, so answers to two quick requests can interleave.
        readHeader(s);
      });
    });
  }

  void onMessage(const std::shared_ptr<Session>& s, uint16_t type) {
    const auto& o = owner.options_;
    if (type == kDoIPRoutingActivationRequest) {
      auto [tester, err] = parseDoIPRoutingActivationRequest(s->payload);
      if (err) return;
      // note takes mu_ itself and is therefore called before the block that locks it.
      owner.note(fmt::format("TCP routing 0x{:04X} -> 0x{:02X}", tester, o.routingCode));
      {
        std::lock_guard lock(owner.mu_);
        owner.routingActivations_.push_back(tester);
        owner.cv_.notify_all();
      }
      s->send(doIPRoutingActivationResponse(tester, o.logicalAddress, o.routingCode));
      return;
    }
    if (type != kDoIPDiagnosticMessage) return;
    auto parsed = parseDoIPDiagnosticMessage(s->payload);
    if (parsed.error) return;
    doIPDiagnostic& d = parsed.value;
    std::vector<DoIPSimAction> actions;
    {
      std::lock_guard lock(owner.mu_);
      owner.log_.push_back(fmt::format("UDS 0x{:04X} -> 0x{:04X} {}", d.source, d.target, hexBytes(d.userData)));
      owner.requests_.push_back({d.source, d.target, d.userData});
      // The first script added whose prefix starts the request wins: with 22 added before 22 F1,
      // the second is not reached. An empty prefix matches every request.
      const auto script = std::find_if(owner.scripts_.begin(), owner.scripts_.end(), [&](const auto& sc) {
        return sc.first.size() <= d.userData.size() && std::equal(sc.first.begin(), sc.first.end(), d.userData.begin());
      });
      if (script != owner.scripts_.end()) actions = script->second;
      owner.cv_.notify_all();
    }
    // Without a matching script, or with one that has no actions, the request gets an
    // acknowledgement and an echo as positive response: 22 F1 90 is answered 62 F1 90. Empty user
    // data gets nothing.
    if (actions.empty() && !d.userData.empty()) {
      std::vector<uint8_t> positive(d.userData);
      positive[0] = static_cast<uint8_t>(positive[0] + 0x40);
      actions = {DoIPSimAction::ack(), DoIPSimAction::reply(std::move(positive))};
    }
    run(s, std::make_shared<std::vector<DoIPSimAction>>(std::move(actions)), 0, d);
  }

  // Carries out the actions one after the other, each after its delay.
  void run(std::shared_ptr<Session> s, std::shared_ptr<std::vector<DoIPSimAction>> actions, std::size_t at,
           doIPDiagnostic request) {
    if (at >= actions->size()) return;
    const DoIPSimAction& a = (*actions)[at];
    // The handler captures the timer because destroying it would cancel the wait. Each delay
    // counts from the previous action: delays of 50 and 100 ms act about 50 and 150 ms after the
    // request.
    auto timer = std::make_shared<asio::steady_timer>(io, a.delay);
    timer->async_wait([this, s, actions, at, request, timer](const boost::system::error_code& ec) {
      if (ec) return;
      act(*s, (*actions)[at], request);
      run(s, actions, at + 1, request);
    });
  }

  void act(Session& s, const DoIPSimAction& a, const doIPDiagnostic& request) {
    switch (a.kind) {
      case DoIPSimAction::Kind::Ack:
        s.send(doIPDiagnosticAck(request.target, request.source, a.code));
        break;
      case DoIPSimAction::Kind::Nack:
        owner.note(fmt::format("UDS NACK 0x{:02X}", a.code));
        s.send(doIPDiagnosticNack(request.target, request.source, a.code));
        break;
      case DoIPSimAction::Kind::Reply: {
        const uint16_t from = a.source.value_or(request.target);
        owner.note(fmt::format("UDS reply 0x{:04X} -> 0x{:04X} {}", from, request.source, hexBytes(a.bytes)));
        s.send(doIPDiagnosticMessage(from, request.source, a.bytes));
        break;
      }
      case DoIPSimAction::Kind::Raw:
        s.send(a.bytes);
        break;
      case DoIPSimAction::Kind::Close: {
        owner.note("TCP closed");
        boost::system::error_code ignored;
        // Closing also cancels the pending header read, whose handler then returns without reading
        // on.
        s.sock.close(ignored);
        break;
      }
    }
  }
};

DoIPEntitySim::DoIPEntitySim(DoIPEntityOptions options)
    : options_(std::move(options)), io_(std::make_unique<Io>(*this)), answerDiscovery_(options_.answerDiscovery) {}

Result<std::unique_ptr<DoIPEntitySim>> DoIPEntitySim::start(DoIPEntityOptions options) {
  boost::system::error_code ec;
  const auto address = asio::ip::make_address_v4(options.address, ec);
  // Only loopback addresses are accepted, which keeps the simulated entity off the network.
  if (ec || !address.is_loopback()) {
    return {nullptr, errorf("simulated DoIP entity: {} is not a 127.0.0.0/8 address", options.address)};
  }
  std::unique_ptr<DoIPEntitySim> e(new DoIPEntitySim(std::move(options)));
  Io& io = *e->io_;
  // UDP and TCP on one port number: a port the system gives for UDP may be
  // taken for TCP, so a few are tried.
  for (int attempt = 0; attempt < 20; ++attempt) {
    boost::system::error_code bindErr;
    boost::system::error_code ignored;
    io.datagrams.close(ignored);
    io.acceptor.close(ignored);
    io.datagrams.open(udp::v4(), bindErr);
    if (!bindErr) io.datagrams.bind(udp::endpoint(address, e->options_.port), bindErr);
    if (bindErr) {
      // With a fixed port a retry would ask for the same one again.
      if (e->options_.port != 0) break;
      continue;
    }
    const uint16_t port = io.datagrams.local_endpoint().port();
    io.acceptor.open(tcp::v4(), bindErr);
    if (!bindErr) io.acceptor.bind(tcp::endpoint(address, port), bindErr);
    if (!bindErr) io.acceptor.listen(asio::socket_base::max_listen_connections, bindErr);
    if (!bindErr) {
      // port_ stays 0 until UDP is bound and TCP listens on the same number, and the check after
      // the loop takes 0 as failure.
      e->port_ = port;
      break;
    }
    if (e->options_.port != 0) break;
  }
  if (e->port_ == 0) return {nullptr, errorf("simulated DoIP entity: no port on {}", e->options_.address)};
  if (e->options_.answerFromOtherPort) {
    io.otherPort.open(udp::v4(), ec);
    if (!ec) io.otherPort.bind(udp::endpoint(address, 0), ec);
    if (ec) return {nullptr, Error("simulated DoIP entity: " + ec.message())};
  }
  // Armed before the thread starts, or run would find no work and return. The thread's reference
  // to Io stays valid when e is moved, as Io is on the heap.
  io.receiveDatagrams();
  io.accept();
  e->thread_ = std::thread([&io] { io.io.run(); });
  return {std::move(e), {}};
}

DoIPEntitySim::~DoIPEntitySim() {
  io_->io.stop();
  if (thread_.joinable()) thread_.join();
}

void DoIPEntitySim::note(std::string line) {
  std::lock_guard lock(mu_);
  log_.push_back(std::move(line));
  cv_.notify_all();
}

void DoIPEntitySim::script(std::vector<uint8_t> prefix, std::vector<DoIPSimAction> actions) {
  std::lock_guard lock(mu_);
  scripts_.emplace_back(std::move(prefix), std::move(actions));
}

void DoIPEntitySim::clearScripts() {
  std::lock_guard lock(mu_);
  scripts_.clear();
}

void DoIPEntitySim::setAnswerDiscovery(bool answer) {
  std::lock_guard lock(mu_);
  answerDiscovery_ = answer;
}

int DoIPEntitySim::identificationRequests() {
  std::lock_guard lock(mu_);
  return identificationRequests_;
}

std::vector<uint16_t> DoIPEntitySim::routingActivations() {
  std::lock_guard lock(mu_);
  return routingActivations_;
}

std::vector<DoIPSimRequest> DoIPEntitySim::requests() {
  std::lock_guard lock(mu_);
  return requests_;
}

bool DoIPEntitySim::waitForRequests(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // Requests received before the call count too; the result is false when the limit passes first.
  return cv_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

std::vector<std::string> DoIPEntitySim::log() {
  std::lock_guard lock(mu_);
  return log_;
}

// Reads a prefix and a list of actions separated by semicolons.
// 22=ack;wait:50;pending;wait:100;reply:62 gives prefix 22 and three actions: an acknowledgement
// without delay, 7F 22 78 after 50 ms and 62 after another 100 ms. The first bad item fails the
// whole script.
Result<DoIPSimScript> parseDoIPSimScript(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return {{}, Error("script: PREFIX=ACTIONS expected")};
  DoIPSimScript script;
  const auto prefix = parseHexBytes(trimSpace(text.substr(0, eq)));
  if (!prefix) return {{}, errorf("script: bad prefix {}", text.substr(0, eq))};
  script.prefix = *prefix;
  // wait and from apply to the next action and are then reset, even when that action has no use
  // for from. A second wait replaces the first instead of adding to it.
  std::chrono::milliseconds wait{0};
  std::optional<uint16_t> from;
  std::string_view rest = text.substr(eq + 1);
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    const std::string_view item = trimSpace(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    const std::size_t colon = item.find(':');
    const std::string_view name = item.substr(0, colon);
    const std::string_view arg = colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    const auto number = [&]() -> std::optional<unsigned long> {
      if (arg.empty()) return std::nullopt;
      const std::string a(arg);
      char* end = nullptr;
      // Base 0 lets the text choose: 0x10 is 16 and 010 is 8. The end check rejects trailing
      // characters, as in 10ms.
      const unsigned long v = std::strtoul(a.c_str(), &end, 0);
      if (!end || *end != '\0') return std::nullopt;
      return v;
    };
    DoIPSimAction a;
    if (name == "wait" && number()) {
      wait = std::chrono::milliseconds(*number());
      continue;
    } else if (name == "from" && number() && *number() <= 0xFFFF) {
      from = static_cast<uint16_t>(*number());
      continue;
    } else if (name == "ack" && arg.empty()) {
      a = DoIPSimAction::ack();
    } else if (name == "nack" && number() && *number() <= 0xFF) {
      a = DoIPSimAction::nack(static_cast<uint8_t>(*number()));
    } else if (name == "reply" && parseHexBytes(arg) && !arg.empty()) {
      a = DoIPSimAction::reply(*parseHexBytes(arg), {}, from);
    } else if (name == "pending" && arg.empty() && !script.prefix.empty()) {
      // The UDS response code 0x78 tells the tester to keep waiting; the reply needs the service
      // byte, hence the test for an empty prefix.
      a = DoIPSimAction::reply({0x7F, script.prefix[0], 0x78}, {}, from);
    } else if (name == "close" && arg.empty()) {
      a = DoIPSimAction::close();
    } else if (item.empty()) {
      // Lets a script end in a semicolon or hold two in a row.
      continue;
    } else {
      return {{}, errorf("script: bad action {}", item)};
    }
    a.delay = wait;
    wait = {};
    from.reset();
    script.actions.push_back(std::move(a));
  }
  return {std::move(script), {}};
}

Result<std::unique_ptr<DoIPEntitySim>> startDoIPEntityBeside(const DoIPEntitySim& first, std::string address,
                                                             std::string vin, uint16_t logicalAddress) {
  DoIPEntityOptions o = first.options();
  o.address = std::move(address);
  // Port 0 asks the system for a free one instead of taking over the first entity's setting.
  o.port = 0;
  o.vin = std::move(vin);
  o.logicalAddress = logicalAddress;
  o.answerFromOtherPort = false;
  return DoIPEntitySim::start(std::move(o));
}

}  // namespace twk::sim
