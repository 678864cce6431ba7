/*
 * Polls one battery controller in two request lists, a fast one and a slower cell list, and hands
 * each reply to the decoder held by the vehicle runtime. The shared BrandReader runs kiaTask and
 * receives the observed frames; a full read walks the same lists once, outside that periodic task.
 */
#include "services/status.h"
#include "vehicle/brand_readers.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

bool applyKiaDID(const ReadRequest& item, const std::vector<uint8_t>& reply) {
  // Without a decoder the reply counts as not applied.
  auto decoder = runtimeDecoder(&VehicleRuntime::kiaEV6);
  return decoder && decoder->ApplyDID(item.key(), reply, now());
}

const WalkSpec kKiaFast{kProfileKiaEV6, true, 2500ms, 40ms};
const WalkSpec kKiaCells{kProfileKiaEV6, true, 3500ms, 40ms};

void kiaTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection) {
  const SteadyTime start = std::chrono::steady_clock::now();
  ReaderTicker fast(2500ms, start), slow(12s, start);
  // The order matters: waitForTick's result is compared with 0 below to recognise the fast ticker.
  ReaderTicker* tickers[] = {&fast, &slow};
  // Both lists are walked once up front, so first values need not wait 2.5 or 12 seconds.
  walkRequests(reader, connection, kKiaFastDIDs, kKiaFast, applyKiaDID);
  walkRequests(reader, connection, kKiaCellDIDs, kKiaCells, applyKiaDID);
  while (auto tick = waitForTick(reader, tickers)) {
    if (*tick == 0) {
      walkRequests(reader, connection, kKiaFastDIDs, kKiaFast, applyKiaDID);
    } else {
      setProgressStatus("KIA / HYUNDAI E-GMP: odczyt zmapowanego bloku napięć cel BMS…");
      walkRequests(reader, connection, kKiaCellDIDs, kKiaCells, applyKiaDID);
    }
  }
}

void resetKiaDecoder() {
  if (auto decoder = runtimeDecoder(&VehicleRuntime::kiaEV6)) decoder->Reset();
}

}  // namespace

BrandReader& kiaEV6Reader() {
  static BrandReader reader("KIA/HYUNDAI E-GMP BMS");
  return reader;
}

void startKiaEV6(std::shared_ptr<J2534Connection> connection) {
  kiaEV6Reader().start(std::move(connection), kiaTask, resetKiaDecoder);
}

void stopKiaEV6() { kiaEV6Reader().stop(); }

void observeKiaEV6Frame(const CANFrame& frame) {
  // Other identifiers and empty frames are dropped before the reader is touched.
  if (frame.ID != 0x7EC || frame.Data.empty()) return;
  kiaEV6Reader().observe(frame);
}

int fullReadKiaEV6(const std::shared_ptr<J2534Connection>& connection) {
  int applied = 0;
  // Copies, so clearing guarded leaves the periodic task's specs unchanged.
  WalkSpec fast = kKiaFast, cells = kKiaCells;
  fast.guarded = cells.guarded = false;
  walkRequests(kiaEV6Reader(), connection, kKiaFastDIDs, fast, applyKiaDID, &applied);
  walkRequests(kiaEV6Reader(), connection, kKiaCellDIDs, cells, applyKiaDID, &applied);
  return applied;
}

}  // namespace twk
