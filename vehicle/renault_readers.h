#pragma once
// The Renault Zoe identification and battery-controller reader, stopped and
// started by the profile operations. Stops are waited for and return within
// 100 ms; they must not be called from the task they stop.
#include <cstdint>
#include <memory>
#include <span>

#include "multibrand/zoe_probe_detector.h"

namespace twk {

class BrandReader;
class J2534Connection;

void startRenaultZoeIdentification(std::shared_ptr<J2534Connection> connection);
void stopRenaultZoeIdentification();

// Polls the battery controller of the adopted generation.
void startRenaultZoeLBC(std::shared_ptr<J2534Connection> connection, const multibrand::ZoeDetection& detection);
void stopRenaultZoeLBC();
BrandReader& renaultZoeLBCReader();
// Records a sent read request in the Renault decoder and the Renault capture.
void recordRenaultDiagnosticTX(uint32_t id, std::span<const uint8_t> request);

// The Phase 2 cell sweep's stop rule after each identifier: enough cells and
// eight unanswered since the last applied one, or nothing applied at all in
// sixteen.
bool zoeCellSweepDone(std::size_t cellsKnown, int queriesSinceApplied, bool anyApplied);

}  // namespace twk
