/*
 * Turns scenario text into a JSON tree and reads typed values out of its objects, so that a
 * mismatch becomes an error text instead of an exception. Typed reads note the key they look up,
 * which is how finish() can tell a key nobody asked for; call it after the last read. Readers hold
 * plain pointers into the tree, so the parsed JSON must outlive them and their children. A child
 * shares the error of its parent, so whichever fails first decides what they all report.
 */
#include "sim/scenario_reader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/errorf.h"
#include "common/hex.h"

namespace twk::sim {
using json = nlohmann::json;

namespace {

std::optional<uint64_t> parseUnsigned(const json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // The parser stores non-negative integers as unsigned, so a parsed number that gets here is
  // negative and refused; a signed value built in code may still be zero or more.
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i >= 0) return static_cast<uint64_t>(i);
    return std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  const std::string s = v.get<std::string>();
  if (s.empty()) return std::nullopt;
  // A bare "0x" is too short to count as hex and then fails on the x as a decimal digit. "0x7E8"
  // starts at index 2 and builds 7, 126, 2024.
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  uint64_t out = 0;
  for (std::size_t i = hex ? 2 : 0; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    out = out * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Checked after each digit, so out is at most 0xFFFFFFFF before the next step and the
    // multiplication by 16 cannot wrap 64 bits, however long the text is.
    if (out > 0xFFFFFFFFull) return std::nullopt;
  }
  return out;
}

}  // namespace

// The tree is returned in a shared pointer because readers only point into it: the caller has to
// keep it while any reader is in use.
Result<std::shared_ptr<json>> parseScenarioJSON(std::string_view text) {
  auto j = std::make_shared<json>(json::parse(text, nullptr, false));
  if (j->is_discarded()) {
    // Parse again with exceptions only to learn where it broke; nothing escapes.
    try {
      const json again = json::parse(text);
      (void)again;
    } catch (const json::exception& e) {
      return {nullptr, errorf("invalid JSON: {}", e.what())};
    }
    return {nullptr, Error("invalid JSON")};
  }
  if (!j->is_object()) return {nullptr, Error("must be a JSON object")};
  return {j, {}};
}

// A value that is no object is recorded as a fault rather than thrown. The reader stays usable,
// because has() tests for an object before each lookup.
ScenarioReader::ScenarioReader(const json& object, std::string path)
    : json_(&object), path_(std::move(path)), error_(std::make_shared<Error>()) {
  if (!object.is_object()) fail("must be an object");
}

void ScenarioReader::fail(const std::string& what) {
  if (!*error_) *error_ = Error(path_.empty() ? what : path_ + ": " + what);
}

void ScenarioReader::failAt(const char* key, const std::string& what) {
  if (!*error_) *error_ = Error(at(key) + ": " + what);
}

// The order of the tests matters: the const operator[] of the JSON library must not be used with a
// key that is absent.
bool ScenarioReader::has(const char* key) const { return json_->is_object() && json_->contains(key) && !(*json_)[key].is_null(); }

bool ScenarioReader::isNull(const char* key) {
  read_.insert(key);
  return json_->is_object() && json_->contains(key) && (*json_)[key].is_null();
}

// Notes the key even when it is absent or null, then gives a pointer into the tree, or nullptr for
// both of those cases.
const json* ScenarioReader::value(const char* key) {
  read_.insert(key);
  if (!has(key)) return nullptr;
  return &(*json_)[key];
}

uint32_t ScenarioReader::u32(const char* key, uint32_t otherwise) { return optionalU32(key).value_or(otherwise); }

// Empty for an absent key and for a bad value alike; only the recorded error tells them apart.
std::optional<uint32_t> ScenarioReader::optionalU32(const char* key) {
  const json* v = value(key);
  if (!v) return std::nullopt;
  const auto n = parseUnsigned(*v);
  if (!n) {
    failAt(key, "not a whole number from 0 to 0xFFFFFFFF: " + v->dump());
    return std::nullopt;
  }
  return static_cast<uint32_t>(*n);
}

// One bad item discards the whole list, so a caller never works with a list that is partly read.
// An absent key gives an empty list without a fault.
std::vector<uint32_t> ScenarioReader::listOfU32(const char* key) {
  const json* v = value(key);
  std::vector<uint32_t> out;
  if (!v) return out;
  if (!v->is_array()) {
    failAt(key, "not a list: " + v->dump());
    return out;
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    const auto n = parseUnsigned((*v)[i]);
    if (!n) {
      failAt(key, "item " + std::to_string(i) + " is not a whole number: " + (*v)[i].dump());
      return {};
    }
    out.push_back(static_cast<uint32_t>(*n));
  }
  return out;
}

double ScenarioReader::number(const char* key, double otherwise) {
  const json* v = value(key);
  if (!v) return otherwise;
  if (!v->is_number()) {
    failAt(key, "not a number: " + v->dump());
    return otherwise;
  }
  return v->get<double>();
}

