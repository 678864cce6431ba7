#pragma once
// The user-editable decoder profile of the Renault Zoe decoder: which CAN
// signals to decode and where their values go. Signals only decode; nothing in
// a profile can make the program send a frame.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace twk::multibrand {

struct MuxCondition {
  int32_t StartBit = 0;
  int32_t Length = 0;
  std::string ByteOrder;
  uint64_t Value = 0;
};

// Min <= v <= Max passes.
struct RangeCheck {
  double Min = 0;
  double Max = 0;
};

struct SignalDefinition {
  bool Enabled = false;
  std::string FrameID;             // hexadecimal, "0x" optional
  std::optional<bool> Extended;    // absent: 11-bit and 29-bit frames
  std::string Direction;           // "", "RX" or "TX"
  int32_t MinDLC = 0;
  std::string Name;
  std::string Target;
  int32_t Index = 0;               // 1-based, for "cell_voltage" and "temperature"
  int32_t StartBit = 0;
  int32_t Length = 0;
  double Factor = 0;
  double Offset = 0;
  std::string Unit;
  bool Signed = false;
  std::string ByteOrder;           // exactly "little" or "big"
  std::optional<MuxCondition> Mux;
  std::optional<RangeCheck> Plausibility;
};

struct DecoderProfile {
  int32_t SchemaVersion = 0;
  std::string ProfileID;
  std::string Brand;
  std::string Model;
  std::string Platform;
  std::string Description;
  bool PassiveOnly = false;
  // Absent: the file had no signal list (written as null); an empty list is
  // written as [].
  std::optional<std::vector<SignalDefinition>> Signals;
};

// Limits on a profile file: it is edited by hand and read at every start.
inline constexpr std::size_t MaxProfileFileBytes = 1 << 20;
inline constexpr std::size_t MaxProfileSignals = 4096;
inline constexpr int MaxProfileJSONDepth = 16;

// The safe profile used when the file is missing: no signals.
DecoderProfile defaultRenaultZoeProfile();

// Missing file: the default, unvalidated, and no error. A file that cannot be
// read, parsed or validated: an empty profile and the error.
Result<DecoderProfile> LoadProfile(const std::filesystem::path& path, const DecoderProfile& defaultProfile);
// Validates, then replaces the file through a temporary one.
Error SaveProfile(const std::filesystem::path& path, const DecoderProfile& profile);
Error ValidateProfile(const DecoderProfile& profile);

// The text of a file, parsed and validated (what LoadProfile does after reading).
Result<DecoderProfile> ParseProfile(std::string_view text);
// The file's JSON text: keys in field order, two blanks per level, no final line break.
std::string ProfileJSON(const DecoderProfile& profile);

Result<uint32_t> parseCANID(std::string_view text);

struct compiledSignal {
  SignalDefinition def;
  uint32_t id = 0;
};

// The enabled signals of a valid profile, in file order.
Result<std::vector<compiledSignal>> compileProfile(const DecoderProfile& profile);

// The raw field of `length` bits from `startBit`; "big" numbers the bits most
// significant first as one stream over the bytes, anything else least
// significant first. None when the field does not fit the data.
std::optional<uint64_t> ExtractSignal(std::span<const uint8_t> data, int64_t startBit, int64_t length,
                                      std::string_view byteOrder);
// The physical value of one signal in one frame's data.
std::optional<double> decodeSignalValue(const compiledSignal& signal, std::span<const uint8_t> data);

}  // namespace twk::multibrand
