// The procedures page's plan, the frame file and the texts of a run's end.
#include <gtest/gtest.h>

#include <mutex>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/frames_mutex.h"
#include "testsupport/temp_dir.h"
#include "vehicle/frame_queue.h"
#include "vehicle/procedure_availability.h"
#include "vehicle/procedure_frames.h"
#include "vehicle/procedure_run.h"
#include "vehicle/procedure_start.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

// The plan is computed from a plain state value, so the line, the status flag and the four buttons
// can be checked without a window.
TEST(ProcedurePage, ButtonsAndLinesFollowProfilePlatformConnectionAndSession) {
  const std::string kWaiting = "Platforma: oczekiwanie na identyfikację";
  const std::string k3YBlocked =
      "Platforma: Tesla 3/Y — Air Purge wymaga zweryfikowanego przechwycenia Toolbox/DoIP; pasywny log CAN RX nie "
      "zawiera komendy";
  // One state and the plan it must give. status says whether the plan carries a status text at
  // all, not what it says.
  struct Case {
    ProcedurePageState s;
    std::string line;
    bool status;
    std::array<bool, 4> enabled;
  };
  // The fourth button is enabled exactly in the rows whose sixth value is true, and the other
  // three are then off. Of the two Air Purge buttons, "3Y" can enable only the second and "SX"
  // only the third, each if its own flag in the last list is set. The rows with another maker's
  // profile keep the first three off even when all flags are true and the platform says "3Y".
  const Case cases[] = {
      {{0, false, 0, "", true, false, {true, true, true}}, kWaiting, false, {false, false, false, false}},
      {{0, false, 0, "", false, false, {}}, kWaiting + " | brak aktywnego CAN", false, {false, false, false, false}},
      {{0, false, 0, "3Y", true, false, {true, false, true}}, k3YBlocked, true, {true, false, false, false}},
      {{0, false, 0, "3Y", true, true, {true, false, false}}, k3YBlocked, true, {false, false, false, true}},
      {{0, false, 0, "3Y", true, false, {false, true, false}},
       "Platforma: Tesla 3/Y — zweryfikowany profil Air Purge gotowy", false, {false, true, false, false}},
      {{0, false, 0, "SX", false, true, {true, true, true}},
       "Platforma: Tesla Legacy S/X — zweryfikowany profil Air Purge gotowy | aktywny CAN niedostępny podczas "
       "procedury",
       false, {false, false, false, true}},
      {{0, false, 0, "SX", true, false, {true, true, true}},
       "Platforma: Tesla Legacy S/X — zweryfikowany profil Air Purge gotowy", false, {true, false, true, false}},
      {{kProfilePorscheTaycan, true, 1, "3Y", true, false, {true, true, true}},
       "Platform: Porsche Taycan / J1 — read-only BMS UDS is active; control procedures are locked", false,
       {false, false, false, false}},
      {{kProfileKiaEV6, true, 9, "", true, true, {}},
       "Platforma: KIA / HYUNDAI E-GMP — aktywny jest odczyt BMS UDS tylko do odczytu; procedury sterujące są "
       "zablokowane",
       false, {false, false, false, true}},
      {{kProfileVolkswagenMEB, true, 2, "", true, false, {}},
       "Platforma: Volkswagen ID / MEB — aktywny jest wyłącznie odczyt BMS; procedury sterujące są zablokowane", false,
       {false, false, false, false}},
  };
  for (const Case& c : cases) {
    // Adds the expected line to each failure message, which tells which row failed.
    SCOPED_TRACE(c.line);
    const ProcedurePagePlan p = planProcedurePage(c.s);
    EXPECT_EQ(p.platformLine, c.line);
    EXPECT_EQ(p.status.has_value(), c.status);
    EXPECT_EQ(p.enabled, c.enabled);
  }
}

