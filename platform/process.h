#pragma once
// Process-level services of the operating system.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace twk::platform {

// The command-line arguments after the program's own name, as UTF-8.
std::vector<std::string> commandLineArguments();

// Libraries bound by name are taken from the system folder only; called first
// thing in the entry.
void restrictLibrarySearchToSystem();

// Flushes the standard streams and ends the process at once, without running
// destructors of globals or joining threads.
[[noreturn]] void exitProcess(int code);

// The running executable's full path; empty when unknown.
std::filesystem::path executablePath();

// This process's identifier.
uint32_t currentProcessId();

// One process for good: an id is given to another process once its process
// has ended and nothing holds it; an id with its process's start time never.
struct ProcessIdentity {
  uint32_t id = 0;
  uint64_t startTime = 0;  // in the system's own units; 0 when unknown
};
ProcessIdentity currentProcessIdentity();

// An environment variable's value, nothing when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

// The user's home folder; empty when unknown.
std::filesystem::path userHomeDir();

// Waits until done() is true or the limit passed; on the window thread it keeps
// serving messages sent to its windows meanwhile (an owned message box of a
// task must not deadlock the wait). True when done() became true.
bool waitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What a hidden child process did: whether it started, whether it ran out of
// time (and was ended), its exit status and its standard output and error
// together, in the order written.
struct ProcessRun {
  bool started = false;
  bool timedOut = false;
  uint32_t exitCode = 0;
  std::string output;
  std::string error;  // why it did not start
};

// Runs a program by its full path with the arguments (UTF-8; quoted for the
// child's command line), hidden and without a console window; the child is
// ended when it runs longer than the limit.
ProcessRun runHiddenProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit);

// The system folder (System32); empty when unknown.
std::filesystem::path systemDirectory();

}  // namespace twk::platform
