#pragma once
// A worker's log lines go to its supervisor, the agent, which writes them:
// only the agent knows every token the connector accepted, and no worker is
// handed another run's. A line travels on the worker's standard error as
// kForwardedLogPrefix and one line of JSON: the time, the format and each
// value, texts from outside as they came (the first kOutsideTextReadBytes),
// neither scrubbed nor cut to their logged length yet. The agent scrubs them
// of every token it knows and writes the line as its own.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "online/technical_log.h"

namespace twk {

inline constexpr std::string_view kForwardedLogPrefix = "\x1etwk-log ";
// A longer line is no log line of ours.
inline constexpr std::size_t kForwardedLineBytes = 2 << 20;
// What is kept of a worker's other output on standard error.
inline constexpr std::size_t kWorkerErrorTextBytes = 64 << 10;

struct LogForwarding {
  // The line for the supervisor, its line end included.
  static std::string encode(LogFormat format, std::span<const LogArg> args, TimePoint t);
  // The line written to the log in dir; false for a line that is none of ours.
  static bool append(const std::filesystem::path& dir, std::string_view line);
};

inline std::string encodeForwardedLogLine(LogFormat format, std::span<const LogArg> args, TimePoint t) {
  return LogForwarding::encode(format, args, t);
}
// Writes the line whole to this process's standard error.
void writeForwardedLogLine(std::string_view line);

// The supervisor's side of a worker's standard error, in the pieces it comes
// in: each log line of the worker is written to the log in dir as it arrives;
// the rest is kept, up to kWorkerErrorTextBytes, for the supervisor's own line.
class WorkerErrorStream {
 public:
  explicit WorkerErrorStream(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void take(std::string_view piece);
  // The end of the output: what was not a log line.
  std::string finish();

 private:
  void line(std::string_view text);
  void keep(std::string_view text);

  std::filesystem::path dir_;
  std::string partial_;  // a line not ended yet
  bool overlong_ = false;  // the line being read is past kForwardedLineBytes
  std::string other_;
};

}  // namespace twk
