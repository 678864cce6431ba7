/*
 * Builds and reads DoIP messages as plain byte vectors, with no state kept between calls. The
 * builders write their payload high byte first and hand it to doIPPacket, which puts the eight
 * header bytes in front. A datagram goes whole through parseDoIPPacket, while a stream gives its
 * header to parseDoIPStreamHeader before the payload is read. While a request waits,
 * judgeDoIPReply takes one message at a time and relies on parseDoIPDiagnosticMessage and
 * classifyUDSReply to tell whether the wait is over.
 */
#include "link/doip_messages.h"

#include <algorithm>

#include "common/errorf.h"

namespace twk {

namespace {

// No bounds check here: the caller must have made sure that at + 1 lies inside p. The bytes 0x0E,
// 0x00 give 0x0E00.
uint16_t be16(std::span<const uint8_t> p, std::size_t at) {
  return static_cast<uint16_t>((p[at] << 8) | p[at + 1]);
}

// The casts keep the shifts unsigned; as a plain int, a first byte of 0x80 or more would land in
// the sign bit. The caller checks that four bytes are there.
uint32_t be32(std::span<const uint8_t> p, std::size_t at) {
  return (static_cast<uint32_t>(p[at]) << 24) | (static_cast<uint32_t>(p[at + 1]) << 16) |
         (static_cast<uint32_t>(p[at + 2]) << 8) | p[at + 3];
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// ~ works on an int, so the result must be cut back to one byte before comparing: for 0x02 it is
// -3, and 0xFD after the cast. Needs at least two bytes.
bool inverseMatches(std::span<const uint8_t> header) { return header[1] == static_cast<uint8_t>(~header[0]); }

constexpr uint8_t kNegativeReply = 0x7F;
constexpr uint8_t kResponsePending = 0x78;
constexpr std::size_t kVINLength = 17;

}  // namespace

std::vector<uint8_t> doIPPacket(uint8_t version, uint16_t payloadType, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out;
  out.reserve(kDoIPHeaderSize + payload.size());
  out.push_back(version);
  out.push_back(static_cast<uint8_t>(~version));
  put16(out, payloadType);
  // The 32-bit length goes out as two halves, high half first: 0x00012345 becomes 0x0001, then
  // 0x2345.
  const auto n = static_cast<uint32_t>(payload.size());
  put16(out, static_cast<uint16_t>(n >> 16));
  put16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Result<doIPMessage> parseDoIPPacket(std::span<const uint8_t> data) {
  if (data.size() < kDoIPHeaderSize) return {{}, Error("DoIP: pakiet krótszy niż nagłówek")};
  if (!inverseMatches(data)) return {{}, Error("DoIP: nieprawidłowa odwrotność wersji protokołu")};
  const uint32_t length = be32(data, 4);
  // The subtraction cannot wrap, because shorter data was refused above. A datagram of 12 bytes
  // may declare up to 4 bytes of payload; 5 is an error.
  if (length > kDoIPMaxPayload || data.size() - kDoIPHeaderSize < length) {
    return {{}, errorf("DoIP: nieprawidłowa długość payloadu {}", length)};
  }
  doIPMessage m;
  m.version = data[0];
  m.payloadType = be16(data, 2);
  m.payload.assign(data.begin() + kDoIPHeaderSize, data.begin() + kDoIPHeaderSize + length);
  return {std::move(m), {}};
}

// The payload has not arrived yet, so the declared length cannot be held against real bytes as
// parseDoIPPacket does; kDoIPMaxPayload alone bounds it here. A length equal to that limit still
// passes.
Result<doIPHeader> parseDoIPStreamHeader(std::span<const uint8_t> header) {
  if (header.size() < kDoIPHeaderSize || !inverseMatches(header)) return {{}, Error("DoIP: uszkodzony nagłówek")};
  doIPHeader h{header[0], be16(header, 2), be32(header, 4)};
  if (h.payloadLength > kDoIPMaxPayload) return {{}, errorf("DoIP: nieprawidłowa długość {}", h.payloadLength)};
  return {h, {}};
}

std::vector<uint8_t> doIPVehicleIdentificationRequest() { return doIPPacket(kDoIPVersion, kDoIPVehicleIdentificationRequest, {}); }

std::vector<uint8_t> doIPVehicleIdentificationResponse(std::string_view vin, uint16_t logicalAddress, uint8_t version) {
  // Starting from 17 zeros pads a short VIN, and the copy below stops at 17 characters for a long
  // one, so the logical address sits at offset 17 either way. The payload is 17 + 2 + 12 + 1 = 32
  // bytes.
  std::vector<uint8_t> p(kVINLength, 0);
  std::copy_n(vin.begin(), std::min(vin.size(), kVINLength), p.begin());
  put16(p, logicalAddress);
  p.insert(p.end(), 12, 0);  // entity and group identifiers
  p.push_back(0);            // no further action required
  return doIPPacket(version, kDoIPVehicleIdentificationResponse, p);
}

Result<doIPVehicle> parseDoIPVehicleResponse(uint8_t version, std::span<const uint8_t> payload, std::string ip) {
  // 19 bytes are enough: the VIN and the logical address. The fields after them are not read, so a
  // response that ends there is accepted.
  if (payload.size() < kVINLength + 2) return {{}, Error("DoIP: odpowiedź identyfikacyjna jest za krótka")};
  // All 17 bytes are taken, NULs included, and the padding is then cut from the end. A VIN of
  // nothing but padding comes out empty, without an error.
  std::string vin(payload.begin(), payload.begin() + kVINLength);
  while (!vin.empty() && (vin.back() == '\0' || vin.back() == ' ')) vin.pop_back();
  // Port is not set here and keeps its default of 13400; a caller that knows another sender port
  // has to fill it in.
  return {doIPVehicle{std::move(ip), std::move(vin), be16(payload, kVINLength), version}, {}};
}

std::vector<uint8_t> doIPRoutingActivationRequest(uint8_t version, uint16_t testerAddress) {
  std::vector<uint8_t> p;
  put16(p, testerAddress);
  p.insert(p.end(), 5, 0);  // default activation type, reserved
  return doIPPacket(version, kDoIPRoutingActivationRequest, p);
}

Result<uint16_t> parseDoIPRoutingActivationRequest(std::span<const uint8_t> payload) {
  // Seven bytes is the size doIPRoutingActivationRequest writes: two of address and five zeros.
  if (payload.size() < 7) return {0, Error("DoIP: routing activation request jest za krótki")};
  return {be16(payload, 0), {}};
}

std::vector<uint8_t> doIPRoutingActivationResponse(uint16_t testerAddress, uint16_t entityAddress, uint8_t code,
                                                   uint8_t version) {
  std::vector<uint8_t> p;
  put16(p, testerAddress);
  put16(p, entityAddress);
  p.push_back(code);
  p.insert(p.end(), 4, 0);  // reserved
  return doIPPacket(version, kDoIPRoutingActivationResponse, p);
}

Error doIPRoutingActivationResult(const doIPMessage& reply) {
  // The code stands behind two addresses, at index 4, hence the five bytes. A short payload and a
  // wrong type share one message, which names the type in both cases.
  if (reply.payloadType != kDoIPRoutingActivationResponse || reply.payload.size() < 5) {
    return errorf("DoIP: nieoczekiwana odpowiedź routing activation 0x{:04X}", reply.payloadType);
  }
  const uint8_t code = reply.payload[4];
  if (code != kDoIPRoutingSuccess) return errorf("DoIP: routing activation odrzucone, kod 0x{:02X}", code);
  return {};
}

std::vector<uint8_t> doIPDiagnosticMessage(uint16_t source, uint16_t target, std::span<const uint8_t> userData) {
  std::vector<uint8_t> p;
  p.reserve(4 + userData.size());
  put16(p, source);
  put16(p, target);
  p.insert(p.end(), userData.begin(), userData.end());
  return doIPPacket(kDoIPVersion, kDoIPDiagnosticMessage, p);
}

Result<doIPDiagnostic> parseDoIPDiagnosticMessage(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return {{}, Error("DoIP: diagnostic message jest za krótki")};
  doIPDiagnostic d{be16(payload, 0), be16(payload, 2), {payload.begin() + 4, payload.end()}};
  return {std::move(d), {}};
}

static std::vector<uint8_t> acknowledgement(uint16_t type, uint16_t source, uint16_t target, uint8_t code) {
  std::vector<uint8_t> p;
  put16(p, source);
  put16(p, target);
  p.push_back(code);
  return doIPPacket(kDoIPVersion, type, p);
}

std::vector<uint8_t> doIPDiagnosticAck(uint16_t source, uint16_t target, uint8_t code) {
  return acknowledgement(kDoIPDiagnosticAck, source, target, code);
}

std::vector<uint8_t> doIPDiagnosticNack(uint16_t source, uint16_t target, uint8_t code) {
  return acknowledgement(kDoIPDiagnosticNack, source, target, code);
}

udsReplyKind classifyUDSReply(uint8_t service, std::span<const uint8_t> reply) {
  if (reply.empty()) return udsReplyKind::Unrelated;
  // 0x7F is looked at before the positive reply, so for service 0x3F, where service + 0x40 is 0x7F
  // as well, the negative reading wins. For service 0x22, 7F 22 78 is Pending, 7F 22 31 is Final
  // and 7F 10 31 is Unrelated. A reply cut off after the service also counts as Final.
  if (reply[0] == kNegativeReply) {
    if (reply.size() < 2 || reply[1] != service) return udsReplyKind::Unrelated;
    return reply.size() >= 3 && reply[2] == kResponsePending ? udsReplyKind::Pending : udsReplyKind::Final;
  }
  // A service from 0xC0 up has no positive reply byte.
  if (service + 0x40 <= 0xFF && reply[0] == service + 0x40) return udsReplyKind::Final;
  return udsReplyKind::Unrelated;
}

doIPReplyStep judgeDoIPReply(const doIPMessage& message, uint16_t source, uint16_t target, uint8_t service) {
  doIPReplyStep step;
  switch (message.payloadType) {
    case kDoIPDiagnosticMessage: {
      auto [d, err] = parseDoIPDiagnosticMessage(message.payload);
      // The reply travels the other way, so its addresses are those of the request swapped: a
      // request from 0x0E00 to 0x1010 is answered from 0x1010 to 0x0E00.
      if (err || d.target != source || d.source != target) return step;
      // "Response pending" becomes Skip just like unrelated data: the request is still open and
      // the caller has to go on reading.
      if (classifyUDSReply(service, d.userData) != udsReplyKind::Final) return step;
      step.kind = doIPReplyStep::Kind::Reply;
      step.reply = std::move(d.userData);
      return step;
    }
    case kDoIPDiagnosticNack:
      step.kind = doIPReplyStep::Kind::Failed;
      // The code follows the two addresses; 0xFF is reported when the payload is too short to hold
      // one.
      step.error = errorf("DoIP diagnostic NACK 0x{:02X}", message.payload.size() >= 5 ? message.payload[4] : 0xFF);
      return step;
    default:
      return step;  // acknowledgements, alive checks, generic negative acknowledgements
  }
}

}  // namespace twk
