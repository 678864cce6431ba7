#pragma once
// BMW i3 (I01): the frames the battery management (SME) and its neighbours
// broadcast on the powertrain CAN, decoded passively, plus the single cell
// voltages of the read-only SME cell routine.
#include <cstdint>
#include <unordered_set>

#include "multibrand/brand_decoder.h"
#include "multibrand/frame.h"

namespace twk::multibrand {

class BMWi3Decoder : public BrandDecoder {
 public:
  BMWi3Decoder();

  // Counts every received frame with data, then decodes the identifiers it knows.
  void Observe(const FrameView& frame);
  // One cell voltage (cell 1..96, 1.5..5 V) from the SME cell routine.
  bool ApplyCellVoltage(int32_t cell, double volts, TimePoint time);

 private:
  void resetExtrasLocked() override { seen.clear(); }
  bool decodeLocked(const FrameView& frame, const std::string& source, TimePoint t);

  std::unordered_set<uint32_t> seen;
};

}  // namespace twk::multibrand
