/*
 * Trims the port and compares it whole with kCommanderPort; Force ignores the requested link and
 * returns TransportForPort's answer.
 */
#include "routepolicy/policy.h"

#include "common/text.h"

namespace twk::routepolicy {

std::string TransportForPort(std::string_view port) {
  return trimSpace(port) == kCommanderPort ? "commander" : "j2534";
}

std::string Force(std::string_view port, std::string_view /*requested*/) { return TransportForPort(port); }

}  // namespace twk::routepolicy
