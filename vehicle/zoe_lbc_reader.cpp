// The Renault Zoe battery-controller reader: once a generation is adopted,
// service 0x21 groups (Phase 1) or UDS 0x22 identifiers with a cell sweep
// (Phase 2), every request recorded in the Renault capture.
#include <fmt/format.h>

#include "services/language.h"
#include "services/status.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"
#include "vehicle/renault_readers.h"
#include "vehicle/zoe_identification.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using multibrand::RenaultZoeDecoder;

// Chosen once when the reader starts and handed to every walk, so a running task keeps its request
// set and a different generation needs a new start. Other has no requests of its own.
enum class Generation { Phase1, Phase2, Other };

Generation generationOf(const multibrand::ZoeDetection& d) {
  if (d.Generation == multibrand::ZoePhase1) return Generation::Phase1;
  if (d.Generation == multibrand::ZoePhase2) return Generation::Phase2;
  return Generation::Other;
}

// Walks look at the profile and the connection at their start only.
std::shared_ptr<RenaultZoeDecoder> walkDecoder(const std::shared_ptr<J2534Connection>& connection) {
  // Null means this walk is skipped, not that the task ends: both walks then return true, so the
  // ticks go on and a later walk can resume once the profile and connection match again.
  if (currentVehicleProfileMode() != kProfileRenaultZoe || loadActiveConnection() != connection) return nullptr;
  return runtimeDecoder(&VehicleRuntime::renaultZoe);
}

// False when the reader was stopped during the walk.
bool fastWalk(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection, Generation g) {
  const auto decoder = walkDecoder(connection);
  if (!decoder || g == Generation::Other) return true;
  if (g == Generation::Phase1) {
    // Phase 1 groups are passed to the decoder as one byte, hence the narrowing of the key; Phase
    // 2 identifiers keep their full key.
    return walkRequests(reader, connection, kZoePhase1FastGroups, {kProfileRenaultZoe, false, 1800ms},
                        [&](const ReadRequest& item, const std::vector<uint8_t>& reply) {
                          return decoder->ApplyZoePhase1Payload(static_cast<uint8_t>(item.key()), reply, now());
                        });
  }
  return walkRequests(reader, connection, kZoePhase2FastDIDs, {kProfileRenaultZoe, false, 1200ms},
                      [&](const ReadRequest& item, const std::vector<uint8_t>& reply) {
                        return decoder->ApplyZoePhase2Payload(item.key(), reply, now());
                      });
}

LocalizedText slowWalkText() {
  return LocalizedText("Renault Zoe: odczyt napięć cel LBC…", "Renault Zoe: reading LBC cell voltages…",
                       "Renault Zoe: LBC-Zellspannungen werden gelesen…", "Renault Zoe: чтение напряжений ячеек LBC…",
                       "Renault Zoe: čtení napětí článků LBC…");
}

// False when the reader was stopped: then no final status.
bool cellSweep(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection, RenaultZoeDecoder& decoder) {
  // Counts queries since the decoder last accepted a reply. A failed query and a rejected reply
  // both raise it.
  int sinceApplied = 0;
  bool anyApplied = false;
  for (const ReadRequest& item : kZoePhase2CellDIDs) {
    auto [reply, err] = reader.query(connection, item, 550ms);
    ++sinceApplied;
    if (!err && decoder.ApplyZoePhase2Payload(item.key(), reply, now())) {
      sinceApplied = 0;
      anyApplied = true;
    }
    // Checked after the reply is applied, so an answer already received is not lost, and before
    // the end test, so a stop is reported as false and not as a finished sweep.
    if (reader.stopRequested()) return false;
    if (zoeCellSweepDone(decoder.Snapshot().CellVoltages.size(), sinceApplied, anyApplied)) break;
  }
  return true;
}

