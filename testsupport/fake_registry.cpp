/*
 * Keeps registry keys in memory, by view and lowercased path, so lookups ignore ASCII case while
 * the first spelling is kept for listing. setString encodes its text and goes through setRaw,
 * which makes the key with addKey. openLocalMachine hands out a FakeKey with copies, so later
 * changes do not reach a key already open.
 */
#include "testsupport/fake_registry.h"

#include "common/text.h"
#include "common/utf.h"

namespace twk::testing {
namespace {

class FakeKey final : public platform::RegistryKey {
 public:
  FakeKey(std::vector<std::string> subkeys, std::map<std::string, platform::RegistryValue> values)
      : subkeys_(std::move(subkeys)), values_(std::move(values)) {}
  int32_t subkeyName(uint32_t index, std::string& name) override {
    if (index >= subkeys_.size()) return platform::kRegNoMoreItems;
    name = subkeys_[index];
    return 0;
  }
  Result<platform::RegistryValue> value(const std::string& name) override {
    // setRaw stores value names lowercased, so the lookup must lower its name too.
    const auto it = values_.find(toLowerAscii(name));
    if (it == values_.end()) return {{}, Error("The system cannot find the file specified.")};
    return {it->second, {}};
  }

 private:
  std::vector<std::string> subkeys_;
  std::map<std::string, platform::RegistryValue> values_;
};

}  // namespace

void FakeRegistry::addKey(uint32_t view, const std::string& keyPath) {
  // Every parent exists too, as in a real registry.
  for (std::size_t i = 0; i <= keyPath.size(); ++i) {
    // "A\B\C" makes "A", "A\B" and "A\B\C". A key that exists keeps its values and its first
    // spelling.
    if (i == keyPath.size() || keyPath[i] == '\\') {
      Key& k = views_[view][toLowerAscii(keyPath.substr(0, i))];
      if (k.path.empty()) k.path = keyPath.substr(0, i);
    }
  }
}

void FakeRegistry::setRaw(uint32_t view, const std::string& keyPath, const std::string& name,
                          platform::RegistryValue value) {
  addKey(view, keyPath);
  views_[view][toLowerAscii(keyPath)].values[toLowerAscii(name)] = std::move(value);
}

void FakeRegistry::setString(uint32_t view, const std::string& keyPath, const std::string& name,
                             const std::string& value, uint32_t type) {
  platform::RegistryValue v;
  v.type = type;
  // Stored as UTF-16LE with a two-byte terminator, as Windows keeps strings: "Ab" becomes 41 00 62
  // 00 00 00.
  for (char16_t u : utf8ToUtf16(value)) {
    v.data.push_back(static_cast<uint8_t>(u & 0xFF));
    v.data.push_back(static_cast<uint8_t>(u >> 8));
  }
  v.data.push_back(0);
  v.data.push_back(0);
  setRaw(view, keyPath, name, std::move(v));
}

Result<std::unique_ptr<platform::RegistryKey>> FakeRegistry::openLocalMachine(const std::string& path, uint32_t view) {
  const auto& keys = views_[view];
  const std::string lowered = toLowerAscii(path);
  const auto it = keys.find(lowered);
  if (it == keys.end()) return {nullptr, Error("The system cannot find the file specified.")};
  // Direct subkeys in their stored order of names; original case is kept in the last path element.
  std::vector<std::string> subkeys;
  for (const auto& [p, key] : keys) {
    // Takes direct children only: for "a", "a\b" matches, but "a\b\c" and "ab" do not.
    if (p.size() > lowered.size() + 1 && p.compare(0, lowered.size(), lowered) == 0 && p[lowered.size()] == '\\' &&
        p.find('\\', lowered.size() + 1) == std::string::npos) {
      // ASCII lowering keeps the length, so the offset also fits the original spelling.
      subkeys.push_back(key.path.substr(lowered.size() + 1));
    }
  }
  return {std::make_unique<FakeKey>(subkeys, it->second.values), {}};
}

}  // namespace twk::testing
