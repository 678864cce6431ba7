/*
 * Runs a worker process with piped input, output and error, plus an optional log pipe, and holds
 * the worker's own side of those pipes. runWorkerProcess creates the worker suspended, puts it in
 * a job, resumes it and serves each pipe on its own thread. When the worker ends or its time is
 * up, the whole job is ended first, which closes the pipe ends its processes held and lets the
 * collecting threads finish. In the worker, takeWorkerLogChannel must succeed before
 * writeWorkerLogChannel can write. EnvelopeOutput keeps the original standard output for itself
 * and sends other prints to standard error.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/win32/process_start_time.h"
#include "platform/win32/wide.h"
#include "platform/worker_process.h"

namespace twk::platform {
namespace {

// One pipe's reader state. It lives on the stack of runWorkerProcess, which reads text only after
// the collecting thread has ended.
struct PipeCollector {
  HANDLE pipe = nullptr;
  std::size_t limit = 0;
  std::string text;
  const std::function<void(std::string_view)>* pieces = nullptr;  // instead of text, when set
};

// Reads until the pipe's last write end is closed or the read is cancelled. It goes on reading
// past the limit and drops the excess, because a full pipe would block the worker in its write.
DWORD WINAPI collectPipe(LPVOID p) {
  auto* c = static_cast<PipeCollector*>(p);
  char buffer[8192];
  DWORD n = 0;
  while (ReadFile(c->pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    if (c->pieces && *c->pieces) {
      (*c->pieces)(std::string_view(buffer, n));
      continue;
    }
    // The inner min keeps the unsigned subtraction from wrapping. With a limit of 10000, a first
    // read of 8192 is kept whole, a second keeps 1808 bytes and later ones add nothing.
    const std::size_t room = c->limit - std::min(c->limit, c->text.size());
    c->text.append(buffer, std::min<std::size_t>(room, n));
  }
  return 0;
}

// The input is only pointed to, so it must stay alive and unchanged until the feeding thread has
// ended.
struct InputFeeder {
  HANDLE pipe = nullptr;
  const std::string* input = nullptr;
};

DWORD WINAPI feedInput(LPVOID p) {
  auto* f = static_cast<InputFeeder*>(p);
  std::size_t done = 0;
  while (done < f->input->size()) {
    DWORD n = 0;
    // At most 64 KiB go into one write: 150000 bytes are offered as 65536, 65536 and 18928. A
    // short write only moves done forward by what was taken, and a failed one, as when the worker
    // has closed its input, ends the feeding.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(f->input->size() - done, 1 << 16));
    if (!WriteFile(f->pipe, f->input->data() + done, chunk, &n, nullptr) || n == 0) break;
    done += n;
  }
  // Closing the write end is what gives the worker its end of input, so it happens after a failed
  // write and for an empty input too.
  CloseHandle(f->pipe);
  f->pipe = nullptr;
  return 0;
}

// A thread that does not end in time has its blocking call cut off.
void finishThread(HANDLE thread, DWORD graceMs) {
  if (!thread) return;
  if (WaitForSingleObject(thread, graceMs) != WAIT_OBJECT_0) {
    // The cancelled read or write returns failure, which ends the thread's loop. The wait after it
    // has no limit because the thread still uses objects on the caller's stack.
    CancelSynchronousIo(thread);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
}

// Applies to each wait by itself, not to the whole shutdown.
constexpr DWORD kGraceMs = 5000;

// This process's environment block with the log channel's variable set to
// the handle's value: sorted by name without regard to case, as the system
// keeps it.
std::wstring environmentWithLogChannel(HANDLE channel) {
  const std::wstring name = wide(kWorkerLogChannelVariable);
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a run of terminated strings closed by an empty one.
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      const std::wstring entry(e);
      // Drops a value this process inherited itself, so that the name occurs once. The size test
      // keeps the index in range, and the "=" test spares longer names that merely begin the same
      // way.
      if (entry.size() > name.size() && entry[name.size()] == L'=' &&
          CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                               static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
        continue;
      entries.push_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  // Written in decimal, as takeWorkerLogChannel parses it. An inherited handle has the same value
  // in the child, so the number alone is enough.
  entries.push_back(name + L"=" + std::to_wstring(reinterpret_cast<std::uintptr_t>(channel)));
  const auto nameOf = [](const std::wstring& e) {
    // Searching from index 1 makes "=C:=C:\work" yield the name "=C:" rather than an empty one.
    const std::size_t eq = e.find(L'=', 1);  // a name may begin with "=" (a drive's folder)
    return e.substr(0, eq);
  };
  // Names are compared without their values because "(" sorts before "=": whole entries would put
  // "ProgramFiles(x86)=" ahead of "ProgramFiles=".
  std::stable_sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
    const std::wstring na = nameOf(a), nb = nameOf(b);
    return CompareStringOrdinal(na.c_str(), static_cast<int>(na.size()), nb.c_str(), static_cast<int>(nb.size()),
                                TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& e : entries) {
    block += e;
    block += L'\0';
  }
  // The second terminator in a row marks the end of the block.
  block += L'\0';
  return block;
}

// The processes of the job, each opened so that its end can be waited for:
// a process counts as ended for the job a moment before its handles close.
std::vector<HANDLE> openJobProcesses(HANDLE job) {
  // The list's header, then room for as many ids as one wait takes handles.
  constexpr std::size_t kIdsAt = offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList);
  // Whole words keep the ids aligned. In a 64-bit build this is 1 word of header, 64 ids and 1 to
  // spare, 528 bytes.
  std::vector<ULONG_PTR> words(kIdsAt / sizeof(ULONG_PTR) + MAXIMUM_WAIT_OBJECTS + 1);
  std::vector<HANDLE> processes;
  const DWORD bytes = static_cast<DWORD>(words.size() * sizeof(ULONG_PTR));
  // On failure the list is empty, and endJob then goes by the job's count of active processes
  // alone.
  if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, words.data(), bytes, nullptr)) return processes;
  const auto* list = reinterpret_cast<const JOBOBJECT_BASIC_PROCESS_ID_LIST*>(words.data());
  const auto* ids = reinterpret_cast<const ULONG_PTR*>(reinterpret_cast<const char*>(words.data()) + kIdsAt);
  const DWORD n = std::min<DWORD>(list->NumberOfProcessIdsInList, MAXIMUM_WAIT_OBJECTS);
  for (DWORD i = 0; i < n; ++i) {
    // A process that has ended since the query may not open and is left out. The caller closes the
    // handles returned.
    if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(ids[i]))) processes.push_back(h);
  }
  return processes;
}

// Ends every process of the job and waits, up to the time, until none runs
// any more; the port (when there is one) wakes the wait on each message of
// the job.
void endJob(HANDLE job, HANDLE port, DWORD limitMs) {
  const ULONGLONG deadline = GetTickCount64() + limitMs;
  const auto left = [deadline] {
    const ULONGLONG now = GetTickCount64();
    // Past the deadline the unsigned difference would wrap to a huge wait, hence the clamp to 0.
    return now >= deadline ? DWORD{0} : static_cast<DWORD>(deadline - now);
  };
  // Taken before the job is terminated, since ended processes drop out of its list.
  std::vector<HANDLE> processes = openJobProcesses(job);
  TerminateJobObject(job, 1);
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) ||
        info.ActiveProcesses == 0 || left() == 0)
      break;
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED detail = nullptr;
    // The count is looked at again after at most 50 ms even if no message arrives. Without a
    // working port the loop sleeps up to 10 ms instead, so it does not spin.
    const DWORD wait = std::min<DWORD>(left(), 50);
    if (!port || (!GetQueuedCompletionStatus(port, &message, &key, &detail, wait) && GetLastError() != WAIT_TIMEOUT))
      Sleep(std::min<DWORD>(wait, 10));
  }
  // A wait on zero handles is an error, hence the test. TRUE waits for all of them, within what is
  // left of the same limit.
  if (!processes.empty())
    WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), TRUE, left());
  for (HANDLE h : processes) CloseHandle(h);
}

}  // namespace

WorkerOutcome runWorkerProcess(const WorkerRun& run) {
  WorkerOutcome out;
  if (!run.program.is_absolute()) {
    out.startError = "program path is not absolute";
    return out;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr, logRead = nullptr, logWrite = nullptr;
  const bool pipes = CreatePipe(&inRead, &inWrite, &sa, 0) && CreatePipe(&outRead, &outWrite, &sa, 0) &&
                     CreatePipe(&errRead, &errWrite, &sa, 0) && (!run.onLog || CreatePipe(&logRead, &logWrite, &sa, 0));
  // Our ends must not reach the worker: holding a copy of its own input's write end, it would
  // never see the end of its input.
  for (HANDLE ours : {inWrite, outRead, errRead, logRead}) {
    if (ours) SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  // Clears each handle it closes, so handles closed and nulled earlier are skipped.
  const auto closeAll = [&] {
    for (HANDLE* h : {&inRead, &inWrite, &outRead, &outWrite, &errRead, &errWrite, &logRead, &logWrite}) {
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
  // Not const, because CreateProcessW may write into the command line's buffer.
  std::wstring commandLine = wide(windowsCommandLine(argv));
  const std::wstring application = run.program.wstring();

  // Exactly the three pipe ends and the log channel's are inherited: no
  // listener socket, no other pipe.
  HANDLE inherited[4] = {inRead, outWrite, errWrite, logWrite};
  // The log handle stands last so that a run without a log can leave it out by the count, 3
  // handles instead of 4.
  const std::size_t inheritedBytes = (logWrite ? 4 : 3) * sizeof(HANDLE);
  std::wstring environment = logWrite ? environmentWithLogChannel(logWrite) : std::wstring();
  SIZE_T attrSize = 0;
  // This call is expected to fail; it only reports the size the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  std::string attrBuffer(attrSize, '\0');
  // The list keeps a pointer to inherited rather than a copy, so that array must live until the
  // process is created.
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize) ||
      !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, inheritedBytes, nullptr,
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
  // When the last handle to the job closes, even because this process died, the system ends
  // whatever still runs in it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  // The job's messages tell when its last process has ended.
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (port) {
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{job, port};
    if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof association)) {
      CloseHandle(port);
      port = nullptr;
    }
  }
  const auto closeJob = [&] {
    CloseHandle(job);
    if (port) CloseHandle(port);
  };

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = inRead;
  si.StartupInfo.hStdOutput = outWrite;
  si.StartupInfo.hStdError = errWrite;
  si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  // Suspended, the worker cannot start a process of its own before it is in the job. Inheritance
  // must be on for the handle list to have effect.
  const BOOL ok = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                                     EXTENDED_STARTUPINFO_PRESENT,
                                 environment.empty() ? nullptr : environment.data(), nullptr, &si.StartupInfo, &pi);
  // Saved at once, because the calls below can overwrite the thread's last error.
  const DWORD startError = ok ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attrs);
  // The worker has its own copies by now. If ours stayed open, the collectors would never see
  // their pipes end.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (logWrite) CloseHandle(logWrite);
  inRead = outWrite = errWrite = logWrite = nullptr;
  if (!ok) {
    out.startError = systemErrorText(startError);
    closeJob();
    closeAll();
    return out;
  }
  out.started = true;
  if (!AssignProcessToJobObject(job, pi.hProcess)) {
    // Without the job it could outlive us: it does not run at all.
    out.startError = systemErrorText(GetLastError());
    out.started = false;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, kGraceMs);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    closeJob();
    closeAll();
    return out;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  // The feeder takes over the write end and closes it when done.
  InputFeeder feeder{inWrite, &run.input};
  inWrite = nullptr;
  PipeCollector stdoutCollector{outRead, run.outputLimit, {}};
  PipeCollector stderrCollector{errRead, run.errorLimit, {}};
  // The limit of 0 plays no part, since pieces go straight to run.onLog, which is called on the
  // collector's thread and not on the caller's.
  PipeCollector logCollector{logRead, 0, {}, &run.onLog};
  HANDLE threads[4] = {CreateThread(nullptr, 0, &feedInput, &feeder, 0, nullptr),
                       CreateThread(nullptr, 0, &collectPipe, &stdoutCollector, 0, nullptr),
                       CreateThread(nullptr, 0, &collectPipe, &stderrCollector, 0, nullptr),
                       logRead ? CreateThread(nullptr, 0, &collectPipe, &logCollector, 0, nullptr) : nullptr};
  // With no thread to be had, this thread feeds the input itself, after the collectors were
  // started so that output can drain meanwhile.
  if (!threads[0]) feedInput(&feeder);

  DWORD waitMs = INFINITE;
  // Capped one below 0xFFFFFFFF, which is INFINITE and would turn a very long deadline into none.
  if (run.deadline) waitMs = static_cast<DWORD>(std::min<long long>(run.deadline->count(), 0xFFFFFFFELL));
  if (WaitForSingleObject(pi.hProcess, waitMs) == WAIT_TIMEOUT) out.timedOut = true;
  // At the deadline the worker goes; after its end whatever it started goes too.
  endJob(job, port, kGraceMs);
  WaitForSingleObject(pi.hProcess, kGraceMs);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  // After a timeout the code would be the 1 given to TerminateJobObject and not the worker's own,
  // so it is not reported.
  if (!out.timedOut) out.exitCode = static_cast<int>(code);
  // Must come before the collectors' texts are moved out and the read ends closed.
  for (HANDLE t : threads) finishThread(t, kGraceMs);
  if (feeder.pipe) CloseHandle(feeder.pipe);
  if (!threads[1]) collectPipe(&stdoutCollector);
  if (!threads[2]) collectPipe(&stderrCollector);
  if (logRead && !threads[3]) collectPipe(&logCollector);
  CloseHandle(outRead);
  CloseHandle(errRead);
  if (logRead) CloseHandle(logRead);
  // The handle keeps the worker's id from being given to another process.
  if (run.whenEnded) run.whenEnded({pi.dwProcessId, processStartTime(pi.hProcess)});
  CloseHandle(pi.hProcess);
  closeJob();
  out.output = std::move(stdoutCollector.text);
  out.error = std::move(stderrCollector.text);
  return out;
}

EnvelopeOutput::EnvelopeOutput() {
  // Text buffered so far still belongs to the original output and has to leave before the switch.
  std::fflush(stdout);
  HANDLE self = GetCurrentProcess();
  HANDLE original = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE kept = nullptr;
  // A duplicate is needed because _dup2 closes what the runtime's descriptor led to. It is not
  // inheritable, so child processes cannot write into the envelope.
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
  // -1 means no original output was kept, and nothing is written.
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

namespace {
// Null until takeWorkerLogChannel has accepted a handle, and writes fail until then.
std::atomic<HANDLE> logChannel{nullptr};
}  // namespace

bool takeWorkerLogChannel() {
  const std::wstring name = wide(kWorkerLogChannelVariable);
  wchar_t value[32];
  const DWORD n = GetEnvironmentVariableW(name.c_str(), value, 32);
  // Removed even when the value turns out unusable, so that processes started later do not inherit
  // it.
  SetEnvironmentVariableW(name.c_str(), nullptr);
  // 0 means absent or empty, and 32 or more means it did not fit; a 64-bit number has at most 20
  // digits.
  if (n == 0 || n >= 32) return false;
  wchar_t* end = nullptr;
  const auto h = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(wcstoull(value, &end, 10)));
  // The whole value must be a number, so "12x" is refused. The type test refuses a number that
  // names no pipe in this process.
  if (end == value || *end != L'\0' || !h || GetFileType(h) != FILE_TYPE_PIPE) return false;
  // The browser and whatever else the worker starts get no copy of it.
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
  logChannel.store(h);
  return true;
}

bool writeWorkerLogChannel(std::string_view text) {
  const HANDLE h = logChannel.load();
  if (!h) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD n = 0;
    if (!WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

// Returns at most limit bytes and leaves the rest unread. A failed read ends the text like the end
// of input does, so a caller cannot tell them apart.
std::string readStandardInput(std::size_t limit) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    DWORD n = 0;
    // With a limit of 5000 the reads ask for at most 4096 and then 904 bytes, never past the
    // limit.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - text.size()));
    if (!ReadFile(in, buffer, want, &n, nullptr) || n == 0) break;
    text.append(buffer, n);
  }
  return text;
}

}  // namespace twk::platform
