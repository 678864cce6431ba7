// Stored frames of the Wi-Fi OBD device through every decoder. The input is a
// run of records: bus, identifier choice, time step, data length and data; an
// identifier choice past the table takes the identifier text from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commanderdecoder/decoders.h"
#include "commanderdecoder/frame_fields.h"
#include "commanderdecoder/group_snapshot.h"

namespace {

using twk::commanderdecoder::DecodeResult;
using twk::commanderdecoder::Frame;

constexpr const char* kIDs[] = {"0x132", "0x212", "0x292", "0x2D2", "0x332", "0x352", "0x392", "0x3B6",
                                "0x401", "0x405", "0x102", "0x302", "0x382", "0x538", "0x562", "0x5D2",
                                "0x6F2", "132",   "0X401", "6f2"};
constexpr std::size_t kIDCount = sizeof(kIDs) / sizeof(kIDs[0]);

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void checkResult(const DecodeResult& r) {
  if (r.HaveGroups) {
    require(r.ValidGroups == static_cast<int>(r.GroupVoltages.size()), "group count");
    require(r.ValidGroups >= 96 && r.ValidGroups <= 111, "group range");
    for (double v : r.GroupVoltages) require(v >= 1.5 && v <= 5.0, "group voltage");
    require(r.MinGroup >= 1 && r.MaxGroup <= r.ValidGroups, "group index");
  }
  if (!r.Family.empty()) require(r.Ready == r.Missing.empty(), "ready");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kHex = "0123456789ABCDEFabcdefxZ ";
  std::vector<Frame> frames;
  std::size_t i = 0;
  int64_t t = 0;
  while (i + 4 <= size && frames.size() < 4096) {
    Frame f;
    f.Bus = data[i] % 6 - 1;  // -1 to 4: two buses that do not exist
    const std::size_t choice = data[i + 1];
    t += data[i + 2] * 37;  // steps up to about 9.4 s, so windows are crossed
    f.TMS = t;
    const std::size_t len = data[i + 3] % 12;
    i += 4;
    if (choice < kIDCount * 12) {
      f.ID = kIDs[choice % kIDCount];
    } else {
      for (std::size_t k = 0; k < 4 && i < size; ++k, ++i) f.ID += static_cast<char>(data[i]);
    }
    for (std::size_t k = 0; k < len && i < size; ++k, ++i) {
      if (data[i] == 0xFF && i + 1 < size) {
        f.Data += kHex[data[++i] % 25];  // a stray digit, letter or blank
        continue;
      }
      f.Data += kHex[data[i] >> 4];
      f.Data += kHex[data[i] & 15];
    }
    f.DLC = static_cast<int>(len);
    frames.push_back(std::move(f));
  }
  const DecodeResult best = twk::commanderdecoder::DecodeBest(frames);
  require(best.Bus >= -1 && best.Bus <= 3, "bus");
  checkResult(best);
  checkResult(twk::commanderdecoder::decode3YFrames(frames));
  checkResult(twk::commanderdecoder::decodeSXFrames(frames));
  return 0;
}
