/*
 * Holds the state of a read session that spans several processes: it loads the record from its
 * file, takes in frames as they are heard and writes the record back. New frames are simply
 * appended to the list, and compaction later reduces it to the last frame of each key; loading,
 * saving and decoding all run it. The session identifier ties the file to its caller: a record
 * with another identifier or version gives way to a new session. LastActivity moves forward on
 * saving, so a session that is not saved in time counts as idle. Decoding and the progress
 * estimate both work from the stored hex text of the frames.
 */
#include "online/commander_accumulator.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>
#include <tuple>

#include "services/folders.h"
#include "commanderdecoder/decoders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_difference.h"
#include "online/technical_log.h"

namespace twk {
namespace fs = std::filesystem;
using commanderdecoder::DecodeResult;
using commanderdecoder::Frame;

namespace {

constexpr std::size_t kSessionIDBytes = 160;
// The 513th stored frame triggers compaction, so its cost is spread over many appends.
constexpr std::size_t kCompactAfterFrames = 512;
constexpr std::size_t kMaxSeenIDs = 200;
constexpr auto kMaxOpenAge = std::chrono::seconds(180);
constexpr auto kMaxIdle = std::chrono::seconds(90);
constexpr auto kMaxCompletedIdle = std::chrono::seconds(600);

bool keptSessionChar(char c) {
  return c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A duration the way the log has always shown one, to the nearest second: "3m20s", "1h0m5s", "0s".
std::string durationText(Clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // Division truncates towards zero, so half a second is added away from zero first: 1500 ms gives
  // 2 s, 1499 ms gives 1 s and -1500 ms gives -2 s.
  int64_t s = (ms >= 0 ? ms + 500 : ms - 500) / 1000;
  std::string sign;
  if (s < 0) {
    sign = "-";
    s = -s;
  }
  const int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  if (h > 0) return fmt::format("{}{}h{}m{}s", sign, h, m, sec);
  if (m > 0) return fmt::format("{}{}m{}s", sign, m, sec);
  return fmt::format("{}{}s", sign, sec);
}

// At most the limit, and nothing at all when the file is larger.
Result<std::string> readLimited(const fs::path& file, std::uintmax_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {{}, Error("cannot open")};
  // One byte more than the limit is requested, which tells a file of exactly the limit from a
  // larger one without asking for its size.
  std::string data(static_cast<std::size_t>(limit) + 1, '\0');
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  // Reaching the end early sets the fail and eof bits but not the bad bit, so a short file is not
  // an error.
  if (in.bad()) return {{}, Error("read error")};
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (data.size() > limit) return {{}, Error("file too large")};
  return {std::move(data), {}};
}

// For these identifiers byte 0 becomes part of the key, so frames with different first bytes do
// not replace each other.
bool multiplexedBySub(uint32_t id) {
  return id == 0x332 || id == 0x352 || id == 0x392 || id == 0x405 || id == 0x538 || id == 0x5D2;
}

}  // namespace

std::string normalizeCommanderReadSessionID(std::string_view id) {
  std::string_view t = trimSpace(id);
  // The cut comes before the filter, so dropped characters still use up the 160 bytes. Normalizing
  // a result again changes nothing, which lets stored and given identifiers be compared directly.
  t = t.substr(0, std::min(t.size(), kSessionIDBytes));
  std::string out;
  for (char c : t) {
    if (keptSessionChar(c)) out += c;
  }
  return out;
}

commanderAccumulator newCommanderAccumulator(std::string_view id, TimePoint now) {
  commanderAccumulator acc;
  acc.SessionID = normalizeCommanderReadSessionID(id);
  acc.StartedAt = now;
  acc.LastActivity = now;
  return acc;
}

fs::path commanderAccumulatorPath() { return pathFromUtf8(snapshotsDir) / kCommanderAccumulatorFile; }

std::pair<commanderAccumulator, bool> loadCommanderAccumulator(std::string_view rawID, const fs::path& file,
                                                               TimePoint now) {
  const std::string id = normalizeCommanderReadSessionID(rawID);
  if (id.empty()) return {newCommanderAccumulator("", now), false};
  auto [text, readErr] = readLimited(file, kCommanderAccumulatorMaxBytes);
  // A file that cannot be read, as before the first save, starts a new session that may be saved.
  if (readErr) return {newCommanderAccumulator(id, now), true};
  auto [acc, decodeErr] = decodeCommanderAccumulator(text);
  if (decodeErr || acc.Version != 1 || acc.SessionID != id) return {newCommanderAccumulator(id, now), true};

  // The file's times may lie anywhere on the clock.
  const auto age = timeBetween(acc.StartedAt, now);
  const auto idle = timeBetween(acc.LastActivity, now);
  // This decides about the log line alone; the record is returned either way. At an age of 200 s
  // an open session is stale, while a completed one is judged by its idle time, up to 600 s.
  const bool fresh = (age <= kMaxOpenAge || acc.Completed) && idle <= (acc.Completed ? kMaxCompletedIdle : kMaxIdle);
  if (!fresh) {
    onlineTechnicalLog("Zariridaz accumulator expired session={} age={} idle={}", fromOutside(id),
                       fromOutside(durationText(age)), fromOutside(durationText(idle)));
  }
  acc.Frames = compactCommanderFrames(acc.Frames);
  return {std::move(acc), true};
}

std::pair<commanderAccumulator, bool> loadCommanderAccumulator(std::string_view id) {
  return loadCommanderAccumulator(id, commanderAccumulatorPath());
}

bool commanderAccumulatorExpired(const commanderAccumulator* acc, TimePoint now) {
  if (!acc || acc->Completed) return false;
  // Exactly 180 s or 90 s still counts as open. A stored time later than now gives a negative
  // difference and does not expire the session.
  return timeBetween(acc->StartedAt, now) > kMaxOpenAge || timeBetween(acc->LastActivity, now) > kMaxIdle;
}

void saveCommanderAccumulator(commanderAccumulator* acc, bool persistent, const fs::path& file, TimePoint now) {
  if (!persistent || !acc || normalizeCommanderReadSessionID(acc->SessionID).empty()) return;
  acc->Version = 1;
  // The 90 s idle limit counts from here, so saving keeps an open session alive even when no frame
  // came.
  acc->LastActivity = now;
  acc->Frames = compactCommanderFrames(acc->Frames);
  (void)writeFileAtomic(file, encodeCommanderAccumulator(*acc), static_cast<fs::perms>(0644));
}

void saveCommanderAccumulator(commanderAccumulator* acc, bool persistent) {
  saveCommanderAccumulator(acc, persistent, commanderAccumulatorPath());
}

void clearCommanderAccumulator(const fs::path& file) {
  // The error code overload keeps a failed removal from throwing.
  std::error_code ignored;
  fs::remove(file, ignored);
  fs::path working = file;
  working += ".tmp";
  fs::remove(working, ignored);
}

void clearCommanderAccumulator() { clearCommanderAccumulator(commanderAccumulatorPath()); }

uint32_t commanderFrameID(const Frame& f) {
  std::string t = toUpperAscii(trimSpace(f.ID));
  std::string_view v = t;
  if (v.starts_with("0X")) v.remove_prefix(2);
  if (v.empty()) return 0;
  uint64_t id = 0;
  for (char c : v) {
    const int d = hexDigit(c);
    if (d < 0) return 0;
    id = id * 16 + static_cast<uint64_t>(d);
    // Checking after each digit keeps the value within 32 bits before the next multiplication, so
    // the 64-bit sum cannot overflow. Since 0 also means unreadable, a frame with identifier 0 is
    // treated as such.
    if (id > 0xFFFFFFFFu) return 0;
  }
  return static_cast<uint32_t>(id);
}

std::vector<uint8_t> commanderFrameBytes(const Frame& f) {
  const std::string_view t = trimSpace(f.Data);
  std::vector<uint8_t> out;
  // A single digit left over at the end is ignored.
  for (std::size_t i = 0; i + 2 <= t.size(); i += 2) {
    const int hi = hexDigit(t[i]), lo = hexDigit(t[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::string commanderFrozenKey(const Frame& f) {
  const uint32_t id = commanderFrameID(f);
  // Bus 0, identifier 0x401 and first byte 5 give "0:401:mux:5"; without data the key stays
  // "0:401".
  std::string key = fmt::format("{}:{:03X}", f.Bus, id);
  const std::vector<uint8_t> d = commanderFrameBytes(f);
  if (d.empty()) return key;
  if (multiplexedBySub(id)) return fmt::format("{}:sub:{}", key, d[0]);
  if (id == 0x401 || id == 0x6F2) return fmt::format("{}:mux:{}", key, d[0]);
  return key;
}

std::vector<Frame> compactCommanderFrames(const std::vector<Frame>& frames) {
  if (frames.empty()) return {};
  std::map<std::string, Frame> byKey;
  for (const Frame& f : frames) {
    if (f.Bus < 0 || f.Bus > 3 || commanderFrameID(f) == 0) continue;
    // The later list entry wins, whatever its TMS says, so new frames must be appended at the end.
    byKey.insert_or_assign(commanderFrozenKey(f), f);
  }
  struct Keyed {
    std::tuple<int, uint32_t, int, int64_t, int64_t> order;
    Frame frame;
  };
  std::vector<Keyed> kept;
  kept.reserve(byKey.size());
  for (auto& [key, f] : byKey) {
    // The braced list below is evaluated left to right, so the order fields are read before the
    // frame is moved away.
    const std::vector<uint8_t> d = commanderFrameBytes(f);
    // Frames with data by byte 0, those without by time after them: one
    // total order, so that every cell-group multiplexer of a bus comes in
    // ascending order.
    kept.push_back({{f.Bus, commanderFrameID(f), d.empty() ? 1 : 0, d.empty() ? f.TMS : d[0], f.TMS}, std::move(f)});
  }
  // The map's text order would not do: "mux:10" comes before "mux:2" there.
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) { return a.order < b.order; });
  std::vector<Frame> out;
  out.reserve(kept.size());
  // The heard times are replaced by 1, 11, 21 and so on.
  int64_t t = 1;
  for (Keyed& k : kept) {
    k.frame.TMS = t;
    t += 10;
    out.push_back(std::move(k.frame));
  }
  return out;
}

void appendCommanderAccumulatorFrame(commanderAccumulator& acc, int64_t tms, int bus, std::string id, int dlc,
                                     std::string data, TimePoint now) {
  acc.Frames.push_back(Frame{tms, bus, std::move(id), dlc, std::move(data)});
  // Counts frames heard, including those that compaction later drops.
  ++acc.TotalFrames;
  acc.LastFrameAt = now;
  if (acc.Frames.size() > kCompactAfterFrames) acc.Frames = compactCommanderFrames(acc.Frames);
}

void mergeCommanderSeen(commanderAccumulator& acc, int bus, uint32_t id) {
  std::string text = fmt::format("CAN{}:0x{:03X}", bus, id);
  if (std::find(acc.SeenIDs.begin(), acc.SeenIDs.end(), text) != acc.SeenIDs.end()) return;
  acc.SeenIDs.push_back(std::move(text));
  std::sort(acc.SeenIDs.begin(), acc.SeenIDs.end());
  // The cut follows the sort, so the entry lost is the last in text order, not necessarily the
  // newest.
  if (acc.SeenIDs.size() > kMaxSeenIDs) acc.SeenIDs.resize(kMaxSeenIDs);
}

bool commanderGroupFrameValid(uint32_t id, const std::vector<uint8_t>& d) {
  if (d.size() < 8) return false;
  if (id == 0x401) {
    // Byte 1 tells how many 16-bit values follow from byte 2 on; three of them end at byte 7,
    // within the length checked above.
    const int n = d[1] == 2 ? 1 : d[1] == 10 ? 2 : d[1] == 42 ? 3 : 0;
    if (n == 0) return false;
    for (int j = 0; j < n; ++j) {
      // Low byte first: A0 8C is 36000, or 3.6 V. Accepted values run from 1.5 V to 5.0 V.
      const uint32_t raw = d[2 + 2 * j] | (static_cast<uint32_t>(d[3 + 2 * j]) << 8);  // 0.1 mV
      if (raw < 15000 || raw > 50000) return false;
    }
    return true;
  }
  if (id == 0x6F2) {
    if (d[0] > 23) return false;
    uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word |= static_cast<uint64_t>(d[i]) << (8 * i);
    for (int k = 0; k < 4; ++k) {
      // Four 14-bit fields fill bits 8 to 63 of the little-endian word. The limits are compared in
      // whole microvolts: 12000 * 305 is 3660000, or 3.66 V.
      const uint64_t raw = (word >> (8 + 14 * k)) & 0x3FFF;  // 0.000305 V
      if (raw * 305 < 1500000 || raw * 305 > 5000000) return false;
    }
    return true;
  }
  return false;
}

CommanderPartialProgress commanderPartialProgress(const commanderAccumulator* acc, const DecodeResult& result) {
  if (!acc) return {};
  const bool sx = result.Family == "S/X Legacy";
  // A result of another family, or of none yet, is counted by 0x401.
  const uint32_t groupID = sx ? 0x6F2 : 0x401;
  const int cap = sx ? 96 : 111;
  std::map<int, int> groupsByMux;
  for (const Frame& f : acc->Frames) {
    if (f.Bus != result.Bus || commanderFrameID(f) != groupID) continue;
    const std::vector<uint8_t> d = commanderFrameBytes(f);
    if (d.empty() || !commanderGroupFrameValid(groupID, d)) continue;
    // Assigned, not added, so a repeated multiplexer counts once. Multiplexers 0 and 1 with byte 1
    // of 42 and 10 give coverage 2 and 3 + 2 = 5 groups.
    groupsByMux[d[0]] = sx ? 4 : (d[1] == 2 ? 1 : d[1] == 10 ? 2 : 3);
  }
  int sum = 0;
  for (const auto& [mux, groups] : groupsByMux) sum += groups;
  return {static_cast<int>(groupsByMux.size()), std::min(sum, cap)};
}

DecodeResult commanderAccumulatorDecode(commanderAccumulator* acc) {
  if (!acc) return {};
  acc->Frames = compactCommanderFrames(acc->Frames);
  return commanderdecoder::DecodeBest(acc->Frames);
}

}  // namespace twk
