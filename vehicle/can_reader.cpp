/*
 * Runs the background task that reads CAN frames from the active J2534 connection and passes them
 * to the frame queue. Starting and stopping are serialised by readerMu, while the task itself
 * never takes it and learns of a stop through its signal. The task clears the running flag itself
 * as it ends, so no second reader can start beside one that is still finishing.
 */
#include "vehicle/can_reader.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "services/dialogs.h"
#include "services/status.h"
#include "common/sync.h"
#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "link/no_frame.h"
#include "platform/process.h"
#include "vehicle/frame_queue.h"

namespace twk {

std::atomic<int32_t> readerRunning{0};

namespace {

constexpr uint32_t kReadTimeoutMs = 100;
constexpr auto kReadErrorPause = std::chrono::milliseconds(300);
// A healthy driver returns within one read; a hung one must not freeze the window.
constexpr auto kCANReaderStopWaitLimit = std::chrono::seconds(3);

std::mutex readerMu;                  // serialises starting and stopping
std::optional<StopSignal> readerStop;  // guarded by readerMu
WaitGroup readerWG;

constexpr std::string_view kWaitingForFrames = "Podsłuch CAN uruchomiony — oczekiwanie na pierwszą ramkę.";

void readerTask(StopSignal stop, std::shared_ptr<J2534Connection> connection) {
  setStatus(kWaitingForFrames);
  bool received = false;
  while (!stop.closed()) {
    auto [frame, err] = connection->ReadFrame(kReadTimeoutMs);
    // A quiet bus is not an error. This test must come first, or each silent 100 ms would be
    // reported as a read failure.
    if (err.is(errNoFrame)) continue;
    if (err) {
      setStatus("Błąd odczytu CAN: " + err.text());
      stop.waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kReadErrorPause));
      continue;
    }
    enqueueFrame(frame);
    // The line waited for this frame; a text set since stays.
    if (!received && !frame.isTX()) {
      received = true;
      replaceStatus(kWaitingForFrames, "Podsłuch CAN aktywny — odbierane są ramki.");
    }
  }
  // Cleared before done(), so whoever sees the group idle can start a new reader at once.
  readerRunning.store(0);
  readerWG.done();
}

}  // namespace

void startReader() {
  std::unique_lock lock(readerMu);
  if (readerRunning.load() == 1) return;
  auto connection = loadActiveConnection();
  if (!connection) {
    // Released first, so that readerMu is not held while the dialog is up.
    lock.unlock();
    showMessage("Brak połączenia", "Najpierw połącz urządzenie J2534 w sekcji Połączenie CAN.", 48);
    return;
  }
  StopSignal stop;
  readerStop = stop;
  // Set before the task starts; set afterwards, it could overwrite the 0 of a task that has
  // already ended.
  readerRunning.store(1);
  readerWG.add(1);
  startTask([stop, connection] { readerTask(stop, connection); });
}

void stopReader() {
  {
    std::lock_guard lock(readerMu);
    if (readerRunning.load() == 1 && readerStop) readerStop->close();
    readerStop.reset();
  }
  // Waits without readerMu and gives up after three seconds.
  platform::waitServingMessages([] { return readerWG.idle(); }, kCANReaderStopWaitLimit);
  if (loadActiveConnection()) setStatus("Zatrzymano podsłuch CAN.");
}

}  // namespace twk
