#include <mutex>

#include "platform/dynamic_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

class Win32Library final : public DynamicLibrary {
 public:
  explicit Win32Library(std::string path) : path_(std::move(path)) {}

  Result<void*> procedure(const std::string& name) override {
    {
      std::lock_guard lock(mu_);
      if (!module_ && loadError_.empty()) {
        // The driver's own dependencies are searched in its folder; nothing is
        // ever loaded from the program's folder by name.
        module_ = LoadLibraryExW(wide(path_).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module_) loadError_ = systemErrorText(GetLastError());
      }
      if (!module_) return {nullptr, Error(loadError_)};
    }
    FARPROC p = GetProcAddress(module_, name.c_str());
    if (!p) return {nullptr, Error(systemErrorText(GetLastError()))};
    return {reinterpret_cast<void*>(p), {}};
  }

 private:
  std::mutex mu_;
  std::string path_;
  HMODULE module_ = nullptr;  // never freed: drivers stay loaded for the process's life
  std::string loadError_;
};

}  // namespace

std::shared_ptr<DynamicLibrary> openSystemDynamicLibrary(const std::string& path) {
  return std::make_shared<Win32Library>(path);
}

}  // namespace twk::platform
