/*
 * Follows a CAN frame through the global vehicleRuntime: observeSelectedVehicleFrame routes it by
 * the selected and the effective profile, after which it may land in renaultCapture, reach the Zoe
 * probe, or both. The fixture tests set the profiles first, feed frames with a fixed time and then
 * read the shared state under runtimeMu. A decoder reset, a prepared connection and a successful
 * profile reload empty that capture, but differ in what else they change. The capture's own bounds
 * are checked on separate FrameCapture objects, without the runtime.
 */
#include "vehicle/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/temp_dir.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_router.h"
#include "vehicle/renault_steps.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using testing::VehicleRuntimeTest;

// The identifier matters only while both profiles are 0: there 0x7BB goes to detector and decoder,
// 0x7EC to the detector alone. Once the effective profile is 3, even 0x123 goes to both. The rows
// for the selected profiles 1, 2, 4 and 8 expect neither, whatever Renault identifier they carry.
TEST(SelectedVehicleRouter, RouteTable) {
  const struct {
    int selected, effective;
    uint32_t id;
    bool detector, renault;
  } cases[] = {
      {0, 0, 0x7BB, true, true},      {0, 0, 0x18DAF1DB, true, true}, {0, 0, 0x7EC, true, false},
      {0, 3, 0x123, true, true},      {3, 3, 0x7EC, true, true},      {3, 3, 0x7BB, true, true},
      {4, 4, 0x7BB, false, false},    {1, 1, 0x7BB, false, false},    {8, 8, 0x18DAF1DB, false, false},
      {2, 2, 0x100, false, false},
  };
  for (const auto& c : cases) {
    const SelectedVehicleRoute r = routeSelectedVehicleFrame(c.selected, c.effective, c.id);
    EXPECT_EQ(r.detector, c.detector) << c.selected << "/" << c.effective << " 0x" << std::hex << c.id;
    EXPECT_EQ(r.renaultDecoder, c.renault) << c.selected << "/" << c.effective << " 0x" << std::hex << c.id;
  }
}

