#pragma once
// The user's signal map "signal_map.json": CAN signals of his own choosing,
// decoded from every matching frame into the decoded values.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/can_frame.h"
#include "common/error.h"
#include "link/decoded_values.h"

namespace twk {

// One entry of the file (JSON keys in lower camel case, matched without regard to case).
struct SignalDefinition {
  bool Enabled = false;
  std::string ID;         // hexadecimal, with or without "0x"
  std::string Section;
  std::string Name;
  int32_t StartBit = 0;
  int32_t Length = 0;     // 1..64
  double Factor = 0;      // 0 means 1
  double Offset = 0;
  std::string Unit;
  bool Signed = false;
  std::string ByteOrder;  // "big" (any case) or little-endian
};

// A usable entry with its parsed identifier.
struct CompiledSignal : SignalDefinition {
  uint32_t FrameID = 0;
};

// The compiled map: the entries in file order, with an index by identifier and
// the entries' slots in the one store they were last used with.
class CompiledSignalList {
 public:
  CompiledSignalList() = default;
  explicit CompiledSignalList(std::vector<CompiledSignal> signals);

  const std::vector<CompiledSignal>& signals() const { return signals_; }
  std::size_t size() const { return signals_.size(); }
  bool empty() const { return signals_.empty(); }

  // Applies every entry of the frame's identifier, in file order.
  void decode(const CANFrame& frame, DecodedValues& values);

 private:
  std::vector<CompiledSignal> signals_;
  std::vector<uint32_t> byID_;  // indexes into signals_, ordered by FrameID then file order
  uint64_t boundStore_ = 0;
  std::vector<DecodedValues::Slot> slots_;
};

// The compiled map in force; guarded by framesMu.
extern CompiledSignalList compiledSignals;

// The file's entries, or the reason the text is not a valid signal map.
Result<std::vector<SignalDefinition>> parseSignalMap(std::string_view json);
// The usable entries (enabled, length 1..64, start bit 0 or more, identifier
// parses), with factor 0 made 1 and an empty byte order made "little".
std::vector<CompiledSignal> compileSignalMap(const std::vector<SignalDefinition>& definitions);
// A parsed identifier: lower-cased, one leading "0x" removed, trimmed, then at
// most 32 bits of hexadecimal digits.
bool parseSignalID(std::string_view text, uint32_t& id);

// Reads "signal_map.json" from the program folder and replaces compiledSignals.
// A missing or unreadable file gives an empty map; an invalid one keeps the map
// in force, shows "Błąd signal_map.json: " and the reason in the status line and
// returns that error.
Error loadSignalMap();
// The same for a given file and list (takes framesMu only to publish the list).
Error loadSignalMapFile(const std::filesystem::path& file, CompiledSignalList& into);

// One line for the dashboard label, in the interface language.
std::string signalMapStatusText();
std::string signalMapStatusText(std::size_t definitions);

// With framesMu held: applies the compiled map to one frame (any direction,
// standard or extended).
void decodeFrameLocked(const CANFrame& frame);
void decodeFrameLocked(const CANFrame& frame, CompiledSignalList& signals, DecodedValues& values);

// The sample file written beside the program when none exists.
std::string_view signalMapSampleText();

}  // namespace twk
