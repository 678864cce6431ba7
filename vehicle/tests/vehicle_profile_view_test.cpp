// The profile combo, the bus combos a profile chooses and the brand battery
// page's controls, on the recording window system.
#include "vehicle/view/vehicle_profile_view.h"

#include <gtest/gtest.h>

#include "app/battery_controls.h"
#include "app/controls.h"
#include "app/navigation.h"
#include "app/theme.h"
#include "services/app_settings.h"
#include "services/language.h"
#include "services/workspace.h"
#include "link/usb_monitor.h"
#include "platform/win_messages.h"
#include "tesla/view/battery_page.h"
#include "testsupport/fake_window_system.h"
#include "vehicle/profile_change.h"
#include "vehicle/runtime.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/battery_view_choice.h"
#include "vehicle/view/brand_battery_model.h"
#include "vehicle/view/brand_battery_view.h"
#include "vehicle/zoe_identification.h"

namespace twk {
namespace {

using platform::Handle;
using testing::ScopedFakeWindowSystem;

// Runs the profile views on fake windows. The controls are global handles, so each test creates
// those it needs and TearDown clears them for the next.
class VehicleProfileViewTest : public testing::VehicleRuntimeTest {
 protected:
  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    // A canned answer keeps the tests from asking the real machine for a USB device.
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
    installVehicleProfileViews();
    vehicleProfileCombo = make("COMBOBOX");
    canSpeedCombo = make("COMBOBOX");
    busProfileCombo = make("COMBOBOX");
  }
  // The windows go away with ws, while the handles and screens are global. A handle left set would
  // name a window that the next test's fake does not have, or has for something else. The base
  // class is torn down last, mirroring SetUp.
  void TearDown() override {
    installVehicleProfileScreen({});
    installVehicleRuntimeScreen({});
    for (Handle* h : {&vehicleProfileCombo, &canSpeedCombo, &busProfileCombo, &batteryPackImage, &batteryTitle,
                      &batteryOverlayText, &batteryStatusText, &batteryReportButton, &dashVehicleLabel, &dashSOCLabel,
                      &dashDeltaLabel, &simulatorButton}) {
      *h = 0;
    }
    setSimulatorOn(false);
    statCardTitles = {};
    statCardValues = {};
    bmsStatusLines = {};
    VehicleRuntimeTest::TearDown();
  }
  Handle make(const char* className) { return ws.fake.createWindow(0, className, "", 0, 0, 0, 10, 10, 0, 0); }
  // Throws for a handle the fake does not know, zero included, so a control that was never made
  // fails the test at once.
  testing::FakeWindow& window(Handle h) { return ws.fake.windows.at(h); }

