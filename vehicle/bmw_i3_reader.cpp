/*
 * Reads the 96 cell voltages of a pack through a diagnostic routine, but only after broadcast
 * traffic has shown that the right car is on the bus. Received frames enter through
 * observeBMWi3Frame, which counts signature IDs, hands replies to the reader and passes broadcast
 * values to the decoder. The background task and the one-off full read share the same path:
 * passiveWait for the broadcast, then cellWalk, which stores each voltage in the decoder. Two
 * signature tallies exist, each with its own mutex and reset: one opens the gate for routine
 * frames, the other serves automatic detection.
 */
#include <set>

#include "services/status.h"
#include "common/errorf.h"
#include "vehicle/brand_detection.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_router.h"
#include "vehicle/reader_walk.h"

namespace twk {
namespace {

using namespace std::chrono_literals;

// These IDs are both the evidence for the car and the filter for the decoder: a broadcast ID
// missing here is never decoded. 0x112 is counted by frames, the rest by distinct IDs.
constexpr uint32_t kSignatureIDs[] = {0x112, 0x1FA, 0x239, 0x2BD, 0x2F5, 0x363, 0x3EB, 0x40D, 0x431, 0x432};
constexpr uint32_t kSMEResponseID = 0x607;
constexpr auto kCellQueryTimeout = 800ms;
constexpr auto kPassiveWait = 5s;
// A 96-cell pack between 1.5 V and 5 V a cell.
constexpr double kPlausiblePackMin = 96 * 1.5, kPlausiblePackMax = 96 * 5.0;

// The passive signature the reader itself has seen since its start: the
// routine frames are sent only after it.
struct SignatureCount {
  std::mutex mu;
  int count112 = 0;
  // A set, so a repeated ID adds nothing: three 0x112 frames and ten 0x1FA frames give a size of 1
  // and leave the signature unconfirmed until a second ID arrives.
  std::set<uint32_t> others;
  void reset() {
    std::lock_guard lock(mu);
    count112 = 0;
    others.clear();
  }
  void add(uint32_t id) {
    std::lock_guard lock(mu);
    if (id == 0x112) {
      ++count112;
    } else {
      others.insert(id);
    }
  }
  bool confirmed() {
    std::lock_guard lock(mu);
    return count112 >= 3 && others.size() >= 2;
  }
};
SignatureCount readerSignature;

// The limits come to 144 V and 480 V, both included. A reading not marked valid fails whatever its
// number is.
bool plausiblePack(const multibrand::BatterySnapshot& s) {
  return s.PackVoltage.Valid && s.PackVoltage.Value >= kPlausiblePackMin && s.PackVoltage.Value <= kPlausiblePackMax;
}

// The one gate before a routine frame: BMW profile, the signature, a plausible pack.
bool mayRunCellRoutine() {
  // Works on live state, so the answer can change between two calls: a changed profile, a reset
  // signature or a new pack reading closes the gate.
  return currentVehicleProfileMode() == kProfileBMWi3 && readerSignature.confirmed() && plausiblePack(bmwI3Snapshot());
}

// Reads one cell, numbered from 1, in two exchanges: start the routine for that cell, then ask for
// its result. A failure at either step gives an error and no voltage.
Result<double> readCell(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection, int cell) {
  if (cell < 1 || cell > 96) return {0, Error("nieprawidłowy numer celi")};
  if (!mayRunCellRoutine()) return {0, Error("BMW SME: brak sygnatury BMW i3 lub wiarygodnego napięcia pakietu")};
  auto [started, err] = reader.query(connection, kBMWCellStarts[static_cast<std::size_t>(cell - 1)], kCellQueryTimeout);
  if (err) return {0, err};
  // 0x71 is the positive answer to routine control (0x31 plus 0x40), and the next byte repeats the
  // sub-function: 0x01 for start here, 0x03 for the result below.
  if (started.size() < 4 || started[0] != 0x71 || started[1] != 0x01) {
    return {0, Error("BMW SME: brak potwierdzenia startu odczytu celi")};
  }
  // Asked again because the first query may have waited up to 800 ms, long enough for the profile
  // or the pack reading to change.
  if (!mayRunCellRoutine()) return {0, Error("BMW SME: brak sygnatury BMW i3 lub wiarygodnego napięcia pakietu")};
  auto [result, err2] = reader.query(connection, kBMWCellResults, kCellQueryTimeout);
  if (err2) return {0, err2};
  if (result.size() < 6 || result[0] != 0x71 || result[1] != 0x03) {
    return {0, Error("BMW SME: brak wyniku odczytu celi")};
  }
  // Bytes 4 and 5 hold millivolts, high byte first: 0x0E 0x74 is 3700, so 3.7 V. The size check
  // above guarantees both bytes.
  const double volts = (result[4] << 8 | result[5]) / 1000.0;
  if (volts < 1.5 || volts > 5) return {0, Error("BMW SME: napięcie celi poza zakresem")};
  return {volts, {}};
}

// Cells 1..96; false when the walk ended early.
bool cellWalk(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection, bool guarded, int* appliedOut) {
  // Without a valid pack voltage the gate would refuse all 96 cells, so the walk counts as done
  // with nothing applied.
  if (!bmwI3Snapshot().PackVoltage.Valid) return true;
  setProgressStatus("BMW i3: odczyt 96 napięć cel SME…");
  int applied = 0;
  for (int cell = 1; cell <= 96; ++cell) {
    if (currentVehicleProfileMode() != kProfileBMWi3 || reader.stopRequested()) return false;
    if (guarded && loadActiveConnection() != connection) return false;
    auto [volts, err] = readCell(reader, connection, cell);
    // A cell that fails is skipped and the walk goes on, so the final count can be below 96.
    if (!err) {
      // Fetched anew for each cell, so the walk keeps no decoder that the runtime has since
      // replaced.
      auto decoder = runtimeDecoder(&VehicleRuntime::bmwI3);
      if (decoder && decoder->ApplyCellVoltage(cell, volts, now())) ++applied;
    }
    if (!reader.pause(20ms)) return false;
  }
  if (applied > 0) setProgressStatus(fmt::format("BMW i3: odczyt SME gotowy — napięcia cel: {}/96", applied));
  if (appliedOut) *appliedOut += applied;
  return true;
}

// At most 5 s for the broadcast values; false when stopped.
bool passiveWait(BrandReader& reader) {
  // Running out of time also returns true: the walk then starts anyway, and its own checks decide
  // whether a frame may be sent.
  const SteadyTime until = std::chrono::steady_clock::now() + kPassiveWait;
  while (std::chrono::steady_clock::now() < until) {
    if (reader.stopRequested()) return false;
    const auto s = bmwI3Snapshot();
    if (s.PackVoltage.Valid && s.SOC.Valid && readerSignature.confirmed()) return true;
    if (!reader.pause(150ms)) return false;
  }
  return true;
}

void bmwTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection) {
  if (!passiveWait(reader)) return;
  // The ticker paces the repeats at 45 s; the first walk runs at once without waiting for it.
  ReaderTicker tick(45s, std::chrono::steady_clock::now());
  ReaderTicker* tickers[] = {&tick};
  cellWalk(reader, connection, true, nullptr);
  while (waitForTick(reader, tickers)) cellWalk(reader, connection, true, nullptr);
}

// Drops the signature and the values of an earlier session, so that old evidence cannot open the
// gate for a different car.
void resetForStart() {
  readerSignature.reset();
  if (auto decoder = runtimeDecoder(&VehicleRuntime::bmwI3)) decoder->Reset();
}

}  // namespace

