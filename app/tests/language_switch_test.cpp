// A language change under the fake window system: keyed controls take the new
// language, live texts stay.
#include "app/language_switch.h"

#include <gtest/gtest.h>

#include "app/controls.h"
#include "link/connection_texts.h"
#include "link/view/connection_page.h"
#include "link/view/procedure_page.h"
#include "vehicle/procedure_view.h"

#include "app/control_handles.h"
#include "services/language.h"
#include "app/localized_controls.h"
#include "app/main_window.h"
#include "app/redraw_seams.h"
#include "app/status.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "services/workspace.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/window_state.h"

namespace twk {
namespace {

// Builds just the controls a language change touches, without the whole window. A test puts a
// state in place, calls choose, and reads the texts back from the fake windows.
class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registered controls and the last status are global, so entries from an earlier test
    // would name windows that no longer exist.
    clearLocalizedControls();
    forgetShownStatus();
    window_ = ws_.fake.createWindow(0, "#main", "", 0, 0, 0, 100, 100, 0, 0);
    // The create helpers take a text key, not a text; the key is what lets a language change find
    // the new wording.
    statusLine = createLStatic(window_, "readyPassive", 0, 0, 10, 10);
    lampTextLabel = createLStatic(window_, "usbChecking", 0, 0, 10, 10);
    languageCombo = ws_.fake.createWindow(0, "COMBOBOX", "", 0x50000000, 0, 0, 10, 10, window_, 1750);
  }
  void TearDown() override {
    clearLocalizedControls();
    // The handles are globals that outlive ws_, so they are zeroed while the test still owns the
    // windows.
    statusLine = lampTextLabel = languageCombo = themeCombo = versionLabel = dashBattery3YTile = 0;
    procedureStatusLabel = 0;
    forgetProcedureStatus();
    installProcedureView(nullptr);
    navButtons.clear();
    startScreenControls.clear();
    startSubtitleLabel = startInfoButton = startSettingsButton = 0;
    // An empty lamp text leaves no live text behind, so the next test's label shows its keyed one.
    setLamp("red", "");
    uiLanguage = 0;
    workspaceBrand = -1;
  }
  std::string text(platform::Handle h) { return ws_.fake.windows[h].text; }
  // Takes the user's path: the combo's selection is set first, then read by the handler.
  void choose(int language) {
    ws_.fake.windows[languageCombo].selection = language;
    setLanguageFromCombo();
  }

  // Whatever a test before this one left of a whole window, none of it is here.
  testing::ScopedWindowState windowState_;
  testing::ScopedFakeWindowSystem ws_;
  platform::Handle window_ = 0;
};

TEST_F(LanguageSwitch, KeepsTheLampTextAndTheLastStatus) {
  const platform::Handle button = createLButton(window_, "disconnect", 1203, 0, 0, 10, 10, 0);
  setLamp("yellow", "Interfejs jest w USB. Program oczekuje na dane z auta.");
  setStatus("Zatrzymano podsłuch CAN.");
  // setStatus only leaves the text pending; draining puts it on the status line.
  drainPendingStatus();
  choose(1);
  EXPECT_EQ(uiLanguage.load(), 1);
  EXPECT_EQ(text(button), "Disconnect");
  EXPECT_EQ(text(lampTextLabel), "Interfejs jest w USB. Program oczekuje na dane z auta.");
  EXPECT_EQ(text(statusLine), "CAN listening stopped.");
  // The return to Polish must give the first text exactly, so the status is kept as it was set and
  // translated for showing, not translated back from the English.
  choose(0);
  EXPECT_EQ(text(statusLine), "Zatrzymano podsłuch CAN.");
  EXPECT_EQ(text(button), "Rozłącz");
}

