#pragma once
// Read access to HKEY_LOCAL_MACHINE in a chosen registry view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"

namespace twk::platform {

constexpr uint32_t kRegistryView32 = 0x200;  // KEY_WOW64_32KEY
constexpr uint32_t kRegistryView64 = 0x100;  // KEY_WOW64_64KEY
constexpr uint32_t kRegistryViewDefault = 0;

constexpr uint32_t kRegTypeString = 1;        // REG_SZ
constexpr uint32_t kRegTypeExpandString = 2;  // REG_EXPAND_SZ
constexpr uint32_t kRegTypeBinary = 3;        // REG_BINARY
constexpr int32_t kRegNoMoreItems = 259;      // ERROR_NO_MORE_ITEMS

struct RegistryValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;  // as stored: UTF-16 for strings
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The name of the subkey at index, or the status: kRegNoMoreItems past the last one.
  virtual int32_t subkeyName(uint32_t index, std::string& name) = 0;
  virtual Result<RegistryValue> value(const std::string& name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens HKEY_LOCAL_MACHINE\path for reading in the view.
  virtual Result<std::unique_ptr<RegistryKey>> openLocalMachine(const std::string& path, uint32_t view) = 0;
};

// A string value (REG_SZ or REG_EXPAND_SZ, unexpanded) as UTF-8.
Result<std::string> readRegistryString(RegistryKey& key, const std::string& name);

// The system's registry (an empty one where there is none); tests install their own.
Registry& registry();
void installRegistry(Registry* r);

}  // namespace twk::platform
