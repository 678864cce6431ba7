#pragma once
// Starting a program with the system's elevation prompt ("runas") and waiting
// for its end. The program and its parameters are given apart, never as one
// shell text.
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/error.h"

namespace twk::platform {

struct ElevatedRun {
  std::filesystem::path program;  // absolute
  std::string parameters;         // the parameter text, already quoted; may be empty
  // A file held open for reading, with writing and deleting refused to
  // everyone else, from before the start until the program has ended (the
  // installer itself, or the package msiexec reads).
  std::filesystem::path heldFile;
};

// The program's exit status once it has ended; an error when it could not be
// started (the user declining the prompt among them).
Result<uint32_t> runElevatedAndWait(const ElevatedRun& run);

}  // namespace twk::platform