TEST(ProcedurePage, DurationsDropLeadingZeroUnits) {
  using namespace std::chrono;
  // Durations are rounded to the nearest second: 499 ms falls to 0 and 500 ms rises to 1.
  EXPECT_EQ(procedureDurationText(milliseconds(499)), "0s");
  EXPECT_EQ(procedureDurationText(milliseconds(500)), "1s");
  EXPECT_EQ(procedureDurationText(seconds(45)), "45s");
  // Only units in front of the first non-zero one are dropped, so the zero seconds stay. 3723 s is
  // 3600 + 120 + 3, hence 1h2m3s.
  EXPECT_EQ(procedureDurationText(seconds(120)), "2m0s");
  EXPECT_EQ(procedureDurationText(seconds(3723)), "1h2m3s");
}

TEST(ProcedurePage, FileNamesReplaceBlanksAndSeparators) {
  const TimePoint t = Clock::from_time_t(0) + std::chrono::hours(24 * 365 * 30);
  const std::string name = procedureFrameFileName("Coolant Air Purge 3/Y", t);
  EXPECT_EQ(name.rfind("PROCEDURE_Coolant_Air_Purge_3-Y_", 0), 0u) << name;
  // The time in the name is checked only by length against a sample of the same layout, so the
  // test doesn't depend on the digits.
  EXPECT_EQ(name.size(), std::string("PROCEDURE_Coolant_Air_Purge_3-Y_20250314_090507.csv").size());
  EXPECT_NE(procedureFrameFileName("Coolant Air Purge Legacy S/X", t).find("Legacy_S-X"), std::string::npos);
  // The colon and the backslash become dashes like the slash above, because each could end or
  // split a file name.
  EXPECT_NE(procedureFrameFileName("a:b\\c", t).find("a-b-c_"), std::string::npos);
}

// Isolates the two globals that these tests touch: sessionsDir is pointed into a temporary folder
// and restored, and storedFrames is emptied before and after under framesMu.
class ProcedureFrameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = sessionsDir;
    sessionsDir = utf8FromPath(dir_.path() / "Sessions");
    std::lock_guard lock(framesMu);
    storedFrames.clear();
  }
  void TearDown() override {
    sessionsDir = saved_;
    std::lock_guard lock(framesMu);
    storedFrames.clear();
  }
  // The IDs count up from first, so a test can tell from an ID which frames were kept and which
  // were pushed out.
  static void store(uint32_t first, int count) {
    std::lock_guard lock(framesMu);
    for (int i = 0; i < count; ++i) {
      CANFrame f;
      f.ID = first + static_cast<uint32_t>(i);
      storedFrames.push(f);
    }
  }
  // The mark is taken while framesMu is held, so no frame can slip in while it is read.
  static FrameStoreMark mark() {
    std::lock_guard lock(framesMu);
    return frameStoreMarkLocked();
  }
  testing::TempDir dir_{"procframes"};
  std::string saved_;
};

TEST_F(ProcedureFrameFile, TheMarkSurvivesAFullStoreAndAClearing) {
  store(0, static_cast<int>(kStoredFrameLimit));  // full before the start
  // The store is already full here, so its size won't grow with new frames. A mark that was only
  // an index or a size couldn't find the three frames stored next.
  const FrameStoreMark atStart = mark();
  store(100000, 3);
  std::vector<CANFrame> since = framesStoredSince(atStart);
  ASSERT_EQ(since.size(), 3u);
  EXPECT_EQ(since[0].ID, 100000u);
  EXPECT_EQ(since[2].ID, 100002u);

  // Five more frames than fit push out everything older and also the first five of this batch, so
  // the oldest one left is 200005.
  store(200000, static_cast<int>(kStoredFrameLimit) + 5);  // more than the store keeps
  since = framesStoredSince(atStart);
  ASSERT_EQ(since.size(), kStoredFrameLimit);
  EXPECT_EQ(since.front().ID, 200005u);

  {
    std::lock_guard lock(framesMu);
    storedFrames.clear();
  }
  // After the clearing the store holds fewer frames than at the mark, yet both new ones must count
  // as stored since then.
  store(300000, 2);
  since = framesStoredSince(atStart);
  ASSERT_EQ(since.size(), 2u);
  EXPECT_EQ(since[0].ID, 300000u);
}