  ScopedFakeWindowSystem ws;
};

// The list has nine entries in every workspace, even those that would refuse most of them; the
// limits apply when an entry is chosen. Only entry 0 changes with workspace and language, and an
// entry's index is its profile number.
TEST_F(VehicleProfileViewTest, TheComboListsEveryProfileAndSelectsTheSelectedOne) {
  const struct {
    int workspace, language, selected;
    const char* automatic;
  } cases[] = {
      {2, 0, 1, "Automatycznie — Tesla 3/Y / Legacy S/X"},
      {1, 0, 4, "Automatycznie — Tesla / Renault Zoe"},
      {5, 1, 5, "Automatic — Tesla / Renault Zoe"},
      {-1, 3, 0, "Автоматически — Tesla / Renault Zoe"},
  };
  for (const auto& c : cases) {
    workspaceBrand = c.workspace;
    uiLanguage = c.language;
    setProfile(c.selected);
    refreshVehicleProfileCombo();
    const testing::FakeWindow& combo = window(vehicleProfileCombo);
    ASSERT_EQ(combo.items.size(), 9u);
    EXPECT_EQ(combo.items[0], c.automatic);
    EXPECT_EQ(combo.items[4], "Nissan Leaf — LBC / odczyt");
    EXPECT_EQ(combo.items[8], "Porsche Taycan — J1 / BMS UDS");
    EXPECT_EQ(combo.selection, c.selected);
  }
}

// The chosen index is taken as a profile number and then fitted to the workspace, so the result
// may differ from the entry picked: entry 4 in workspace 2 ends as 0, entry 6 in workspace 3 as 3.
TEST_F(VehicleProfileViewTest, TheComboAppliesItsEntryWithinTheWorkspace) {
  const struct {
    int workspace, current, index, applied;
  } cases[] = {
      {2, 1, 4, 0},   // the Tesla workspace has no Nissan profile
      {3, 3, 6, 3},   // the Renault workspace keeps its own
      {1, 4, -1, 0},  // nothing selected: automatic
      {1, 0, 5, 5},
      {-1, 0, 8, 8},
      {1, 2, 2, 2},   // the same profile again, in full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.workspace) + "/" + std::to_string(c.index));
    workspaceBrand = c.workspace;
    // Where a change is expected the starting profile differs from the result, as in the third
    // row, which goes from 4 to 0.
    setProfile(c.current);
    window(vehicleProfileCombo).selection = c.index;
    setVehicleProfileFromCombo();
    EXPECT_EQ(currentSelectedVehicleProfileMode(), c.applied);
    EXPECT_EQ(currentVehicleProfileMode(), c.applied);
    // The settings file remembers it, the combo shows it.
    EXPECT_EQ(savedVehicleProfile.load(), c.applied);
  }
  // A zero handle must not be read as "nothing selected", which would turn profile 4 into
  // automatic.
  vehicleProfileCombo = 0;
  setProfile(4);
  setVehicleProfileFromCombo();  // no combo: nothing
  EXPECT_EQ(currentSelectedVehicleProfileMode(), 4);
}

// Speed entry 2 and bus entry 0 are the standard settings. Profiles 1, 2 and 5 leave the user's
// own choice alone.
TEST_F(VehicleProfileViewTest, TheProfileChoosesTheBusSettingsOfTheNextConnection) {
  const struct {
    int profile;
    bool standard;  // 500000 bit/s on pins 6/14 chosen for the user
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {6, true}, {7, true}, {8, true}};
  workspaceBrand = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    setProfile(c.profile);
    // Both combos start away from the standard entries, so that an untouched combo and a rewritten
    // one can be told apart.
    window(canSpeedCombo).selection = 0;
    window(busProfileCombo).selection = 1;
    prepareVehicleRuntimeForConnection();
    EXPECT_EQ(window(canSpeedCombo).selection, c.standard ? 2 : 0);
    EXPECT_EQ(window(busProfileCombo).selection, c.standard ? 0 : 1);
  }
  // Applying the automatic or the Renault profile chooses them at once.
  for (int profile : {0, 3}) {
    window(canSpeedCombo).selection = 3;
    window(busProfileCombo).selection = 1;
    setVehicleProfileMode(profile, true);
    EXPECT_EQ(window(canSpeedCombo).selection, 2);
    EXPECT_EQ(window(busProfileCombo).selection, 0);
  }
  // Profile 4 gets its bus settings only when a connection is prepared; applying it leaves the
  // speed at entry 3.
  window(canSpeedCombo).selection = 3;
  setVehicleProfileMode(4, true);
  EXPECT_EQ(window(canSpeedCombo).selection, 3);
}

// Not only the caption: the Tesla page must not go on showing simulated groups.
TEST_F(VehicleProfileViewTest, TheRenaultProfileAndAnAdoptedZoeSwitchTheSimulatorOff) {
  simulatorButton = make("BUTTON");
  workspaceBrand = 1;
  // The language changes between the two halves, so each expected caption proves that the button
  // was written anew.
  uiLanguage = 3;
  setSimulatorOn(true);
  setVehicleProfileMode(3, true);
  EXPECT_FALSE(simulatorOn());
  EXPECT_EQ(window(simulatorButton).text, "Симулятор");

  // Back to automatic with the simulator on again, so in the second half only the adopted
  // detection can have switched it off.
  setVehicleProfileMode(0, true);
  setSimulatorOn(true);
  uiLanguage = 4;
  multibrand::ZoeDetection zoe;
  zoe.Generation = multibrand::ZoePhase2;
  zoe.Platform = "Renault Zoe Phase 2 — ZE50";
  zoe.ConfirmedAt = now();
  ASSERT_TRUE(applyConfirmedZoeDetection(zoe));
  EXPECT_FALSE(simulatorOn());
  EXPECT_EQ(window(simulatorButton).text, "Simulátor");
  setSimulatorOn(false);
}

