#pragma once
// POSIX only (the native build): starting a program in a process group of its
// own, so that the group can be ended as a whole.
#ifndef _WIN32
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace twk::platform {

struct SpawnedGroup {
  pid_t pid = 0;
  int error = 0;  // errno of a failed start
};

// Starts program with the arguments after it; its standard input reads in (or
// /dev/null when in is -1), its output and error go to out and err. A log
// channel (log not -1) becomes its descriptor 3, named by the environment
// variable logVariable.
SpawnedGroup spawnInOwnGroup(const std::string& program, const std::vector<std::string>& arguments, int in, int out,
                             int err, int log = -1, const char* logVariable = nullptr);

// When the process started (field 22 of /proc/<pid>/stat, which an ended
// process that has not been waited for still has); 0 when unknown.
uint64_t processStartTime(pid_t pid);

}  // namespace twk::platform
#endif
