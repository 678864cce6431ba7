#pragma once
// The decoded-values store: the latest DecodedValue per key Section + "|" + Name,
// the last write winning. Every decoder publishes here; the lists, VITALS and
// reports read it. The process-wide store `decodedValues` is guarded by framesMu.
//
// Keys are interned: each key gets a slot that stays valid for the store's life
// (also across clear()), so a decoder that publishes the same names over and over
// looks them up once per store and then writes by slot, building no strings.
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/decoded_value.h"

namespace twk {

// A fixed list of keys one decoder publishes (one section, a name and a unit per
// entry). Define it once, as a static, and publish through DecodedValues::slotsOf.
class DecodedKeyList {
 public:
  struct Key {
    std::string name;
    std::string unit;
  };
  DecodedKeyList(std::string section, std::vector<Key> keys);
  DecodedKeyList(const DecodedKeyList&) = delete;
  DecodedKeyList& operator=(const DecodedKeyList&) = delete;

  const std::string& section() const { return section_; }
  const std::vector<Key>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  uint32_t id() const { return id_; }

 private:
  std::string section_;
  std::vector<Key> keys_;
  uint32_t id_;
};

class DecodedValues {
 public:
  using Slot = uint32_t;

  DecodedValues();
  DecodedValues(const DecodedValues&) = delete;
  DecodedValues& operator=(const DecodedValues&) = delete;

  // The slot of a key, made when the key is new; the entry stays absent until set.
  Slot intern(std::string_view section, std::string_view name);
  // The slots of every key of a list, in list order (interned on first use).
  const Slot* slotsOf(const DecodedKeyList& list);

  // Writes the entry of a slot (the last write wins). A value that is not a
  // finite number is refused: the entry keeps what it had.
  void set(Slot slot, double value, std::string_view unit, TimePoint time) {
    if (!std::isfinite(value)) return;
    Entry& e = entries_[slot];
    e.value.Value = value;
    e.value.Time = time;
    if (e.value.Unit != unit) e.value.Unit.assign(unit);
    if (!e.present) {
      e.present = true;
      ++count_;
    }
  }
  // Writes entry `index` of a list with that key's unit.
  void set(const DecodedKeyList& list, std::size_t index, double value, TimePoint time) {
    set(slotsOf(list)[index], value, list.keys()[index].unit, time);
  }
  void set(const DecodedValue& v);

  void erase(Slot slot) {
    Entry& e = entries_[slot];
    if (e.present) {
      e.present = false;
      --count_;
      ++removals_;
    }
  }
  void erase(std::string_view section, std::string_view name);
  // Removes every entry whose key begins with the given text.
  void eraseKeysWithPrefix(std::string_view keyPrefix);

  // The entry of a key, or null when there is none.
  const DecodedValue* find(std::string_view section, std::string_view name) const;
  const DecodedValue* findKey(std::string_view key) const;
  const DecodedValue* get(Slot slot) const { return entries_[slot].present ? &entries_[slot].value : nullptr; }

  // Number of entries.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // A copy of every entry, in no defined order.
  std::vector<DecodedValue> snapshot() const;
  // Empties the store, as if it were replaced by a new empty map.
  void clear();

  // Identifies this store among all stores of the process (for caches bound to one store).
  uint64_t storeID() const { return storeID_; }
  // Grows whenever an entry goes (erased or cleared): a writer that skips
  // rewriting values it wrote before must write them again then.
  uint64_t removals() const { return removals_; }

 private:
  struct Entry {
    DecodedValue value;
    bool present = false;
  };
  std::vector<Entry> entries_;
  std::map<std::string, Slot, std::less<>> index_;  // key -> slot, ordered for prefix walks
  std::vector<std::vector<Slot>> listSlots_;        // by DecodedKeyList id
  std::size_t count_ = 0;
  uint64_t removals_ = 0;
  uint64_t storeID_;
};

// The process-wide store; guarded by framesMu.
extern DecodedValues decodedValues;

}  // namespace twk
