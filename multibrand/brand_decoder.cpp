/*
 * Keeps one snapshot per decoder and a revision number that moves with it. Reset and Snapshot take
 * the lock themselves, while the methods ending in Locked expect the caller to hold it
 * exclusively. The mutex is not recursive, so neither of the first two may be called while it is
 * held.
 */
#include "multibrand/brand_decoder.h"

#include <mutex>
#include <utility>

#include "multibrand/decode_support.h"

namespace twk::multibrand {

namespace {

// Shared by all decoders of the process. Only distinct numbers are needed, so relaxed order is
// enough.
std::atomic<uint64_t> nextRevision{1};

uint64_t freshRevision() { return nextRevision.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// The snapshot is declared before texts_ and so is built first; the other way round it would read
// strings already moved away.
BrandDecoder::BrandDecoder(StartingTexts texts)
    : snapshot(startingSnapshot(texts)), texts_(std::move(texts)), revision_(freshRevision()) {}

void BrandDecoder::changedLocked() { revision_.store(freshRevision(), std::memory_order_release); }

BatterySnapshot startingSnapshot(const StartingTexts& texts) {
  BatterySnapshot s;
  s.CreatedAt = now();
  s.Brand = texts.Brand;
  s.Model = texts.Model;
  s.Platform = texts.Platform;
  s.DataSource = texts.DataSource;
  s.Methodology = texts.Methodology;
  s.PassiveOnly = texts.PassiveOnly;
  return s;
}

void BrandDecoder::Reset() {
  std::unique_lock lock(mu);
  snapshot = startingSnapshot(texts_);
  resetExtrasLocked();
  changedLocked();
}

BatterySnapshot BrandDecoder::Snapshot() const {
  std::shared_lock lock(mu);
  return snapshot;
}

// 360 V at -50 A gives -18 kW. While either input is invalid, the former power stays.
void BrandDecoder::updatePackPowerLocked(TimePoint t, const std::string& powerSource) {
  if (snapshot.PackVoltage.Valid && snapshot.PackCurrent.Valid) {
    snapshot.PackPower = numberValue(snapshot.PackVoltage.Value * snapshot.PackCurrent.Value / 1000, "kW", powerSource, t);
  }
}

void BrandDecoder::succeedLocked(TimePoint t, const std::string& powerSource) {
  snapshot.CreatedAt = t;
  snapshot.Platform = texts_.LivePlatform;
  updatePackPowerLocked(t, powerSource);
  changedLocked();
}

// Does not look at x.count, so at least one entry must have been counted; otherwise seeds would be
// written as readings. Cells at 3.90 and 3.95 V give a delta of 50 mV.
void BrandDecoder::writeCellExtremesLocked(const ListExtremes& x, bool withIndexes, const std::string& source,
                                           TimePoint t) {
  setManufacturerLocked("Cell min", x.lowest.Value, "V", source, t);
  setManufacturerLocked("Cell max", x.highest.Value, "V", source, t);
  setManufacturerLocked("Cell delta", (x.highest.Value - x.lowest.Value) * 1000, "mV", source, t);
  if (!withIndexes) return;
  setManufacturerLocked("Cell min index", x.lowest.Index, "#", source, t);
  setManufacturerLocked("Cell max index", x.highest.Index, "#", source, t);
}

void BrandDecoder::setManufacturerLocked(const std::string& name, double v, const char* unit, const std::string& source,
                                         TimePoint t) {
  if (!storable(v)) return;
  snapshot.ManufacturerValues[name] = numberValue(v, unit, source, t);
}

}  // namespace twk::multibrand
