// Saving the session store as a CAN frame CSV file: what the user is told when
// there is nothing to save, when the file cannot be made, when it cannot be
// filled, and when it was saved.
#include "vehicle/session_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

#include "common/file_write.h"
#include "common/path_text.h"
#include "link/frame_text.h"
#include "link/frames_mutex.h"
#include "services/folders.h"
#include "services/status.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"
#include "vehicle/frame_queue.h"
#include "vehicle/frame_road_view.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Ignores everything but the request to refresh the session list, which a test expects once after
// a successful save and not at all after a failed one.
class CountingRoadView final : public FrameRoadView {
 public:
  void showVIN(std::string_view) override {}
  void showCarConnected() override {}
  void showDrainedFrames(const std::vector<CANFrame>&, std::size_t, std::size_t) override {}
  void showFramesLost(uint64_t) override {}
  void clearFrameList() override {}
  void showEmptySession() override {}
  void refreshSessionList() override { ++refreshes; }
  int refreshes = 0;
};

#if !defined(_WIN32)
// While it lives no file of the process grows past a few bytes, as on a full
// disk: a write fails after its file was made.
class TinyFileLimit {
 public:
  // SIGXFSZ is ignored before the limit drops, because its default action ends the process. When
  // it is ignored, a write past the limit returns an error that the code under test can report.
  TinyFileLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
    // the soft one again without privileges.
    rlimit tiny = saved_;
    tiny.rlim_cur = 64;
    ok_ = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
  }
  // The limit goes back up before the signal handler returns, so no write can meet the small limit
  // with the default action in force.
  ~TinyFileLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  // A test must check this first: if the limit was not set, the save would simply succeed.
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
  bool ok_ = false;
};
#endif

// Points the global sessions folder and road view at objects of the test, empties the frame store
// and the pending status, and undoes all of it afterwards.
class SessionCSV : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSessions_ = sessionsDir;
    // Only the path is set and no folder is made: one test expects it to stay absent, another puts
    // a plain file there.
    sessionsDir = dir_.text("Sessions");
    setFrameRoadView(&view_);
    (void)takePendingStatus();
    std::lock_guard lock(framesMu);
    storedFrames.clear();
  }
  void TearDown() override {
    // The global view points into this fixture and must be cleared before view_ is destroyed.
    setFrameRoadView(nullptr);
    sessionsDir = savedSessions_;
    (void)takePendingStatus();
    std::lock_guard lock(framesMu);
    storedFrames.clear();
  }
  // Identifiers count up from 0x132, so three frames are 0x132, 0x133 and 0x134 and differ in the
  // CSV text.
  static void store(int count) {
    std::lock_guard lock(framesMu);
    for (int i = 0; i < count; ++i) {
      CANFrame f;
      f.ID = 0x132 + static_cast<uint32_t>(i);
      f.Time = now();
      f.Data = FrameData({1, 2, 3, 4, 5, 6, 7, 8});
      storedFrames.push(f);
    }
  }
  // With the error code a missing folder gives an empty list instead of an exception.
  std::vector<std::string> filesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(utf8FromPath(e.path().filename()));
    return names;
  }
  // The reference points into the fake's list and is void once that list is cleared, so fetch it
  // again after each save.
  const testing::MessageBoxCall& onlyBox() const {
    EXPECT_EQ(windows_.fake.messageBoxes.size(), 1u);
    return windows_.fake.messageBoxes.back();
  }

  testing::TempDir dir_{"session_csv"};
  testing::ScopedFakeWindowSystem windows_;
  CountingRoadView view_;
  std::string savedSessions_;
};

TEST_F(SessionCSV, ASavedSessionIsListedAndNamed) {
  store(3);
  const std::vector<CANFrame> frames = snapshotStoredFrames();
  saveFramesCSV(true);
  const auto& box = onlyBox();
  EXPECT_EQ(box.title, "Zapisano");
  // The file name is not known beforehand; it is read from the folder, which must hold exactly one
  // file.
  const std::vector<std::string> names = filesIn(dir_.path() / "Sessions");
  ASSERT_EQ(names.size(), 1u);
  const fs::path file = dir_.path() / "Sessions" / names[0];
  EXPECT_EQ(readWholeFile(file).value, framesCSV(frames));
  const std::string shown = utf8FromPath((pathFromUtf8(sessionsDir) / names[0]).lexically_normal());
  EXPECT_EQ(box.text, "Sesja została zapisana:\r\n" + shown);
  EXPECT_EQ(takePendingStatus(), "Zapisano sesję CSV: " + shown);
  EXPECT_EQ(view_.refreshes, 1);
}

// The argument silences only this case. A failed save shows its box with either value, as the next
// test checks.
TEST_F(SessionCSV, NothingStoredSaysSoOnlyWhenAsked) {
  saveFramesCSV(false);
  EXPECT_TRUE(windows_.fake.messageBoxes.empty());
  saveFramesCSV(true);
  EXPECT_EQ(onlyBox().title, "Brak danych");
  EXPECT_EQ(onlyBox().text, "Nie ma ramek do zapisania.");
  EXPECT_FALSE(fs::exists(dir_.path() / "Sessions"));
}

TEST_F(SessionCSV, AFileThatCannotBeMadeIsASaveError) {
  store(3);
  // A plain file takes the folder's path, so the folder cannot be created and no CSV file can be
  // opened in it.
  ASSERT_FALSE(writeFileAtomic(dir_.path() / "Sessions", "a file where the folder belongs"));
  for (bool asked : {false, true}) {
    windows_.fake.messageBoxes.clear();
    saveFramesCSV(asked);
    const auto& box = onlyBox();
    EXPECT_EQ(box.title, "Błąd zapisu");
    EXPECT_NE(box.text.find("nie można utworzyć pliku"), std::string::npos) << box.text;
    // The mask keeps the icon bits of the Win32 message box flags, where 16 is the error icon; the
    // other bits are not checked.
    EXPECT_EQ(box.flags & 0xF0, 16u);
  }
  EXPECT_EQ(takePendingStatus(), "");
  EXPECT_EQ(view_.refreshes, 0);
}

#if !defined(_WIN32)
TEST_F(SessionCSV, AFileThatCannotBeFilledIsACSVErrorAndLeavesNothing) {
  // Fifty frames carry 400 data bytes, well past the 64-byte limit, so the write must fail after
  // the file was opened.
  store(50);
  fs::create_directories(dir_.path() / "Sessions");
  {
    // The limit holds for the whole process, so its scope ends before the checks, which may
    // themselves write output.
    TinyFileLimit limit;
    ASSERT_TRUE(limit.ok());
    saveFramesCSV(true);
  }
  const auto& box = onlyBox();
  EXPECT_EQ(box.title, "Błąd CSV");
  EXPECT_NE(box.text.find("błąd zapisu pliku"), std::string::npos) << box.text;
  EXPECT_EQ(box.flags & 0xF0, 16u);
  EXPECT_EQ(filesIn(dir_.path() / "Sessions"), std::vector<std::string>{});
  EXPECT_EQ(takePendingStatus(), "");
  EXPECT_EQ(view_.refreshes, 0);
}
#endif

}  // namespace
}  // namespace twk
