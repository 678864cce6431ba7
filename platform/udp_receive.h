#pragma once
// One datagram within a time, on a socket of Boost.Asio (every build).
#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <cstdint>
#include <vector>

#include "common/error.h"

namespace twk::platform {

enum class UdpReceived { Datagram, Nothing, Failed };

// Waits up to wait for one datagram into buf (its length in got, its sender in
// from when given). A "reset" or "refused" (an ICMP answer to an earlier send)
// is no datagram yet, not a failed socket; failure holds the text of a real one.
UdpReceived receiveDatagramWithin(boost::asio::io_context& io, boost::asio::ip::udp::socket& sock,
                                  std::vector<uint8_t>& buf, std::size_t& got, boost::asio::ip::udp::endpoint* from,
                                  std::chrono::steady_clock::duration wait, Error& failure);

}  // namespace twk::platform
