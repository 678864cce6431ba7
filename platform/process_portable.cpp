// The non-Windows side of the process services: used by the native build.
#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/posix_spawn_group.h"
#include "platform/process.h"

namespace twk::platform {

// Gives no arguments here, whatever the process was started with.
std::vector<std::string> commandLineArguments() { return {}; }

void restrictLibrarySearchToSystem() {}

// fflush(nullptr) writes out every open C output stream; _Exit then skips atexit handlers and
// destructors, so text still buffered in a C++ file stream is lost.
void exitProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// The error_code overload turns an unreadable link into an empty path instead of an exception.
std::filesystem::path executablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

// startTime is 0 when /proc gives no answer; such an identity rests on the id alone.
ProcessIdentity currentProcessIdentity() { return {currentProcessId(), processStartTime(getpid())}; }

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path userHomeDir() {
  const char* home = std::getenv("HOME");
  return home ? std::filesystem::path(home) : std::filesystem::path();
}

// Polls every 5 ms, as there are no window messages to serve. done() is tested before the clock,
// so a limit of 0 still tests it once, and a condition met during the last sleep counts as
// success.
bool waitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

ProcessRun runHiddenProcess(const std::filesystem::path& program, const std::vector<std::string>&,
                            std::chrono::milliseconds) {
  // started keeps its default false; error gives the caller the reason.
  ProcessRun run;
  run.error = "no Windows program can be started here: " + program.string();
  return run;
}

std::filesystem::path systemDirectory() { return {}; }

}  // namespace twk::platform
#endif
