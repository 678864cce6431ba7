#include "vehicle/can_reader.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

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

std::size_t pendingCount() {
  std::lock_guard lock(framesMu);
  return pendingFrames.size();
}

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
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
  for (uint32_t i = 0; i < 20; ++i) drv.script().incoming.push_back(FakeJ2534Driver::message(0x100 + i, {1, 2}));

  startReader();
  EXPECT_EQ(readerRunning.load(), 1);
  startReader();  // already running: nothing more
  ASSERT_TRUE(waitFor([] { return pendingCount() == 20; }));
  EXPECT_EQ(pendingFrames[0].ID, 0x100u);
  EXPECT_EQ(pendingFrames[19].ID, 0x113u);

  // A read error is shown and reading goes on.
  drv.script().failures["PassThruReadMsgs"] = 8;
  ASSERT_TRUE(waitFor([] { return pendingStatusText().rfind("Błąd odczytu CAN: PassThruReadMsgs: kod 8", 0) == 0; }));
  drv.script().failures.clear();
  drv.script().incoming.push_back(FakeJ2534Driver::message(0x200, {}));
  ASSERT_TRUE(waitFor([] { return pendingCount() == 21; }));

  stopReader();
  EXPECT_EQ(readerRunning.load(), 0);
  EXPECT_EQ(pendingStatusText(), "Zatrzymano podsłuch CAN.");
  const int reads = drv.readCalls();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(drv.readCalls(), reads);  // no more reads after the stop
  storeActiveConnection(nullptr);
  EXPECT_FALSE(c->Close());
}

}  // namespace
}  // namespace twk
