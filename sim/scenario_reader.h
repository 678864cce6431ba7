#pragma once
// Reads the values of one scenario object with the place of any fault in the
// error text ("buses[0].nodes[2].frames[1].id: ..."). The first fault is
// kept and later reads give their defaults, so a reader checks once at the
// end. Identifiers and bytes may be written as numbers or as text ("0x7E8",
// "22 F1 90"); keys beginning with "_" are comments.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/node.h"

namespace twk::sim {

class ScenarioReader {
 public:
  ScenarioReader(const nlohmann::json& object, std::string path);

  bool has(const char* key) const;   // present and not null
  bool isNull(const char* key);      // present as null
  uint32_t u32(const char* key, uint32_t otherwise);
  std::optional<uint32_t> optionalU32(const char* key);
  std::vector<uint32_t> listOfU32(const char* key);
  double number(const char* key, double otherwise);
  bool flag(const char* key, bool otherwise);
  std::string text(const char* key, std::string otherwise);
  std::optional<std::string> optionalText(const char* key);
  // Hex text; a list of them with listOfBytes.
  std::vector<uint8_t> bytes(const char* key);
  std::vector<std::vector<uint8_t>> listOfBytes(const char* key);
  // Milliseconds, fractions allowed.
  SimTime millis(const char* key, SimTime otherwise);
  std::optional<SimTime> optionalMillis(const char* key);
  // The objects of an array, or the one object.
  std::vector<ScenarioReader> objects(const char* key);
  ScenarioReader object(const char* key);
  // The value itself (for a node type of another folder that reads its own way).
  const nlohmann::json& raw() const { return *json_; }

  void fail(const std::string& what);
  // The first fault, or an unknown key (a likely typo) when there was none;
  // it becomes the fault of the readers this one came from too.
  Error finish();
  // The first fault so far, keys not checked.
  Error firstError() const { return *error_; }
  const std::string& path() const { return path_; }

 private:
  const nlohmann::json* value(const char* key);
  void adopt(ScenarioReader& child);
  void failAt(const char* key, const std::string& what);
  std::string at(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  const nlohmann::json* json_;
  std::string path_;
  std::set<std::string> read_;
  std::shared_ptr<Error> error_;  // shared with child readers: one first fault
};

// A JSON text parsed, or the parser's error.
Result<std::shared_ptr<nlohmann::json>> parseScenarioJSON(std::string_view text);

}  // namespace twk::sim
