/*
 * Puts a simulated driver in place for a test and removes it again. DriverCopy gives a library its
 * own temporary folder, ScopedPassThruRegistration writes the registry key that can name it, and
 * DriverLibrary loads a library into the test process. A Windows call that fails in a constructor
 * is recorded, not thrown, so callers check ok(), status() or loaded() before going on. A
 * DriverCopy should outlive each use of its library, because a loaded file cannot be deleted.
 */
#include "testsupport/win32/sim_driver.h"

#include <atomic>
#include <fstream>

#include "sim/passthru_exports.h"
#include "testsupport/win32/program_process.h"

namespace twk::testing {

std::wstring simDriverPath(const std::wstring& file) { return besideTestProgram(file); }

DriverCopy::DriverCopy(const std::wstring& source, const std::wstring& name, const std::string& scenarioJSON) {
  // Shared by all copies in the process and atomic, so copies made on different threads get
  // different numbers.
  static std::atomic<int> serial{0};
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  // A result of MAX_PATH or more is the size needed, not a path written; ok_ stays false then.
  if (n == 0 || n >= MAX_PATH) return;
  // Process ids come round again, and a copy that stayed loaded cannot be
  // deleted: take the first folder name that is free.
  for (int attempt = 0;; ++attempt) {
    folder_ = std::wstring(temp, n) + L"twk_sim_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(serial++);
    if (CreateDirectoryW(folder_.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000) {
      // Forgetting the name keeps the destructor from emptying a folder this object did not
      // create.
      folder_.clear();
      return;
    }
  }
  path_ = folder_ + L"\\" + name;
  // On failure folder_ stays set, so the destructor still removes the new folder.
  if (!CopyFileW(source.c_str(), path_.c_str(), FALSE)) return;
  if (!scenarioJSON.empty()) {
    // The scenario takes the library's own name: car.dll gets car.json beside it.
    const std::wstring scenario = path_.substr(0, path_.find_last_of(L'.')) + L".json";
    std::ofstream(scenario.c_str(), std::ios::binary) << scenarioJSON;
  }
  ok_ = true;
}

DriverCopy::~DriverCopy() {
  if (folder_.empty()) return;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") DeleteFileW((folder_ + L"\\" + name).c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  // Only an empty folder can be removed, so one whose library is still loaded stays behind.
  RemoveDirectoryW(folder_.c_str());
}

DriverLibrary::DriverLibrary(const std::wstring& path) {
  // With this flag Windows looks for the library's own dependencies in the library's folder; it
  // needs a full path.
  module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) error_ = GetLastError();
}

DriverLibrary::~DriverLibrary() {
  if (module_) FreeLibrary(module_);
}

void* DriverLibrary::find(const char* name) const {
  return module_ ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : nullptr;
}

REGSAM registryViewFlag(RegistryView view) { return view == RegistryView::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

ScopedPassThruRegistration::ScopedPassThruRegistration(std::wstring key,
                                                       const std::map<std::wstring, std::wstring>& values,
                                                       RegistryView view, std::wstring root)
    : root_(std::move(root)), key_(std::move(key)), view_(registryViewFlag(view)) {
  HKEY h = nullptr;
  const std::wstring path = root_ + L"\\" + key_;
  status_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE | view_, nullptr, &h, nullptr);
  if (status_ != ERROR_SUCCESS) return;
  for (const auto& [name, value] : values) {
    // The size is in bytes and includes the terminator: "Name" has 4 characters, so (4 + 1) * 2 =
    // 10 bytes.
    const LONG st = RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // The first error is kept, and the remaining values are still written.
    if (st != ERROR_SUCCESS && status_ == ERROR_SUCCESS) status_ = st;
  }
  RegCloseKey(h);
}

ScopedPassThruRegistration::~ScopedPassThruRegistration() {
  HKEY rootKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, root_.c_str(), 0, KEY_ALL_ACCESS | view_, &rootKey) != ERROR_SUCCESS) return;
  // The key is deleted in the view it was written in; the same path in the other view can be a
  // different key.
  RegDeleteKeyExW(rootKey, key_.c_str(), view_, 0);
  RegCloseKey(rootKey);
}

bool readRegistryString(const std::wstring& keyPath, const wchar_t* value, RegistryView view, std::wstring& out) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | registryViewFlag(view), &h) != ERROR_SUCCESS)
    return false;
  wchar_t buffer[1024] = {};
  // One character is held back so that the zeroed buffer always ends in a null, even if the stored
  // value has none. A value over 2046 bytes fails the query, and out is left unchanged.
  DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
  const LONG st = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  if (st != ERROR_SUCCESS || type != REG_SZ) return false;
  out = buffer;
  return true;
}

std::string DriverLibrary::log() const {
  const auto readLog = get<sim::TwkSimReadLogFn>("TwkSimReadLog");
  if (!readLog) return {};
  // The log grows while the car runs: read again with room to spare until it fits.
  std::string text;
  for (uint32_t length = readLog(nullptr, 0);;) {
    // If the first length is 1000, the buffer gets 66536 bytes; should the next call report 70000,
    // the loop goes round again with 135536. A length equal to the buffer's size also counts as
    // not fitting.
    text.assign(length + 65536, '\0');
    length = readLog(text.data(), static_cast<uint32_t>(text.size()));
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
  }
}

}  // namespace twk::testing
