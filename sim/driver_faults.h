#pragma once
// Faults of the simulated pass-thru driver itself: calls that fail on demand
// with a chosen J2534 status, or answer with a scripted result.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twk::sim {

// The functions of a J2534 04.04 driver library, by their exported names.
inline constexpr const char* kPassThruFunctions[] = {
    "PassThruOpen",           "PassThruClose",          "PassThruConnect",         "PassThruDisconnect",
    "PassThruReadMsgs",       "PassThruWriteMsgs",      "PassThruStartPeriodicMsg", "PassThruStopPeriodicMsg",
    "PassThruStartMsgFilter", "PassThruStopMsgFilter",  "PassThruSetProgrammingVoltage",
    "PassThruReadVersion",    "PassThruGetLastError",   "PassThruIoctl",
};

// A message PassThruReadMsgs hands out instead of one from the bus, exactly as
// written (so also one no real frame could be: DataSize below 4, say).
struct ScriptedMessage {
  uint32_t id = 0;
  std::vector<uint8_t> data;
  std::optional<uint32_t> dataSize;  // default: 4 + the data bytes
  uint32_t rxStatus = 0;
  std::optional<uint32_t> protocolID;  // default: the channel's
};

struct CallFault {
  std::string function;        // "PassThruReadMsgs", ...
  uint32_t skip = 0;           // calls of the function that pass first
  uint32_t times = 1;          // calls that are hit then; 0: every later one
  int32_t status = 7;          // returned instead of doing the call (ERR_FAILED)
  std::optional<std::string> description;  // what GetLastError then says; "" says nothing
  // With status 0: PassThruReadMsgs / PassThruWriteMsgs report this count and
  // move nothing; PassThruReadMsgs hands out the message.
  std::optional<uint32_t> numMsgs;
  std::optional<ScriptedMessage> message;

  uint32_t seen = 0;  // calls of the function so far
};

// The fault hitting this call of the function, if any; counts the call for every fault.
CallFault* nextCallFault(std::vector<CallFault>& faults, const std::string& function);

}  // namespace twk::sim
