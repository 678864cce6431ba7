/*
 * Tests the way received CAN frames go from a bounded pending queue to the stored session and on
 * to the controls. A typical test enqueues frames, calls drainPendingFrames to move them over,
 * then reads a snapshot of the store, the lamp state and the text held by fake windows. Queue,
 * store, page number and lamp state are globals, so the fixture resets them before a test starts.
 * Status messages take a second path: they stay pending until drainPendingStatus puts them on the
 * status line.
 */
#include "vehicle/frame_queue.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/controls.h"
#include "app/desktop_views.h"
#include "app/navigation.h"
#include "app/status.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/view/frame_list.h"
#include "services/language.h"
#include "platform/win_messages.h"
#include "tesla/tesla_state_view.h"
#include "link/j2534_connection.h"
#include "testsupport/fake_j2534_driver.h"
#include "testsupport/fake_window_system.h"
#include "vehicle/frame_road_view.h"

namespace twk {
namespace {

using testing::ScopedFakeWindowSystem;

CANFrame queuedFrame(uint32_t id, uint8_t marker = 0) {
  CANFrame f;
  f.ID = id;
  f.Data = FrameData{marker, 0x11, 0x22};
  f.Time = now();
  return f;
}

class FrameQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // Both containers are touched under framesMu, and the inner block releases it before the
      // calls that follow.
      std::lock_guard lock(framesMu);
      pendingFrames.clear();
      storedFrames.clear();
    }
    // Tests that depend on an open page set currentPage themselves.
    currentPage = -1;
    canActive = 1;  // the lamp has been turned green already unless a test says otherwise
    drainPendingStatus();
    installDesktopViews();
    // Every handle gets a window of its own, so text written by the code under test can be read
    // back through textOf.
    for (Handle* h : {&vinBadge, &dashStatusLine, &connectionStateText, &canFrameList, &canFrameCountLabel,
                      &canFrameLossLabel, &canFilterEdit, &liveList, &alertsList, &statusLine}) {
      *h = ws.fake.createWindow(0, "STATIC", "", 0x50000000, 0, 0, 0, 0, 0, 0);
    }
  }
  void TearDown() override {
    // The handles are globals that outlive ws, so they must not keep pointing at windows of a
    // finished test.
    for (Handle* h : {&vinBadge, &dashStatusLine, &connectionStateText, &canFrameList, &canFrameCountLabel,
                      &canFrameLossLabel, &canFilterEdit, &liveList, &alertsList, &statusLine}) {
      *h = 0;
    }
    currentPage = -1;
    setFrameRoadView(nullptr);
    setTeslaStateView(nullptr);
  }
  std::vector<CANFrame> stored() { return snapshotStoredFrames(); }
  std::string textOf(Handle h) { return ws.fake.windows[h].text; }

  ScopedFakeWindowSystem ws;
};

TEST_F(FrameQueueTest, FramesReachTheStoreInOrder) {
  for (uint32_t i = 0; i < 50; ++i) enqueueFrame(queuedFrame(0x100 + i));
  drainPendingFrames();
  const auto s = stored();
  ASSERT_EQ(s.size(), 50u);
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(s[i].ID, 0x100 + i);
  // The queue has to be empty as well: a drain moves the frames and leaves no copy behind.
  std::lock_guard lock(framesMu);
  EXPECT_TRUE(pendingFrames.empty());
}

