// Every page of every workspace in each language, in the real window: a
// control reads the same before the first language change as after a round
// trip through the languages back to Polish, and no line of a page shows the
// Polish wording of a text the program has in every language.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/control_handles.h"
#include "link/active_connection.h"
#include "link/connection_texts.h"
#include "link/usb_monitor.h"
#include "platform/dialog_hook.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "services/text_tables.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "testsupport/tesla_rig.h"
#include "testsupport/scoped_language.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/connected_sim_car.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/page_texts.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/connection_flow.h"

namespace twk {
namespace {

using testing::DesktopSession;
using testing::PageTexts;

constexpr const char* kLanguageNames[] = {"pl", "en", "de", "ru", "cs"};
constexpr const char* kUSBDescription = "MongoosePro JLR (sim)";

// Counters and times move between two looks at a page.
std::string withoutDigits(std::string text) {
  for (char& c : text) {
    if (c >= '0' && c <= '9') c = '#';
  }
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

// The Polish wording of texts the window shows in all five languages that are
// neither keyed nor runtime status texts; a line in another language that
// starts with one (or is one, for the short ones) was left in Polish.
struct PolishWording {
  std::string text;
  bool prefix;
};

std::vector<PolishWording> fiveLanguageWordings() {
  std::vector<PolishWording> w = {
      {"Zapisano PDF widoku: ", true},
      {"Generowanie PDF widoku", true},
      {"Odczyt LBC", false},
      {"Tryb pasywny", false},
      {"POJAZD: ", true},
      {"Wybrano profil: ", true},
      {"Wersja:", true},
      {"▣  Bateria HV 3/Y", false},
      {"BATERIA HV 3/Y", false},
      {"Wybierz markę pojazdu lub użyj automatycznego wykrywania", false},
      {"AUTO — WYKRYJ POJAZD", false},
      {"Informacje", false},
      {"Ustawienia", false},
  };
  // The connection texts, whole: the USB events' own texts share lines with
  // them but have one wording.
  for (const ConnectionState state : {ConnectionState::A, ConnectionState::B, ConnectionState::C, ConnectionState::D}) {
    const ConnectionTexts t = connectionStateTexts(state, 0, kUSBDescription);
    w.push_back({t.stateText, false});
    w.push_back({t.dashLine, false});
  }
  // The first frames' texts (the state text up to the profile's name) and a disconnect's dashboard line.
  const ConnectionTexts connected = carConnectedTexts(0, "");
  w.push_back({connected.stateText.substr(0, connected.stateText.find("PROFIL: ") + 8), true});
  w.push_back({connected.dashLine, false});
  w.push_back({disconnectedDashLine().in(0), false});
  return w;
}

// Why a line shown in a language other than Polish is a Polish leftover, or
// nothing when it is not one.
std::string polishLeftover(const std::string& line, int language) {
  for (const std::string_view key : textKeys()) {
    const std::string polish = trIn(key, 0);
    if (line == polish && trIn(key, language) != polish) return "the Polish text of key " + std::string(key);
  }
  if (localizeRuntimeStatusIn(line, language) != line) return "a Polish status text";
  static const std::vector<PolishWording> wordings = fiveLanguageWordings();
  for (const PolishWording& w : wordings) {
    if (w.prefix ? line.rfind(w.text, 0) == 0 : line == w.text) return "the Polish wording \"" + w.text + "\"";
  }
  return {};
}

using PageSet = std::vector<PageTexts>;

const testing::ShownText* findControl(const PageSet& pages, const std::string& page, HWND control) {
  for (const PageTexts& p : pages) {
    if (p.page != page) continue;
    const auto it = p.texts.find(control);
    return it == p.texts.end() ? nullptr : &it->second;
  }
  return nullptr;
}

void expectSameTexts(const PageSet& before, const PageSet& after) {
  for (const PageTexts& p : before) {
    for (const auto& [control, shown] : p.texts) {
      const testing::ShownText* later = findControl(after, p.page, control);
      if (!later) {
        ADD_FAILURE() << p.page << " page, " << testing::describeControl(shown) << ": \"" << shown.text
                      << "\" at start, nothing after the round trip";
        continue;
      }
      EXPECT_EQ(withoutDigits(later->text), withoutDigits(shown.text))
          << p.page << " page, " << testing::describeControl(shown) << ": at start, then after the round trip";
    }
  }
  for (const PageTexts& p : after) {
    for (const auto& [control, shown] : p.texts) {
      if (!findControl(before, p.page, control)) {
        ADD_FAILURE() << p.page << " page, " << testing::describeControl(shown) << ": \"" << shown.text
                      << "\" after the round trip, nothing at start";
      }
    }
  }
}

void expectNoPolishLeftover(const PageSet& pages, int language) {
  for (const PageTexts& p : pages) {
    for (const auto& [control, shown] : p.texts) {
      std::vector<std::string> lines = linesOf(shown.text);
      if (lines.size() > 1) lines.push_back(shown.text);
      for (const std::string& line : lines) {
        const std::string why = polishLeftover(line, language);
        EXPECT_TRUE(why.empty()) << kLanguageNames[language] << ", " << p.page << " page, "
                                 << testing::describeControl(shown) << ": \"" << line << "\" is " << why;
      }
    }
  }
}

// The sidebar's battery entry and the dashboard's battery tile: the Tesla
// workspace names its model in every language, no other make's does.
void expectBatteryEntries(DesktopSession& s, const std::string& workspace, int language) {
  constexpr const char* kTeslaEntry[] = {"▣  Bateria HV 3/Y", "▣  HV Battery 3/Y", "▣  HV-Batterie 3/Y",
                                         "▣  HV-батарея 3/Y", "▣  HV baterie 3/Y"};
  constexpr const char* kTeslaTile[] = {"BATERIA HV 3/Y", "HV BATTERY 3/Y", "HV-BATTERIE 3/Y", "HV-БАТАРЕЯ 3/Y",
                                        "HV BATERIE 3/Y"};
  std::string entry, tile;
  s.onWindowThread([&] {
    entry = DesktopSession::text(s.control(1002));
    tile = DesktopSession::text(s.control(1102));
  });
  if (workspace == "tesla") {
    EXPECT_EQ(entry, kTeslaEntry[language]);
    EXPECT_EQ(tile, kTeslaTile[language]);
    return;
  }
  EXPECT_EQ(entry, trIn("navBattery3Y", language));
  EXPECT_EQ(tile, trIn("dashBattery3Y", language));
  for (const std::string& text : {entry, tile}) {
    EXPECT_EQ(text.find("3/Y"), std::string::npos) << workspace << ": \"" << text << "\" names a Tesla model";
    EXPECT_EQ(text.find("S/X"), std::string::npos) << workspace << ": \"" << text << "\" names a Tesla model";
  }
}

// The pages a person looks at in English and Czech.
bool pictured(const std::string& page) {
  return page == "battery" || page == "battery S/X" || page == "connection" || page == "CAN recorder" ||
         page == "procedures";
}

class LanguageTextsWindow : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, kUSBDescription}; });
    platform::setDialogHook([this](const platform::DialogRequest& r) {
      if (r.kind == "open") {
        std::lock_guard lock(mu_);
        opened_.push_back(r.text);
      }
      return (r.flags & 0x0F) == 0x04 ? 7 : 1;
    });
  }
  void TearDown() override {
    platform::setDialogHook(nullptr);
    setUSBQueryForTests(nullptr);
  }
  std::size_t openedCount() {
    std::lock_guard lock(mu_);
    return opened_.size();
  }

  // Each page in Polish at start, in every other language in turn, and in
  // Polish again; pictures of the pages a person looks at in English and Czech.
  void walkTheLanguages(DesktopSession& s, const std::string& workspace) {
    const PageSet atStart = testing::textsOfEveryPage(s);
    ASSERT_FALSE(atStart.empty());
    expectBatteryEntries(s, workspace, 0);
    for (int language = 1; language <= 4; ++language) {
      SCOPED_TRACE(kLanguageNames[language]);
      testing::selectLanguage(s, language);
      const PageSet pages = testing::textsOfEveryPage(s);
      expectNoPolishLeftover(pages, language);
      expectBatteryEntries(s, workspace, language);
      if (language != 1 && language != 4) continue;
      for (const PageTexts& p : pages) {
        if (!pictured(p.page)) continue;
        std::string name = "language_" + workspace + "_" + p.page + "_" + kLanguageNames[language];
        for (char& c : name) {
          if (c == ' ' || c == '/') c = '_';
        }
        testing::openSidebarPage(s, p.page == "battery" ? 1002 : p.page == "battery S/X" ? 1003
                                    : p.page == "connection"                          ? 1001
                                    : p.page == "CAN recorder"                        ? 1008
                                                                                      : 1005);
        EXPECT_TRUE(testing::shootWindow(s, name)) << name;
      }
    }
    testing::selectLanguage(s, 0);
    expectSameTexts(atStart, testing::textsOfEveryPage(s));
  }

  std::mutex mu_;
  std::vector<std::string> opened_;  // guarded by mu_
};

