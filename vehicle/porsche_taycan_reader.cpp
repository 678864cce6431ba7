/*
 * Reads battery data by identifier on three periods: 3 s for the fast table, 8 s for module
 * voltages, 12 s for the slow table and module temperatures. Modules are read a few at a time,
 * with one cursor per module table kept in the task, which spreads a long table over several
 * ticks. Two start tables run once before the tickers exist. The full read walks whole tables
 * without cursors.
 */
#include "services/status.h"
#include "vehicle/brand_readers.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

constexpr int kModules = 33;
constexpr int kModulesPerWalk = 6;

bool applyPorscheDID(const ReadRequest& item, const std::vector<uint8_t>& reply) {
  auto decoder = runtimeDecoder(&VehicleRuntime::porscheTaycan);
  return decoder && decoder->ApplyDID(item.key(), reply, now());
}

const WalkSpec kStart{kProfilePorscheTaycan, true, 1600ms, 35ms};
const WalkSpec kPorscheFast{kProfilePorscheTaycan, true, 1500ms, 35ms};
const WalkSpec kPorscheCells{kProfilePorscheTaycan, true, 2200ms, 35ms};
const WalkSpec kSlow{kProfilePorscheTaycan, true, 1800ms, 35ms};

// Six module identifiers from the cursor on (1..33, wrapping); the cursor
// moves past them only when the walk ran to its end.
bool walkModules(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection,
                 const std::array<ReadRequest, kModules>& table, int& cursor, const WalkSpec& spec) {
  std::vector<ReadRequest> items;
  int c = cursor;
  for (int i = 0; i < kModulesPerWalk; ++i) {
    // The cursor counts from 1, the table from 0. A cursor of 31 takes modules 31, 32, 33, 1, 2, 3
    // and leaves c at 4.
    items.push_back(table[static_cast<std::size_t>(c - 1)]);
    c = c % kModules + 1;
  }
  if (!walkRequests(reader, connection, items, spec, applyPorscheDID)) return false;
  cursor = c;
  return true;
}

void porscheTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection) {
  walkRequests(reader, connection, kPorscheStartDIDs, kStart, applyPorscheDID);
  walkRequests(reader, connection, kPorscheStartOnlyDIDs, kStart, applyPorscheDID);
  // Taken after the start walks, so the time they need does not count towards the first ticks.
  const SteadyTime start = std::chrono::steady_clock::now();
  ReaderTicker fast(3s, start), cells(8s, start), slow(12s, start);
  ReaderTicker* tickers[] = {&fast, &cells, &slow};
  int cellCursor = 1, tempCursor = 1;
  // A periodic walk stopped early ends the task.
  while (auto tick = waitForTick(reader, tickers)) {
    bool whole = true;
    if (*tick == 0) {
      whole = walkRequests(reader, connection, kPorscheFastDIDs, kPorscheFast, applyPorscheDID);
    } else if (*tick == 1) {
      setProgressStatus("Porsche Taycan / J1: odczyt napięć modułów BMS (read-only)…");
      whole = walkModules(reader, connection, kPorscheModuleCellDIDs, cellCursor, kPorscheCells);
    } else {
      // If the slow table stops early, the temperatures are not tried and tempCursor keeps its
      // place.
      whole = walkRequests(reader, connection, kPorscheSlowDIDs, kSlow, applyPorscheDID) &&
              walkModules(reader, connection, kPorscheModuleTempDIDs, tempCursor, kSlow);
    }
    if (!whole) return;
  }
}

void resetPorscheDecoder() {
  if (auto decoder = runtimeDecoder(&VehicleRuntime::porscheTaycan)) decoder->Reset();
}

}  // namespace

BrandReader& porscheTaycanReader() {
  static BrandReader reader("Porsche Taycan BMS");
  return reader;
}

void startPorscheTaycan(std::shared_ptr<J2534Connection> connection) {
  porscheTaycanReader().start(std::move(connection), porscheTask, resetPorscheDecoder);
}

void stopPorscheTaycan() { porscheTaycanReader().stop(); }

void observePorscheTaycanFrame(const CANFrame& frame) {
  // Frames with another identifier, or without data, are dropped before the reader sees them.
  if (frame.ID != 0x7ED || frame.Data.empty()) return;
  porscheTaycanReader().observe(frame);
}

int fullReadPorscheTaycan(const std::shared_ptr<J2534Connection>& connection) {
  int applied = 0;
  BrandReader& reader = porscheTaycanReader();
  // Takes the spec by value, so the constants stay guarded for the periodic task.
  auto unguarded = [](WalkSpec s) {
    s.guarded = false;
    return s;
  };
  walkRequests(reader, connection, kPorscheStartDIDs, unguarded(kStart), applyPorscheDID, &applied);
  walkRequests(reader, connection, kPorscheStartOnlyDIDs, unguarded(kStart), applyPorscheDID, &applied);
  walkRequests(reader, connection, kPorscheSlowDIDs, unguarded(kSlow), applyPorscheDID, &applied);
  // All 33 modules go in one walk here. Results are ignored throughout, so a stopped walk does not
  // keep the later tables from being tried.
  walkRequests(reader, connection, kPorscheModuleCellDIDs, unguarded(kPorscheCells), applyPorscheDID, &applied);
  walkRequests(reader, connection, kPorscheModuleTempDIDs, unguarded(kSlow), applyPorscheDID, &applied);
  return applied;
}

}  // namespace twk
