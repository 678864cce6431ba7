// The Wi-Fi OBD probe against the simulated device, with its read session in
// the test's folder.
#include "online/commander_probe.h"

#include <gtest/gtest.h>

#include "online/technical_log.h"

#include "common/file_write.h"
#include "online/commander_transport.h"
#include "sim/commander_device.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The simulated Model 3/Y with its multiplexed energy frames, on pins 6/14.
constexpr const char* kModel3Y =
    R"({"name": "model 3/y", "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [{"type": "tesla_model3y"}]}]})";
// The VIN that the simulated car reports. The VIN-change test also expects it as the second of the
// two numbers in its error text.
constexpr const char* kVIN = "5YJ3E1EA7KF317001";

struct CommanderProbeRig {
  // Starts the device first, because the probe can only be pointed at it once its port is known.
  // The checks are non-fatal since gtest's fatal assertions cannot be used in a constructor, so a
  // failed start leaves device null and the address untouched.
  explicit CommanderProbeRig(sim::CommanderDeviceOptions options = {}) {
    auto [d, err] = sim::CommanderDeviceSim::start(kModel3Y, options);
    EXPECT_FALSE(err) << err.text();
    device = std::move(d);
    if (device) {
      EXPECT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", device->port()));
    }
    setOnlineSSIDQueryForTests([] { return std::string("S3XY_OBD"); });
  }
  // This body runs before the members are destroyed, so the address and the network name are reset
  // while the simulated device and the folder still exist.
  ~CommanderProbeRig() {
    closeOnlineStageFile();  // the held stage file would keep the folder
    setOnlineCommanderAddressForTests("", 0);
    setOnlineSSIDQueryForTests(nullptr);
  }
  std::string log() const {
    return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  }

  // The order of the members matters: the environment variable and the file path are both built
  // from this folder, so it has to be initialized first. Destruction runs the other way, with the
  // device going first and the folder last.
  testing::TempDir tmp{"commander_probe"};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  fs::path file = tmp.path() / kCommanderAccumulatorFile;
  std::unique_ptr<sim::CommanderDeviceSim> device;
};

// Shortened silence and pauses, so a silent device costs seconds, not minutes.
CommanderProbeTimes quick(milliseconds callLimit) {
  // Only the limit of the whole call differs between tests. With 800 ms of silence and a 100 ms
  // pause one reconnect cycle takes about 900 ms, so a call of 3000 ms has room for about three.
  CommanderProbeTimes t;
  t.callLimit = callLimit;
  t.silence = milliseconds(800);
  t.openRetry = milliseconds(100);
  t.reconnectPause = milliseconds(100);
  return t;
}

TEST(CommanderProbe, ACompleteSnapshotEndsTheCallAndTheNextCallAnswersFromTheFile) {
  CommanderProbeRig rig;
  auto [first, err] = executeOnlineCommanderProbe("web-1", rig.file, quick(seconds(30)));
  ASSERT_FALSE(err) << err.text();
  EXPECT_TRUE(first.OK && first.CommanderConnected && first.DecoderReady);
  EXPECT_FALSE(first.ReportCapable);
  EXPECT_EQ(first.Platform, "3Y/Palladium");
  EXPECT_EQ(first.Vehicle, "Tesla 3/Y/Palladium");
  EXPECT_EQ(first.DecoderBus, 1);
  EXPECT_EQ(first.VIN, kVIN);
  EXPECT_EQ(first.Interface, "Enhance Zariridaz");
  EXPECT_EQ(first.BusProfile, "Wi-Fi S3XY_OBD");
  EXPECT_EQ(first.ReadSessionID, "web-1");
  EXPECT_FALSE(first.Accumulated);
  EXPECT_TRUE(first.Message.starts_with("Zariridaz CAN aktywny. Rodzina 3Y/Palladium, pełny snapshot BMS: bus CAN1, "))
      << first.Message;
  // Staying under the 30 s limit shows that the complete snapshot ended the call, not the
  // deadline.
  EXPECT_LT(first.DurationMS, 30000);
  EXPECT_TRUE(fs::exists(rig.file));

  rig.device->setSilent(true);
  // The count is taken after the device went silent and before the second call, so any new contact
  // would raise it.
  const int hellos = rig.device->hellos();
  auto [second, err2] = executeOnlineCommanderProbe("web-1", rig.file, quick(seconds(30)));
  ASSERT_FALSE(err2) << err2.text();
  EXPECT_TRUE(second.Accumulated);
  EXPECT_TRUE(second.DecoderReady);
  // Equal groups, frames and cell difference mean the answer was rebuilt from the stored session
  // and nothing was added to it.
  EXPECT_EQ(second.ValidGroups, first.ValidGroups);
  EXPECT_EQ(second.Frames, first.Frames);
  EXPECT_EQ(second.DeltaMV, first.DeltaMV);
  EXPECT_EQ(rig.device->hellos(), hellos);  // the device was not contacted
  EXPECT_NE(rig.log().find("Zariridaz accumulator cache hit session=\"web-1\""), std::string::npos) << rig.log();
}

TEST(CommanderProbe, WithoutAnIdentifierNothingIsWritten) {
  CommanderProbeRig rig;
  // Two blanks are not an empty string, yet they must count as no identifier. The read itself
  // still succeeds in full; only the saving is left out.
  auto [r, err] = executeOnlineCommanderProbe("  ", rig.file, quick(seconds(30)));
  ASSERT_FALSE(err) << err.text();
  EXPECT_TRUE(r.DecoderReady);
  EXPECT_FALSE(fs::exists(rig.file));
}

