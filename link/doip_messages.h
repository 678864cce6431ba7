#pragma once
// Diagnostics over IP (ISO 13400-2) messages as the tester and the simulated
// entity write and read them: the generic header, vehicle identification,
// routing activation and diagnostic messages with their acknowledgements, and
// the rule that tells a UDS reply to a request from other traffic. Plain data
// in, plain data out: no socket here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace twk {

inline constexpr uint16_t kDoIPPort = 13400;
inline constexpr uint16_t kDoIPDefaultTesterAddress = 0x0E00;
inline constexpr std::size_t kDoIPHeaderSize = 8;
// Payloads above this are refused before any buffer is allocated for them.
inline constexpr uint32_t kDoIPMaxPayload = 0x1000000;
inline constexpr uint8_t kDoIPVersion = 0x02;
inline constexpr uint8_t kDoIPRoutingSuccess = 0x10;

inline constexpr uint16_t kDoIPGenericNack = 0x0000;
inline constexpr uint16_t kDoIPVehicleIdentificationRequest = 0x0001;
inline constexpr uint16_t kDoIPVehicleIdentificationResponse = 0x0004;
inline constexpr uint16_t kDoIPRoutingActivationRequest = 0x0005;
inline constexpr uint16_t kDoIPRoutingActivationResponse = 0x0006;
inline constexpr uint16_t kDoIPDiagnosticMessage = 0x8001;
inline constexpr uint16_t kDoIPDiagnosticAck = 0x8002;
inline constexpr uint16_t kDoIPDiagnosticNack = 0x8003;

// One whole message: header fields and a copy of the payload.
struct doIPMessage {
  uint8_t version = 0;
  uint16_t payloadType = 0;
  std::vector<uint8_t> payload;
};

// The generic header of a message read from a stream.
struct doIPHeader {
  uint8_t version = 0;
  uint16_t payloadType = 0;
  uint32_t payloadLength = 0;
};

// A DoIP entity found by discovery.
struct doIPVehicle {
  std::string IP;               // the address the identification response came from
  std::string VIN;              // trailing NULs and blanks removed
  uint16_t LogicalAddress = 0;  // the entity's logical address
  uint8_t ProtocolVersion = 0;  // the version byte of the response's header
  uint16_t Port = kDoIPPort;    // the port it answered from, and is reached on over TCP
};

// The user data of a diagnostic message with its two addresses.
struct doIPDiagnostic {
  uint16_t source = 0;
  uint16_t target = 0;
  std::vector<uint8_t> userData;
};

// Header (version, its complement, type, length) and payload.
std::vector<uint8_t> doIPPacket(uint8_t version, uint16_t payloadType, std::span<const uint8_t> payload);

// One message from a datagram; bytes after the declared payload are ignored.
Result<doIPMessage> parseDoIPPacket(std::span<const uint8_t> data);

// The 8 header bytes of a stream message (the payload is read after it).
Result<doIPHeader> parseDoIPStreamHeader(std::span<const uint8_t> header);

// Vehicle identification.
std::vector<uint8_t> doIPVehicleIdentificationRequest();
// The response as an entity sends it: VIN (17 characters, NUL padded),
// logical address, zero entity and group identifiers, no further action.
std::vector<uint8_t> doIPVehicleIdentificationResponse(std::string_view vin, uint16_t logicalAddress,
                                                       uint8_t version = kDoIPVersion);
Result<doIPVehicle> parseDoIPVehicleResponse(uint8_t version, std::span<const uint8_t> payload, std::string ip);

// Routing activation (default activation type, no OEM field).
std::vector<uint8_t> doIPRoutingActivationRequest(uint8_t version, uint16_t testerAddress);
// The tester address and activation type of a request payload.
Result<uint16_t> parseDoIPRoutingActivationRequest(std::span<const uint8_t> payload);
std::vector<uint8_t> doIPRoutingActivationResponse(uint16_t testerAddress, uint16_t entityAddress, uint8_t code,
                                                   uint8_t version = kDoIPVersion);
// No error when the first message after the request grants routing.
Error doIPRoutingActivationResult(const doIPMessage& reply);

// Diagnostic messages and their acknowledgements.
std::vector<uint8_t> doIPDiagnosticMessage(uint16_t source, uint16_t target, std::span<const uint8_t> userData);
Result<doIPDiagnostic> parseDoIPDiagnosticMessage(std::span<const uint8_t> payload);
std::vector<uint8_t> doIPDiagnosticAck(uint16_t source, uint16_t target, uint8_t code);
std::vector<uint8_t> doIPDiagnosticNack(uint16_t source, uint16_t target, uint8_t code);

// How a UDS reply relates to a request of this service: its final reply
// (service + 0x40, or 0x7F with the service and any code but 0x78), "response
// pending" for it (0x7F, the service, 0x78), or data that is not a reply to it.
enum class udsReplyKind { Final, Pending, Unrelated };
udsReplyKind classifyUDSReply(uint8_t service, std::span<const uint8_t> reply);

// What one stream message means while a request of this service from source
// to target waits for its reply.
struct doIPReplyStep {
  enum class Kind { Skip, Reply, Failed };
  Kind kind = Kind::Skip;
  std::vector<uint8_t> reply;  // Reply: the target's user data
  Error error;                 // Failed: the negative acknowledgement
};
doIPReplyStep judgeDoIPReply(const doIPMessage& message, uint16_t source, uint16_t target, uint8_t service);

}  // namespace twk
