/*
 * Carries a worker's log calls to its supervisor as lines of JSON and writes them into the log
 * there. On the worker's side encode builds the line and writeForwardedLogLine sends it whole. On
 * the supervisor's side WorkerLogStream joins the pieces it reads into lines and gives each to
 * append, which checks and rebuilds the values; a refused line goes to appendBroken instead.
 */
#include "online/log_forwarding.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "common/base64.h"
#include "platform/worker_process.h"

namespace twk {
namespace {

using nlohmann::json;

std::string base64Text(std::string_view text) {
  return base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> textOfBase64(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const auto bytes = base64Decode(j.get_ref<const std::string&>());
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// Each value carries a letter for its kind, so append can rebuild the same LogArg. A signed 5
// travels as ["i",5]; an outside text adds its whole length as a third element.
std::string LogForwarding::encode(LogFormat format, std::span<const LogArg> args) {
  json values = json::array();
  for (const LogArg& a : args) {
    switch (a.kind()) {
      case LogArg::Kind::Signed: values.push_back({"i", a.signedValue()}); break;
      case LogArg::Kind::Unsigned: values.push_back({"u", a.unsignedValue()}); break;
      case LogArg::Kind::Real: values.push_back({"d", a.realValue()}); break;
      case LogArg::Kind::Text: values.push_back({"t", base64Text(a.text())}); break;
      case LogArg::Kind::Outside: values.push_back({"o", base64Text(a.text()), a.outsideBytes()}); break;
    }
  }
  const json line = {{"f", base64Text(format.text)}, {"a", std::move(values)}};
  // No indent and ASCII escapes keep the JSON free of raw line breaks, so the one added below is
  // the only one and ends the line.
  std::string out = line.dump(-1, ' ', true, json::error_handler_t::replace);
  out += '\n';
  return out;
}

// Nothing is written until every value has passed, so after false the caller can log the line as
// broken without a half-written twin.
bool LogForwarding::append(const std::filesystem::path& dir, std::string_view line) {
  // With exceptions off, bad JSON gives a discarded value, which is no object and fails the next
  // check.
  const json j = json::parse(line, nullptr, false);
  if (!j.is_object() || !j.contains("a") || !j["a"].is_array()) return false;
  const std::optional<std::string> format = j.contains("f") ? textOfBase64(j["f"]) : std::nullopt;
  if (!format) return false;
  std::vector<LogArg> args;
  // Only the texts from outside are scrubbed: the format and the program's
  // words are the worker's own and stand as written, whatever token equals them.
  for (const json& v : j["a"]) {
    if (!v.is_array() || v.size() < 2 || !v[0].is_string()) return false;
    const std::string& kind = v[0].get_ref<const std::string&>();
    // A signed 5 is parsed back as an unsigned number; is_number_integer accepts both.
    if (kind == "i" && v[1].is_number_integer()) {
      args.push_back(LogArg(v[1].get<int64_t>()));
    } else if (kind == "u" && v[1].is_number_unsigned()) {
      args.push_back(LogArg(v[1].get<uint64_t>()));
    } else if (kind == "d" && v[1].is_number()) {
      args.push_back(LogArg(v[1].get<double>()));
    } else if (kind == "t") {
      auto text = textOfBase64(v[1]);
      if (!text) return false;
      args.push_back(LogArg(LogArg::Kind::Text, std::move(*text), 0));
    } else if (kind == "o" && v.size() == 3 && v[2].is_number_unsigned()) {
      auto text = textOfBase64(v[1]);
      if (!text) return false;
      // The length is taken before the cut below and is never less than the text that came: 300
      // bytes announced as 10 count as 300.
      const std::size_t whole = std::max<std::size_t>(v[2].get<std::size_t>(), text->size());
      if (text->size() > kOutsideTextReadBytes) text->resize(kOutsideTextReadBytes);
      args.push_back(LogArg(LogArg::Kind::Outside, std::move(*text), whole));
    } else {
      return false;
    }
  }
  appendTechnicalLogLine(dir, formatLogLine(LogFormat(LogFormat::Forwarded{}, *format), args));
  return true;
}

void LogForwarding::appendBroken(const std::filesystem::path& dir, std::string_view begin, std::size_t wholeBytes) {
  // The text goes in as an outside value, not as format, so braces in it are not read as places.
  const LogArg text(LogArg::Kind::Outside, std::string(begin.substr(0, kOutsideTextReadBytes)),
                    std::max(wholeBytes, begin.size()));
  appendTechnicalLogLine(dir, formatLogLine("worker log line broken: {}", std::span<const LogArg>(&text, 1)));
}

void writeForwardedLogLine(std::string_view line) {
  static std::mutex mu;
  // Keeps lines of several threads from mixing.
  const std::lock_guard lock(mu);
  if (platform::writeWorkerLogChannel(line)) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void WorkerLogStream::take(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    // Keeps only what still fits, while partialBytes_ counts everything: with 2097150 bytes held,
    // a part of 10 adds 2 and the count becomes 2097160, which line() sees as too long.
    partial_.append(part.substr(0, kForwardedLineBytes - std::min(kForwardedLineBytes, partial_.size())));
    partialBytes_ += part.size();
    if (end == std::string_view::npos) return;
    line();
    piece.remove_prefix(end + 1);
  }
}

void WorkerLogStream::finish() {
  // A count of zero means the channel ended right after a line break, and nothing is logged.
  if (partialBytes_ > 0) line();
}

void WorkerLogStream::line() {
  if (partialBytes_ > kForwardedLineBytes || !LogForwarding::append(dir_, partial_))
    LogForwarding::appendBroken(dir_, partial_, partialBytes_);
  partial_.clear();
  partialBytes_ = 0;
}

}  // namespace twk