// The CAN recorder page counts the lost frames of the session on a line of
// its own; the status line stays with what is running.
TEST_F(FrameQueueTest, AFullQueueKeepsTheNewestAndSaysWhatWasLost) {
  // clearFrames starts the session's loss count anew and leaves a status message pending. Draining
  // that message first keeps it from replacing the marker text set below.
  clearFrames();
  drainPendingStatus();
  setText(statusLine, "Generowanie raportu baterii PDF…");
  // This counter is not assumed to start at zero, so only the difference is checked.
  const uint64_t droppedBefore = droppedPendingFrames.load();
  // The queue holds 3000 frames. The 3001st pushes out the oldest, ID 0, which leaves IDs 1 to
  // 3000.
  for (uint32_t i = 0; i < 3001; ++i) enqueueFrame(queuedFrame(i));
  EXPECT_EQ(droppedPendingFrames.load() - droppedBefore, 1u);
  drainPendingFrames();
  const auto s = stored();
  ASSERT_EQ(s.size(), 3000u);
  EXPECT_EQ(s.front().ID, 1u);
  EXPECT_EQ(s.back().ID, 3000u);
  drainPendingStatus();
  EXPECT_EQ(textOf(canFrameLossLabel), "Utracono 1 ramek CAN: kolejka odbioru była pełna.");
  EXPECT_EQ(textOf(statusLine), "Generowanie raportu baterii PDF…");
  // 3002 frames overflow the emptied queue by two, and with the one lost before the session's
  // total is 3.
  for (uint32_t i = 0; i < 3002; ++i) enqueueFrame(queuedFrame(i));
  drainPendingFrames();
  EXPECT_EQ(textOf(canFrameLossLabel), "Utracono 3 ramek CAN: kolejka odbioru była pełna.") << "the session's total";
  // The label keeps its old text until the line is written again, hence the direct call after the
  // language change.
  uiLanguage = 1;
  showFrameLossLine(droppedFramesInSession());
  EXPECT_EQ(textOf(canFrameLossLabel), "3 CAN frames lost: the receive queue was full.");
  uiLanguage = 0;
  clearFrames();
  EXPECT_EQ(textOf(canFrameLossLabel), "") << "a new session has lost nothing";
  EXPECT_EQ(droppedFramesInSession(), 0u);
}

TEST_F(FrameQueueTest, TheStoreKeepsTheNewestTenThousand) {
  for (int round = 0; round < 4; ++round) {
    // Rounds of 2500 stay under the queue's limit of 3000, so only the store's own limit can drop
    // frames here.
    for (uint32_t i = 0; i < 2500; ++i) enqueueFrame(queuedFrame(round * 2500 + i));
    drainPendingFrames();
  }
  // The store already holds IDs 0 to 9999; five more push out 0 to 4, so it runs from 5 to 10004.
  for (uint32_t i = 0; i < 5; ++i) enqueueFrame(queuedFrame(10000 + i));
  drainPendingFrames();
  const auto s = stored();
  ASSERT_EQ(s.size(), 10000u);
  EXPECT_EQ(s.front().ID, 5u);
  EXPECT_EQ(s.back().ID, 10004u);
}

TEST_F(FrameQueueTest, AnEmptyTickChangesNothing) {
  // An open live page and an unlit lamp would both show a change if an empty drain went on to
  // redraw or to report a connection.
  currentPage = kPageLiveData;
  canActive = 0;
  ws.fake.sent.clear();
  const auto windowsBefore = ws.fake.windows.size();
  drainPendingFrames();
  EXPECT_TRUE(ws.fake.sent.empty());
  EXPECT_EQ(canActive.load(), 0);
  EXPECT_EQ(textOf(dashStatusLine), "");
  EXPECT_EQ(ws.fake.windows.size(), windowsBefore);
}

// An open connection through the in-process fake driver, for the drain to see.
struct OpenConnection {
  OpenConnection() {
    J2534Device d;
    d.DLLPath = driver.path();
    d.Compatible = true;
    // The check is an EXPECT because a fatal ASSERT cannot be used in a constructor.
    auto [c, err] = openJ2534Device(d, 500000, "Standard OBD 6/14");
    EXPECT_FALSE(err) << err.text();
    storeActiveConnection(c);
  }
  // The body runs before the driver member is destroyed, so the connection closes while its driver
  // still exists.
  ~OpenConnection() { closeActiveConnection(); }
  testing::FakeJ2534Driver driver;
};

TEST_F(FrameQueueTest, TheFirstBatchAfterAConnectShowsTheCarIsConnected) {
  OpenConnection open;
  // Reset after the opening, so the 1 seen later must come from the drained frame.
  canActive = 0;
  enqueueFrame(queuedFrame(0x132));
  drainPendingFrames();
  EXPECT_EQ(canActive.load(), 1);
  EXPECT_EQ(textOf(dashStatusLine), "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN");
  // rfind from position 0 tests for a prefix; the rest of the text is left unchecked.
  EXPECT_EQ(textOf(connectionStateText).rfind("URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\n", 0), 0u);
  setText(dashStatusLine, "later");
  enqueueFrame(queuedFrame(0x132));
  drainPendingFrames();
  EXPECT_EQ(textOf(dashStatusLine), "later");  // only the first batch
}

