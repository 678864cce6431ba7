// The accumulator file's JSON form. The file lives in the user's folder and is
// read back by a later process, so nothing in it is trusted: every value's type
// and range is checked before the record is used.
#include <nlohmann/json.hpp>

#include <limits>

#include "common/errorf.h"
#include "common/json_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "online/commander_accumulator.h"

namespace twk {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using commanderdecoder::Frame;

std::string dumpEscaped(const ordered_json& j) { return dumpJSONEscapingMarkup(j, -1); }

std::string timeText(TimePoint t) { return formatRFC3339Local(t, Fraction::Nanos); }

ordered_json frameJSON(const Frame& f) {
  // The ordered type writes the keys in the order they are set here.
  ordered_json j = ordered_json::object();
  j["t_ms"] = f.TMS;
  j["bus"] = f.Bus;
  j["id"] = f.ID;
  j["dlc"] = f.DLC;
  j["data"] = f.Data;
  return j;
}

// Readers of one value each: null leaves the zero value, a wrong type fails.
Error readInt(const json& v, std::string_view key, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_null()) return {};
  // A number with a fraction or exponent, even 1.0, is parsed as floating point and refused.
  if (!v.is_number_integer()) return errorf("{}: not an integer", key);
  // The parser stores non-negative integers as unsigned, so just negative ones get past this
  // branch. Comparing as unsigned refuses 18446744073709551615 instead of letting it wrap to -1.
  // The lower bound is not tested here, so lo must not be above zero, and hi must not be negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return errorf("{}: out of range", key);
    out = static_cast<int64_t>(u);
    return {};
  }
  const auto i = v.get<int64_t>();
  if (i < lo || i > hi) return errorf("{}: out of range", key);
  out = i;
  return {};
}

Error readInt32(const json& v, std::string_view key, int& out) {
  // Starting from the current value lets a null pass through without changing it.
  int64_t wide = out;
  if (Error err = readInt(v, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), wide)) return err;
  out = static_cast<int>(wide);
  return {};
}

Error readInt64(const json& v, std::string_view key, int64_t& out) {
  return readInt(v, key, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), out);
}

Error readText(const json& v, std::string_view key, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return errorf("{}: not a text", key);
  out = v.get<std::string>();
  return {};
}

Error readBool(const json& v, std::string_view key, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return errorf("{}: not a boolean", key);
  out = v.get<bool>();
  return {};
}

Error readTime(const json& v, std::string_view key, TimePoint& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return errorf("{}: not a time", key);
  // The parser refuses what the clock cannot hold; the zero time's text gives the zero time.
  auto [t, err] = parseRFC3339(v.get<std::string>());
  if (err) return errorf("{}: not a time", key);
  out = t;
  return {};
}

// Fills f key by key and stops at the first bad value. A null entry succeeds and leaves f as it
// was constructed, so the list keeps a default frame in its place. Whether bus and identifier make
// sense is left to compactCommanderFrames.
Error readFrame(const json& v, Frame& f) {
  if (v.is_null()) return {};
  if (!v.is_object()) return Error("frames: not an object");
  for (const auto& [key, value] : v.items()) {
    // Keys match in any case, and unknown ones are skipped. The parsed object iterates in byte
    // order, capitals first, so of "Bus" and "bus" the lower-case one is read last and wins.
    const std::string k = toLowerAscii(key);
    Error err;
    if (k == "t_ms") err = readInt64(value, "t_ms", f.TMS);
    else if (k == "bus") err = readInt32(value, "bus", f.Bus);
    else if (k == "id") err = readText(value, "id", f.ID);
    else if (k == "dlc") err = readInt32(value, "dlc", f.DLC);
    else if (k == "data") err = readText(value, "data", f.Data);
    if (err) return err;
  }
  return {};
}