// The time is a constant, not the clock, so a test can compare it after a round trip and can arm a
// probe relative to it.
CANFrame runtimeFrame(uint32_t id, bool extended = false, FrameDirection d = FrameDirection::RX) {
  CANFrame f;
  f.ID = id;
  f.Extended = extended;
  f.Data = FrameData{0x01, 0x02};
  f.Direction = d;
  f.Time = TimePoint(std::chrono::seconds(1'700'000'000));
  return f;
}

// Takes runtimeMu for the length of the call, so a test must not call it while holding that mutex
// itself.
std::size_t captured() {
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  return vehicleRuntime.renaultCapture.size();
}

// The capture count is carried through three profiles: automatic keeps both 0x7BB frames and
// passes over 0x7EC (2), profile 4 adds nothing (still 2), and profile 3 takes the sent 0x7EC
// frame as well (3, one of them TX).
TEST_F(VehicleRuntimeTest, RouterCapturesOnlyWhatTheProfileRoutes) {
  setProfile(0);
  observeSelectedVehicleFrame(runtimeFrame(0x7BB));
  observeSelectedVehicleFrame(runtimeFrame(0x7BB, true));
  observeSelectedVehicleFrame(runtimeFrame(0x7EC));
  EXPECT_EQ(captured(), 2u);
  setProfile(4);
  observeSelectedVehicleFrame(runtimeFrame(0x7BB));
  EXPECT_EQ(captured(), 2u);
  setProfile(3);
  observeSelectedVehicleFrame(runtimeFrame(0x7EC, false, FrameDirection::TX));
  EXPECT_EQ(captured(), 3u);
  const RenaultCaptureCounts counts = renaultCaptureCounts();
  EXPECT_EQ(counts.frames, 3);
  EXPECT_EQ(counts.txFrames, 1);
  EXPECT_EQ(counts.droppedFrames, 0);
  // Locked only after the last captured() call, which takes the same mutex.
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  // Index 1 is the extended 0x7BB frame, the only one here whose Extended flag could get lost in
  // the stored form. The direction comes back as text, not as the enum.
  const multibrand::Frame back = vehicleRuntime.renaultCapture.at(1).toFrame();
  EXPECT_TRUE(back.Extended);
  EXPECT_EQ(back.ID, 0x7BBu);
  EXPECT_EQ(back.Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(back.Time, TimePoint(std::chrono::seconds(1'700'000'000)));
  EXPECT_EQ(back.Direction, "RX");
}

// The router passes frames over while the detector waits for nothing; the
// replies of an armed probe still reach it, whatever their identifier.
TEST_F(VehicleRuntimeTest, TheDetectorGetsEveryFrameWhileAProbeIsArmed) {
  const multibrand::ZoeReadProbe probe{multibrand::ZoePhase2, 0x7E4, 0x7EC, 0x22, 0xF190, "custom"};
  // A single-frame positive answer to the probe: 5 bytes follow, 0x62 is the requested service
  // 0x22 plus 0x40, F1 90 repeats the identifier asked for, and two data bytes end it.
  const auto reply = [](int ms) {
    CANFrame f = runtimeFrame(0x7EC);
    f.Data = FrameData{0x05, 0x62, 0xF1, 0x90, 0x01, 0x02};
    f.Time += std::chrono::milliseconds(ms);
    return f;
  };
  const auto confirmed = [] {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    return vehicleRuntime.zoeProbe->Result().second;
  };
  // Armed at the fixed time of runtimeFrame with four seconds, so replies stamped 1 and 2 ms later
  // belong to this probe however long the test really takes.
  const auto arm = [&] {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.zoeProbe->Arm(probe, runtimeFrame(0x7EC).Time, std::chrono::seconds(4));
  };
  struct Case {
    int selected, effective;
    bool armed, confirms;
  };
  // The same two replies are fed in each row. Unarmed they confirm nothing; armed they confirm
  // under profiles 0 and 3, while under 4 and 1 the router keeps them from the detector.
  for (const Case& c : {Case{0, 0, false, false}, Case{0, 0, true, true}, Case{3, 3, true, true},
                        Case{4, 4, true, false}, Case{1, 1, true, false}}) {
    {
      // Without this reset the confirmation of the second or third row would still stand when the
      // fourth expects none.
      std::unique_lock lock(vehicleRuntime.runtimeMu);
      vehicleRuntime.zoeProbe->Reset();
    }
    setProfile(c.selected, c.effective);
    if (c.armed) arm();
    observeSelectedVehicleFrame(reply(1));
    observeSelectedVehicleFrame(reply(2));
    EXPECT_EQ(confirmed(), c.confirms) << c.selected << " armed " << c.armed;
  }
  // The last row leaves a probe armed whose replies were never routed to it; the global runtime
  // outlives this test.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.zoeProbe->Reset();
}

// Selected 0 with effective 3 is the state after automatic selection has adopted a Zoe. The 0x7EC
// frame is captured only because of that effective 3; the reset must drop the frame and still keep
// both profile numbers and the detection.
TEST_F(VehicleRuntimeTest, DecoderResetKeepsProfilesAndAdoptedIdentification) {
  setProfile(0, 3);
  {
    // The inner scope releases the exclusive lock before the calls below, since captured() needs
    // the same mutex.
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.zoeDetection = {"Renault Zoe Phase 2", now()};
  }
  observeSelectedVehicleFrame(runtimeFrame(0x7EC));
  resetVehicleDecoder();
  EXPECT_EQ(captured(), 0u);
  EXPECT_EQ(currentVehicleProfileMode(), 3);
  EXPECT_EQ(currentSelectedVehicleProfileMode(), 0);
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  EXPECT_EQ(vehicleRuntime.zoeDetection.platform, "Renault Zoe Phase 2");
}

// Unlike a decoder reset, this also undoes an adopted profile: the effective 3 falls back to the
// selected 0, so the next car is identified afresh.
TEST_F(VehicleRuntimeTest, PreparingAConnectionReturnsToTheSelectedProfile) {
  setProfile(0, 3);
  observeSelectedVehicleFrame(runtimeFrame(0x7EC));
  prepareVehicleRuntimeForConnection();
  EXPECT_EQ(currentVehicleProfileMode(), 0);
  EXPECT_EQ(captured(), 0u);
}

// A full capture keeps its old frames and refuses the new one; it does not push out the oldest.
TEST(FrameCaptureLimit, TheFrameAfterTheLimitIsCountedAsDropped) {
  FrameCapture capture;
  multibrand::Frame f;
  f.ID = 0x7BB;
  f.Data = {1, 2, 3};
  for (std::size_t i = 0; i < kRenaultCaptureFrameLimit; ++i) ASSERT_TRUE(capture.append(f));
  EXPECT_FALSE(capture.append(f));
  EXPECT_EQ(capture.size(), kRenaultCaptureFrameLimit);
  EXPECT_EQ(capture.droppedFrames(), 1);
  // Memory is taken a chunk of kChunkFrames at a time, so the bytes held may pass the byte limit
  // by up to one chunk.
  EXPECT_LE(capture.bytesHeld(), kRenaultCaptureByteLimit + FrameCapture::kChunkFrames * sizeof(CapturedFrame));
  // Clearing also forgets the dropped count and gives up the chunks, not just the frames.
  capture.clear();
  EXPECT_EQ(capture.size(), 0u);
  EXPECT_EQ(capture.droppedFrames(), 0);
  EXPECT_EQ(capture.bytesHeld(), 0u);
}

// The tighter of the two bounds decides, to the exact frame and not rounded to a chunk: 150
// appends against 100 frames drop 50, and 25 appends against room for 10 drop 15.
TEST(FrameCaptureLimit, BoundsInBytesAndAllocationFailuresDrop) {
  const struct {
    std::size_t maxFrames, maxBytes, appended, kept;
    bool failAllocation;
  } cases[] = {
      {100, 100 * sizeof(CapturedFrame), 150, 100, false},
      {1000, 10 * sizeof(CapturedFrame), 25, 10, false},   // the byte bound is the tighter one
      {1000, 1000 * sizeof(CapturedFrame), 5, 0, true},    // no chunk: every frame of it dropped
  };
  for (const auto& c : cases) {
    FrameCapture capture(c.maxFrames, c.maxBytes);
    multibrand::Frame f;
    f.Data = {9};
    // Lower case must count as sent too. As txCount is compared with the kept frames, a refused
    // frame must not raise it.
    f.Direction = "tx";
    if (c.failAllocation) capture.failNextAllocationForTest();
    std::size_t ok = 0;
    for (std::size_t i = 0; i < c.appended; ++i) ok += capture.append(f) ? 1 : 0;
    if (c.failAllocation) {
      // Only the first frame met the failed allocation; the next one got a chunk.
      EXPECT_EQ(capture.droppedFrames(), 1);
      EXPECT_EQ(ok, c.appended - 1);
      continue;
    }
    EXPECT_EQ(ok, c.kept);
    EXPECT_EQ(capture.size(), c.kept);
    EXPECT_EQ(capture.txCount(), c.kept);
    EXPECT_EQ(capture.droppedFrames(), static_cast<int64_t>(c.appended - c.kept));
  }
  FrameCapture capture;
  multibrand::Frame tooLong;
  // Nine bytes are one more than a classic CAN frame carries. The frame is refused and counted as
  // dropped although the capture is empty.
  tooLong.Data.assign(9, 0);
  EXPECT_FALSE(capture.append(tooLong));
  EXPECT_EQ(capture.droppedFrames(), 1);
}

// The reload of the Renault profile: a good file replaces the decoder and
// empties the capture; a broken file, or no path, changes nothing but the
// kept error; a missing file means the built-in profile.
TEST_F(VehicleRuntimeTest, ReloadingTheRenaultProfile) {
  testing::TempDir dir("renault_reload");
  const std::filesystem::path file = dir.path() / "renault_zoe_profile.json";
  multibrand::DecoderProfile mine = multibrand::defaultRenaultZoeProfile();
  mine.ProfileID = "workshop-zoe-7";
  // These calls return an error that is true on failure, hence the FALSE in the checks for
  // success.
  ASSERT_FALSE(multibrand::SaveProfile(file, mine));
  const auto profileID = [] {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    return vehicleRuntime.renaultZoe->Profile().ProfileID;
  };
  const auto kept = [] {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    return vehicleRuntime.profileError;
  };
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    // A path of blanks counts as no path. The error goes to the caller alone and kept() reads
    // empty afterwards, whereas the broken file below has its error stored too.
    vehicleRuntime.profilePath = "  ";
  }
  EXPECT_EQ(reloadRenaultZoeDecoder().text(), "Renault Zoe profile path is unavailable");
  EXPECT_EQ(kept(), "");

  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.profilePath = utf8FromPath(file);
    // Planted so that the good reload can be seen to clear it.
    vehicleRuntime.profileError = "an old error";
  }
  setProfile(3);
  observeSelectedVehicleFrame(runtimeFrame(0x7EC));
  ASSERT_EQ(captured(), 1u);
  EXPECT_FALSE(reloadRenaultZoeDecoder());
  EXPECT_EQ(profileID(), "workshop-zoe-7");
  EXPECT_EQ(captured(), 0u);
  EXPECT_EQ(kept(), "");

  // A fresh frame goes into the emptied capture, so that its survival of the failed reload can be
  // told from a capture that was empty anyway.
  observeSelectedVehicleFrame(runtimeFrame(0x7EC));
  // The JSON breaks off after a key, so it cannot be parsed.
  ASSERT_FALSE(writeFileAtomic(file, "{\"profile_id\": "));
  const Error broken = reloadRenaultZoeDecoder();
  ASSERT_TRUE(broken);
  EXPECT_EQ(kept(), broken.text());
  EXPECT_EQ(profileID(), "workshop-zoe-7");  // the previous decoder stays
  EXPECT_EQ(captured(), 1u);                 // and so does its capture

  // A missing file is no error: the reload succeeds and the profile ID changes from the workshop
  // one to the built-in one.
  std::filesystem::remove(file);
  EXPECT_FALSE(reloadRenaultZoeDecoder());
  EXPECT_EQ(profileID(), multibrand::defaultRenaultZoeProfile().ProfileID);
  EXPECT_FALSE(std::filesystem::exists(file));  // nothing is written at a reload
}

}  // namespace
}  // namespace twk
