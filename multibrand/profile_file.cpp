// The profile file: strict reading of hand-edited JSON, and writing in field order.
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <system_error>

#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "multibrand/json_form.h"
#include "multibrand/profile.h"

namespace twk::multibrand {
namespace fs = std::filesystem;
namespace {

using JSON = nlohmann::ordered_json;

// Deepest nesting of objects and lists in a JSON text, counted before parsing
// so that a hostile file cannot make the parser or the value tree go deep.
int nestingDepth(std::string_view text) {
  // Brackets inside strings are text and do not count: {"a":["[["]} has depth 2. The deepest level
  // is kept, as the depth itself falls back at each closing bracket.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      // Unbalanced text can take this below zero; the parser then rejects such a text.
      --depth;
    }
  }
  return deepest;
}

// Reads the fields of one JSON object into a record. Keys match without regard
// to case, unknown keys are ignored, null leaves the field as it is, and a value
// of the wrong type is an error naming the field.
class FieldReader {
 public:
  // The object is held by reference and must outlive the reader. The prefix goes in front of field
  // names in errors, giving for example "signals[2].mux.length".
  FieldReader(const JSON& object, std::string where) : object_(object), where_(std::move(where)) {}

  // Calls read(value, name) for the value of each key equal to name.
  Error each(const char* name, const std::function<Error(const JSON&, const std::string&)>& read) const {
    // Goes on after a match, so with both "Name" and "name" present the later one in the file
    // wins. A missing key calls nothing and leaves the field's default.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!equalsIgnoreCase(it.key(), name) || it.value().is_null()) continue;
      if (Error err = read(it.value(), where_ + name)) return err;
    }
    return {};
  }
  Error text(const char* name, std::string& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      if (!v.is_string()) return typeError(at, "a text");
      out = v.get<std::string>();
      return {};
    });
  }
  Error flag(const char* name, bool& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      if (!v.is_boolean()) return typeError(at, "true or false");
      out = v.get<bool>();
      return {};
    });
  }
  // A separate overload, so that a missing or null key stays distinct from false.
  Error flag(const char* name, std::optional<bool>& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      if (!v.is_boolean()) return typeError(at, "true or false");
      out = v.get<bool>();
      return {};
    });
  }
  Error int32(const char* name, int32_t& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      // The parser stores non-negative whole numbers as unsigned. They are compared as such first,
      // because a huge one would turn negative when read as int64_t. So 8 comes through here and
      // -5 below, while 8.0 is a fraction type and is refused.
      if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()}) return typeError(at, "a 32-bit integer");
        out = static_cast<int32_t>(v.get<uint64_t>());
        return {};
      }
      if (!v.is_number_integer()) return typeError(at, "an integer");
      const int64_t n = v.get<int64_t>();
      if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
        return typeError(at, "a 32-bit integer");
      }
      out = static_cast<int32_t>(n);
      return {};
    });
  }
  Error uint64(const char* name, uint64_t& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      // Takes the full 64-bit range; negative numbers and fractions are refused.
      if (!v.is_number_unsigned()) return typeError(at, "an unsigned integer");
      out = v.get<uint64_t>();
      return {};
    });
  }
  Error number(const char* name, double& out) const {
    return each(name, [&](const JSON& v, const std::string& at) -> Error {
      // Whole numbers are accepted too, so a factor may be written as 1 or 1.0.
      if (!v.is_number()) return typeError(at, "a number");
      out = v.get<double>();
      return {};
    });
  }

  // Static, because the functions below also use it before they have an object to build a reader
  // on.
  static Error typeError(const std::string& at, const char* expected) {
    return errorf("{}: expected {}", at, expected);
  }

 private:
  const JSON& object_;
  std::string where_;
};

// Runs the readers in turn and keeps the first error.
template <class... R>
Error firstError(R&&... results) {
  // The arguments are evaluated before this body starts, so every reader has run even if an early
  // one failed. The error kept is the first in argument order, not in file order. Records may be
  // half filled at that point, which is why the callers drop them on error.
  Error err;
  ((err = err ? err : Error(results)), ...);
  return err;
}

