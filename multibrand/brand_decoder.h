#pragma once
// What every brand decoder shares: one snapshot behind a reader/writer lock,
// Reset to the brand's starting texts, deep copies out, and the success step
// that ends a decode call that stored something.
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "common/clock.h"
#include "multibrand/decode_support.h"
#include "multibrand/snapshot.h"

namespace twk::multibrand {

// A snapshot holding only the starting texts, stamped now.
BatterySnapshot startingSnapshot(const StartingTexts& texts);

class BrandDecoder {
 public:
  virtual ~BrandDecoder() = default;
  BrandDecoder(const BrandDecoder&) = delete;
  BrandDecoder& operator=(const BrandDecoder&) = delete;

  // Back to the starting texts: no value valid, lists empty, CreatedAt now.
  void Reset();
  // A copy of its own: nothing done to it reaches the decoder.
  BatterySnapshot Snapshot() const;
  // Changes whenever the snapshot may have changed, to a number no decoder
  // of the process had before: a reader that keeps the revision of its last
  // copy need not copy an unchanged snapshot again.
  uint64_t Revision() const { return revision_.load(std::memory_order_acquire); }

 protected:
  explicit BrandDecoder(StartingTexts texts);

  // Brand state kept beside the snapshot (the BMW i3's seen identifiers).
  virtual void resetExtrasLocked() {}
  // CreatedAt = t, the live platform text, and the pack power when voltage and
  // current are both valid.
  void succeedLocked(TimePoint t, const std::string& powerSource);
  void updatePackPowerLocked(TimePoint t, const std::string& powerSource);
  // "Cell min", "Cell max", "Cell delta" (mV) and, when asked, the two indexes.
  void writeCellExtremesLocked(const ListExtremes& x, bool withIndexes, const std::string& source, TimePoint t);
  void setManufacturerLocked(const std::string& name, double v, const char* unit, const std::string& source, TimePoint t);
  // Every path that stores into the snapshot ends here (succeedLocked does).
  void changedLocked();

  mutable std::shared_mutex mu;
  BatterySnapshot snapshot;

 private:
  StartingTexts texts_;
  std::atomic<uint64_t> revision_;
};

}  // namespace twk::multibrand
