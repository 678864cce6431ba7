/*
 * Polls the Volkswagen MEB battery controller from a reader task: the fast DIDs once at the start
 * and on a 2 s tick, the cell DIDs on a 20 s tick. Replies go through one apply function into the
 * current decoder. Background task, frame observer and full read share a single reader object.
 */
#include "services/status.h"
#include "vehicle/brand_readers.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

// The decoder is fetched for each reply; without one the reply counts as not applied.
bool applyMEBDID(const ReadRequest& item, const std::vector<uint8_t>& data) {
  auto decoder = runtimeDecoder(&VehicleRuntime::volkswagenMEB);
  return decoder && decoder->ApplyDID(item.key(), data, now());
}

const WalkSpec kWalk{kProfileVolkswagenMEB, true, 900ms};

void vwTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection) {
  const SteadyTime start = std::chrono::steady_clock::now();
  ReaderTicker fast(2s, start), slow(20s, start);
  // The tick number is the index in this array, so 0 must stay the fast list.
  ReaderTicker* tickers[] = {&fast, &slow};
  walkRequests(reader, connection, kVWFastDIDs, kWalk, applyMEBDID);
  while (auto tick = waitForTick(reader, tickers)) {
    if (*tick == 0) {
      walkRequests(reader, connection, kVWFastDIDs, kWalk, applyMEBDID);
    } else {
      setProgressStatus("Volkswagen ID / MEB: odczyt napięć cel BMS…");
      walkRequests(reader, connection, kVWCellDIDs, kWalk, applyMEBDID);
    }
  }
}

}  // namespace

BrandReader& volkswagenMEBReader() {
  static BrandReader reader("VW MEB BMS");
  return reader;
}

void startVolkswagenMEB(std::shared_ptr<J2534Connection> connection) {
  volkswagenMEBReader().start(std::move(connection), vwTask);
}

void stopVolkswagenMEB() { volkswagenMEBReader().stop(); }

void observeVolkswagenMEBFrame(const CANFrame& frame) {
  // Frames with another identifier or fewer than 4 bytes never reach the reader.
  if (frame.ID != 0x17FE007B || frame.Data.size() < 4) return;
  volkswagenMEBReader().observe(frame);
}

int fullReadVolkswagenMEB(const std::shared_ptr<J2534Connection>& connection) {
  int applied = 0;
  // Guarding is switched off on a copy, so the task's walks keep their own setting.
  WalkSpec walk = kWalk;
  walk.guarded = false;
  walkRequests(volkswagenMEBReader(), connection, kVWFastDIDs, walk, applyMEBDID, &applied);
  walkRequests(volkswagenMEBReader(), connection, kVWCellDIDs, walk, applyMEBDID, &applied);
  return applied;
}

}  // namespace twk
