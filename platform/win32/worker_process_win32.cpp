#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/win32/wide.h"
#include "platform/worker_process.h"

namespace twk::platform {
namespace {

struct PipeCollector {
  HANDLE pipe = nullptr;
  std::size_t limit = 0;
  std::string text;
};

DWORD WINAPI collectPipe(LPVOID p) {
  auto* c = static_cast<PipeCollector*>(p);
  char buffer[8192];
  DWORD n = 0;
  while (ReadFile(c->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    const std::size_t room = c->limit - std::min(c->limit, c->text.size());
    c->text.append(buffer, std::min<std::size_t>(room, n));
  }
  return 0;
}

struct InputFeeder {
  HANDLE pipe = nullptr;
  const std::string* input = nullptr;
};

DWORD WINAPI feedInput(LPVOID p) {
  auto* f = static_cast<InputFeeder*>(p);
  std::size_t done = 0;
  while (done < f->input->size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(f->input->size() - done, 1 << 16));
    if (!WriteFile(f->pipe, f->input->data() + done, chunk, &n, nullptr) || n == 0) break;
    done += n;
  }
  CloseHandle(f->pipe);
  f->pipe = nullptr;
  return 0;
}

// A thread that does not end in time has its blocking call cut off.
void finishThread(HANDLE thread, DWORD graceMs) {
  if (!thread) return;
  if (WaitForSingleObject(thread, graceMs) != WAIT_OBJECT_0) {
    CancelSynchronousIo(thread);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
}

constexpr DWORD kGraceMs = 5000;

}  // namespace

WorkerOutcome runWorkerProcess(const WorkerRun& run) {
  WorkerOutcome out;
  if (!run.program.is_absolute()) {
    out.startError = "program path is not absolute";
    return out;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  const bool pipes = CreatePipe(&inRead, &inWrite, &sa, 0) && CreatePipe(&outRead, &outWrite, &sa, 0) &&
                     CreatePipe(&errRead, &errWrite, &sa, 0);
  for (HANDLE ours : {inWrite, outRead, errRead}) {
    if (ours) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  const auto closeAll = [&] {
    for (HANDLE* h : {&inRead, &inWrite, &outRead, &outWrite, &errRead, &errWrite}) {
      if (*h) CloseHandle(*h);
      *h = nullptr;
    }
  };
  if (!pipes) {
    out.startError = systemErrorText(GetLastError());
    closeAll();
    return out;
  }

  std::vector<std::string> argv = {utf8FromPath(run.program)};
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
  std::wstring commandLine = wide(windowsCommandLine(argv));
  const std::wstring application = run.program.wstring();

  // Exactly the three pipe ends are inherited: no listener socket, no other pipe.
  HANDLE inherited[3] = {inRead, outWrite, errWrite};
  SIZE_T attrSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::string attrBuffer(attrSize, '\0');
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) ||
      !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                                 nullptr)) {
    out.startError = systemErrorText(GetLastError());
    closeAll();
    return out;
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) {
    out.startError = systemErrorText(GetLastError());
    DeleteProcThreadAttributeList(attrs);
    closeAll();
    return out;
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = inRead;
  si.StartupInfo.hStdOutput = outWrite;
  si.StartupInfo.hStdError = errWrite;
  si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                                     EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &si.StartupInfo, &pi);
  const DWORD startError = ok ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attrs);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  inRead = outWrite = errWrite = nullptr;
  if (!ok) {
    out.startError = systemErrorText(startError);
    CloseHandle(job);
    closeAll();
    return out;
  }
  out.started = true;
  out.processId = pi.dwProcessId;
  if (!AssignProcessToJobObject(job, pi.hProcess)) {
    // Without the job it could outlive us: it does not run at all.
    out.startError = systemErrorText(GetLastError());
    out.started = false;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, kGraceMs);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(job);
    closeAll();
    return out;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  InputFeeder feeder{inWrite, &run.input};
  inWrite = nullptr;
  PipeCollector stdoutCollector{outRead, run.outputLimit, {}};
  PipeCollector stderrCollector{errRead, run.errorLimit, {}};
  HANDLE threads[3] = {CreateThread(nullptr, 0, &feedInput, &feeder, 0, nullptr),
                       CreateThread(nullptr, 0, &collectPipe, &stdoutCollector, 0, nullptr),
                       CreateThread(nullptr, 0, &collectPipe, &stderrCollector, 0, nullptr)};
  if (!threads[0]) feedInput(&feeder);

  DWORD waitMs = INFINITE;
  if (run.deadline) waitMs = static_cast<DWORD>(std::min<long long>(run.deadline->count(), 0xFFFFFFFELL));
  if (WaitForSingleObject(pi.hProcess, waitMs) == WAIT_TIMEOUT) out.timedOut = true;
  // At the deadline the worker goes; after its end whatever it started goes too.
  TerminateJobObject(job, 1);
  WaitForSingleObject(pi.hProcess, kGraceMs);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (!out.timedOut) out.exitCode = static_cast<int>(code);
  CloseHandle(pi.hProcess);
  for (HANDLE t : threads) finishThread(t, kGraceMs);
  if (feeder.pipe) CloseHandle(feeder.pipe);
  if (!threads[1]) collectPipe(&stdoutCollector);
  if (!threads[2]) collectPipe(&stderrCollector);
  CloseHandle(outRead);
  CloseHandle(errRead);
  CloseHandle(job);
  out.output = std::move(stdoutCollector.text);
  out.error = std::move(stderrCollector.text);
  return out;
}

EnvelopeOutput::EnvelopeOutput() {
  std::fflush(stdout);
  HANDLE self = GetCurrentProcess();
  HANDLE original = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE kept = nullptr;
  if (original && original != INVALID_HANDLE_VALUE &&
      DuplicateHandle(self, original, self, &kept, 0, FALSE, DUPLICATE_SAME_ACCESS))
    kept_ = reinterpret_cast<std::intptr_t>(kept);
  // Both the system's and the C runtime's standard output now lead to standard error.
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
  _dup2(_fileno(stderr), _fileno(stdout));
}

EnvelopeOutput::~EnvelopeOutput() {
  if (kept_ != -1) CloseHandle(reinterpret_cast<HANDLE>(kept_));
}

bool EnvelopeOutput::write(std::string_view text) {
  if (kept_ == -1) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(kept_), text.data() + done, static_cast<DWORD>(text.size() - done), &n,
                   nullptr) ||
        n == 0)
      return false;
    done += n;
  }
  return true;
}

std::string readStandardInput(std::size_t limit) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - text.size()));
    if (!ReadFile(in, buffer, want, &n, nullptr) || n == 0) break;
    text.append(buffer, n);
  }
  return text;
}

}  // namespace twk::platform
