/*
 * Starts a program through posix_spawn in a new process group, with its descriptors wired up by
 * file actions that run in the child. A failed start is reported as an error number in the result,
 * not thrown. A separate function reads a process's start time from /proc, which together with the
 * pid tells apart two processes that were given the same id.
 */
#ifndef _WIN32
#include "platform/posix_spawn_group.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace twk::platform {

SpawnedGroup spawnInOwnGroup(const std::string& program, const std::vector<std::string>& arguments, int in, int out,
                             int err, int log, const char* logVariable) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With no input given, the child reads an immediate end of file instead of sharing our own
  // standard input.
  if (in < 0) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  else posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // Our environment, with the channel's name in place of any inherited one.
  std::vector<std::string> env;
  if (log >= 0) {
    posix_spawn_file_actions_adddup2(&actions, log, 3);
    const std::string name = std::string(logVariable) + "=";
    // The = at the end of name keeps variables that merely begin alike: for LOG=, an inherited
    // LOG=5 is dropped and LOGFILE=x stays.
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).substr(0, name.size()) != name) env.emplace_back(*e);
    }
    env.push_back(name + "3");
  }
  std::vector<char*> cenv;
  // These pointers lead into env's strings, so env must not change until the spawn is done.
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 asks for a new group whose id is the child's own pid, so a signal to -pid reaches the
  // whole group.
  posix_spawnattr_setpgroup(&attr, 0);

  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  SpawnedGroup g;
  g.error = posix_spawn(&g.pid, program.c_str(), &actions, &attr, cargv.data(), log >= 0 ? cenv.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return g;
}

uint64_t processStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The name in parentheses may hold blanks: the fields are counted after it.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int n = 3; fields >> field; ++n) {
    if (n == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

}  // namespace twk::platform
#endif
