#pragma once
// An in-memory HKEY_LOCAL_MACHINE for tests, with separate views.
#include <map>
#include <string>

#include "platform/registry.h"

namespace twk::testing {

class FakeRegistry : public platform::Registry {
 public:
  // Sets a string value (REG_SZ unless another type is given) of a key path in a view.
  void setString(uint32_t view, const std::string& keyPath, const std::string& name, const std::string& value,
                 uint32_t type = platform::kRegTypeString);
  void setRaw(uint32_t view, const std::string& keyPath, const std::string& name, platform::RegistryValue value);
  // Makes a key exist (with no values).
  void addKey(uint32_t view, const std::string& keyPath);

  Result<std::unique_ptr<platform::RegistryKey>> openLocalMachine(const std::string& path, uint32_t view) override;

 private:
  struct Key {
    std::string path;  // as first written, in its own case
    std::map<std::string, platform::RegistryValue> values;
  };
  std::map<uint32_t, std::map<std::string, Key>> views_;  // view -> lowered path -> key
};

// Installs a registry for the life of the object.
class ScopedFakeRegistry {
 public:
  ScopedFakeRegistry() { platform::installRegistry(&fake); }
  ~ScopedFakeRegistry() { platform::installRegistry(nullptr); }
  FakeRegistry fake;
};

}  // namespace twk::testing
