// Which controls each vehicle profile and Tesla platform allows, as one table.
#include <gtest/gtest.h>

#include "services/language.h"
#include "tesla/platform_availability.h"
#include "tesla/view/platform_controls.h"

namespace twk {
namespace {

using SignalLine = PlatformControlsPlan::SignalLine;

// -1 left alone, 0 disabled, 1 enabled.
int tri(const std::optional<bool>& b) { return b ? (*b ? 1 : 0) : -1; }

// One row holds the inputs and then the expected plan. The button columns use the coding of tri,
// so -1 demands that the plan says nothing about a button, which differs from disabling it.
struct Case {
  const char* name;
  int workspace, profile;
  const char* platform;
  const char* appliedKey;
  bool reportData;
  // What the plan holds.
  const char* vehicleKey;
  SignalLine signal;
  const char* newKey;  // "" none
  int battery3Y, batterySX, report, bms, simulator;
  bool caption;         // the BMS caption is set again
  int view;             // -1 untouched
  bool viewForVehicle;
};

TEST(PlatformControls, ProfilesAndPlatforms) {
  // A plan carries button settings only when its key differs from appliedKey: with SX learned,
  // TESLA_AUTO gives way to TESLA_SX, and the repeat with TESLA_SX already applied leaves the
  // buttons at -1. In the brand rows the report button stands outside this rule and follows
  // reportData, as the second Nissan row shows with 0. In the Tesla rows a known platform enables
  // the report although reportData is false. Volkswagen, BMW, Kia and Porsche bring no key of
  // their own.
  const Case cases[] = {
      // Tesla workspace: the platform decides, applied once per key.
      {"Tesla, platform unknown", 2, 0, "", "", false, "", SignalLine::SignalMap, "TESLA_AUTO", 1, 1, 0, 1, 1, true, -1, false},
      {"Tesla, 3/Y", 2, 0, "3Y", "TESLA_AUTO", false, "3Y", SignalLine::SignalMap, "TESLA_3Y", 1, 0, 1, 1, 1, true, -1, false},
      {"Tesla, S/X learned", 2, 0, "SX", "TESLA_AUTO", false, "SX", SignalLine::SignalMap, "TESLA_SX", 0, 1, 1, 1, 1, true, 1, false},
      {"Tesla, S/X again", 2, 0, "SX", "TESLA_SX", false, "SX", SignalLine::SignalMap, "", -1, -1, -1, -1, -1, false, -1, false},
      {"Tesla workspace ignores a brand profile", 2, 4, "3Y", "", false, "3Y", SignalLine::SignalMap, "TESLA_3Y", 1, 0, 1, 1, 1, true, -1, false},
      // Automatic workspace, Tesla profiles: the S/X entries are never touched.
      {"auto, unknown", 0, 0, "", "", false, "", SignalLine::SignalMap, "TESLA_AUTO", 1, -1, 0, 1, 1, true, -1, false},
      {"auto, S/X", 0, 0, "SX", "", false, "SX", SignalLine::SignalMap, "TESLA_SX", 1, -1, 1, 1, 1, true, 1, false},
      {"manual 3/Y", 0, 1, "3Y", "TESLA_SX", false, "3Y", SignalLine::SignalMap, "TESLA_3Y", 1, -1, 1, 1, 1, true, 0, false},
      {"manual S/X", 0, 2, "SX", "", false, "SX", SignalLine::SignalMap, "TESLA_SX", 1, -1, 1, 1, 1, true, 1, false},
      // Brand profiles.
      {"Nissan", 4, 4, "", "", true, "NISSAN_LEAF", SignalLine::Fixed, "NISSAN_LEAF", 1, -1, 1, 0, 0, true, -1, true},
      {"Nissan again, no report data", 4, 4, "", "NISSAN_LEAF", false, "NISSAN_LEAF", SignalLine::Fixed, "", -1, -1, 0, -1, -1, false, -1, false},
      {"Renault Zoe", 3, 3, "", "TESLA_3Y", true, "RENAULT_ZOE_DISCOVERY", SignalLine::RenaultProfile, "RENAULT_ZOE_DISCOVERY", 1, -1, 1, 0, 0, true, -1, true},
      {"Volkswagen keeps the buttons", 5, 5, "", "NISSAN_LEAF", true, "VOLKSWAGEN_MEB", SignalLine::Keep, "", -1, -1, 1, -1, -1, false, -1, false},
      {"BMW", 6, 6, "", "", false, "BMW_I3", SignalLine::Fixed, "", -1, -1, 0, -1, -1, false, -1, false},
      {"Kia", 7, 7, "", "", true, "KIA_EV6", SignalLine::Fixed, "", -1, -1, 1, -1, -1, false, -1, false},
      {"Porsche", 8, 8, "", "", false, "PORSCHE_TAYCAN", SignalLine::Fixed, "", -1, -1, 0, -1, -1, false, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformControlsInputs in;
    in.workspace = c.workspace;
    in.profile = c.profile;
    in.platform = c.platform;
    in.appliedKey = c.appliedKey;
    in.reportDataAvailable = c.reportData;
    // The manual 3/Y row starts on view 1, so the plan has to switch back to 0; the other rows
    // start on 0, where moving to S/X shows as 1.
    in.batteryView = c.profile == 1 ? 1 : 0;
    const PlatformControlsPlan p = planPlatformControls(in);
    EXPECT_EQ(p.vehicleKey, c.vehicleKey);
    EXPECT_EQ(p.signalLine, c.signal);
    // An absent optional turns into the table's own mark for none, "" for the key and -1 for the
    // view below.
    EXPECT_EQ(p.newKey.value_or(""), c.newKey);
    EXPECT_EQ(tri(p.battery3Y), c.battery3Y);
    EXPECT_EQ(tri(p.batterySX), c.batterySX);
    EXPECT_EQ(tri(p.report), c.report);
    EXPECT_EQ(tri(p.bms), c.bms);
    EXPECT_EQ(tri(p.simulator), c.simulator);
    EXPECT_EQ(p.bmsCaption, c.caption);
    EXPECT_EQ(p.batteryView.value_or(-1), c.view);
    EXPECT_EQ(p.batteryViewForVehicle, c.viewForVehicle);
  }
}

// One rule whether the window was just made, a request ended or the language
// changed: the settings last applied decide (the profiles that apply none keep
// the caption of the last that did).
TEST(PlatformControls, BMSButtonCaption) {
  // The language column is the value stored in uiLanguage: the captions show 0 as Polish, 1 as
  // English, 2 as German, 3 as Russian and 4 as Czech.
  struct Case {
    bool running;
    const char* appliedKey;
    int language;
    const char* caption;
  } cases[] = {
      {false, "", 0, "Uruchom BMS"},
      {false, "TESLA_AUTO", 2, "BMS starten"},
      {false, "TESLA_3Y", 1, "Start BMS"},
      {false, "TESLA_SX", 4, "Spustit BMS"},
      {false, "TESLA_3Y", 3, "Запустить BMS"},
      {false, "NISSAN_LEAF", 0, "Odczyt LBC"},
      {false, "NISSAN_LEAF", 1, "LBC read"},
      {false, "NISSAN_LEAF", 4, "Čtení LBC"},
      {false, "RENAULT_ZOE_DISCOVERY", 0, "Tryb pasywny"},
      {false, "RENAULT_ZOE_DISCOVERY", 3, "Пассивный режим"},
      {false, "RENAULT_ZOE_DISCOVERY", 2, "Passiver Modus"},
      {true, "TESLA_3Y", 0, "Zatrzymaj BMS"},
      {true, "TESLA_3Y", 1, "Zatrzymaj BMS"},
  };
  // uiLanguage is shared with other code in the process, so it is put back after the loop. EXPECT
  // does not leave the test on a mismatch, which means the restore still runs; a failing ASSERT in
  // the loop would skip it.
  const int saved = uiLanguage.load();
  for (const auto& c : cases) {
    uiLanguage.store(c.language);
    EXPECT_EQ(bmsButtonCaption(c.running, c.appliedKey), c.caption)
        << c.running << " " << c.appliedKey << " " << c.language;
  }
  uiLanguage.store(saved);
}

TEST(PlatformControls, ModelLabel) {
  // Three sources in order: a car type that is 3, Y, S or X after trimming, then the platform,
  // then the view. "33" is no known type, so 3Y decides although the view is 1; with nothing else
  // to go by, view 1 means S/X and view 0 means 3/Y.
  struct Case {
    const char* carType;
    const char* platform;
    int view;
    const char* label;
  } cases[] = {
      {"3", "SX", 1, "Tesla Model 3"},  // the car type wins
      {" Y ", "", 0, "Tesla Model Y"},
      {"S", "3Y", 0, "Tesla Model S"},
      {"X", "", 0, "Tesla Model X"},
      {"Q", "SX", 0, "Tesla Legacy S/X"},
      {"33", "3Y", 1, "Tesla 3/Y"},
      {"", "", 1, "Tesla Legacy S/X"},
      {"", "", 0, "Tesla 3/Y"},
  };
  for (const auto& c : cases) EXPECT_EQ(teslaModelLabel(c.carType, c.platform, c.view), c.label) << c.carType;
}

TEST(PlatformControls, DashboardLine) {
  const int saved = uiLanguage.load();
  uiLanguage.store(0);
  // An empty vehicle key selects the Tesla text, and both the prefix and the profile words follow
  // the language.
  EXPECT_EQ(dashboardVehicleText("", 0), "POJAZD: Tesla — profil CAN");
  EXPECT_EQ(dashboardVehicleText("KIA_EV6", 0), "POJAZD: KIA / HYUNDAI E-GMP — BMS UDS");
  uiLanguage.store(2);
  EXPECT_EQ(dashboardVehicleText("", 0), "FAHRZEUG: Tesla — CAN-Profil");
  uiLanguage.store(saved);
}

TEST(PlatformControls, PlaceholderPlatformsInAnyLetterCase) {
  // The text is trimmed and compared without regard to case, and empty or blank text counts as a
  // placeholder too. Ę lies outside ASCII, so folding only A to Z would miss the upper-case rows.
  // A real name comes back trimmed. With check false, placeholder text is shown as it stands.
  struct Case {
    const char* platform;
    bool check;
    const char* shown;
  } cases[] = {
      {"MEB BMS niedostępny", true, "Volkswagen ID / MEB"},
      {"MEB BMS NIEDOSTĘPNY", true, "Volkswagen ID / MEB"},
      {"  Meb Bms NieDostĘpny ", true, "Volkswagen ID / MEB"},
      {"", true, "Volkswagen ID / MEB"},
      {"   ", true, "Volkswagen ID / MEB"},
      {"  ID.3 Pro S  ", true, "ID.3 Pro S"},
      {"NIEDOSTEPNY", true, "NIEDOSTEPNY"},  // without the Polish letter it is a name
      {"LBC NIEDOSTĘPNY", false, "LBC NIEDOSTĘPNY"},  // Nissan's line takes any text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brandPlatformName(c.platform, "Volkswagen ID / MEB", c.check), c.shown) << c.platform;
  }
}

}  // namespace
}  // namespace twk
