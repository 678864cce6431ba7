// Bit fields of a frame's data and the physical value of one profile signal.
#include <cmath>

#include "multibrand/profile.h"

namespace twk::multibrand {

// Bit 0 is the top bit of byte 0 for "big" and the lowest bit of byte 0 for any other order. For
// bytes 12 34, start 4 and length 8 give 0x23 in big order and 0x41 otherwise. A field that runs
// past the data yields no value.
std::optional<uint64_t> ExtractSignal(std::span<const uint8_t> data, int64_t startBit, int64_t length,
                                      std::string_view byteOrder) {
  if (length < 1 || length > 64 || startBit < 0) return std::nullopt;
  const int64_t lastByte = (startBit + length - 1) / 8;
  if (lastByte >= static_cast<int64_t>(data.size())) return std::nullopt;
  uint64_t value = 0;
  if (byteOrder == "big") {
    for (int64_t i = 0; i < length; ++i) {
      const int64_t p = startBit + i;
      const uint64_t bit = (data[static_cast<std::size_t>(p / 8)] >> (7 - p % 8)) & 1u;
      value = value << 1 | bit;
    }
  } else {
    for (int64_t i = 0; i < length; ++i) {
      const int64_t p = startBit + i;
      const uint64_t bit = (data[static_cast<std::size_t>(p / 8)] >> (p % 8)) & 1u;
      value |= bit << i;
    }
  }
  return value;
}

std::optional<double> decodeSignalValue(const compiledSignal& signal, std::span<const uint8_t> data) {
  const SignalDefinition& s = signal.def;
  if (s.MinDLC >= 1 && data.size() < static_cast<std::size_t>(s.MinDLC)) return std::nullopt;
  // A multiplexed signal counts only in frames whose selector holds its value; a selector outside
  // the data rejects the frame too.
  if (s.Mux) {
    const auto mux = ExtractSignal(data, s.Mux->StartBit, s.Mux->Length, s.Mux->ByteOrder);
    if (!mux || *mux != s.Mux->Value) return std::nullopt;
  }
  const auto field = ExtractSignal(data, s.StartBit, s.Length, s.ByteOrder);
  if (!field) return std::nullopt;
  double raw = static_cast<double>(*field);
  if (s.Signed) {
    // Sign-extend into a 64-bit two's complement number.
    uint64_t extended = *field;
    // Shifting by 64 is undefined, so a full-width field is left as it is. A 12-bit 0xFFE has its
    // top bit set and becomes -2.
    if (s.Length < 64 && (*field >> (s.Length - 1) & 1u)) extended |= ~uint64_t{0} << s.Length;
    raw = static_cast<double>(static_cast<int64_t>(extended));
  }
  const double value = raw * s.Factor + s.Offset;
  if (!std::isfinite(value)) return std::nullopt;
  // Both limits are inclusive and apply to the scaled value, not to the raw field.
  if (s.Plausibility && !(s.Plausibility->Min <= value && value <= s.Plausibility->Max)) return std::nullopt;
  return value == 0 ? 0.0 : value;
}

}  // namespace twk::multibrand