TEST(CommanderProbe, ASilentDeviceIsReconnectedUntilTheDeadlineAndFailsWithTheSilence) {
  CommanderProbeRig rig;
  rig.device->setSilent(true);
  auto [r, err] = executeOnlineCommanderProbe("web-2", rig.file, quick(milliseconds(3000)));
  EXPECT_EQ(err.text(), "Zariridaz CAN silence; reconnecting UDP");
  EXPECT_FALSE(r.OK);
  // The failed call still saved its session, which is how the reconnects can be counted here. Two
  // is a lower bound, because the exact number of cycles that fit in 3000 ms depends on timing.
  auto [acc, persistent] = loadCommanderAccumulator("web-2", rig.file);
  EXPECT_GE(acc.Reconnects, 2);
  EXPECT_EQ(acc.TotalFrames, 0);
  EXPECT_NE(rig.log().find("Zariridaz accumulator partial session=\"web-2\" call_frames=0 total_frames=0"),
            std::string::npos)
      << rig.log();
}

TEST(CommanderProbe, FramesOfEarlierCallsAreKeptWhenACallEndsIncomplete) {
  CommanderProbeRig rig;
  // A call too short for the whole snapshot keeps its part; the next call goes on from there.
  CommanderProbeTimes shortCall = quick(milliseconds(300));
  // The 300 ms limit is below the 800 ms silence, so the call runs into its own limit before a
  // silence can be declared. Having received some frames is enough for OK and for no error.
  auto [part, err] = executeOnlineCommanderProbe("web-3", rig.file, shortCall);
  ASSERT_FALSE(err) << err.text();
  ASSERT_TRUE(part.OK);
  // A fast run may complete the snapshot even in 300 ms, and then the message is not the partial
  // one.
  if (!part.DecoderReady) {
    EXPECT_TRUE(part.Message.starts_with("Odczyt częściowy został zachowany. Odebrano łącznie ")) << part.Message;
  }
  auto [rest, err2] = executeOnlineCommanderProbe("web-3", rig.file, quick(seconds(30)));
  ASSERT_FALSE(err2) << err2.text();
  EXPECT_TRUE(rest.Accumulated);
  EXPECT_TRUE(rest.DecoderReady);
  // Frames is a running total for the session, so the second call has to end above the first one's
  // count.
  EXPECT_GT(rest.Frames, part.Frames);
}

TEST(CommanderProbe, ExpiredSessionAndAnotherCarsVINFail) {
  CommanderProbeRig rig;
  // The session starts 200 s in the past while the save is dated 1 s ago. The expected error shows
  // that a recent save does not keep an old session alive.
  commanderAccumulator old = newCommanderAccumulator("web-4", now() - seconds(200));
  saveCommanderAccumulator(&old, true, rig.file, now() - seconds(1));
  auto [r, err] = executeOnlineCommanderProbe("web-4", rig.file, quick(seconds(30)));
  EXPECT_EQ(err.text(),
            "Sesja odczytu Commandera wygasła. Kliknij „Przygotuj test online”, aby rozpocząć nową sesję.");
  // An expired session leaves its file in place, unlike the VIN change below, after which the file
  // is gone.
  EXPECT_TRUE(fs::exists(rig.file));

  // This session is fresh, so it passes the age check and fails only once the car's own VIN has
  // been read and compared with the stored one.
  commanderAccumulator other = newCommanderAccumulator("web-5");
  other.VIN = "5YJ3E7EB0KF999999";
  saveCommanderAccumulator(&other, true, rig.file);
  auto [r2, err2] = executeOnlineCommanderProbe("web-5", rig.file, quick(seconds(30)));
  EXPECT_EQ(err2.text(),
            "Wykryto zmianę VIN w aktywnej sesji (5YJ3E7EB0KF999999 → 5YJ3E1EA7KF317001). Rozpocznij nowy test online, "
            "aby uniknąć połączenia danych dwóch pojazdów.");
  EXPECT_FALSE(fs::exists(rig.file));
}

TEST(CommanderProbe, FramesOutsideTheDecodersAreCountedButNotStored) {
  sim::CommanderDeviceOptions everything;
  // Lets the device send identifiers that were not subscribed, without which 0x3D9 would not
  // arrive at all.
  everything.onlySubscribed = false;
  everything.deviceBus3_11 = 4;
  CommanderProbeRig rig(everything);
  auto [r, err] = executeOnlineCommanderProbe("web-6", rig.file, quick(seconds(30)));
  ASSERT_FALSE(err) << err.text();
  auto [acc, persistent] = loadCommanderAccumulator("web-6", rig.file);
  // 0x3D9 and 0x3F3 are not decoder identifiers: seen, never stored.
  EXPECT_NE(std::find(acc.SeenIDs.begin(), acc.SeenIDs.end(), "CAN1:0x3D9"), acc.SeenIDs.end());
  for (const auto& f : acc.Frames) {
    EXPECT_NE(f.ID, "0x3D9");
    EXPECT_NE(f.ID, "0x3F3");
  }
  // The total also counts frames that were not stored, so it must be strictly larger than the
  // stored list. The cast avoids comparing a signed with an unsigned number.
  EXPECT_GT(acc.TotalFrames, static_cast<int64_t>(acc.Frames.size()));
}

}  // namespace
}  // namespace twk
