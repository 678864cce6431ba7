// The native build loads no driver libraries: they are Windows libraries.
#ifndef _WIN32
#include "platform/dynamic_library.h"

namespace twk::platform {
namespace {

class UnavailableLibrary final : public DynamicLibrary {
 public:
  Result<void*> procedure(const std::string&) override {
    return {nullptr, Error("driver libraries can be loaded on Windows only")};
  }
};

}  // namespace

std::shared_ptr<DynamicLibrary> openSystemDynamicLibrary(const std::string&) {
  return std::make_shared<UnavailableLibrary>();
}

}  // namespace twk::platform
#endif