TEST_F(ProcedureFrameFile, TwoSavesOfOneSecondKeepBothAndAFailureIsAnError) {
  const FrameStoreMark atStart = mark();
  store(0x7E0, 2);
  const TimePoint t = now();
  auto [first, err1] = saveProcedureFrames("Clear DTCs", t, atStart);
  // The same name, time and mark as the first save, so the file name would collide; the second
  // save must choose another path instead of overwriting.
  auto [second, err2] = saveProcedureFrames("Clear DTCs", t, atStart);
  ASSERT_FALSE(err1) << err1.text();
  ASSERT_FALSE(err2) << err2.text();
  EXPECT_NE(first, second);
  const std::string text = readWholeFile(pathFromUtf8(first)).value;
  EXPECT_EQ(text.rfind("PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n", 0), 0u)
      << text;
  // The two stored frames have IDs 7E0 and 7E1, so finding the second shows that more than the
  // first row was written.
  EXPECT_NE(text.find("7E1"), std::string::npos);
  EXPECT_EQ(pathFromUtf8(first).parent_path().filename(), "Procedures");

  // A file where the folder should be: nothing can be saved, and that is said.
  std::filesystem::remove_all(dir_.path() / "Sessions");
  // A plain file takes the name of the sessions folder, so the folder for the frames can't be
  // created below it.
  ASSERT_FALSE(writeFileAtomic(dir_.path() / "Sessions", "x"));
  auto [none, err] = saveProcedureFrames("Clear DTCs", t, atStart);
  EXPECT_TRUE(err);
  EXPECT_TRUE(none.empty());
}

// The user agrees to exactly this text, so it must show the target car, each step with its bytes,
// and the digest of the profile that will run.
TEST(ProcedureConfirmation, ListsWhatWillBeSentAndTheEntity) {
  const ProcedureDefinition def = *getProcedureDefinition("clear_dtc");
  NativeProcedureProfile p;
  p.key = "clear_dtc";
  p.transport = "DOIP_UDS";
  p.source = "capture 2025-03-14";
  // The step is written in lower case and must appear as "14 FF FF FF"; its 2 and 250 come out as
  // the repeat count and the interval in ms.
  p.steps = {{"", "14 ff ff ff", "54", 2, 250}};
  const doIPVehicle v{"127.0.0.1", "5YJ3E7EB2KF000001", 0x1001, 2};
  const std::string text = procedureConfirmationText(def, "3Y", "DOIP_UDS", p, v);
  // The opening block is compared as a whole from position 0, so both its wording and its order
  // are fixed.
  EXPECT_EQ(text.rfind("Clear DTCs\r\n\r\nAkcja Tesla: PROC_X_CLEAR-DTCS\r\nPlatforma: 3Y\r\nTransport: DOIP_UDS\r\n"
                       "Źródło profilu TX: capture 2025-03-14\r\n",
                       0),
            0u)
      << text;
  // These parts may stand anywhere after the opening. The digest is computed here from the same
  // profile, so a text built from other steps would not match.
  for (const std::string& part : std::vector<std::string>{
           "Pojazd DoIP: VIN=5YJ3E7EB2KF000001  IP=127.0.0.1  entity=0x1001\r\n", "Kroki do wysłania: 1\r\n",
        "1. UDS 14 FF FF FF | repeat=2 | interval=250 ms\r\n", "SHA-256 profilu: " + nativeProcedureProfileDigest(p),
        def.warning + "\r\n\r\nProgram wykona procedurę natywnie i zapisze TX/RX. Kontynuować?"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace twk
