#pragma once
// A worker's log lines go to its supervisor, the agent, which writes them:
// only the agent knows every token the connector accepted, and no worker is
// handed another run's. A line travels on the worker's log channel, a pipe of
// its own that nothing else in the worker writes to (a driver's output goes
// to standard error), as one line of JSON: the format and each value, texts
// from outside as they came (the first kOutsideTextReadBytes), neither
// scrubbed nor cut to their logged length yet. The agent stamps the time,
// scrubs the outside texts of every token it knows and writes the line as its
// own; the program's words and figures stand as the worker gave them.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "online/technical_log.h"

namespace twk {

// A longer line is no log line of ours.
inline constexpr std::size_t kForwardedLineBytes = 2 << 20;

struct LogForwarding {
  // The line for the supervisor, its line end included.
  static std::string encode(LogFormat format, std::span<const LogArg> args);
  // The line written to the log in dir, stamped now; false for a line that is
  // none of ours.
  static bool append(const std::filesystem::path& dir, std::string_view line);
  // What came on the channel that is no line of ours: its beginning, and how
  // many bytes it had, logged as a broken line.
  static void appendBroken(const std::filesystem::path& dir, std::string_view begin, std::size_t wholeBytes);
};

inline std::string encodeForwardedLogLine(LogFormat format, std::span<const LogArg> args) {
  return LogForwarding::encode(format, args);
}
// Writes the line whole to the log channel (standard error in a worker
// started without one).
void writeForwardedLogLine(std::string_view line);

// The supervisor's side of a worker's log channel, in the pieces it comes in:
// each line is written to the log in dir as it arrives, and one that is not a
// whole line of ours is logged as broken.
class WorkerLogStream {
 public:
  explicit WorkerLogStream(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void take(std::string_view piece);
  // The end of the channel: a line left without its end is broken.
  void finish();

 private:
  void line();

  std::filesystem::path dir_;
  std::string partial_;  // a line not ended yet, up to kForwardedLineBytes of it
  std::size_t partialBytes_ = 0;  // its whole length so far
};

}  // namespace twk
