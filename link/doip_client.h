#pragma once
// One routed TCP session with a DoIP entity: connect and activate routing,
// then one UDS request at a time as a diagnostic message, waiting for the
// target's reply to that very service. A client belongs to one task; every
// call blocks for at most its time-out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/error.h"
#include "link/doip_messages.h"

namespace twk {

class doIPClient {
 public:
  struct Connection;
  doIPClient(std::unique_ptr<Connection> conn, uint16_t source, uint16_t target);
  ~doIPClient();  // closes
  doIPClient(const doIPClient&) = delete;
  doIPClient& operator=(const doIPClient&) = delete;

  // Closes the connection; a closed client gives no error.
  Error Close();

  // Sends one request to target (0: the client's target) and returns the
  // user data of the target's reply to the request's service, skipping
  // acknowledgements, other addresses, other services and "response pending"
  // (which does not extend the time-out). The client stays usable after an error.
  Result<std::vector<uint8_t>> SendUDS(uint16_t target, std::span<const uint8_t> request,
                                       std::chrono::milliseconds timeout);

  uint16_t source() const { return source_; }
  uint16_t target() const { return target_; }

 private:
  std::unique_ptr<Connection> conn_;
  uint16_t source_ = 0;
  uint16_t target_ = 0;
};

// Connects to the vehicle's entity on the DoIP port and activates routing for
// the tester address (0: 0x0E00); the client's target is targetAddress (0:
// the entity's logical address). Connect and routing reply each get the time-out.
Result<std::unique_ptr<doIPClient>> connectDoIPVehicle(const doIPVehicle& vehicle, uint16_t testerAddress,
                                                       uint16_t targetAddress, std::chrono::milliseconds timeout);

}  // namespace twk
