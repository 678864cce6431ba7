#pragma once
// Worker processes of the program itself: started from an absolute path with
// fixed arguments, hidden, inheriting only their three standard pipe ends and
// the write end of their log channel, fed
// their input from a thread of its own, with standard output and error
// collected apart under their own caps. On Windows each worker sits in a job
// object whose handle we hold, so it ends with us whatever way we end; on
// POSIX systems in a process group of its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace twk::platform {

struct WorkerRun {
  std::filesystem::path program;  // absolute
  std::vector<std::string> arguments;
  std::string input;  // written to its standard input, which is then closed
  std::optional<std::chrono::milliseconds> deadline;  // then the worker and all it started are ended
  std::size_t outputLimit = 1 << 20;  // bytes kept; the rest is read and dropped
  std::size_t errorLimit = 64 << 10;
  // When set, the worker gets a pipe of its own for its log lines, named to it
  // by kWorkerLogChannelVariable; what comes on it goes here in the pieces it
  // is read in, as they come (from a thread of the call's own). Nothing else
  // the worker runs writes there: a driver's output goes to standard error.
  std::function<void(std::string_view piece)> onLog;
  // Runs once the worker and every process it started have ended, while the
  // worker is still held: its identity then names it and no other process.
  std::function<void(const ProcessIdentity& worker)> whenEnded;
};

struct WorkerOutcome {
  bool started = false;
  std::string startError;  // why it did not start
  bool timedOut = false;
  int exitCode = 0;
  std::string output;
  std::string error;
};

WorkerOutcome runWorkerProcess(const WorkerRun& run);

// In a worker: keeps the real standard output for the envelope alone and
// points standard output (of the C runtime and of the system) at standard
// error, so that whatever a driver prints cannot reach the envelope.
class EnvelopeOutput {
 public:
  EnvelopeOutput();
  ~EnvelopeOutput();
  EnvelopeOutput(const EnvelopeOutput&) = delete;
  EnvelopeOutput& operator=(const EnvelopeOutput&) = delete;
  // Writes all of text to the kept standard output; false on failure.
  bool write(std::string_view text);

 private:
  std::intptr_t kept_ = -1;
};

// The environment variable that names the log channel to a worker.
inline constexpr const char* kWorkerLogChannelVariable = "TWK_WORKER_LOG_CHANNEL";

// In a worker, first thing: takes the log channel its supervisor gave it, if
// any, out of the environment and out of reach of the processes it starts.
// False when there is none.
bool takeWorkerLogChannel();
// Writes all of text to the channel; false without one or on failure.
bool writeWorkerLogChannel(std::string_view text);

// Reads standard input up to the limit (the rest is left unread).
std::string readStandardInput(std::size_t limit);

}  // namespace twk::platform
