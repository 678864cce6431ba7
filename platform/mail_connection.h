#pragma once
// A TCP connection to a mail server that can switch to TLS: plain first and
// upgraded in place (submission port), or TLS from the first byte. TLS is 1.2
// or newer, sends the server name and always verifies the chain and the host
// name against the system's trusted roots; there is no way to skip that.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk::platform {

using Deadline = std::chrono::steady_clock::time_point;

class MailConnection {
 public:
  virtual ~MailConnection() = default;
  // At least one byte, or an error (the peer closed, the deadline passed).
  virtual Result<std::string> readSome(Deadline deadline) = 0;
  virtual Error writeAll(std::string_view bytes, Deadline deadline) = 0;
  // Runs the TLS handshake on the open connection for serverName.
  virtual Error startTLS(std::string_view serverName, Deadline deadline) = 0;
  virtual void close() = 0;
};

// Why a certificate was refused that names another server than the one asked for.
inline std::string certificateNameMismatchText(std::string_view serverName) {
  return "certyfikat nie pasuje do nazwy serwera " + std::string(serverName);
}

// Connects to host:port ("[host]" for addresses holding a colon are accepted
// bare); with implicitTLS the handshake for host runs before it returns. The
// deadline covers the connection and that handshake.
Result<std::unique_ptr<MailConnection>> connectMailServer(std::string_view host, uint16_t port, bool implicitTLS,
                                                          Deadline deadline);

}  // namespace twk::platform