bool isBMWi3SignatureID(uint32_t id) {
  for (uint32_t s : kSignatureIDs)
    if (s == id) return true;
  return false;
}

// One reader for the whole process: queries and incoming replies must meet in the same object, or
// a query would never see its answer.
BrandReader& bmwI3Reader() {
  static BrandReader reader("BMW i3 SME");
  return reader;
}

void startBMWi3(std::shared_ptr<J2534Connection> connection) {
  bmwI3Reader().start(std::move(connection), bmwTask, resetForStart);
}

void stopBMWi3() { bmwI3Reader().stop(); }

// Clears the detection tally only; the tally that guards the routine frames keeps its count.
void resetBMWi3Detection() {
  std::lock_guard lock(bmwI3Detection.mu);
  bmwI3Detection.count112 = 0;
  bmwI3Detection.signatureIDs.clear();
}

// Same thresholds as the reader's own signature, at least three 0x112 frames and two other IDs,
// but counted only while detection runs.
bool bmwI3DetectionConfirmed() {
  std::lock_guard lock(bmwI3Detection.mu);
  return bmwI3Detection.count112 >= 3 && bmwI3Detection.signatureIDs.size() >= 2;
}

bool bmwI3SignatureSeen() { return readerSignature.confirmed(); }

void observeBMWi3Frame(const CANFrame& frame) {
  // Frames the program sent itself are no evidence of a car and no reply.
  if (frame.isTX()) return;
  const bool signature = isBMWi3SignatureID(frame.ID);
  if (signature) {
    // Counted in any profile, so the signature may already be complete when this make is chosen.
    readerSignature.add(frame.ID);
    if (brandAutoDetection.running.load() == 1) {
      std::lock_guard lock(bmwI3Detection.mu);
      if (frame.ID == 0x112) {
        ++bmwI3Detection.count112;
      } else {
        bmwI3Detection.signatureIDs.insert(frame.ID);
      }
    }
  }
  // Replies go to the reader whatever the profile. 0x607 is not a signature ID, so returning here
  // skips no decoding.
  if (frame.ID == kSMEResponseID) {
    bmwI3Reader().observe(frame);
    return;
  }
  if (signature && currentVehicleProfileMode() == kProfileBMWi3) {
    if (auto decoder = runtimeDecoder(&VehicleRuntime::bmwI3)) decoder->Observe(brandFrameView(frame));
  }
}

void forgetBMWi3Signature() { readerSignature.reset(); }

// Returns the number of cells stored, or 0 when the wait or the walk was cut short. The walk is
// unguarded, so the connection given need not be the active one, but the profile must still be
// this make's.
int fullReadBMWi3(const std::shared_ptr<J2534Connection>& connection) {
  BrandReader& reader = bmwI3Reader();
  readerSignature.reset();  // the signature must be this car's, seen from now on
  int applied = 0;
  if (passiveWait(reader)) cellWalk(reader, connection, false, &applied);
  return applied;
}

}  // namespace twk
