/*
 * Acts as a registry without keys: each open fails with the same "cannot find" error, so callers
 * take their path for a missing key.
 */
#ifndef _WIN32
#include "platform/registry.h"

namespace twk::platform {
namespace {

class NoRegistry final : public Registry {
 public:
  Result<std::unique_ptr<RegistryKey>> openLocalMachine(const std::string&, uint32_t) override {
    return {nullptr, Error("The system cannot find the file specified.")};
  }
};

NoRegistry noRegistry;

}  // namespace

Registry& systemRegistry() { return noRegistry; }

}  // namespace twk::platform
#endif
