/*
 * Plays a vehicle simulation to one UDP client. Two loops share one io thread: receiveLoop takes
 * hellos and subscriptions, and streamLoop advances the simulation on a timer, packs the frames
 * its two collectors gathered into records and sends them. Callers on other threads steer and read
 * it through fields under mu_, with cv_ waking the waiting calls; the socket, the client address
 * and the simulation stay with the io thread while it runs.
 */
#include "sim/commander_device.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>

#include "sim/scenario.h"

namespace twk::sim {
namespace asio = boost::asio;
using udp = asio::ip::udp;

namespace {

// At 16 bytes a record, a full datagram is 1024 bytes.
constexpr std::size_t kRecordsPerDatagram = 64;
const std::vector<uint8_t> kHello = {'e', 'h', 'l', 'l', 'o'};

void putLE32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

struct CommanderDeviceSim::Io {
  // Declared first, as the socket and the timer are built on it and must be destroyed before it.
  asio::io_context io;
  udp::socket sock{io};
  asio::steady_timer timer{io};
  udp::endpoint client;  // io thread only
  udp::endpoint from;    // io thread only
  std::array<uint8_t, 65536> buf{};
  FrameCollector on6_14{kDefaultBitRate}, on3_11{kDefaultBitRate};
  std::chrono::steady_clock::time_point origin;
};

std::vector<uint8_t> CommanderDeviceSim::record(uint32_t id, int bus, std::span<const uint8_t> data) {
  std::vector<uint8_t> r(16, 0);
  const std::size_t n = std::min<std::size_t>(data.size(), 8);
  // The 11 identifier bits fill the top of the first word: 0x123 becomes 0x24600000, written 00 00
  // 60 24. Bus 1 with 8 bytes makes the second word 0x18. Data beyond 8 bytes is cut, shorter data
  // leaves zeros.
  putLE32(r.data(), (id & 0x7FF) << 21);
  putLE32(r.data() + 4, (static_cast<uint32_t>(bus) << 4) | static_cast<uint32_t>(n));
  std::copy_n(data.begin(), n, r.begin() + 8);
  return r;
}

Result<std::unique_ptr<CommanderDeviceSim>> CommanderDeviceSim::start(const std::string& scenarioJSON,
                                                                     CommanderDeviceOptions options) {
  auto [sim, err] = makeSimulation(scenarioJSON);
  if (err) return {nullptr, err};
  std::unique_ptr<CommanderDeviceSim> d(new CommanderDeviceSim(std::move(sim), options));
  boost::system::error_code ec;
  d->io_->sock.open(udp::v4(), ec);
  if (!ec) d->io_->sock.bind(udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), ec);
  if (ec) return {nullptr, Error("simulated Wi-Fi OBD device: " + ec.message())};
  d->port_ = d->io_->sock.local_endpoint().port();
  d->sim_->bus(BusPins::Obd6_14).attach(&d->io_->on6_14);
  d->sim_->bus(BusPins::Obd3_11).attach(&d->io_->on3_11);
  d->io_->origin = std::chrono::steady_clock::now();
  // Both loops are armed before the thread starts, since run returns at once when there is no
  // work.
  d->receiveLoop();
  d->streamLoop();
  d->receiver_ = std::thread([io = d->io_.get()] { io->io.run(); });
  return {std::move(d), {}};
}

CommanderDeviceSim::CommanderDeviceSim(std::unique_ptr<Simulation> sim, CommanderDeviceOptions options)
    : sim_(std::move(sim)), options_(options), io_(std::make_unique<Io>()) {}

CommanderDeviceSim::~CommanderDeviceSim() {
  stop_.store(true);
  // The thread is joined before the collectors are detached, so streamLoop cannot advance the
  // simulation while they are removed.
  io_->io.stop();
  if (receiver_.joinable()) receiver_.join();
  sim_->bus(BusPins::Obd6_14).detach(&io_->on6_14);
  sim_->bus(BusPins::Obd3_11).detach(&io_->on3_11);
}

// Hellos and subscriptions; the sender of the last hello is the client.
void CommanderDeviceSim::receiveLoop() {
  io_->sock.async_receive_from(asio::buffer(io_->buf), io_->from,
                               [this](const boost::system::error_code& ec, std::size_t n) {
                                 if (stop_.load()) return;
                                 if (!ec) {
                                   const std::vector<uint8_t> d(io_->buf.begin(), io_->buf.begin() + n);
                                   std::lock_guard lock(mu_);
                                   if (d == kHello) {
                                     io_->client = io_->from;
                                     haveClient_ = true;
                                     lastHello_ = std::chrono::steady_clock::now();
                                     ++hellos_;
                                   } else if (!d.empty() && d[0] == 0x0F) {
                                     subscriptions_.push_back(d);
                                     // Groups of three bytes follow 0x0F, and the last two of each
                                     // form the identifier, high byte first: 0F 01 01 23 adds
                                     // 0x123. An incomplete group at the end is ignored.
                                     for (std::size_t at = 1; at + 3 <= d.size(); at += 3) {
                                       subscribed_.insert((static_cast<uint32_t>(d[at + 1]) << 8) | d[at + 2]);
                                     }
                                   }
                                   cv_.notify_all();
                                 }
                                 // Re-armed only now because buf and from are reused by the next
                                 // receive; a failed receive re-arms too.
                                 receiveLoop();
                               });
}

void CommanderDeviceSim::streamLoop() {
  io_->timer.expires_after(options_.batch);
  io_->timer.async_wait([this](const boost::system::error_code& ec) {
    if (ec || stop_.load()) return;
    // Time is measured from origin, not summed from timer waits, so late timers do not add up to a
    // lag.
    const auto elapsed = std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now() - io_->origin);
    sim_->advanceTo(elapsed);
    std::vector<uint8_t> out;
    int records = 0;
    auto flush = [&] {
      if (out.empty()) return;
      boost::system::error_code ignored;
      io_->sock.send_to(asio::buffer(out), io_->client, 0, ignored);
      out.clear();
    };
    {
      std::lock_guard lock(mu_);
      const bool streaming = haveClient_ && !silent_ &&
                             std::chrono::steady_clock::now() - lastHello_ < options_.helloGrace;
      if (streaming) {
        for (auto [collector, bus] : {std::pair{&io_->on6_14, options_.deviceBus},
                                      std::pair{&io_->on3_11, options_.deviceBus3_11}}) {
          for (const auto& heard : collector->frames) {
            const CANFrame& f = heard.frame;
            // A record has room for an 11-bit identifier, so extended frames are dropped.
            if (f.Extended || (options_.onlySubscribed && !subscribed_.count(f.ID))) continue;
            const auto r = record(f.ID, bus, f.Data.span());
            out.insert(out.end(), r.begin(), r.end());
            ++framesSent_;
            // A full datagram goes out at once; the flush after the lock sends the rest.
            if (++records % kRecordsPerDatagram == 0) flush();
          }
        }
        cv_.notify_all();
      }
    }
    flush();
    // Cleared even when nothing was streamed, so a client that returns gets no backlog.
    io_->on6_14.frames.clear();
    io_->on3_11.frames.clear();
    streamLoop();
  });
}

