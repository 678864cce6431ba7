/*
 * Reads keys under HKEY_LOCAL_MACHINE: Win32Registry opens a key and hands it out as a Win32Key,
 * which owns the handle and closes it when destroyed. Opening a key or reading a value turns a
 * failure into the system's text, while listing subkeys returns the raw status, so a caller can
 * count the index up until the status says there are no more.
 */
#include "platform/registry.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }

  int32_t subkeyName(uint32_t index, std::string& name) override {
    // A key name has at most 255 characters, plus the terminator.
    wchar_t buffer[256];
    DWORD length = 256;
    const LONG status = RegEnumKeyExW(key_, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) name = narrow(std::wstring_view(buffer, length));
    return status;
  }

  Result<RegistryValue> value(const std::string& name) override {
    const std::wstring n = wide(name);
    DWORD type = 0, size = 0;
    LONG status = RegQueryValueExW(key_, n.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return {{}, Error(systemErrorText(static_cast<DWORD>(status)))};
    RegistryValue v;
    v.type = type;
    v.data.resize(size + 2);  // room for a terminator the stored value may lack
    DWORD got = size + 2;
    status = RegQueryValueExW(key_, n.c_str(), nullptr, &type, v.data.data(), &got);
    if (status != ERROR_SUCCESS) return {{}, Error(systemErrorText(static_cast<DWORD>(status)))};
    // Drops the spare bytes again: 10 stored bytes are read into 12 and come back as 10. A value
    // that outgrew the spare room in between fails with an error instead.
    v.data.resize(got);
    return {std::move(v), {}};
  }

 private:
  HKEY key_;
};

class Win32Registry final : public Registry {
 public:
  Result<std::unique_ptr<RegistryKey>> openLocalMachine(const std::string& path, uint32_t view) override {
    HKEY key = nullptr;
    // view adds the flags that choose the 32 or 64 bit registry.
    const LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path).c_str(), 0, KEY_READ | view, &key);
    if (status != ERROR_SUCCESS) return {nullptr, Error(systemErrorText(static_cast<DWORD>(status)))};
    return {std::make_unique<Win32Key>(key), {}};
  }
};

Win32Registry win32Registry;

}  // namespace

Registry& systemRegistry() { return win32Registry; }

}  // namespace twk::platform
