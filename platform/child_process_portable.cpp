// Child programs on POSIX systems (the native build): posix_spawn into a
// process group of their own, so that the group can be ended as a whole.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/posix_spawn_group.h"

namespace twk::platform {
namespace {

void endGroup(pid_t group) { kill(-group, SIGKILL); }

constexpr int kBackgroundNice = 10;  // as Windows' below normal priority class is to normal

}  // namespace

Result<ChildOutcome> runChildProcess(const ChildRun& run) {
  if (!run.program.is_absolute()) return {{}, errorf("program path is not absolute: {}", utf8FromPath(run.program))};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {{}, errorf("pipe: {}", std::strerror(errno))};

  const std::string program = utf8FromPath(run.program);
  const auto [pid, spawnError] = spawnInOwnGroup(program, run.arguments, -1, fds[1], fds[1]);
  close(fds[1]);
  if (spawnError != 0) {
    close(fds[0]);
    return {{}, errorf("nie można uruchomić {}: {}", program, std::strerror(spawnError))};
  }
  // The whole group: what the child starts later inherits it.
  if (run.background) (void)setpriority(PRIO_PGRP, static_cast<id_t>(pid), kBackgroundNice);

  ChildOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + run.timeLimit;
  bool pipeOpen = true;
  int status = 0;
  char buffer[8192];
  const auto readAvailable = [&](int waitMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      pipeOpen = false;
      return;
    }
    const std::size_t room = run.outputLimit - std::min(run.outputLimit, outcome.output.size());
    outcome.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  };
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      endGroup(pid);
      waitpid(pid, &status, 0);
      outcome.timedOut = true;
      break;
    }
    if (pipeOpen) {
      readAvailable(20);
    } else {
      pollfd none{};
      poll(&none, 0, 20);
    }
  }
  // What the program wrote just before it ended, then whatever it left running goes too.
  while (pipeOpen) {
    const std::size_t before = outcome.output.size();
    readAvailable(0);
    if (outcome.output.size() == before) break;
  }
  endGroup(pid);
  close(fds[0]);
  if (!outcome.timedOut) outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {std::move(outcome), {}};
}

}  // namespace twk::platform
#endif