TEST_F(VehicleProfileViewTest, ABrandProfileHidesThePackPictureAndUsesTheFirstView) {
  batteryPackImage = make("STATIC");
  // Starts on the other view, so that the change to 0 shows.
  batteryView = 1;
  setProfile(6);
  setBatteryViewForCurrentVehicle();
  EXPECT_EQ(batteryView, 0);
  EXPECT_FALSE(window(batteryPackImage).visible);
}

TEST_F(VehicleProfileViewTest, TheBrandPageWritesEveryControlItOwns) {
  for (Handle* h : {&batteryTitle, &batteryOverlayText, &batteryStatusText, &batteryReportButton, &dashVehicleLabel,
                    &dashSOCLabel, &dashDeltaLabel}) {
    *h = make("STATIC");
  }
  for (auto& h : statCardTitles) h = make("STATIC");
  for (auto& h : statCardValues) h = make("STATIC");
  for (auto& h : bmsStatusLines) h = make("STATIC");

  // The inputs are small enough to work out by hand, and the page is built from them as a model
  // before it is written to the controls.
  BrandBatteryInputs in;
  in.profile = 8;
  in.connected = true;
  in.dataAvailable = true;
  // 81.25 lies exactly between two one-decimal values and is shown as 81.2, on the card and on the
  // dashboard alike.
  in.snapshot.SOC = {81.25, true, "%", "", {}};
  in.snapshot.ObservedFrames = 40;
  in.snapshot.UniqueCANIDs = 1;
  // Cell 1 is the lower one, hence the title "Min  #1". The gap of 3.911 and 3.901 shows as 0.010
  // V on the card and as 10 mV on the dashboard.
  in.snapshot.CellVoltages = {{1, 3.901, true, "V", "", {}}, {2, 3.911, true, "V", "", {}}};
  showBrandBatteryPageControls(buildBrandBatteryPage(in));

  EXPECT_EQ(window(batteryTitle).text, "Bateria HV — Porsche Taycan / J1");
  EXPECT_EQ(window(batteryOverlayText).text, "Porsche Taycan • J1 / BMS UDS • read-only • grupy napięciowe: 2 / 198");
  EXPECT_EQ(window(statCardValues[0]).text, "◉ 81.2%");
  EXPECT_EQ(window(statCardTitles[4]).text, "Min  #1");
  EXPECT_EQ(window(statCardValues[6]).text, "0.010 V");
  EXPECT_EQ(window(bmsStatusLines[0]).text, "● Połączono");
  // The state number is kept beside the text and must change with it: 1 when connected, 3 when
  // disconnected.
  EXPECT_EQ(bmsStatusLineStates[0], 1);
  EXPECT_EQ(window(bmsStatusLines[2]).text, "● CAN RX");
  EXPECT_EQ(window(batteryStatusText).text, "Status: odczyt OBD • 40 ramek • 1 ID • TX read-only: 0");
  // The dashboard's vehicle line is the timer tick's alone (one wording, whoever drew last).
  EXPECT_EQ(window(dashVehicleLabel).text, "");
  EXPECT_EQ(window(dashSOCLabel).text, "SOC: 81.2%");
  EXPECT_EQ(window(dashDeltaLabel).text, "DELTA: 10 mV");
  // Live data alone does not enable the report; the button follows reportDataAvailable.
  EXPECT_FALSE(window(batteryReportButton).enabled);

  // The two flags change in opposite directions, which shows that a report stays available after
  // the connection has ended.
  in.reportDataAvailable = true;
  in.connected = false;
  // The model holds no link to the inputs' later values here, so it is built again before it is
  // shown.
  showBrandBatteryPageControls(buildBrandBatteryPage(in));
  EXPECT_TRUE(window(batteryReportButton).enabled);
  EXPECT_EQ(window(bmsStatusLines[0]).text, "● Rozłączono");
  EXPECT_EQ(bmsStatusLineStates[0], 3);
}

}  // namespace
}  // namespace twk