Error readMux(const JSON& v, const std::string& at, std::optional<MuxCondition>& out) {
  if (!v.is_object()) return FieldReader::typeError(at, "an object");
  // Filled apart and copied out only on success, so the caller's condition is never half read.
  // Keys left out keep their zero or empty defaults.
  MuxCondition m;
  const FieldReader r(v, at + ".");
  if (Error err = firstError(r.int32("start_bit", m.StartBit), r.int32("length", m.Length),
                             r.text("byte_order", m.ByteOrder), r.uint64("value", m.Value))) {
    return err;
  }
  out = m;
  return {};
}

Error readRange(const JSON& v, const std::string& at, std::optional<RangeCheck>& out) {
  if (!v.is_object()) return FieldReader::typeError(at, "an object");
  RangeCheck c;
  const FieldReader r(v, at + ".");
  if (Error err = firstError(r.number("min", c.Min), r.number("max", c.Max))) return err;
  out = c;
  return {};
}

Error readSignal(const JSON& v, const std::string& at, SignalDefinition& s) {
  // A null entry stays a default signal, which is disabled: validation skips it and the signals
  // after it keep their positions.
  if (v.is_null()) return {};
  if (!v.is_object()) return FieldReader::typeError(at, "an object");
  const FieldReader r(v, at + ".");
  return firstError(
      r.flag("enabled", s.Enabled), r.text("frame_id", s.FrameID), r.flag("extended", s.Extended),
      r.text("direction", s.Direction), r.int32("min_dlc", s.MinDLC), r.text("name", s.Name),
      r.text("target", s.Target), r.int32("index", s.Index), r.int32("start_bit", s.StartBit),
      r.int32("length", s.Length), r.number("factor", s.Factor), r.number("offset", s.Offset),
      r.text("unit", s.Unit), r.flag("signed", s.Signed), r.text("byte_order", s.ByteOrder),
      r.each("mux", [&](const JSON& m, const std::string& where) { return readMux(m, where, s.Mux); }),
      r.each("plausibility", [&](const JSON& p, const std::string& where) { return readRange(p, where, s.Plausibility); }));
}

Error readSignals(const JSON& v, const std::string& at, std::optional<std::vector<SignalDefinition>>& out) {
  if (!v.is_array()) return FieldReader::typeError(at, "a list");
  // Checked before the vector is sized, so the limit also bounds the memory taken.
  if (v.size() > MaxProfileSignals) return errorf("{}: more than {} signals", at, MaxProfileSignals);
  std::vector<SignalDefinition> signals(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (Error err = readSignal(v[i], fmt::format("{}[{}]", at, i), signals[i])) return err;
  }
  // Set even for an empty list, which keeps [] apart from a missing or null one.
  out = std::move(signals);
  return {};
}

Result<DecoderProfile> readProfileJSON(std::string_view text) {
  // Both limits apply before the parser sees the text.
  if (text.size() > MaxProfileFileBytes) return {{}, errorf("larger than {} bytes", MaxProfileFileBytes)};
  if (nestingDepth(text) > MaxProfileJSONDepth) return {{}, errorf("nested deeper than {} levels", MaxProfileJSONDepth)};
  JSON doc;
  try {
    doc = JSON::parse(text.begin(), text.end());
  } catch (const JSON::exception& e) {
    return {{}, Error(e.what())};
  }
  DecoderProfile p;
  // A bare null gives an empty profile without an error here; its schema version of 0 then fails
  // in ValidateProfile.
  if (doc.is_null()) return {p, {}};
  if (!doc.is_object()) return {{}, Error("expected an object")};
  const FieldReader r(doc, "");
  Error err = firstError(
      r.int32("schema_version", p.SchemaVersion), r.text("profile_id", p.ProfileID), r.text("brand", p.Brand),
      r.text("model", p.Model), r.text("platform", p.Platform), r.text("description", p.Description),
      r.flag("passive_only", p.PassiveOnly),
      r.each("signals", [&](const JSON& v, const std::string& at) { return readSignals(v, at, p.Signals); }));
  if (err) return {{}, err};
  return {std::move(p), {}};
}

// Whole numbers are written without a fraction, -0 as 0.
JSON numberOut(double v) {
  // Minus zero compares equal to zero, so it is caught here as well.
  if (v == 0) return 0;
  // 2.0 is written as 2 and 0.5 stays a fraction. The bound keeps the cast within int64_t and
  // below the size where doubles stop being exact for whole numbers.
  if (std::trunc(v) == v && std::fabs(v) < 1e15) return static_cast<int64_t>(v);
  return v;
}

