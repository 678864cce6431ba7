// Test tool: a run worker that leaves its run folder behind, as one that is
// killed or crashes does, for the supervisor's tests under wine.
//   twk_standin_worker.exe --online-worker
// It makes its folder in %TEMP%\TarnwickOnline as the program's worker names
// it ("run_<process id>_<start time>_"), with a report PDF, and the folder of
// another process that had the same id ("run_<id>_<start time + 1>_other").
// A child of its own (same job) then holds the PDF open without sharing its
// deletion and writes its process id to TWK_STANDIN_WORKER_CHILD. The worker
// then ends as TWK_STANDIN_WORKER says: "crash" exits 3, "hang" never ends.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring variable(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

unsigned long long startTime() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The child: holds the PDF open, reports its id, waits to be ended.
int hold(const wchar_t* pdf) {
  HANDLE h = CreateFileW(pdf, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 4;
  std::ofstream(fs::path(variable(L"TWK_STANDIN_WORKER_CHILD"))) << GetCurrentProcessId();
  for (;;) Sleep(INFINITE);
}

int work() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) return 5;
  const fs::path reports = fs::path(temp) / L"TarnwickOnline";
  const std::wstring id = std::to_wstring(GetCurrentProcessId());
  const unsigned long long start = startTime();
  const fs::path own = reports / (L"run_" + id + L"_" + std::to_wstring(start) + L"_k3Qz");
  std::error_code ec;
  fs::create_directories(own, ec);
  fs::create_directories(reports / (L"run_" + id + L"_" + std::to_wstring(start + 1) + L"_other"), ec);
  const fs::path pdf = own / L"TARNWICK_Tesla_Battery_Report_S-9.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4 5YJ3E1EA7KF000001";

  const fs::path childFile = variable(L"TWK_STANDIN_WORKER_CHILD");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --hold \"" + pdf.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return 6;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The child holds the PDF once it has written its id.
  for (int i = 0; i < 1000 && (!fs::exists(childFile, ec) || fs::file_size(childFile, ec) == 0); ++i) Sleep(10);
  if (variable(L"TWK_STANDIN_WORKER") == L"hang") {
    for (;;) Sleep(INFINITE);
  }
  std::fputs("stand-in worker: crashing\n", stderr);
  return 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--hold") return hold(argv[2]);
  if (argc == 2 && std::wstring(argv[1]) == L"--online-worker") return work();
  std::fputs("stand-in worker: not a worker's arguments\n", stderr);
  return 2;
}
