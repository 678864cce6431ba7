// Worker processes on POSIX systems (the native build): posix_spawn into a
// process group of their own, so that the deadline ends the group as a whole.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/path_text.h"
#include "platform/posix_spawn_group.h"
#include "platform/worker_process.h"

namespace twk::platform {
namespace {

void appendCapped(std::string& to, const char* data, std::size_t n, std::size_t limit) {
  const std::size_t room = limit - std::min(limit, to.size());
  to.append(data, std::min(room, n));
}

}  // namespace

WorkerOutcome runWorkerProcess(const WorkerRun& run) {
  WorkerOutcome out;
  if (!run.program.is_absolute()) {
    out.startError = "program path is not absolute";
    return out;
  }
  int in[2], o[2], e[2], l[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0) {
    out.startError = std::strerror(errno);
    return out;
  }
  const auto closeBoth = [](int* p) {
    for (int i = 0; i < 3; ++i) {
      if (p[i] >= 0) close(p[i]);
    }
  };
  if (pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0 || (run.onLog && pipe2(l, O_CLOEXEC) != 0)) {
    out.startError = std::strerror(errno);
    closeBoth(in);
    return out;
  }
  const auto [pid, spawnError] =
      spawnInOwnGroup(utf8FromPath(run.program), run.arguments, in[0], o[1], e[1], l[1], kWorkerLogChannelVariable);
  close(in[0]);
  close(o[1]);
  close(e[1]);
  if (l[1] >= 0) close(l[1]);
  if (spawnError != 0) {
    close(in[1]);
    close(o[0]);
    close(e[0]);
    if (l[0] >= 0) close(l[0]);
    out.startError = std::strerror(spawnError);
    return out;
  }
  out.started = true;
  // A worker that never reads must not block us: its input has a writer of its own.
  std::thread writer([fd = in[1], &input = run.input] {
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });

  const auto deadline = run.deadline ? std::optional(std::chrono::steady_clock::now() + *run.deadline) : std::nullopt;
  pollfd fds[3] = {{o[0], POLLIN, 0}, {e[0], POLLIN, 0}, {l[0], POLLIN, 0}};
  int open = l[0] >= 0 ? 3 : 2;
  char buffer[8192];
  // The worker's end is seen without waiting for it: until it is waited for,
  // its id (and its group's) is given to no other process.
  bool ended = false;
  while (open > 0 || !ended) {
    if (deadline && std::chrono::steady_clock::now() >= *deadline && !out.timedOut) {
      out.timedOut = true;
      kill(-pid, SIGKILL);
    }
    siginfo_t info{};
    if (!ended && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      ended = true;
    if (open == 0) {
      pollfd none{};
      poll(&none, 0, 10);
      continue;
    }
    if (poll(fds, 3, 20) <= 0) {
      // The worker is gone but something it started still holds a pipe: that one goes too.
      if (ended) kill(-pid, SIGKILL);
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      if (i == 2) run.onLog(std::string_view(buffer, static_cast<std::size_t>(n)));
      else appendCapped(i == 0 ? out.output : out.error, buffer, static_cast<std::size_t>(n),
                        i == 0 ? run.outputLimit : run.errorLimit);
    }
  }
  // Whatever else of the group still runs is killed, and dies before it runs again.
  kill(-pid, SIGKILL);
  writer.join();
  if (run.whenEnded) run.whenEnded({static_cast<uint32_t>(pid), processStartTime(pid)});
  int status = 0;
  waitpid(pid, &status, 0);
  if (!out.timedOut) out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

EnvelopeOutput::EnvelopeOutput() {
  std::fflush(stdout);
  kept_ = dup(1);
  if (kept_ >= 0) fcntl(static_cast<int>(kept_), F_SETFD, FD_CLOEXEC);
  dup2(2, 1);
}

EnvelopeOutput::~EnvelopeOutput() {
  if (kept_ >= 0) close(static_cast<int>(kept_));
}

bool EnvelopeOutput::write(std::string_view text) {
  if (kept_ < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(static_cast<int>(kept_), text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {
std::atomic<int> logChannel{-1};
}  // namespace

bool takeWorkerLogChannel() {
  const char* v = std::getenv(kWorkerLogChannelVariable);
  if (!v) return false;
  const int fd = std::atoi(v);
  unsetenv(kWorkerLogChannelVariable);
  struct stat st{};
  if (fd < 3 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  logChannel.store(fd);
  return true;
}

bool writeWorkerLogChannel(std::string_view text) {
  const int fd = logChannel.load();
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string readStandardInput(std::size_t limit) {
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = read(0, buffer, std::min(sizeof buffer, limit - text.size()));
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace twk::platform
#endif
