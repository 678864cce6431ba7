#include "online/log_forwarding.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "common/base64.h"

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

std::string LogForwarding::encode(LogFormat format, std::span<const LogArg> args, TimePoint t) {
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
  const json line = {
      {"t", std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count()},
      {"f", base64Text(format.text)},
      {"a", std::move(values)},
  };
  std::string out(kForwardedLogPrefix);
  out += line.dump(-1, ' ', true, json::error_handler_t::replace);
  out += '\n';
  return out;
}

bool LogForwarding::append(const std::filesystem::path& dir, std::string_view line) {
  if (line.substr(0, kForwardedLogPrefix.size()) != kForwardedLogPrefix) return false;
  const json j = json::parse(line.substr(kForwardedLogPrefix.size()), nullptr, false);
  if (!j.is_object() || !j.contains("t") || !j["t"].is_number_integer() || !j.contains("a") || !j["a"].is_array())
    return false;
  const std::optional<std::string> format = j.contains("f") ? textOfBase64(j["f"]) : std::nullopt;
  if (!format) return false;
  std::vector<LogArg> args;
  // The worker's words are the program's, but they came through a pipe: they
  // are scrubbed of every token the agent knows as well.
  for (const json& v : j["a"]) {
    if (!v.is_array() || v.size() < 2 || !v[0].is_string()) return false;
    const std::string& kind = v[0].get_ref<const std::string&>();
    if (kind == "i" && v[1].is_number_integer()) {
      args.push_back(LogArg(v[1].get<int64_t>()));
    } else if (kind == "u" && v[1].is_number_unsigned()) {
      args.push_back(LogArg(v[1].get<uint64_t>()));
    } else if (kind == "d" && v[1].is_number()) {
      args.push_back(LogArg(v[1].get<double>()));
    } else if (kind == "t") {
      const auto text = textOfBase64(v[1]);
      if (!text) return false;
      args.push_back(LogArg(LogArg::Kind::Text, redactLogSecrets(*text), 0));
    } else if (kind == "o" && v.size() == 3 && v[2].is_number_unsigned()) {
      auto text = textOfBase64(v[1]);
      if (!text) return false;
      const std::size_t whole = std::max<std::size_t>(v[2].get<std::size_t>(), text->size());
      if (text->size() > kOutsideTextReadBytes) text->resize(kOutsideTextReadBytes);
      args.push_back(LogArg(LogArg::Kind::Outside, std::move(*text), whole));
    } else {
      return false;
    }
  }
  const std::string words = redactLogSecrets(*format);
  const TimePoint t{std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(j["t"].get<int64_t>()))};
  appendTechnicalLogLine(dir, formatLogLine(LogFormat(LogFormat::Forwarded{}, words), args), t);
  return true;
}

void writeForwardedLogLine(std::string_view line) {
  static std::mutex mu;
  const std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void WorkerErrorStream::take(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    if (!overlong_) {
      if (partial_.size() + part.size() > kForwardedLineBytes) {
        // No line of ours is that long: what came so far is kept as other output.
        partial_.append(part.substr(0, kForwardedLineBytes - partial_.size()));
        keep(partial_);
        partial_.clear();
        overlong_ = true;
      } else {
        partial_.append(part);
      }
    }
    if (end == std::string_view::npos) return;
    if (!overlong_) line(partial_);
    partial_.clear();
    overlong_ = false;
    piece.remove_prefix(end + 1);
  }
}

std::string WorkerErrorStream::finish() {
  if (!overlong_ && !partial_.empty()) line(partial_);
  partial_.clear();
  overlong_ = false;
  return std::move(other_);
}

void WorkerErrorStream::line(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // A driver's output without its line end may stand before a log line.
  const std::size_t at = text.find(kForwardedLogPrefix);
  if (at == std::string_view::npos) {
    keep(text);
    keep("\n");
    return;
  }
  if (at > 0) {
    keep(text.substr(0, at));
    keep("\n");
  }
  if (!LogForwarding::append(dir_, text.substr(at))) {
    keep(text.substr(at));
    keep("\n");
  }
}

void WorkerErrorStream::keep(std::string_view text) {
  const std::size_t room = kWorkerErrorTextBytes - std::min(kWorkerErrorTextBytes, other_.size());
  other_.append(text.substr(0, room));
}

}  // namespace twk
