#include "vehicle/can_reader.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/status.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "testsupport/fake_j2534_driver.h"
#include "testsupport/fake_window_system.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using testing::FakeJ2534Driver;
using testing::FakeJ2534Script;

std::vector<uint32_t> pendingIDs() {
  std::lock_guard lock(framesMu);
  std::vector<uint32_t> ids;
  for (std::size_t i = 0; i < pendingFrames.size(); ++i) ids.push_back(pendingFrames[i].ID);
  return ids;
}

TEST(CanReader, WithoutAConnectionItWarnsAndStartsNothing) {
  testing::ScopedFakeWindowSystem ws;
  storeActiveConnection(nullptr);
  startReader();
  EXPECT_EQ(readerRunning.load(), 0);
  ASSERT_EQ(ws.fake.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.fake.messageBoxes[0].title, "Brak połączenia");
  EXPECT_EQ(ws.fake.messageBoxes[0].text, "Najpierw połącz urządzenie J2534 w sekcji Połączenie CAN.");
  EXPECT_EQ(ws.fake.messageBoxes[0].flags, 48u);
}

TEST(CanReader, ReadsQueuesReportsErrorsAndStops) {
  {
    std::lock_guard lock(framesMu);
    pendingFrames.clear();
  }
  FakeJ2534Driver drv;
  J2534Device d;
  d.DLLPath = drv.path();
  auto [c, err] = openJ2534Device(d, 500000, "Standard OBD 6/14");
  ASSERT_FALSE(err);
  drv.script().emptyReadSleepMs = 2;
  storeActiveConnection(c);
  // A failed check must not leave the reader running on a driver that is gone.
  struct StopOnExit {
    ~StopOnExit() {
      stopReader();
      storeActiveConnection(nullptr);
    }
  } stopOnExit;
  for (uint32_t i = 0; i < 20; ++i) drv.script().incoming.push_back(FakeJ2534Driver::message(0x100 + i, {1, 2}));

  (void)takePendingStatus();
  startReader();
  EXPECT_EQ(readerRunning.load(), 1);
  startReader();  // already running: nothing more
  // The reader reads, queues, then reads again: once the 21st read has begun,
  // the frames of the 20 before it are queued.
  ASSERT_TRUE(drv.waitForReadCalls(21));
  // The line that waited for the first frame says that frames come.
  EXPECT_EQ(pendingStatusText(), "Podsłuch CAN aktywny — odbierane są ramki.");
  std::vector<uint32_t> ids = pendingIDs();
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids[0], 0x100u);
  EXPECT_EQ(ids[19], 0x113u);

  // A read error is shown and reading goes on: the read after the failed one
  // begins only once its status is out.
  drv.edit([](FakeJ2534Script& s) { s.failures["PassThruReadMsgs"] = 8; });
  ASSERT_TRUE(drv.waitForReadCalls(drv.readCalls() + 2));
  EXPECT_EQ(pendingStatusText().rfind("Błąd odczytu CAN: PassThruReadMsgs: kod 8", 0), 0u) << pendingStatusText();
  drv.edit([](FakeJ2534Script& s) {
    s.failures.clear();
    s.incoming.push_back(FakeJ2534Driver::message(0x200, {}));
  });
  ASSERT_TRUE(drv.waitForReadCalls(drv.readCalls() + 2));
  ids = pendingIDs();
  ASSERT_EQ(ids.size(), 21u);
  EXPECT_EQ(ids[20], 0x200u);

  stopReader();  // returns once the task has ended
  EXPECT_EQ(readerRunning.load(), 0);
  EXPECT_EQ(pendingStatusText(), "Zatrzymano podsłuch CAN.");
  // Nothing reads any more: a frame the driver holds now is still there for us.
  drv.edit([](FakeJ2534Script& s) { s.incoming.push_back(FakeJ2534Driver::message(0x300, {})); });
  auto [left, readErr] = c->ReadFrame(0);
  EXPECT_FALSE(readErr);
  EXPECT_EQ(left.ID, 0x300u);
  storeActiveConnection(nullptr);
  EXPECT_FALSE(c->Close());
}

}  // namespace
}  // namespace twk
