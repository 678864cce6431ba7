#pragma once
// Process-level services of the operating system.
#include <chrono>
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

// An environment variable's value, nothing when it is not set.
std::optional<std::string> environmentVariable(const std::string& name);

// The user's home folder; empty when unknown.
std::filesystem::path userHomeDir();

// Waits until done() is true or the limit passed; on the window thread it keeps
// serving messages sent to its windows meanwhile (an owned message box of a
// task must not deadlock the wait). True when done() became true.
bool waitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace twk::platform
