// The session export from the live records, filled through the program's own
// connection and frame road by the simulated cars. Each page is also left in
// the build folder under "session_exports" for a person to look at.
#include <gtest/gtest.h>

#include "testsupport/live_session.h"
#include "testsupport/text_checks.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "services/language.h"
#include "services/status.h"
#include "services/workspace.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "report/session_export.h"
#include "tesla/tesla_state.h"
#include "testsupport/brand_sim_rig.h"
#include "testsupport/frame_drain.h"
#include "testsupport/temp_dir.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_queue.h"
#include "vehicle/tests/runtime_fixture.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BrandSimRig;

constexpr const char* kDashLine = "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN";

// The result tells whether the condition came true within the limit, so callers assert it instead
// of going on with half a session.
bool drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  return testing::drainFramesUntil(done, limit);
}

// The lock covers just the read. Frames may still arrive afterwards, so the result suits a "more
// than" test, not an exact one.
std::size_t storedCount() {
  std::lock_guard lock(framesMu);
  return storedFrames.size();
}

// The pointer from find is compared under the lock and never leaves the function, so nobody holds
// it while the table changes.
bool hasValue(std::string_view section, std::string_view name) {
  std::lock_guard lock(framesMu);
  return decodedValues.find(section, name) != nullptr;
}

using testing::count;

// Exports into a folder of the test; the page's text, also kept for a person.
std::string exportNow(const std::string& keepAs) {
  testing::TempDir dir("sessionlive");
  std::vector<std::string> opened;
  // The shell's calls are, in order, status line, message box, open and refresh. Opening is only
  // recorded, so a test run starts no viewer.
  SessionExportShell shell{[](std::string_view) {}, [](std::string_view, std::string_view, uint32_t) {},
                           [&](std::string_view p) { opened.emplace_back(p); }, [] {}};
  const auto path = writeSessionExport(dir.path(), captureSessionExport(kDashLine, now()), shell);
  EXPECT_TRUE(path);
  // An ASSERT cannot be used in a function that returns a value, so this return is what keeps
  // *path from being read after a failed write. The empty page then fails the caller's searches
  // too.
  if (!path) return {};
  EXPECT_EQ(opened.size(), 1u);
  const std::string html = readWholeFile(*path).value;
  // The copy is made only when the variable is set. Errors from making the folder or writing the
  // file are dropped, so keeping a page for a person cannot fail a test.
  if (const char* build = std::getenv("TWK_BUILD_DIR")) {
    const fs::path keep = pathFromUtf8(build) / "session_exports";
    std::error_code ec;
    fs::create_directories(keep, ec);
    (void)writeFileAtomic(keep / (keepAs + ".html"), html);
  }
  return html;
}

class SessionExportLiveTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    testing::clearLiveSession();
  }
  void TearDown() override {
    // The readers stop before the session is cleared; a reader still running could otherwise put
    // values back into the emptied records.
    stopAllBrandReaders();
    testing::clearLiveSession();
    (void)takePendingStatus();
    VehicleRuntimeTest::TearDown();
  }
};

TEST_F(SessionExportLiveTest, TheSimulatedModel3Y) {
  workspaceBrand.store(2);
  setProfile(1);
  const Result<std::string> scenario = readWholeFile(fs::path(TWK_SOURCE_DIR) / "sim/scenarios/tesla_model3y.json");
  ASSERT_FALSE(scenario.error) << scenario.error.text();
  BrandSimRig rig(scenario.value);
  ASSERT_TRUE(rig.connection()) << rig.error();
  // The wait asks for more than 1200 frames so that the page's limit of 1000 rows really cuts
  // something off, and for the VIN because it is only known once the car's traffic has been
  // handled.
  ASSERT_TRUE(drainUntil([] { return storedCount() > 1200 && !currentVehicleVIN().empty(); }))
      << storedCount() << " frames, VIN '" << currentVehicleVIN() << "'";
  const std::string html = exportNow("tesla_model3y");

  EXPECT_NE(html.find("<b>VIN:</b> 5YJ3E7EB2KF123456<br>"), std::string::npos);
  EXPECT_NE(html.find("<b>Interfejs:</b> TWK Brand Sim<br><b>DLL:</b> "), std::string::npos);
  EXPECT_NE(html.find(std::string("<b>Status:</b> ") + kDashLine + "<br>"), std::string::npos);
  EXPECT_NE(html.find("<div class='card note'><b>Tesla:</b>"), std::string::npos);
  EXPECT_EQ(html.find("Tryb tylko do odczytu"), std::string::npos);
  // The value table and the newest thousand frames, behind the two header rows.
  const std::size_t frames = html.find("<h2>Ostatnie ramki CAN</h2>");
  ASSERT_NE(frames, std::string::npos);
  // The page is split at the frames heading: exactly 1000 data rows must follow it, and the
  // battery rows counted next are looked for in front of it.
  EXPECT_EQ(count(html.substr(frames), "<tr><td>"), 1000);
  EXPECT_GT(count(html.substr(0, frames), "<tr><td>Bateria HV</td>"), 5);
}

TEST_F(SessionExportLiveTest, ThePageIsPolishInEveryInterfaceLanguage) {
  workspaceBrand.store(3);
  setProfile(3);
  // Language 1 is English in the report texts, yet the captured profile name keeps its Polish
  // "odczyt". No simulator is started here, so the capture must also cope with no connection and
  // no frames.
  uiLanguage.store(1);
  const SessionExportInput in = captureSessionExport(kDashLine, now());
  EXPECT_EQ(in.profileName, "Renault Zoe — OBD / odczyt");
  EXPECT_FALSE(in.connection);
  EXPECT_TRUE(in.frames.empty());
}

TEST_F(SessionExportLiveTest, ASimulatedNissanLeafGetsTheReadOnlyNote) {
  workspaceBrand.store(4);
  setProfile(4);
  BrandSimRig rig(BrandSimRig::scenario("nissan_leaf", R"("latency_ms": 1)"));
  ASSERT_TRUE(rig.connection()) << rig.error();
  ASSERT_GT(fullReadNissanLeaf(rig.connection()), 0);
  // A positive count from the read is not enough: the export needs decoded values, so the queue is
  // drained until both of these are there.
  ASSERT_TRUE(drainUntil([] { return hasValue("Bateria HV", "SOC") && hasValue("Bateria HV", "Napięcie pakietu"); }));
  const std::string html = exportNow("nissan_leaf");

  EXPECT_NE(html.find("<div class='card note'><b>Tryb tylko do odczytu:</b>"), std::string::npos);
  EXPECT_EQ(html.find("<b>Tesla:</b>"), std::string::npos);
  // The Tesla test's VIN begins with 5YJ. Finding it here would mean that an earlier session had
  // not been cleared.
  EXPECT_EQ(html.find("<b>VIN:</b> 5YJ"), std::string::npos);
  EXPECT_NE(html.find("<b>Interfejs:</b> TWK Brand Sim<br>"), std::string::npos);
  // The controller's replies are in the frame table.
  EXPECT_NE(html.find("<td>RX</td><td>7BB</td>"), std::string::npos);
}

}  // namespace
}  // namespace twk
