#pragma once
// Windows tests under wine: programs of the host (the test servers in Python)
// started from inside the prefix, and files they write waited for.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace twk::testing {

// True when wine can start host programs here.
bool canRunHostPrograms();
// The host's name of a file of the prefix; empty when unknown.
std::string hostPath(const std::filesystem::path& p);
// Starts a host program (argv[0] a host path); waits for its end when wait is set.
bool runOnHost(std::vector<std::string> args, bool wait);
// Waits until the file exists or the limit passed, woken by its folder's changes.
bool waitForFile(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace twk::testing