JSON signalJSON(const SignalDefinition& s) {
  // Keys appear in the order they are assigned, so moving a line changes the file. Fields left out
  // when empty, zero or false have that same value as their default and read back unchanged.
  JSON j;
  j["enabled"] = s.Enabled;
  j["frame_id"] = s.FrameID;
  // Tests for presence, not for the value: an explicit false must be written, as leaving it out
  // would admit 29-bit frames.
  if (s.Extended) j["extended"] = *s.Extended;
  if (!s.Direction.empty()) j["direction"] = s.Direction;
  if (s.MinDLC != 0) j["min_dlc"] = s.MinDLC;
  j["name"] = s.Name;
  j["target"] = s.Target;
  if (s.Index != 0) j["index"] = s.Index;
  j["start_bit"] = s.StartBit;
  j["length"] = s.Length;
  j["factor"] = numberOut(s.Factor);
  j["offset"] = numberOut(s.Offset);
  if (!s.Unit.empty()) j["unit"] = s.Unit;
  if (s.Signed) j["signed"] = true;
  j["byte_order"] = s.ByteOrder;
  if (s.Mux) {
    JSON m;
    m["start_bit"] = s.Mux->StartBit;
    m["length"] = s.Mux->Length;
    m["byte_order"] = s.Mux->ByteOrder;
    m["value"] = s.Mux->Value;
    j["mux"] = std::move(m);
  }
  if (s.Plausibility) {
    JSON c;
    c["min"] = numberOut(s.Plausibility->Min);
    c["max"] = numberOut(s.Plausibility->Max);
    j["plausibility"] = std::move(c);
  }
  return j;
}

}  // namespace

std::string ProfileJSON(const DecoderProfile& p) {
  JSON j;
  j["schema_version"] = p.SchemaVersion;
  j["profile_id"] = p.ProfileID;
  j["brand"] = p.Brand;
  j["model"] = p.Model;
  j["platform"] = p.Platform;
  if (!p.Description.empty()) j["description"] = p.Description;
  j["passive_only"] = p.PassiveOnly;
  if (p.Signals) {
    // Started as an array because a default value is null, and an empty list would then be written
    // as null.
    JSON list = JSON::array();
    for (const SignalDefinition& s : *p.Signals) list.push_back(signalJSON(s));
    j["signals"] = std::move(list);
  } else {
    // The reader skips null, so an absent list is absent again after loading.
    j["signals"] = nullptr;
  }
  return dumpJSON(j, 2);
}

Result<DecoderProfile> ParseProfile(std::string_view text) {
  auto [profile, err] = readProfileJSON(text);
  // Only reading errors get this prefix; validation errors are passed on as they are.
  if (err) return {{}, errorf("profile JSON: {}", wrap(err))};
  if (Error invalid = ValidateProfile(profile)) return {{}, invalid};
  return {std::move(profile), {}};
}

Result<DecoderProfile> LoadProfile(const fs::path& path, const DecoderProfile& defaultProfile) {
  std::error_code ec;
  // Only a file that does not exist gives the default. If the status cannot be determined for
  // another reason, the code goes on and reports the failure to open.
  if (fs::status(path, ec).type() == fs::file_type::not_found) return {defaultProfile, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, errorf("nie można otworzyć pliku {}", utf8FromPath(path))};
  // One byte more than the limit tells an oversized file from one at the limit.
  std::string text(MaxProfileFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail flags, which is the normal case, so only
  // bad() counts as an error.
  if (in.bad()) return {{}, errorf("błąd odczytu pliku {}", utf8FromPath(path))};
  // Cut to the bytes really read; otherwise the zero filling would reach the parser. An oversized
  // file still has one byte too many and is refused by the size check.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseProfile(text);
}

Error SaveProfile(const fs::path& path, const DecoderProfile& profile) {
  // Validated before anything is written, so an invalid profile leaves the existing file
  // untouched.
  if (Error err = ValidateProfile(profile)) return err;
  return writeFileAtomic(path, ProfileJSON(profile), static_cast<fs::perms>(0644));
}

}  // namespace twk::multibrand
