/*
 * Polls a battery controller at two rates and hands each reply to the runtime's decoder. Start and
 * stop act on one BrandReader shared by all calls, whose task walks the fast groups at once and
 * then walks a table whenever a ticker fires. The full read walks the same two tables once,
 * outside the task, and returns a count.
 */
#include "services/status.h"
#include "vehicle/brand_readers.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

bool applyLBC(const ReadRequest& item, const std::vector<uint8_t>& reply) {
  // Looked up again for each reply; without a decoder the result is false.
  auto decoder = runtimeDecoder(&VehicleRuntime::nissanLeaf);
  return decoder && decoder->ApplyLBC(static_cast<uint8_t>(item.key()), reply, now());
}

const WalkSpec kNissanFast{kProfileNissanLeaf, true, 1800ms};
const WalkSpec kNissanCells{kProfileNissanLeaf, true, 3500ms};

void nissanTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection) {
  const SteadyTime start = std::chrono::steady_clock::now();
  ReaderTicker fast(1800ms, start), slow(10s, start);
  // The number from waitForTick is a position in this array, so its order must match the branches
  // below.
  ReaderTicker* tickers[] = {&fast, &slow};
  walkRequests(reader, connection, kNissanFastGroups, kNissanFast, applyLBC);
  // A walk stopped early (another profile, another connection) leaves the task ticking.
  while (auto tick = waitForTick(reader, tickers)) {
    if (*tick == 0) {
      walkRequests(reader, connection, kNissanFastGroups, kNissanFast, applyLBC);
    } else {
      setProgressStatus("Nissan Leaf: odczyt 96 napięć cel LBC…");
      walkRequests(reader, connection, kNissanCellGroups, kNissanCells, applyLBC);
    }
  }
}

}  // namespace

BrandReader& nissanLeafReader() {
  static BrandReader reader("Nissan LBC");
  return reader;
}

void startNissanLeafLBC(std::shared_ptr<J2534Connection> connection) {
  nissanLeafReader().start(std::move(connection), nissanTask);
}

void stopNissanLeafLBC() { nissanLeafReader().stop(); }

void observeNissanLeafLBCFrame(const CANFrame& frame) { nissanLeafReader().observe(frame); }

int fullReadNissanLeaf(const std::shared_ptr<J2534Connection>& connection) {
  int applied = 0;
  WalkSpec fast = kNissanFast, cells = kNissanCells;
  // Cleared on copies, since the periodic task still needs its own specs guarded.
  fast.guarded = cells.guarded = false;
  // The result is ignored, so the cells are tried even after this walk stops early.
  walkRequests(nissanLeafReader(), connection, kNissanFastGroups, fast, applyLBC, &applied);
  walkRequests(nissanLeafReader(), connection, kNissanCellGroups, cells, applyLBC, &applied);
  return applied;
}

}  // namespace twk