TEST_P(LanguageTextsWindow, EveryPageReadsTheSameAfterARoundTripAndNoneIsLeftInPolish) {
  const std::string workspace = GetParam();
  testing::TempDir folder("language_texts");
  DesktopSession s({"--brand=" + workspace});
  ASSERT_NE(s.window(), nullptr);
  std::string savedAppDir, savedReportsDir;
  s.onWindowThread([&] {
    savedAppDir = appDir;
    savedReportsDir = batteryReportsDir;
    appDir = folder.text();
    batteryReportsDir = folder.text();
  });
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  if (workspace == "tesla") {
    // A PDF of the VITALS view, saved in Polish: its status line is one of the texts.
    testing::openSidebarPage(s, 1004);
    const std::size_t before = openedCount();
    s.command(1763);
    ASSERT_TRUE(testing::pumpUntil([&] { return openedCount() > before; }, 120000)) << "the PDF was not made";
    ASSERT_TRUE(s.waitForPostedMessages(10000));
    const std::string status = testing::controlText(s, statusLine);
    ASSERT_EQ(status.rfind("Zapisano PDF widoku: ", 0), 0u) << status;
  }
  walkTheLanguages(s, workspace);
  s.onWindowThread([&] {
    appDir = savedAppDir;
    batteryReportsDir = savedReportsDir;
  });
  EXPECT_EQ(s.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Workspaces, LanguageTextsWindow,
                         ::testing::Values("tesla", "renault", "nissan", "vw", "bmw", "kia", "porsche"),
                         [](const auto& info) { return std::string(info.param); });

// A connected session of a make, through the program's own connection flow to
// the simulated car: the state text of the connection page and the dashboard
// line follow a language change, the first frames and a disconnect show them
// in the language in force, and a round trip through the languages gives the
// Polish texts of the first frames back. Pictures of the German dashboard and
// connection page while connected.
struct ConnectedCase {
  const char* workspace;
  const char* scenario;
  const char* profile;  // the Polish name of the profile the workspace applies
};

void PrintTo(const ConnectedCase& c, std::ostream* os) { *os << c.workspace; }

class LanguageTextsWindowConnectedAlone : public ::testing::TestWithParam<ConnectedCase> {
 protected:
  void SetUp() override {
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Present, kUSBDescription}; });
    platform::setDialogHook([](const platform::DialogRequest& r) { return (r.flags & 0x0F) == 0x04 ? 7 : 1; });
  }
  void TearDown() override {
    platform::setDialogHook(nullptr);
    setUSBQueryForTests(nullptr);
  }
};

