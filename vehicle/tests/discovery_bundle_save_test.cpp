// The Renault discovery bundle written from the Renault capture.
#include "vehicle/discovery_bundle_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"
#include "vehicle/frame_router.h"
#include "vehicle/read_requests.h"
#include "vehicle/renault_readers.h"
#include "vehicle/tests/runtime_fixture.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Every test here writes below a temporary folder, because SetUp points the global sessionsDir
// into dir_ and TearDown puts the old value back. The fixture also gives the runtime a small
// profile file, which the bundle copies, and records message boxes through the fake window system.
class DiscoveryBundleSaveTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    testing::VehicleRuntimeTest::SetUp();
    savedSessions_ = sessionsDir;
    sessionsDir = utf8FromPath(dir_.path() / "Sessions");
    profile_ = dir_.path() / "renault_zoe_profile.json";
    ASSERT_FALSE(writeFileAtomic(profile_, "{\"profile_id\": \"x\"}"));
    {
      // profilePath is written under runtimeMu, and the inner block releases that lock before
      // setProfile runs.
      std::unique_lock lock(vehicleRuntime.runtimeMu);
      vehicleRuntime.profilePath = utf8FromPath(profile_);
    }
    setProfile(3);
  }
  void TearDown() override {
    // The global path is restored before the base class tears down, so later tests don't inherit a
    // folder that disappears with dir_.
    sessionsDir = savedSessions_;
    testing::VehicleRuntimeTest::TearDown();
  }

  // Feeds one frame through the same entry point for either direction. An ID above 0x7FF doesn't
  // fit in 11 bits, so it is marked extended; 0x7BB and 0x333 stay standard.
  static void receive(uint32_t id, FrameData data, FrameDirection direction = FrameDirection::RX) {
    CANFrame f;
    f.Time = now();
    f.ID = id;
    f.Extended = id > 0x7FF;
    f.Data = data;
    f.Direction = direction;
    observeSelectedVehicleFrame(f);
  }

  fs::path bundleRoot() const { return dir_.path() / "Sessions" / "Renault_Zoe_Discovery"; }
  // The error_code overload gives an empty list when the root folder is missing instead of
  // throwing. Sorting puts a plain name before the same name with "_2", so the first save comes
  // first.
  std::vector<fs::path> bundles() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(bundleRoot(), ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing::TempDir dir_{"bundle"};
  fs::path profile_;
  std::string savedSessions_;
  testing::ScopedFakeWindowSystem windows_;
  std::vector<std::string> boxes() const {
    std::vector<std::string> out;
    for (const auto& b : windows_.fake.messageBoxes) out.push_back(b.title + "|" + b.text);
    return out;
  }
};

TEST_F(DiscoveryBundleSaveTest, NothingCapturedMakesNoFolder) {
  EXPECT_FALSE(saveRenaultDiscoveryBundle(true));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Renault Zoe|Brak ramek do zapisania.");
  EXPECT_FALSE(fs::exists(bundleRoot()));
}

TEST_F(DiscoveryBundleSaveTest, SevenFilesAManifestAndAFreshFolderEachTime) {
  // Ten received frames, one recorded diagnostic request and one other sent frame make the 12
  // stored frames expected below. The ten share ID 0x7BB, so there are 3 distinct IDs.
  for (int i = 0; i < 10; ++i) receive(0x7BB, FrameData{0x03, 0x61, 0x01, uint8_t(i)});
  recordRenaultDiagnosticTX(kZoePhase1FastGroups[0].requestID(), kZoePhase1FastGroups[0].frame());
  receive(0x333, FrameData{1, 2, 3}, FrameDirection::TX);  // a sent frame of another kind
  ASSERT_TRUE(saveRenaultDiscoveryBundle(true));
  ASSERT_TRUE(saveRenaultDiscoveryBundle(false));  // same second: a second folder, never the first one again

  const std::vector<fs::path> made = bundles();
  ASSERT_EQ(made.size(), 2u);
  const std::string base = made[0].filename().string();
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(base.rfind("ZOE_DISCOVERY_UNKNOWN_VIN_", 0), 0u) << base;
  // In the same second the second folder takes a suffix; a save that fell into
  // the next second has a name of its own.
  const std::string second = made[1].filename().string();
  EXPECT_TRUE(second == base + "_2" || (second.rfind("ZOE_DISCOVERY_UNKNOWN_VIN_", 0) == 0 && second > base))
      << base << " / " << second;
  // Counts what is really on disk, to be compared with the number the manifest states; the
  // manifest itself is one of the seven.
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(made[0])) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 7u);
  EXPECT_EQ(read(made[0] / (base + "_PROFILE.json")), "{\"profile_id\": \"x\"}");

  const std::string manifest = read(made[0] / (base + "_MANIFEST.txt"));
  EXPECT_NE(manifest.find("Frames stored: 12\r\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("Read-only TX frames stored: 1\r\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("Other TX frames stored: 1\r\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("Zoe detection: not confirmed\r\n"), std::string::npos) << manifest;
  // "Files: 7" and its CR LF are 10 characters, so this requires the count to be the manifest's
  // last line.
  EXPECT_EQ(manifest.substr(manifest.size() - 10), "Files: 7\r\n");
  ASSERT_EQ(boxes().size(), 1u);  // only the interactive save shows its box
  EXPECT_NE(boxes()[0].find("(12 ramek, 3 ID, 1 TX read-only):\r\n"), std::string::npos) << boxes()[0];
}

TEST_F(DiscoveryBundleSaveTest, ADeletedProfileFileLeavesSixFiles) {
  receive(0x7BB, FrameData{0x03, 0x61, 0x01, 0x00});
  // The runtime still holds the path, but the file is gone. The save must succeed without the
  // profile copy, and the manifest must count 6.
  fs::remove(profile_);
  ASSERT_TRUE(saveRenaultDiscoveryBundle(false));
  const std::vector<fs::path> made = bundles();
  ASSERT_EQ(made.size(), 1u);
  const std::string manifest = read(made[0] / (made[0].filename().string() + "_MANIFEST.txt"));
  EXPECT_EQ(manifest.substr(manifest.size() - 10), "Files: 6\r\n");
  EXPECT_TRUE(boxes().empty());
}

// The text reaches a folder name, so the space and the slash are dropped, 44 characters are cut to
// 32, and "///", which leaves nothing, falls back to the placeholder. A false first argument gives
// the placeholder even with a usable VIN.
TEST(BundleVINPart, SafeAndAtMost32Characters) {
  EXPECT_EQ(bundleVINPart(false, "VF1AG000123456789"), "UNKNOWN_VIN");
  EXPECT_EQ(bundleVINPart(true, "VF1 AG/000123456789"), "VF1AG000123456789");
  EXPECT_EQ(bundleVINPart(true, std::string(40, 'A') + "../x").size(), 32u);
  EXPECT_EQ(bundleVINPart(true, "///"), "UNKNOWN_VIN");
}

}  // namespace
}  // namespace twk
