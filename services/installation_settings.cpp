/*
 * Reads single installer values, opening the key anew for each call. A failed open or read comes
 * back as an empty result, so callers cannot tell it from a blank value.
 */
#include "services/installation_settings.h"

#include "common/text.h"
#include "platform/registry.h"

namespace twk {

namespace {

std::unique_ptr<platform::RegistryKey> openInstallationKey() {
  auto [key, err] = platform::registry().openLocalMachine(kInstallationKey, platform::kRegistryViewDefault);
  if (err) return nullptr;
  // The move is spelled out because a structured binding is not moved implicitly on return, and a
  // unique_ptr cannot be copied.
  return std::move(key);
}

}  // namespace

std::string installationText(const std::string& name) {
  const auto key = openInstallationKey();
  if (!key) return {};
  auto [text, err] = platform::readRegistryString(*key, name);
  if (err) return {};
  return std::string(trimSpace(text));
}

std::vector<uint8_t> installationBytes(const std::string& name) {
  const auto key = openInstallationKey();
  if (!key) return {};
  auto [value, err] = key->value(name);
  if (err || value.type != platform::kRegTypeBinary) return {};
  return std::move(value.data);
}

}  // namespace twk
