/*
 * Reaches the host through two functions that wine adds to its system libraries, looked up at run
 * time. Where they are missing, as on real Windows, paths come back empty and nothing is started.
 */
#include "testsupport/win32/host_programs.h"

#include <windows.h>

#include <algorithm>

namespace twk::testing {
namespace fs = std::filesystem;

namespace {

using SpawnFn = LONG(CDECL*)(char* const argv[], int wait);
using UnixNameFn = char*(CDECL*)(const wchar_t*);

SpawnFn hostSpawn() {
  return reinterpret_cast<SpawnFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
}

}  // namespace

bool canRunHostPrograms() { return hostSpawn() != nullptr; }

std::string hostPath(const fs::path& p) {
  const auto fn = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* name = fn(p.wstring().c_str());
  if (!name) return {};
  std::string out(name);
  // The name was allocated on the process heap, so it is freed there once copied.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

bool runOnHost(std::vector<std::string> args, bool wait) {
  if (!hostSpawn()) return false;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // With wait set, success means the program ended with status 0; without it, only that it was
  // started.
  return hostSpawn()(argv.data(), wait ? 1 : 0) == 0;
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The watch opens before the first look, so a file created between the two still wakes the wait.
  HANDLE change = FindFirstChangeNotificationW(file.parent_path().wstring().c_str(), FALSE,
                                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
  bool found = false;
  while (!(found = fs::exists(file))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || change == INVALID_HANDLE_VALUE) break;
    // Waking at least every 500 ms looks again even if no change was signalled. Without a watch,
    // the loop ends after one look.
    WaitForSingleObject(change, static_cast<DWORD>(std::min<int64_t>(left.count(), 500)));
    FindNextChangeNotification(change);
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  return found;
}

}  // namespace twk::testing
