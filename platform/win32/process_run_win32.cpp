// Hidden child processes with captured output and a time limit.
#include <windows.h>

#include <string>

#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

// Shared with the reader thread: runHiddenProcess may touch text only once that thread has ended.
struct PipeReader {
  HANDLE pipe;
  std::string text;
};

// Collects output until the read fails or returns nothing: when the last write end is closed, or
// when the read is cancelled.
DWORD WINAPI readPipe(LPVOID p) {
  auto* r = static_cast<PipeReader*>(p);
  char buffer[4096];
  DWORD n;
  while (ReadFile(r->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) r->text.append(buffer, n);
  return 0;
}

// A grandchild may hold the pipe open after the child ended: the read is then
// cancelled rather than waited for.
constexpr DWORD kReaderGraceMs = 2000;

}  // namespace

// Starts the program suspended, ties it to a job, then waits for it while a second thread drains
// its output. A failed start returns with started unset and the system's text in error; a timeout
// keeps the output read so far.
ProcessRun runHiddenProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds limit) {
  ProcessRun run;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) {
    run.error = systemErrorText(GetLastError());
    return run;
  }
  // Both ends were created inheritable, but the child needs only the write end.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);

  const std::wstring path = program.wstring();
  std::vector<std::string> argv = {utf8FromPath(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring commandLine = wide(windowsCommandLine(argv));

  // The child inherits its two handles only: no other inheritable handle of
  // ours (a test runner's output pipe, say) may outlive us in it.
  HANDLE inherited[2] = {outWrite, nul};
  // This first call only reports the size the list needs.
  SIZE_T attrSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::string attrBuffer(attrSize, '\0');
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
  // Without the NUL handle only the first entry is listed.
  const bool haveList = InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) &&
                        UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  nul != INVALID_HANDLE_VALUE ? sizeof inherited : sizeof(HANDLE),
                                                  nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = nul;
  si.StartupInfo.hStdOutput = outWrite;
  // Output and errors share one pipe, so they land in one text.
  si.StartupInfo.hStdError = outWrite;
  if (haveList) si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  // The path is passed apart from the command line, so a space in it cannot make Windows pick
  // another program. The command line has to be a writable buffer, as the call may change it.
  const BOOL ok = CreateProcessW(
      path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr, nullptr,
      &si.StartupInfo, &pi);
  // Read now, before the clean-up calls can overwrite it.
  const DWORD startError = ok ? 0 : GetLastError();
  if (haveList) DeleteProcThreadAttributeList(attrs);
  // While we held a write end ourselves, the reader would never see the end of the pipe.
  CloseHandle(outWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!ok) {
    CloseHandle(outRead);
    run.error = systemErrorText(startError);
    return run;
  }
  run.started = true;
  // The child dies with us: a query still running when the program quits must
  // not live on (holding the pipes of whoever started the program).
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, pi.hProcess)) {
      // Without a job the run goes on, only not tied to our own end.
      CloseHandle(job);
      job = nullptr;
    }
  }
  // The child runs its first instruction here, already in the job, so the processes it starts join
  // the job as well.
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  // Read during the wait, since a child that fills the pipe blocks until somebody empties it.
  PipeReader reader{outRead, {}};
  HANDLE readerThread = CreateThread(nullptr, 0, &readPipe, &reader, 0, nullptr);
  // From 0xFFFFFFFE ms (about 49.7 days) up the wait has no limit; 30 seconds gives 30000.
  const DWORD waitMs = limit.count() >= 0xFFFFFFFELL ? INFINITE : static_cast<DWORD>(limit.count());
  if (WaitForSingleObject(pi.hProcess, waitMs) != WAIT_OBJECT_0) {
    run.timedOut = true;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, kReaderGraceMs);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  // A terminated child reports 1, which a child may also return by itself; timedOut tells them
  // apart.
  run.exitCode = code;
  CloseHandle(pi.hProcess);
  if (readerThread) {
    if (WaitForSingleObject(readerThread, kReaderGraceMs) != WAIT_OBJECT_0) {
      CancelSynchronousIo(readerThread);
      // The thread writes into reader on this stack, so it must be gone before the text is moved
      // out.
      WaitForSingleObject(readerThread, INFINITE);
    }
    CloseHandle(readerThread);
  } else {
    readPipe(&reader);
  }
  CloseHandle(outRead);
  // Closing the last job handle also ends whatever the child left running in it.
  if (job) CloseHandle(job);
  run.output = std::move(reader.text);
  return run;
}

std::filesystem::path systemDirectory() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length; the path is then empty.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace twk::platform