// The procedure's status line is live state too: its texts are Polish in every
// language, and a language change shows the last one again.
TEST_F(LanguageSwitch, KeepsTheProcedureStatus) {
  // Connects setProcedureStatus to the page's label; TearDown takes the view out again.
  installProcedurePageView();
  procedureStatusLabel = createLStatic(window_, "procedureStatus", 0, 0, 10, 10);
  choose(1);
  EXPECT_EQ(text(procedureStatusLabel), "Status: no procedure running");
  // Only the part after "Status: " is live. It passes unchanged through languages 2 and 4, while
  // the idle text before it was translated.
  setProcedureStatus("gotowy — ostatnia procedura: Coolant Air Purge 3/Y");
  choose(2);
  EXPECT_EQ(text(procedureStatusLabel), "Status: gotowy — ostatnia procedura: Coolant Air Purge 3/Y");
  choose(4);
  EXPECT_EQ(text(procedureStatusLabel), "Status: gotowy — ostatnia procedura: Coolant Air Purge 3/Y");
  // With the live text forgotten, the keyed idle text comes back at the next change.
  forgetProcedureStatus();
  choose(0);
  EXPECT_EQ(text(procedureStatusLabel), "Status: brak aktywnej procedury");
}

TEST_F(LanguageSwitch, BeforeAnyStateTheKeyedStartTextsShow) {
  choose(2);
  EXPECT_EQ(text(lampTextLabel), "USB-Interface wird geprüft…");
  EXPECT_EQ(text(statusLine), "Bereit — passiver Modus");
}

TEST_F(LanguageSwitch, TheLanguageInForceRedrawsNothing) {
  choose(3);
  // Written straight into the fake window, so a redraw of any kind would overwrite it.
  ws_.fake.windows[statusLine].text = "marker";
  choose(3);
  EXPECT_EQ(text(statusLine), "marker");
  ws_.fake.windows[languageCombo].selection = -1;  // no selection reads as Polish
  setLanguageFromCombo();
  EXPECT_EQ(uiLanguage.load(), 0);
}

TEST_F(LanguageSwitch, TheTeslaWorkspaceKeepsItsBatteryWording) {
  for (int i = 0; i < 11; ++i) navButtons.push_back(createLButton(window_, "navDashboard", 1000 + i, 0, 0, 1, 1, 0));
  // Registers the button again under another key, which takes the place of the one it was created
  // with.
  registerLocalized(navButtons[2], "navBattery3Y");
  dashBattery3YTile = createLButton(window_, "dashBattery3Y", 1102, 0, 0, 1, 1, 0);
  // Brand 2 keeps "3/Y" in the wording. With brand 3 the same button, still registered under the
  // same key, gets the plain battery text.
  workspaceBrand = 2;
  choose(1);
  EXPECT_EQ(text(navButtons[2]), "▣  HV Battery 3/Y");
  EXPECT_EQ(text(dashBattery3YTile), "HV BATTERY 3/Y");
  workspaceBrand = 3;
  choose(2);
  EXPECT_EQ(text(navButtons[2]), "▣  HV-Batterie");
}