TEST_P(LanguageTextsWindowConnectedAlone, TheStateTextsFollowTheLanguageWhileConnectedAndAfterADisconnect) {
  const ConnectedCase& c = GetParam();
  // Whatever language this test ends in, the next one starts in Polish.
  testing::ScopedUILanguage inForce(0);
  testing::TempDir folder("language_connected");
  testing::DriverCopy driver(testing::simDriverPath(), L"language_connected.dll", testing::simScenarioText(c.scenario));
  ASSERT_TRUE(driver.ok());
  DesktopSession s({std::string("--brand=") + c.workspace});
  ASSERT_NE(s.window(), nullptr);
  std::string savedAppDir;
  s.onWindowThread([&] {
    savedAppDir = appDir;
    appDir = folder.text();  // the workspace's profile is saved there, not where other tests start from
  });
  // Named as the interface the program ranks first.
  testing::ScopedPassThruRegistration registration(
      L"TWK Language Texts", {{L"Name", L"MongoosePro JLR TWK Language Texts"},
                              {L"Vendor", L"Tarnwick Test"},
                              {L"FunctionLibrary", driver.path()}});
  ASSERT_EQ(registration.status(), ERROR_SUCCESS);
  const auto stateText = [&] { return testing::controlText(s, connectionStateText); };
  const auto dashLine = [&] { return testing::controlText(s, dashStatusLine); };
  // The connect button's flow, here on the test's thread, up to the first frames.
  const auto connect = [&] {
    autoConnectFlow(false);
    return loadActiveConnection() != nullptr && testing::pumpUntil([] { return canActive.load() == 1; }, 30000) &&
           s.waitForPostedMessages(10000);
  };
  const auto disconnect = [&] {
    s.command(1203);
    return s.waitForPostedMessages(20000) && loadActiveConnection() == nullptr;
  };
  const std::string name = std::string("language_connected_") + c.workspace;

  ASSERT_TRUE(connect());
  const std::string polishState = std::string(
                                      "URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z "
                                      "AUTEM: AKTYWNE\r\nPROFIL: ") +
                                  c.profile + "\r\n\r\nOdbiór ramek CAN jest aktywny.";
  const std::string polishDash = "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN";
  EXPECT_EQ(stateText(), polishState);
  EXPECT_EQ(dashLine(), polishDash);
  for (int language = 1; language <= 4; ++language) {
    SCOPED_TRACE(kLanguageNames[language]);
    testing::selectLanguage(s, language);
    const ConnectionTexts want = connectionStateTexts(ConnectionState::A, language, "");
    EXPECT_EQ(stateText(), want.stateText);
    EXPECT_EQ(dashLine(), want.dashLine);
    expectNoPolishLeftover(testing::textsOfEveryPage(s), language);
    if (language != 2) continue;
    testing::openSidebarPage(s, 1000);
    EXPECT_TRUE(testing::shootWindow(s, name + "_dashboard_de"));
    testing::openSidebarPage(s, 1001);
    EXPECT_TRUE(testing::shootWindow(s, name + "_connection_de"));
  }
  testing::selectLanguage(s, 0);
  EXPECT_EQ(stateText(), polishState);
  EXPECT_EQ(dashLine(), polishDash);

  // A disconnect in German, then the languages.
  testing::selectLanguage(s, 2);
  ASSERT_TRUE(disconnect());
  const char* const disconnected[] = {
      "Stan: interfejs wykryty w USB — połączenie rozłączone", "State: interface detected in USB — connection closed",
      "Status: Interface an USB erkannt — Verbindung getrennt",
      "Статус: интерфейс обнаружен в USB — соединение разорвано",
      "Stav: rozhraní detekováno v USB — připojení ukončeno"};
  for (const int language : {2, 1, 3, 4, 0}) {
    SCOPED_TRACE(kLanguageNames[language]);
    testing::selectLanguage(s, language);
    EXPECT_EQ(stateText(), connectionStateTexts(ConnectionState::C, language, kUSBDescription).stateText);
    EXPECT_EQ(dashLine(), disconnected[language]);
    if (language == 2) expectNoPolishLeftover(testing::textsOfEveryPage(s), language);
  }
  testing::selectLanguage(s, 2);
  testing::openSidebarPage(s, 1000);
  EXPECT_TRUE(testing::shootWindow(s, name + "_dashboard_de_disconnected"));

  // The first frames of a connection made in German.
  ASSERT_TRUE(connect());
  const ConnectionTexts german = connectionStateTexts(ConnectionState::A, 2, "");
  EXPECT_EQ(stateText(), german.stateText);
  EXPECT_EQ(dashLine(), german.dashLine);
  EXPECT_TRUE(disconnect());
  s.onWindowThread([&] { appDir = savedAppDir; });
  EXPECT_EQ(s.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Makes, LanguageTextsWindowConnectedAlone,
                         ::testing::Values(ConnectedCase{"tesla", "tesla_model3y_exact",
                                                         "Automatycznie — Tesla 3/Y / Legacy S/X"},
                                           ConnectedCase{"kia", "kia_ev6", "Kia EV6 — E-GMP / BMS UDS"},
                                           ConnectedCase{"porsche", "porsche_taycan", "Porsche Taycan — J1 / BMS UDS"}),
                         [](const auto& info) { return std::string(info.param.workspace); });

// The BMS button of the Model 3/Y, started and stopped by hand in the German
// window: before the start and after the stop it reads the same. Then a
// picture with the end text of a request that ran its full time.
TEST(LanguageTextsWindowBMS, TheStartButtonReadsTheSameBeforeTheStartAndAfterTheStop) {
  // The window starts in Polish; the German this test switches to would stay
  // behind it, and a test after it would read its status texts in German. The
  // language is put back however this one ends.
  testing::ScopedUILanguage language(0);
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });
  platform::setDialogHook([](const platform::DialogRequest& r) { return (r.flags & 0x0F) == 0x04 ? 6 : 1; });
  DesktopSession s({"--brand=tesla"});
  ASSERT_NE(s.window(), nullptr);
  testing::openSidebarPage(s, 1002);
  testing::ConnectedSimCar car(testing::simScenarioText("tesla_model3y_request"), L"language_texts_bms.dll");
  ASSERT_TRUE(car.ok()) << car.error();
  ASSERT_TRUE(testing::pumpUntil([] { return canActive.load() == 1 && testing::decodedCarType() == "3"; }, 15000));
  const uint64_t heard = tesla333RxCount.load();
  ASSERT_TRUE(testing::pumpUntil([heard] { return tesla333RxCount.load() >= heard + 3; }, 15000));
  testing::selectLanguage(s, 2);
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  const HWND button = s.control(1702);
  const std::string atStart = DesktopSession::text(button);
  EXPECT_EQ(atStart, trIn("bmsStart", 2));
  s.command(1702);  // answered Yes
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  EXPECT_EQ(bmsRequestActive.load(), 1) << testing::controlText(s, statusLine);
  EXPECT_EQ(DesktopSession::text(button), "Zatrzymaj BMS");
  s.command(1702);
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  EXPECT_EQ(bmsRequestActive.load(), 0);
  EXPECT_EQ(DesktopSession::text(button), atStart);
  constexpr const char* kFullTime = "Żądanie danych BMS zakończone automatycznie po 5 minutach.";
  setStatus(kFullTime);
  ASSERT_TRUE(testing::pumpUntil([&] { return testing::controlText(s, statusLine) == kFullTime; }, 10000));
  EXPECT_EQ(DesktopSession::text(button), atStart);
  EXPECT_TRUE(testing::shootWindow(s, "language_tesla_battery_de_bms_full_time"));
  EXPECT_EQ(s.close(), 0);
  platform::setDialogHook(nullptr);
  setUSBQueryForTests(nullptr);
}

}  // namespace
}  // namespace twk
