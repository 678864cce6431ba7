/*
 * Turns Asio's asynchronous receive into a call with a time limit by running the io_context on the
 * calling thread. Other handlers queued on the same io_context would run here too, and after a
 * timeout the call would wait for them, so io should carry no other pending work.
 */
#include "platform/udp_receive.h"

#include <optional>

namespace twk::platform {
namespace asio = boost::asio;

UdpReceived receiveDatagramWithin(asio::io_context& io, asio::ip::udp::socket& sock, std::vector<uint8_t>& buf,
                                  std::size_t& got, asio::ip::udp::endpoint* from,
                                  std::chrono::steady_clock::duration wait, Error& failure) {
  std::optional<boost::system::error_code> result;
  const auto done = [&](const boost::system::error_code& ec, std::size_t n) {
    result = ec;
    got = n;
  };
  if (from) sock.async_receive_from(asio::buffer(buf), *from, done);
  else sock.async_receive(asio::buffer(buf), done);
  // An earlier run leaves the context stopped; without the restart run_for would return at once.
  io.restart();
  io.run_for(wait);
  if (!result) {
    boost::system::error_code ignored;
    // The pending handler refers to locals of this call, so after the cancel the context runs
    // until that handler has been called. A datagram that was already received by then is still
    // reported.
    sock.cancel(ignored);
    io.restart();
    io.run();
  }
  if (!result || *result == asio::error::operation_aborted) return UdpReceived::Nothing;
  if (*result == asio::error::connection_reset || *result == asio::error::connection_refused) return UdpReceived::Nothing;
  if (*result) {
    failure = Error(result->message());
    return UdpReceived::Failed;
  }
  return UdpReceived::Datagram;
}

}  // namespace twk::platform
