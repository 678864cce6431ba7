// Every page of every workspace in each language, in the real window: a
// control reads the same before the first language change as after a round
// trip through the languages back to Polish, and no line of a page shows the
// Polish wording of a text the program has in every language.
#include <gtest/gtest.h>

#include <map>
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
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/connected_sim_car.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/page_texts.h"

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
    for (int language = 1; language <= 4; ++language) {
      SCOPED_TRACE(kLanguageNames[language]);
      testing::selectLanguage(s, language);
      const PageSet pages = testing::textsOfEveryPage(s);
      expectNoPolishLeftover(pages, language);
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

// The BMS button of the Model 3/Y, started and stopped by hand in the German
// window: before the start and after the stop it reads the same. Then a
// picture with the end text of a request that ran its full time.
TEST(LanguageTextsWindowBMS, TheStartButtonReadsTheSameBeforeTheStartAndAfterTheStop) {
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