bool ScenarioReader::flag(const char* key, bool otherwise) {
  const json* v = value(key);
  if (!v) return otherwise;
  if (!v->is_boolean()) {
    failAt(key, "not true or false: " + v->dump());
    return otherwise;
  }
  return v->get<bool>();
}

std::string ScenarioReader::text(const char* key, std::string otherwise) {
  return optionalText(key).value_or(std::move(otherwise));
}

std::optional<std::string> ScenarioReader::optionalText(const char* key) {
  const json* v = value(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    failAt(key, "not a text: " + v->dump());
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::vector<uint8_t> ScenarioReader::bytes(const char* key) {
  const json* v = value(key);
  if (!v) return {};
  std::optional<std::vector<uint8_t>> b;
  // b stays empty when the value is not text, so a wrong type and unreadable hex end in the same
  // fault below.
  if (v->is_string()) b = parseHexBytes(v->get<std::string>());
  if (!b) {
    failAt(key, "not hex bytes: " + v->dump());
    return {};
  }
  return *b;
}

std::vector<std::vector<uint8_t>> ScenarioReader::listOfBytes(const char* key) {
  const json* v = value(key);
  if (!v) return {};
  std::vector<std::vector<uint8_t>> out;
  if (v->is_string()) {
    // A single text counts as a list of one. If its hex is bad, bytes() records the fault and an
    // empty entry is added.
    out.push_back(bytes(key));
    return out;
  }
  if (!v->is_array()) {
    failAt(key, "not hex bytes or a list of them: " + v->dump());
    return {};
  }
  for (std::size_t i = 0; i < v->size(); ++i) {
    const json& item = (*v)[i];
    std::optional<std::vector<uint8_t>> b;
    if (item.is_string()) b = parseHexBytes(item.get<std::string>());
    if (!b) {
      failAt(key, "item " + std::to_string(i) + " is not hex bytes: " + item.dump());
      return {};
    }
    out.push_back(std::move(*b));
  }
  return out;
}

SimTime ScenarioReader::millis(const char* key, SimTime otherwise) { return optionalMillis(key).value_or(otherwise); }

// Absence is tested first because number() would hide it behind its default. A value of the wrong
// type makes number() record its own fault and return -1; that fails the range test too, but the
// second message is ignored since the first is kept.
std::optional<SimTime> ScenarioReader::optionalMillis(const char* key) {
  if (!has(key)) {
    read_.insert(key);
    return std::nullopt;
  }
  // Bounded so that every time the simulation adds up stays far inside 64 bits
  // of microseconds: a huge offset must not turn into an endless burst of frames.
  constexpr double kMostMillis = 30.0 * 24 * 3600 * 1000;
  const double ms = number(key, -1);
  if (!(ms >= 0 && ms <= kMostMillis)) {
    failAt(key, "not a time in milliseconds from 0 to 2592000000 (30 days)");
    return std::nullopt;
  }
  // Rounds to whole microseconds: 1.5 ms becomes 1500, and 0.0004 ms becomes 0.
  return SimTime(static_cast<int64_t>(std::llround(ms * 1000.0)));
}

std::vector<ScenarioReader> ScenarioReader::objects(const char* key) {
  const json* v = value(key);
  std::vector<ScenarioReader> out;
  if (!v) return out;
  if (v->is_object()) {
    out.emplace_back(*v, at(key));
  } else if (v->is_array()) {
    for (std::size_t i = 0; i < v->size(); ++i) out.emplace_back((*v)[i], at(key) + "[" + std::to_string(i) + "]");
  } else {
    failAt(key, "not an object or a list of objects");
    return out;
  }
  // Adopted in list order, so when several items are not objects the one with the lowest index is
  // reported.
  for (auto& r : out) adopt(r);
  return out;
}

ScenarioReader ScenarioReader::object(const char* key) {
  // Stands in for an absent key, so the child's reads give their defaults and its finish() finds
  // no unknown keys. It is static because the child keeps a pointer to it.
  static const json empty = json::object();
  const json* v = value(key);
  ScenarioReader r(v ? *v : empty, at(key));
  adopt(r);
  return r;
}

void ScenarioReader::adopt(ScenarioReader& child) {
  // The child's constructor may have failed already, into an error of its own. That has to be
  // copied up before the pointer is replaced, or it would be lost.
  if (*child.error_ && !*error_) *error_ = *child.error_;
  child.error_ = error_;
}

// Looks only at the keys of this object; a child must be finished itself to have its own keys
// checked. Keys come in sorted order, so with several unknown ones the alphabetically first is
// named.
Error ScenarioReader::finish() {
  if (*error_) return *error_;
  if (json_->is_object()) {
    for (const auto& [key, v] : json_->items()) {
      if ((!key.empty() && key[0] == '_') || v.is_null()) continue;
      if (!read_.count(key)) {
        failAt(key.c_str(), "unknown key");
        return *error_;
      }
    }
  }
  return {};
}

}  // namespace twk::sim
