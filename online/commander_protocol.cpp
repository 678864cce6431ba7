/*
 * Translates between CAN frames and the device's 16-byte records, and builds the datagrams that
 * ask for those frames. A received datagram is cut into records, and each valid one becomes either
 * a queued frame or the resubscribe flag. Nothing is kept between calls, so the caller owns the
 * order of hello, subscriptions and reads.
 */
#include "online/commander_protocol.h"

#include <algorithm>

namespace twk {
namespace {

uint32_t le32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void putLE32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

bool isOnlineCommanderDecoderID(uint32_t id) {
  return std::find(commanderDecoderIDs.begin(), commanderDecoderIDs.end(), id) != commanderDecoderIDs.end();
}

std::vector<uint8_t> commanderHelloDatagram() { return {0x65, 0x68, 0x6C, 0x6C, 0x6F}; }

std::vector<std::vector<uint8_t>> commanderSubscriptionDatagrams() {
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint8_t> current = {0x0F};
  for (uint16_t id : commanderDecoderIDs) {
    // Tested before the append, so a datagram can reach 1 + 43 * 3 = 130 bytes. The 35 identifiers
    // need 1 + 35 * 3 = 106 bytes and fit in one.
    if (current.size() > 127) {
      out.push_back(std::move(current));
      current = {0x0F};
    }
    current.insert(current.end(), {0xFF, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF)});
  }
  if (current.size() > 1) out.push_back(std::move(current));
  return out;
}

onlineCommanderRecord parseOnlineCommanderFrame(std::span<const uint8_t, kCommanderRecordBytes> record) {
  onlineCommanderRecord r;
  const uint32_t a = le32(record.data());
  const uint32_t b = le32(record.data() + 4);
  r.id = a >> 21;
  r.length = static_cast<int>(b & 0xF);
  r.bus = static_cast<int>(b >> 4);
  // Four bits can say 0 to 15 but the array holds 8, so this test also bounds the copy below.
  r.valid = r.length >= 1 && r.length <= 8;
  if (r.valid) std::copy_n(record.begin() + 8, r.length, r.data.begin());
  return r;
}

CommanderDatagram decodeCommanderDatagram(std::span<const uint8_t> datagram, TimePoint received) {
  CommanderDatagram out;
  if (datagram.empty() || datagram.size() % kCommanderRecordBytes != 0) return out;
  for (std::size_t at = 0; at < datagram.size(); at += kCommanderRecordBytes) {
    const onlineCommanderRecord r =
        parseOnlineCommanderFrame(datagram.subspan(at).first<kCommanderRecordBytes>());
    if (!r.valid || r.id == 0) continue;
    // The request sets a flag and never becomes a frame; other records of the same datagram are
    // still decoded.
    if (r.bus == kCommanderResubscribeBus && r.id == kCommanderResubscribeID) {
      out.resubscribe = true;
      continue;
    }
    onlineCommanderQueuedFrame q;
    q.bus = r.bus;
    q.frame.Time = received;
    q.frame.ID = r.id;
    q.frame.Data.assign(std::span<const uint8_t>(r.data.data(), static_cast<std::size_t>(r.length)));
    q.frame.Direction = FrameDirection::RX;
    out.frames.push_back(q);
  }
  return out;
}

std::array<uint8_t, kCommanderRecordBytes> encodeCommanderRecord(uint32_t id, int bus, std::span<const uint8_t> data) {
  std::array<uint8_t, kCommanderRecordBytes> r{};
  // Longer data is cut to 8 bytes; empty data gives length 0, which the parser marks invalid.
  const std::size_t n = std::min<std::size_t>(data.size(), 8);
  // 0x102 << 21 is 0x20400000, stored as 00 00 40 20.
  putLE32(r.data(), (id & 0x7FF) << 21);
  putLE32(r.data() + 4, (static_cast<uint32_t>(bus) << 4) | static_cast<uint32_t>(n & 0xF));
  std::copy_n(data.begin(), n, r.begin() + 8);
  return r;
}

}  // namespace twk
