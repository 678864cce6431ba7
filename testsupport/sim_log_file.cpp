/*
 * Loads a simulator log as JSON and picks values out of it. A file that cannot be opened or parsed
 * gives nothing, so a polling caller can simply try again. The other functions work on the parsed
 * object and give -1 or an empty list when the array they look for is absent.
 */
#include "testsupport/sim_log_file.h"

#include <fmt/format.h>

#include <fstream>

namespace twk::testing {

std::optional<nlohmann::json> readSimLogFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions off, text cut short becomes a discarded value instead of throwing.
  nlohmann::json log = nlohmann::json::parse(in, nullptr, false);
  if (log.is_discarded() || !log.is_object()) return std::nullopt;
  return log;
}

int64_t latestCallTime(const nlohmann::json& log) {
  const auto calls = log.find("calls");
  if (calls == log.end() || !calls->is_array() || calls->empty()) return -1;
  return calls->back().value("time_us", int64_t{-1});
}

std::vector<std::string> sentFrames(const nlohmann::json& log, uint32_t id) {
  std::vector<std::string> out;
  const auto sent = log.find("sent");
  if (sent == log.end() || !sent->is_array()) return out;
  for (const auto& r : *sent)
    if (r.value("id", uint32_t{0}) == id) out.push_back(r.value("data", std::string()));
  return out;
}

std::vector<std::string> sentFrames(const nlohmann::json& log) {
  std::vector<std::string> out;
  const auto sent = log.find("sent");
  if (sent == log.end() || !sent->is_array()) return out;
  for (const auto& r : *sent) {
    // An id of 2016 with data "02 10 03" becomes "7E0 02 10 03".
    out.push_back(fmt::format("{:X} {}", r.value("id", uint32_t{0}), r.value("data", std::string())));
  }
  return out;
}

}  // namespace twk::testing
