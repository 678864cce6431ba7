/*
 * Runs the program as a child process inside a job object and captures its output through pipes.
 * The constructor builds the pipes, command line and environment, starts the process and then one
 * drain thread per output pipe; these append to out_ and err_. waitExit joins both threads once
 * the process has ended, so the captured text should be read after it has returned a status. The
 * destructor ends the process and its job before it joins the threads and closes the handles.
 */
#include "testsupport/win32/program_process.h"

#include <memory>

#include "platform/child_process.h"
#include "platform/win32/wide.h"

namespace twk::testing {
namespace {

std::wstring testProgramFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, n);
  // The separator is kept, so a file name can be appended directly. Without one, npos + 1 wraps to
  // 0 and the result is empty.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

struct Drain {
  HANDLE pipe;
  std::string* into;
};

DWORD WINAPI drain(LPVOID p) {
  // Takes over the Drain that startDrain allocated, so it is freed when the thread ends.
  std::unique_ptr<Drain> d(static_cast<Drain*>(p));
  char buffer[4096];
  DWORD n;
  while (ReadFile(d->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) d->into->append(buffer, n);
  return 0;
}

HANDLE startDrain(HANDLE pipe, std::string& into) {
  // The thread writes to into without a lock, so the string must outlive the thread and be read
  // only after finishDrain.
  return CreateThread(nullptr, 0, &drain, new Drain{pipe, &into}, 0, nullptr);
}

// A drain that still reads after the program ended (a pipe end held elsewhere) is cut off.
void finishDrain(HANDLE& thread) {
  if (!thread) return;
  if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0) {
    // Cancelling makes the blocked ReadFile fail, which ends the drain's loop and lets the next
    // wait finish.
    CancelSynchronousIo(thread);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
  // The null lets the destructor call this again after waitExit without waiting on a closed
  // handle.
  thread = nullptr;
}

struct FindData {
  DWORD pid;
  std::wstring className;
  HWND found;
};

BOOL CALLBACK findWindowOfProcess(HWND w, LPARAM lp) {
  auto* d = reinterpret_cast<FindData*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t name[256];
  if (pid == d->pid && GetClassNameW(w, name, 256) && d->className == name) {
    d->found = w;
    // FALSE stops the enumeration, so the first matching window is the one returned.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::wstring programPath() { return testProgramFolder() + L"TarnwickDiagnostics.exe"; }
std::wstring besideTestProgram(const std::wstring& name) { return testProgramFolder() + name; }

ProgramProcess::ProgramProcess(const std::vector<std::string>& args, const std::map<std::wstring, std::wstring>& env,
                               const std::string& stdinText) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outWrite, errWrite, inRead, inWrite;
  CreatePipe(&outRead_, &outWrite, &sa, 0);
  CreatePipe(&errRead_, &errWrite, &sa, 0);
  CreatePipe(&inRead, &inWrite, &sa, 0);
  // The ends this process keeps must not be inherited: a child holding inWrite itself would never
  // see the end of its own input.
  SetHandleInformation(outRead_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);

  std::vector<std::string> argv = {platform::narrow(programPath())};
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring commandLine = platform::wide(platform::windowsCommandLine(argv));

  // The environment of this process with the extra variables added or replaced.
  std::map<std::wstring, std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      // The search starts at 1 because Windows keeps entries whose names begin with an equals
      // sign: "=C:=C:\work" splits into "=C:" and "C:\work".
      const auto eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [k, v] : env) vars[k] = v;
  std::wstring envBlock;
  // Each entry ends in a null and one more null ends the block, as in A=1, null, B=2, null, null.
  for (const auto& [k, v] : vars) envBlock += k + L"=" + v + L'\0';
  envBlock += L'\0';

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the last handle to the job kills what is still in it, even when the test program
    // itself ends early.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // The process starts suspended so that it joins the job before it runs any code; what it starts
  // later then belongs to the job too. CreateProcessW may write to the command line, hence the
  // mutable buffer.
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                     envBlock.data(), nullptr, &si, &pi)) {
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    if (job_) AssignProcessToJobObject(job_, pi.hProcess);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
  }
  // While this process held its own copies of the write ends, the drains would never see the end
  // of the output.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(inRead);
  if (!stdinText.empty()) {
    DWORD n;
    WriteFile(inWrite, stdinText.data(), static_cast<DWORD>(stdinText.size()), &n, nullptr);
  }
  // Closing the write end gives the program end of file on its input, also when there was no text
  // to send.
  CloseHandle(inWrite);
  outThread_ = startDrain(outRead_, out_);
  errThread_ = startDrain(errRead_, err_);
}

ProgramProcess::~ProgramProcess() {
  if (process_ && !waitExit(0)) TerminateProcess(process_, 99);
  // Whatever the program started goes with it, so no orphan holds the output pipes.
  if (job_) TerminateJobObject(job_, 99);
  if (process_) WaitForSingleObject(process_, 5000);
  finishDrain(outThread_);
  finishDrain(errThread_);
  if (job_) CloseHandle(job_);
  CloseHandle(outRead_);
  CloseHandle(errRead_);
  if (process_) CloseHandle(process_);
}

HWND ProgramProcess::findWindow(const std::wstring& className, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    FindData d{pid_, className, nullptr};
    EnumWindows(&findWindowOfProcess, reinterpret_cast<LPARAM>(&d));
    if (d.found) return d.found;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The windows are looked at once even with a time of 0.
    if (GetTickCount() - start > milliseconds) return nullptr;
    Sleep(20);
  }
}

std::optional<DWORD> ProgramProcess::waitExit(DWORD milliseconds) {
  // A process that never started gives nothing as well, so check started() to tell it from one
  // still running.
  if (!process_ || WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  finishDrain(outThread_);
  finishDrain(errThread_);
  return code;
}

std::string ProgramProcess::standardOutput() { return out_; }
std::string ProgramProcess::standardError() { return err_; }

}  // namespace twk::testing
