/*
 * Runs a program until it ends or its time is up and collects its standard output and error
 * through one pipe. The child starts suspended and enters a job before it is resumed, so that
 * processes it starts land in the job as well. One thread drains the pipe while the caller's
 * thread waits for the process. The job is then ended and the reader joined before the outcome is
 * returned.
 */
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide.h"

namespace twk::platform {

Result<ChildOutcome> runChildProcess(const ChildRun& run) {
  if (!run.program.is_absolute()) return {{}, errorf("program path is not absolute: {}", utf8FromPath(run.program))};
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  OwnedHandle readEnd, writeEnd, nul;
  if (!CreatePipe(&readEnd.h, &writeEnd.h, &inherit, 0)) return {{}, lastError("CreatePipe")};
  // The pipe was created with both ends inheritable; the child is to get the write end only.
  SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
  nul.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  // Everything the child starts stays in the job and ends with it.
  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.h) return {{}, lastError("CreateJobObject")};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Closing the last job handle ends its processes, so an early return leaves none of them
  // running.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  std::vector<std::string> argv = {utf8FromPath(run.program)};
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
  // CreateProcessW may write into its command line, so it gets a string of its own that can be
  // changed.
  std::wstring commandLine = wide(windowsCommandLine(argv));
  const std::wstring application = run.program.wstring();

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul.h;
  si.hStdOutput = writeEnd.h;
  si.hStdError = writeEnd.h;
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (run.hidden ? CREATE_NO_WINDOW : 0) |
                      (run.background ? BELOW_NORMAL_PRIORITY_CLASS : 0);
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si,
                      &pi)) {
    return {{}, errorf("nie można uruchomić {}: {}", argv[0], systemErrorText(GetLastError()))};
  }
  OwnedHandle process(pi.hProcess), thread(pi.hThread);
  // Set again: not every system takes the class from the creation flags.
  if (run.background) SetPriorityClass(process.h, BELOW_NORMAL_PRIORITY_CLASS);
  AssignProcessToJobObject(job.h, process.h);
  ResumeThread(thread.h);
  // While we hold a write end ourselves, the reader would never see the end of the pipe.
  writeEnd.reset();

  ChildOutcome outcome;
  std::mutex readerMu;
  std::condition_variable readerDone;
  bool finished = false;
  DWORD readerThreadId = 0;
  std::thread reader([&] {
    {
      std::lock_guard lock(readerMu);
      readerThreadId = GetCurrentThreadId();
    }
    char buffer[8192];
    DWORD n = 0;
    while (ReadFile(readEnd.h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      // Output past the limit is read and dropped, so the child never blocks on a full pipe. With
      // a limit of 10000 and 8192 bytes held, room is 1808; once the limit is reached it is 0.
      const std::size_t room = run.outputLimit - std::min(run.outputLimit, outcome.output.size());
      outcome.output.append(buffer, std::min<std::size_t>(room, n));
    }
    std::lock_guard lock(readerMu);
    finished = true;
    readerDone.notify_all();
  });
  const auto limit = run.timeLimit.count();
  // INFINITE would mean no limit at all, so a limit that large is cut to one millisecond less.
  const DWORD waitMs = limit >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(limit);
  if (WaitForSingleObject(process.h, waitMs) == WAIT_TIMEOUT) outcome.timedOut = true;
  // Ends the child at its limit, and whatever it left running in any case.
  TerminateJobObject(job.h, 1);
  WaitForSingleObject(process.h, 5000);
  DWORD code = 0;
  GetExitCodeProcess(process.h, &code);
  // After a timeout the code would only be the 1 given to TerminateJobObject, so exitCode keeps
  // its default.
  if (!outcome.timedOut) outcome.exitCode = static_cast<int>(code);
  job.reset();
  // The pipe ends once every process holding it is gone; a stuck one is cut off.
  {
    std::unique_lock lock(readerMu);
    // The reader needs this mutex to set finished. While it is held here with finished still
    // false, the thread cannot have ended, and its id still belongs to it.
    if (!readerDone.wait_for(lock, std::chrono::seconds(5), [&] { return finished; })) {
      OwnedHandle t(OpenThread(THREAD_TERMINATE, FALSE, readerThreadId));
      // Makes the blocked ReadFile fail, which ends the reader's loop and lets the join return.
      if (t.h) CancelSynchronousIo(t.h);
    }
  }
  // The reader appends to outcome without a lock, so outcome may only be moved out after the join.
  reader.join();
  return {std::move(outcome), {}};
}

}  // namespace twk::platform