Error readFrames(const json& v, std::vector<Frame>& out) {
  if (v.is_null()) return {};
  if (!v.is_array()) return Error("frames: not a list");
  // Collected aside and moved over at the end, so a bad entry leaves the caller's list untouched.
  std::vector<Frame> frames;
  frames.reserve(v.size());
  for (const json& item : v) {
    Frame f;
    if (Error err = readFrame(item, f)) return err;
    frames.push_back(std::move(f));
  }
  out = std::move(frames);
  return {};
}

Error readTexts(const json& v, std::string_view key, std::vector<std::string>& out) {
  if (v.is_null()) return {};
  if (!v.is_array()) return errorf("{}: not a list", key);
  std::vector<std::string> texts;
  for (const json& item : v) {
    std::string t;
    // A null entry becomes an empty text and keeps its place; other types reject the list.
    if (!item.is_null() && !item.is_string()) return errorf("{}: not a text", key);
    if (item.is_string()) t = item.get<std::string>();
    texts.push_back(std::move(t));
  }
  out = std::move(texts);
  return {};
}

}  // namespace

// Writes the keys that decodeCommanderAccumulator reads. What is left out or written as null for
// being empty comes back as empty, so the two must be changed together: a key added here is
// ignored on reading until it has its branch there.
std::string encodeCommanderAccumulator(const commanderAccumulator& acc) {
  ordered_json j = ordered_json::object();
  j["version"] = acc.Version;
  j["session_id"] = acc.SessionID;
  j["started_at"] = timeText(acc.StartedAt);
  j["last_activity"] = timeText(acc.LastActivity);
  j["last_frame_at"] = timeText(acc.LastFrameAt);
  j["completed"] = acc.Completed;
  if (acc.Frames.empty()) {
    // The reader takes null as no frames, the same as an empty list.
    j["frames"] = nullptr;
  } else {
    ordered_json frames = ordered_json::array();
    for (const Frame& f : acc.Frames) frames.push_back(frameJSON(f));
    j["frames"] = std::move(frames);
  }
  j["total_frames"] = acc.TotalFrames;
  // Left out when empty, as is the VIN below.
  if (!acc.SeenIDs.empty()) j["seen_ids"] = acc.SeenIDs;
  j["reconnects"] = acc.Reconnects;
  if (!acc.VIN.empty()) j["vin"] = acc.VIN;
  return dumpEscaped(j);
}

Result<commanderAccumulator> decodeCommanderAccumulator(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which the next line turns
  // into an ordinary error.
  const json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return {{}, Error("not JSON")};
  if (!j.is_object()) return {{}, Error("not a JSON object")};
  // Missing keys stay at their zero values: a file without "version" is not version 1.
  commanderAccumulator acc;
  // The struct's own default is 1, so it has to be cleared here; loadCommanderAccumulator then
  // refuses the 0.
  acc.Version = 0;
  for (const auto& [key, value] : j.items()) {
    const std::string k = toLowerAscii(key);
    Error err;
    if (k == "version") err = readInt32(value, "version", acc.Version);
    else if (k == "session_id") err = readText(value, "session_id", acc.SessionID);
    else if (k == "started_at") err = readTime(value, "started_at", acc.StartedAt);
    else if (k == "last_activity") err = readTime(value, "last_activity", acc.LastActivity);
    else if (k == "last_frame_at") err = readTime(value, "last_frame_at", acc.LastFrameAt);
    else if (k == "completed") err = readBool(value, "completed", acc.Completed);
    else if (k == "frames") err = readFrames(value, acc.Frames);
    else if (k == "total_frames") err = readInt64(value, "total_frames", acc.TotalFrames);
    else if (k == "seen_ids") err = readTexts(value, "seen_ids", acc.SeenIDs);
    else if (k == "reconnects") err = readInt64(value, "reconnects", acc.Reconnects);
    else if (k == "vin") err = readText(value, "vin", acc.VIN);
    // The first bad value ends the reading, and the caller gets an empty record rather than one
    // filled halfway. loadCommanderAccumulator answers such an error with a new session.
    if (err) return {{}, err};
  }
  return {std::move(acc), {}};
}

}  // namespace twk