// A language change and the two connection state texts: the first frames'
// texts and a disconnect's dashboard line are shown again in the new language,
// a table's text put there since is chosen again as the table's, and a text of
// one wording stays.
TEST_F(LanguageSwitch, TheStateTextsOfTheFirstFramesAndOfADisconnectFollowTheLanguage) {
  // These two have no text key, so only the connection functions change them.
  connectionStateText = ws_.fake.createWindow(0, "STATIC", "", 0x50000000, 0, 0, 10, 10, window_, 0);
  dashStatusLine = ws_.fake.createWindow(0, "STATIC", "", 0x50000000, 0, 0, 10, 10, window_, 0);
  // The during object must be alive while the table's texts are shown: it marks the call as a
  // language change, not a new state. Without it the same call replaces the remembered texts, as
  // the German case below does on purpose. The language is set first because the texts are chosen
  // by it.
  const auto change = [](int language, ConnectionState state) {
    uiLanguage = language;
    const LanguageChangeOfStateTexts during;
    showConnectionTableTexts(state, "USB");
  };
  const auto table = [](ConnectionState state, int language) { return connectionStateTexts(state, language, "USB"); };
  const std::string profile = "Automatycznie — Tesla 3/Y / Legacy S/X";

  showCarConnectedTexts(profile);
  change(2, ConnectionState::A);
  EXPECT_EQ(text(connectionStateText), table(ConnectionState::A, 2).stateText);
  EXPECT_EQ(text(dashStatusLine), table(ConnectionState::A, 2).dashLine);
  // German showed the table's wording, yet Polish brings back the first frames' own. What is
  // remembered is therefore the kind of text, not the string on the screen.
  change(0, ConnectionState::A);
  EXPECT_EQ(text(connectionStateText), carConnectedTexts(0, profile).stateText);
  EXPECT_EQ(text(dashStatusLine), "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN");

  // Connected in German, then the table's texts of the state (a confirmed detection).
  uiLanguage = 2;
  showCarConnectedTexts(profile);
  showConnectionTableTexts(ConnectionState::A, "USB");
  change(0, ConnectionState::A);
  EXPECT_EQ(text(dashStatusLine), table(ConnectionState::A, 0).dashLine);

  // Takes only the state text from the table, leaving the dashboard line to the disconnect's own
  // text on the next line.
  showConnectionTableTexts(ConnectionState::C, "USB", StateTextsShown::StateText);
  showDashLine(disconnectedDashLine());
  EXPECT_EQ(text(dashStatusLine), "Stan: interfejs wykryty w USB — połączenie rozłączone");
  change(3, ConnectionState::C);
  EXPECT_EQ(text(connectionStateText), table(ConnectionState::C, 3).stateText);
  EXPECT_EQ(text(dashStatusLine), "Статус: интерфейс обнаружен в USB — соединение разорвано");

  // Put in the window directly and known to neither set of texts, so the change to English must
  // leave it in Polish.
  ws_.fake.windows[dashStatusLine].text = "Stan: interfejs w USB — brak danych z auta";
  change(1, ConnectionState::B);
  EXPECT_EQ(text(dashStatusLine), "Stan: interfejs w USB — brak danych z auta");

  showConnectionTableTexts(ConnectionState::D, "");  // forgets the texts of their own
  connectionStateText = dashStatusLine = 0;
}

TEST_F(LanguageSwitch, RetextsTheStartScreenThemeComboAndVersion) {
  // The start screen is retexted by position, so the full 17 controls are needed; the labels below
  // are entries 1, 14 and 15 of the same list.
  for (int i = 0; i < 17; ++i) {
    startScreenControls.push_back(ws_.fake.createWindow(0, "BUTTON", "x", 0x50000000, 0, 0, 1, 1, window_, 0));
  }
  startSubtitleLabel = startScreenControls[1];
  startInfoButton = startScreenControls[14];
  startSettingsButton = startScreenControls[15];
  themeCombo = ws_.fake.createWindow(0, "COMBOBOX", "", 0x50000000, 0, 0, 10, 10, window_, 1751);
  versionLabel = ws_.fake.createWindow(0, "STATIC", "", 0x50000000, 0, 0, 10, 10, window_, 0);
  uiTheme = 1;
  choose(4);
  EXPECT_EQ(text(startScreenControls[4]), "AUTO — ROZPOZNAT VOZIDLO");
  EXPECT_EQ(text(startSubtitleLabel), "Vyberte značku vozidla nebo použijte automatické rozpoznání");
  EXPECT_EQ(text(startInfoButton), "Informace");
  EXPECT_EQ(text(startSettingsButton), "Nastavení");
  // The items are filled in again in the new language, and the selection has to be set again from
  // uiTheme, here 1.
  EXPECT_EQ(ws_.fake.windows[themeCombo].items, (std::vector<std::string>{"Světlý", "Tmavý"}));
  EXPECT_EQ(ws_.fake.windows[themeCombo].selection, 1);
  EXPECT_EQ(text(versionLabel), "Verze: v0.7.1 MULTI-BRAND");
  uiTheme = 0;
}

TEST_F(LanguageSwitch, AShortStartScreenIsLeftAlone) {
  // Entry 4 exists among these ten, but a list shorter than the full screen is skipped as a whole,
  // not retexted as far as it goes.
  for (int i = 0; i < 10; ++i) {
    startScreenControls.push_back(ws_.fake.createWindow(0, "BUTTON", "x", 0x50000000, 0, 0, 1, 1, window_, 0));
  }
  choose(1);
  EXPECT_EQ(text(startScreenControls[4]), "x");
}

}  // namespace
}  // namespace twk
