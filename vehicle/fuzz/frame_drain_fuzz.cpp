// Received CAN frames on the desktop's road: queued as the reader task queues
// them and drained as the window timer drains them, through every decoder the
// drain runs (the Tesla BMS and vehicle decoders, the alert matrices, the
// signal map) in a workspace the input chooses. Frames are anything a bus can
// carry, mostly of the identifiers the decoders know, at times that may jump
// back and forth as a machine's clock can.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "services/workspace.h"
#include "common/fuzz/fuzz_input.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "vehicle/frame_queue.h"

namespace {

// The identifiers the decoders read, and the matrix and signal-map ones.
constexpr uint32_t kKnownIDs[] = {
    0x102, 0x116, 0x118, 0x123, 0x132, 0x20A, 0x210, 0x212, 0x224, 0x232, 0x23E, 0x252, 0x257, 0x261,
    0x273, 0x292, 0x2B4, 0x2D2, 0x2F3, 0x302, 0x312, 0x31E, 0x320, 0x332, 0x333, 0x33A, 0x340, 0x352,
    0x353, 0x356, 0x382, 0x392, 0x3A4, 0x3B6, 0x3C0, 0x3D2, 0x3D9, 0x3F3, 0x401, 0x405, 0x538, 0x562,
    0x5D2, 0x6F2, 0x7BB, 0x7FF, 0x18DAF1DB,
};

constexpr int kWorkspaces[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8};

// Entries of every kind, among them the fields that once overflowed: signed
// 63- and 64-bit fields and a factor that overflows the float range.
constexpr const char* kSignalMap = R"([
  {"enabled":true,"id":"0x7BB","section":"S","name":"le16","startBit":8,"length":16,"factor":0.1},
  {"enabled":true,"id":"0x7BB","section":"S","name":"s63","startBit":1,"length":63,"signed":true},
  {"enabled":true,"id":"0x132","section":"S","name":"s64","startBit":0,"length":64,"signed":true,"factor":1e308},
  {"enabled":true,"id":"0x18DAF1DB","section":"S","name":"big","startBit":16,"length":32,"byteOrder":"big"},
  {"enabled":true,"id":"0x401","section":"Alerty / DTC","name":"flag","startBit":3,"length":1,"unit":"bool"}
])";

void installSignalMap() {
  auto [definitions, err] = twk::parseSignalMap(kSignalMap);
  if (err) std::abort();
  twk::CompiledSignalList list(twk::compileSignalMap(definitions));
  std::lock_guard lock(twk::framesMu);
  twk::compiledSignals = std::move(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool installed = (installSignalMap(), true);
  (void)installed;
  twk::fuzz::Input in(data, size);
  twk::workspaceBrand = kWorkspaces[in.u8() % std::size(kWorkspaces)];
  twk::clearFrames();

  twk::TimePoint t = twk::TimePoint(std::chrono::seconds(1'700'000'000));
  while (!in.empty()) {
    const uint8_t op = in.u8();
    if ((op & 0x0F) == 0x0F) {
      twk::drainPendingFrames();
      continue;
    }
    twk::CANFrame f;
    const uint8_t pick = in.u8();
    f.ID = pick < 0xE0 ? kKnownIDs[pick % std::size(kKnownIDs)] : in.u32() & 0x1FFFFFFF;
    f.Extended = (op & 0x10) != 0 || f.ID > 0x7FF;
    f.Direction = (op & 0x20) ? twk::FrameDirection::TX : twk::FrameDirection::RX;
    (void)f.Data.assign(in.bytes(in.u8() % 9));
    // Mostly forward by a few milliseconds; now and then a jump of up to a month either way.
    const int16_t step = static_cast<int16_t>(in.u16());
    t += (op & 0x40) ? std::chrono::milliseconds(step) * 86'400 : std::chrono::milliseconds(step & 0x3F);
    f.Time = t;
    f.Timestamp = static_cast<uint32_t>(t.time_since_epoch().count());
    twk::enqueueFrame(f);
  }
  twk::drainPendingFrames();
  for (const twk::DecodedValue& v : twk::snapshotDecodedValues()) {
    if (!std::isfinite(v.Value)) std::abort();
  }
  return 0;
}
