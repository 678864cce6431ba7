#pragma once
// The read session of the Wi-Fi OBD probe: the frames heard over several
// "/probe" calls, kept in one file between the calls' worker processes. Only
// the newest frame of every signal (bus, identifier, multiplexer) is kept, so
// the file stays small however long the session runs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commanderdecoder/frame.h"
#include "common/clock.h"
#include "common/error.h"

namespace twk {

inline constexpr const char* kCommanderAccumulatorFile = "online_commander_accumulator_v1.json";
inline constexpr std::uintmax_t kCommanderAccumulatorMaxBytes = 4u << 20;  // the file is user-side input

struct commanderAccumulator {
  int Version = 1;
  std::string SessionID;
  TimePoint StartedAt{};
  TimePoint LastActivity{};
  TimePoint LastFrameAt{};
  bool Completed = false;
  std::vector<commanderdecoder::Frame> Frames;
  int64_t TotalFrames = 0;
  std::vector<std::string> SeenIDs;  // "CAN%d:0x%03X", sorted, at most 200
  int64_t Reconnects = 0;
  std::string VIN;
};

// Trimmed, cut to 160 bytes, then only "-", ".", "_", digits and ASCII letters kept.
std::string normalizeCommanderReadSessionID(std::string_view id);

commanderAccumulator newCommanderAccumulator(std::string_view id, TimePoint now = twk::now());

// The file in the Snapshots folder.
std::filesystem::path commanderAccumulatorPath();

// The stored session when it is this identifier's (an expired one is given
// back too, with a log line, so the probe can say so), else a new one. The
// flag says whether the record may be saved: not for an empty identifier.
std::pair<commanderAccumulator, bool> loadCommanderAccumulator(std::string_view id, const std::filesystem::path& file,
                                                               TimePoint now = twk::now());
std::pair<commanderAccumulator, bool> loadCommanderAccumulator(std::string_view id);

// A completed session never expires; otherwise 180 s after its start or 90 s
// after its last save.
bool commanderAccumulatorExpired(const commanderAccumulator* acc, TimePoint now = twk::now());

// Compacts and writes the record through a temporary file; failures are silent.
void saveCommanderAccumulator(commanderAccumulator* acc, bool persistent, const std::filesystem::path& file,
                              TimePoint now = twk::now());
void saveCommanderAccumulator(commanderAccumulator* acc, bool persistent);

void clearCommanderAccumulator(const std::filesystem::path& file);
void clearCommanderAccumulator();

// The record as the file holds it (compact JSON), and back. Decoding checks
// every value's type; a wrong one rejects the whole text.
std::string encodeCommanderAccumulator(const commanderAccumulator& acc);
Result<commanderAccumulator> decodeCommanderAccumulator(std::string_view json);

// Stored frames: identifier (0 when unreadable) and data bytes (those before
// the first bad pair).
uint32_t commanderFrameID(const commanderdecoder::Frame& f);
std::vector<uint8_t> commanderFrameBytes(const commanderdecoder::Frame& f);

// "bus:ID", with ":sub:n" or ":mux:n" (byte 0) for the multiplexed identifiers.
std::string commanderFrozenKey(const commanderdecoder::Frame& f);

// One frame per key, the newest; ordered by bus, identifier and byte 0 and laid
// out 10 ms apart from 1 ms on.
std::vector<commanderdecoder::Frame> compactCommanderFrames(const std::vector<commanderdecoder::Frame>& frames);

void appendCommanderAccumulatorFrame(commanderAccumulator& acc, int64_t tms, int bus, std::string id, int dlc,
                                     std::string data, TimePoint now = twk::now());
void mergeCommanderSeen(commanderAccumulator& acc, int bus, uint32_t id);

bool commanderGroupFrameValid(uint32_t id, const std::vector<uint8_t>& data);

struct CommanderPartialProgress {
  int coverage = 0;       // multiplexers heard
  int estimatedGroups = 0;
};
CommanderPartialProgress commanderPartialProgress(const commanderAccumulator* acc,
                                                  const commanderdecoder::DecodeResult& result);

// DecodeBest of the compacted frames (the record's list is compacted in memory).
commanderdecoder::DecodeResult commanderAccumulatorDecode(commanderAccumulator* acc);

}  // namespace twk
