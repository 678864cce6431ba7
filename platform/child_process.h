#pragma once
// Child programs started from an absolute path with an argument vector (never
// through a shell), their standard output and error collected as one stream.
// The child and every process it starts end with the run: a job object on
// Windows, a process group elsewhere.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"

namespace twk::platform {

struct ChildRun {
  std::filesystem::path program;       // absolute
  std::vector<std::string> arguments;  // after the program's own name, UTF-8
  std::chrono::milliseconds timeLimit{60000};
  std::size_t outputLimit = 1 << 20;   // bytes kept of the output; the rest is read and dropped
  bool hidden = false;                 // no console window (Windows)
  // Below normal priority, with everything it starts: a background job such
  // as printing must not take the processor from the window and the CAN reader.
  bool background = false;
};

struct ChildOutcome {
  int exitCode = 0;
  bool timedOut = false;  // ended at the time limit, with everything it started
  std::string output;
};

// Runs the program to its end or to the time limit. An error only when it could not be started.
Result<ChildOutcome> runChildProcess(const ChildRun& run);

// The command line that hands argv to a Windows program unchanged (each
// argument quoted the way the C runtime and CommandLineToArgvW read it back).
std::string windowsCommandLine(const std::vector<std::string>& argv);

}  // namespace twk::platform