void CommanderDeviceSim::setSilent(bool silent) {
  std::lock_guard lock(mu_);
  silent_ = silent;
}

void CommanderDeviceSim::sendRaw(std::vector<uint8_t> datagram) {
  // Posted to the io thread, which owns the socket and client; that also keeps client from
  // changing between the check and the send. Silence and the hello grace do not hold it back.
  asio::post(io_->io, [this, d = std::move(datagram)] {
    bool have;
    {
      std::lock_guard lock(mu_);
      have = haveClient_;
    }
    if (!have) return;
    boost::system::error_code ignored;
    io_->sock.send_to(asio::buffer(d), io_->client, 0, ignored);
  });
}

void CommanderDeviceSim::askForSubscriptions() {
  const uint8_t one[] = {0};
  // Gives the bytes 00 00 C0 00 F1 00 00 00, then eight zeros.
  sendRaw(record(6, 15, one));
}

int CommanderDeviceSim::hellos() {
  std::lock_guard lock(mu_);
  return hellos_;
}

std::vector<uint32_t> CommanderDeviceSim::subscribedIDs() {
  std::lock_guard lock(mu_);
  // Rebuilt from the stored datagrams, since the set subscribed_ loses order and repeats.
  std::vector<uint32_t> ids;
  for (const auto& d : subscriptions_) {
    for (std::size_t at = 1; at + 3 <= d.size(); at += 3) ids.push_back((static_cast<uint32_t>(d[at + 1]) << 8) | d[at + 2]);
  }
  return ids;
}

std::vector<std::vector<uint8_t>> CommanderDeviceSim::subscriptionDatagrams() {
  std::lock_guard lock(mu_);
  return subscriptions_;
}

int CommanderDeviceSim::framesSent() {
  std::lock_guard lock(mu_);
  return framesSent_;
}

bool CommanderDeviceSim::waitForHellos(int n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // The count runs from the start, so hellos already received satisfy the wait.
  return cv_.wait_for(lock, limit, [&] { return hellos_ >= n; });
}

bool CommanderDeviceSim::waitForFramesSent(int n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, limit, [&] { return framesSent_ >= n; });
}

}  // namespace twk::sim