TEST_F(FrameQueueTest, LeftoverOrOwnFramesNeverTurnTheLampGreen) {
  canActive = 0;
  enqueueFrame(queuedFrame(0x132));  // no connection: left over from a closed one
  drainPendingFrames();
  EXPECT_EQ(stored().size(), 1u);  // still stored
  EXPECT_EQ(canActive.load(), 0);
  EXPECT_EQ(textOf(dashStatusLine), "");

  OpenConnection open;
  // TX marks a frame the program sent itself, which proves nothing about the car answering.
  CANFrame sent = queuedFrame(0x333);
  sent.Direction = FrameDirection::TX;
  enqueueFrame(sent);  // only our own request
  drainPendingFrames();
  EXPECT_EQ(canActive.load(), 0);
  // In a mixed batch a single received frame is enough to turn the lamp on.
  enqueueFrame(sent);
  enqueueFrame(queuedFrame(0x132));
  drainPendingFrames();
  EXPECT_EQ(canActive.load(), 1);
}

TEST_F(FrameQueueTest, TheFrameListKeepsItsNewest1500Rows) {
  currentPage = kPageCANRecorder;
  // These rows go straight into the window. With three new ones there are 1502, so the two oldest
  // must go, leaving 1500 with 1499 as the last index.
  for (int i = 0; i < 1499; ++i) ws.fake.windows[canFrameList].items.push_back("old");
  ws.fake.windows[canFrameList].items[0] = "oldest";
  for (uint32_t i = 0; i < 3; ++i) enqueueFrame(queuedFrame(0x7BB));
  drainPendingFrames();
  const auto& rows = ws.fake.windows[canFrameList].items;
  EXPECT_EQ(rows.size(), 1500u);
  EXPECT_NE(rows.front(), "oldest");
  bool scrolled = false;
  for (const auto& m : ws.fake.sent) scrolled |= m.window == canFrameList && m.message == win::LB_SETTOPINDEX && m.wParam == 1499;
  EXPECT_TRUE(scrolled);
  // The two counts differ on purpose: the store knows only the three enqueued frames, while the
  // list also shows the planted rows.
  EXPECT_EQ(textOf(canFrameCountLabel).rfind("Ramki w sesji: 3 | widoczne: 1500 | sygnały: ", 0), 0u);
}

TEST_F(FrameQueueTest, ClearingEmptiesTheSession) {
  for (uint32_t i = 0; i < 10; ++i) enqueueFrame(queuedFrame(i));
  drainPendingFrames();
  // This second batch stays undrained, so clearing has to empty the queue as well as the store.
  for (uint32_t i = 0; i < 10; ++i) enqueueFrame(queuedFrame(i));
  {
    std::lock_guard lock(framesMu);
    decodedValues.set(decodedValues.intern("Bateria HV", "SOC"), 80, "%", now());
  }
  ws.fake.windows[alertsList].items = {"a"};
  clearFrames();
  EXPECT_TRUE(stored().empty());
  {
    std::lock_guard lock(framesMu);
    EXPECT_TRUE(pendingFrames.empty());
    EXPECT_TRUE(decodedValues.empty());
  }
  EXPECT_TRUE(ws.fake.windows[alertsList].items.empty());
  EXPECT_EQ(textOf(canFrameCountLabel), "Ramki: 0");
  drainPendingStatus();
  EXPECT_EQ(textOf(statusLine), "Wyczyszczono bieżącą sesję.");
}

// The online roles install no view: the records change, the controls do not.
TEST_F(FrameQueueTest, WithoutAViewOnlyTheRecordsChange) {
  setFrameRoadView(nullptr);
  setTeslaStateView(nullptr);
  OpenConnection open;
  currentPage = kPageCANRecorder;
  canActive = 0;
  ws.fake.sent.clear();
  enqueueFrame(queuedFrame(0x132));
  drainPendingFrames();
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_EQ(canActive.load(), 1);
  EXPECT_EQ(textOf(dashStatusLine), "");
  EXPECT_TRUE(ws.fake.windows[canFrameList].items.empty());
  // The planted row must survive clearFrames, since with no view installed nothing may touch the
  // control.
  ws.fake.windows[alertsList].items = {"a"};
  clearFrames();
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(ws.fake.windows[alertsList].items.size(), 1u);
  // The message is still recorded, and is read here without passing through a window.
  EXPECT_EQ(pendingStatusText(), "Wyczyszczono bieżącą sesję.");
}

}  // namespace
}  // namespace twk
