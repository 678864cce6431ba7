/*
 * Gives access to the registry through a replaceable pointer, with the platform's own as the
 * fallback, and decodes string values from their stored bytes.
 */
#include "platform/registry.h"

#include <atomic>

#include "common/utf.h"

namespace twk::platform {

Registry& systemRegistry();  // per platform

namespace {
std::atomic<Registry*> installedRegistry{nullptr};
}  // namespace

Registry& registry() {
  Registry* r = installedRegistry.load();
  return r ? *r : systemRegistry();
}

// The pointer is not owned: r must stay alive while installed, and nullptr brings the system's
// registry back.
void installRegistry(Registry* r) { installedRegistry.store(r); }

Result<std::string> readRegistryString(RegistryKey& key, const std::string& name) {
  auto [v, err] = key.value(name);
  if (err) return {{}, err};
  if (v.data.empty()) return {{}, Error("wartość niedostępna")};
  if (v.type != kRegTypeString && v.type != kRegTypeExpandString) return {{}, Error("wartość nie jest tekstem")};
  std::u16string text;
  // Bytes are paired low one first, so 0x42 0x01 becomes 0x0142. An odd last byte is ignored, and
  // text ends at the first zero unit or at the end of the data.
  for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return {utf16ToUtf8(text), {}};
}

}  // namespace twk::platform
