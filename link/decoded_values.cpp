/*
 * Keeps decoded values in a growing vector of entries, with an ordered map from text key to
 * position in it. Writers intern a key once and then write by slot; readers look the key up or
 * copy out the entries marked present. Erasing just clears that mark, so slots and map nodes stay
 * where they are. The removal counter tells writers that cache their output when to publish again.
 */
#include "link/decoded_values.h"

#include <atomic>

namespace twk {
namespace {

// Starts at 0 because the id directly indexes listSlots_ in each store.
std::atomic<uint32_t> nextKeyListID{0};
std::atomic<uint64_t> nextStoreID{1};

std::string makeKey(std::string_view section, std::string_view name) {
  std::string key;
  key.reserve(section.size() + 1 + name.size());
  key.append(section).append("|").append(name);
  return key;
}

}  // namespace

DecodedValues decodedValues;

DecodedKeyList::DecodedKeyList(std::string section, std::vector<Key> keys)
    : section_(std::move(section)), keys_(std::move(keys)), id_(nextKeyListID.fetch_add(1)) {}

DecodedValues::DecodedValues() : storeID_(nextStoreID.fetch_add(1)) {}

DecodedValues::Slot DecodedValues::intern(std::string_view section, std::string_view name) {
  const std::string key = makeKey(section, name);
  if (auto it = index_.find(key); it != index_.end()) return it->second;
  // The slot is the index the new entry is about to get. Appending may move the entries, so a
  // pointer from find or get must not be kept across the interning of a new key, while a slot may.
  const Slot slot = static_cast<Slot>(entries_.size());
  Entry e;
  e.value.Section.assign(section);
  e.value.Name.assign(name);
  entries_.push_back(std::move(e));
  index_.emplace(key, slot);
  return slot;
}

const DecodedValues::Slot* DecodedValues::slotsOf(const DecodedKeyList& list) {
  if (list.id() < listSlots_.size() && !listSlots_[list.id()].empty()) return listSlots_[list.id()].data();
  if (list.id() >= listSlots_.size()) listSlots_.resize(list.id() + 1);
  // A later resize of the outer vector moves the inner ones without reallocating their buffers, so
  // slot pointers returned earlier stay valid.
  std::vector<Slot>& slots = listSlots_[list.id()];
  slots.reserve(list.size());
  for (const auto& k : list.keys()) slots.push_back(intern(list.section(), k.name));
  return slots.data();
}

void DecodedValues::set(const DecodedValue& v) {
  // Interning comes before the finite check, so a refused value can still leave a slot behind,
  // with its entry absent.
  const Slot slot = intern(v.Section, v.Name);
  set(slot, v.Value, v.Unit, v.Time);
}

void DecodedValues::erase(std::string_view section, std::string_view name) {
  if (auto it = index_.find(makeKey(section, name)); it != index_.end()) erase(it->second);
}

void DecodedValues::eraseKeysWithPrefix(std::string_view keyPrefix) {
  // Keys sharing a prefix are neighbours in the ordered map, so the walk ends at the first
  // mismatch. Erasing by slot leaves the map alone, which keeps the iterator valid; an empty
  // prefix matches every key.
  for (auto it = index_.lower_bound(keyPrefix); it != index_.end(); ++it) {
    if (it->first.compare(0, keyPrefix.size(), keyPrefix) != 0) break;
    erase(it->second);
  }
}

const DecodedValue* DecodedValues::find(std::string_view section, std::string_view name) const {
  return findKey(makeKey(section, name));
}

const DecodedValue* DecodedValues::findKey(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : get(it->second);
}

std::vector<DecodedValue> DecodedValues::snapshot() const {
  std::vector<DecodedValue> out;
  out.reserve(count_);
  for (const Entry& e : entries_) {
    if (e.present) out.push_back(e.value);
  }
  return out;
}

void DecodedValues::clear() {
  for (Entry& e : entries_) e.present = false;
  count_ = 0;
  // Rises by one per clear, however many entries went, so compare the counter for change and don't
  // read it as a number of entries.
  ++removals_;
}

}  // namespace twk