bool slowWalk(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection, Generation g) {
  const auto decoder = walkDecoder(connection);
  if (!decoder) return true;
  setProgressStatus(slowWalkText());
  if (g == Generation::Phase1) {
    const bool ran = walkRequests(reader, connection, kZoePhase1CellGroups, {kProfileRenaultZoe, false, 3500ms},
                                  [&](const ReadRequest& item, const std::vector<uint8_t>& reply) {
                                    return decoder->ApplyZoePhase1Payload(static_cast<uint8_t>(item.key()), reply,
                                                                          now());
                                  });
    if (!ran) return false;
  } else if (g == Generation::Phase2) {
    if (!cellSweep(reader, connection, *decoder)) return false;
  }
  // Also reached when the sweep gave up early or the generation is Other; the number is what the
  // decoder holds, not what this walk read.
  setProgressStatus(fmt::format("Renault Zoe LBC: odczyt aktywny • {} cel", decoder->Snapshot().CellVoltages.size()));
  return true;
}

void lbcTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection, Generation g) {
  const SteadyTime start = std::chrono::steady_clock::now();
  ReaderTicker fast(1400ms, start), slow(12s, start);
  // The order matters: the loop below takes index 0 as the fast walk and any other index as the
  // slow one.
  ReaderTicker* tickers[] = {&fast, &slow};
  // Both walks run once up front so that the first values do not wait for a tick; a stop in the
  // fast one skips the slow one.
  if (!fastWalk(reader, connection, g) || !slowWalk(reader, connection, g)) return;
  while (auto tick = waitForTick(reader, tickers)) {
    const bool ran = *tick == 0 ? fastWalk(reader, connection, g) : slowWalk(reader, connection, g);
    if (!ran) return;
  }
}

}  // namespace

bool zoeCellSweepDone(std::size_t cellsKnown, int queriesSinceApplied, bool anyApplied) {
  // With 96 cells known, eight queries in a row without an accepted reply end the sweep. With 59
  // known and at least one reply accepted, neither rule applies and the sweep runs to the end of
  // its list.
  if (cellsKnown >= 60 && queriesSinceApplied >= 8) return true;
  // A controller that answers no cell identifier at all is not asked 219 times.
  return !anyApplied && queriesSinceApplied >= 16;
}

BrandReader& renaultZoeLBCReader() {
  // The lambda runs once, on first use, so the transmit hook is set before any caller can start
  // the reader.
  static BrandReader& reader = [] () -> BrandReader& {
    static BrandReader r("odpowiedzi LBC", "przerwano odczyt Renault");
    r.onWritten = recordRenaultDiagnosticTX;
    return r;
  }();
  return reader;
}

void startRenaultZoeLBC(std::shared_ptr<J2534Connection> connection, const multibrand::ZoeDetection& detection) {
  // Reduced to a value here because the task captures it by copy and must not depend on the
  // caller's detection object.
  const Generation g = generationOf(detection);
  renaultZoeLBCReader().start(std::move(connection), [g](BrandReader& reader, std::shared_ptr<J2534Connection> c) {
    lbcTask(reader, std::move(c), g);
  });
}

void stopRenaultZoeLBC() { renaultZoeLBCReader().stop(); }

void observeRenaultZoeLBCFrame(const CANFrame& frame) {
  renaultZoeLBCReader().observe(frame);
  // The identification has its own reader record, so its Leaf check query needs the frames as
  // well.
  zoeIdentificationReader().observe(frame);
}

void recordRenaultDiagnosticTX(uint32_t id, std::span<const uint8_t> request) {
  multibrand::FrameView f;
  f.Time = now();
  f.ID = id;
  // An 11-bit identifier ends at 0x7FF, so 0x7BB counts as standard and 0x800 as extended.
  f.Extended = id > 0x7FF;
  f.Data = request;
  f.Direction = "TX";
  // Held from the null check through both uses, so the decoder and the capture see the request
  // under one lock. Without a decoder the request is not captured either.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  if (!vehicleRuntime.renaultZoe) return;
  vehicleRuntime.renaultZoe->Observe(f);
  vehicleRuntime.renaultCapture.append(f);
}

}  // namespace twk
