// A datagram from the Wi-Fi OBD device's address: any bytes at all. Every
// frame it gives must be a valid record's frame, never more frames than records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "online/commander_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const twk::CommanderDatagram d = twk::decodeCommanderDatagram(bytes, twk::TimePoint(std::chrono::seconds(1)));
  if (d.frames.size() > size / twk::kCommanderRecordBytes) std::abort();
  if ((!d.frames.empty() || d.resubscribe) && size % twk::kCommanderRecordBytes != 0) std::abort();
  for (const auto& q : d.frames) {
    if (q.frame.ID == 0 || q.frame.ID > 0x7FF || q.frame.Data.empty() || q.frame.Data.size() > 8) std::abort();
    const auto again = twk::decodeCommanderDatagram(twk::encodeCommanderRecord(q.frame.ID, q.bus, q.frame.Data.span()),
                                                    twk::TimePoint(std::chrono::seconds(1)));
    const bool resubscribeRecord = q.bus == twk::kCommanderResubscribeBus && q.frame.ID == twk::kCommanderResubscribeID;
    if (!resubscribeRecord && (again.frames.size() != 1 || !(again.frames[0].frame.Data == q.frame.Data))) std::abort();
  }
  return 0;
}
