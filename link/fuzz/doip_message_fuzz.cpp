// What a DoIP entity or anyone on the network sends the tester: a datagram
// during discovery, or a stream of messages on the routed connection. Each is
// refused with a reason or read exactly as declared; a message read writes
// back to the same bytes, and no reply is taken that is not for the service.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/doip_discovery.h"
#include "link/doip_messages.h"

namespace {

void checkMessage(std::span<const uint8_t> data, const twk::doIPMessage& m, uint8_t service) {
  const auto again = twk::doIPPacket(m.version, m.payloadType, m.payload);
  if (again.size() > data.size() || !std::equal(again.begin(), again.end(), data.begin())) std::abort();
  const auto step = twk::judgeDoIPReply(m, 0x0E00, 0x1001, service);
  if (step.kind == twk::doIPReplyStep::Kind::Reply &&
      twk::classifyUDSReply(service, step.reply) != twk::udsReplyKind::Final) {
    std::abort();
  }
  if (step.kind == twk::doIPReplyStep::Kind::Failed && step.error.text().empty()) std::abort();
  if (m.payloadType == twk::kDoIPVehicleIdentificationResponse) {
    auto [v, err] = twk::parseDoIPVehicleResponse(m.version, m.payload, "127.0.0.2");
    if (!err && (v.VIN.size() > 17 || (!v.VIN.empty() && (v.VIN.back() == ' ' || v.VIN.back() == '\0')))) std::abort();
  }
  (void)twk::doIPRoutingActivationResult(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t service = data[0];
  const bool stream = (data[1] & 1) != 0;
  std::span<const uint8_t> rest(data + 2, size - 2);
  if (!stream) {
    auto [m, err] = twk::parseDoIPPacket(rest);
    if (err) {
      if (err.text().empty()) std::abort();
      return 0;
    }
    checkMessage(rest, m, service);
    (void)twk::doIPAnsweringEntity(rest, "127.0.0.2", 13400, {13400});
    return 0;
  }
  // As the routed connection reads them: header, then the declared payload.
  while (rest.size() >= twk::kDoIPHeaderSize) {
    auto [h, err] = twk::parseDoIPStreamHeader(rest.first(twk::kDoIPHeaderSize));
    if (err) {
      if (err.text().empty()) std::abort();
      return 0;
    }
    if (h.payloadLength > twk::kDoIPMaxPayload) std::abort();
    if (rest.size() - twk::kDoIPHeaderSize < h.payloadLength) return 0;
    const auto payload = rest.subspan(twk::kDoIPHeaderSize, h.payloadLength);
    const twk::doIPMessage m{h.version, h.payloadType, {payload.begin(), payload.end()}};
    checkMessage(rest, m, service);
    rest = rest.subspan(twk::kDoIPHeaderSize + h.payloadLength);
  }
  return 0;
}
