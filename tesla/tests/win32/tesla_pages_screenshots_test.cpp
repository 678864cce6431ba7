// The Tesla pages in the real window against the simulated Model 3/Y whose
// cell-group frames come only on the 0x333 request: the request fills the
// grid, stopping it stops the frames on the bus (the simulator's log), the
// interlocks write nothing; pictures of each page for a person to look at.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app/control_handles.h"
#include "app/navigation.h"
#include "app/static_colors.h"
#include "app/ui_ops.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/clock.h"
#include "link/active_connection.h"
#include "report/current_view_pdf.h"
#include "services/folders.h"
#include "services/language.h"
#include "link/frames_mutex.h"
#include "link/connection_texts.h"
#include "link/j2534_connection.h"
#include "link/usb_monitor.h"
#include "link/view/connection_page.h"
#include "platform/dialog_hook.h"
#include "platform/win32/wide.h"
#include "sim/passthru_exports.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/bms_button.h"
#include "tesla/view/vitals_page.h"
#include "testsupport/tesla_rig.h"
#include "testsupport/sim_log_file.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/win32/connected_sim_car.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"
#include "testsupport/win32/text_fit.h"
#include "vehicle/can_reader.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using json = nlohmann::json;
using testing::DesktopSession;

void shootPage(DesktopSession& s, const std::string& name) { EXPECT_TRUE(testing::shootWindow(s, "tesla_" + name)) << name; }

// The simulated car behind the program's own connection, and the 0x333
// frames the program put on its bus.
struct SimCar : testing::ConnectedSimCar {
  SimCar(const char* scenario, const wchar_t* file) : ConnectedSimCar(testing::simScenarioText(scenario), file) {}
  std::vector<std::string> sent333() const { return testing::sentFrames(log(), 0x333); }
};

using testing::committedGroups;
bool waitFor(const std::function<bool()>& done, DWORD ms = 15000) { return testing::pumpUntil(done, ms); }

// A fresh vehicle between the cars (what a disconnect does).
void forgetCar(DesktopSession& s) {
  s.onWindowThread([] {
    drainPendingFrames();
    resetTeslaBMSState();
    resetVehicleVitalsState();
  });
}

// The colour of a pixel near the top left corner of the pack picture the battery page shows.
uint32_t packPictureCorner(DesktopSession& s) {
  COLORREF colour = CLR_INVALID;
  s.onWindowThread([&] {
    const auto bitmap = reinterpret_cast<HBITMAP>(
        SendMessageW(reinterpret_cast<HWND>(batteryPackImage), STM_GETIMAGE, IMAGE_BITMAP, 0));
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    colour = GetPixel(dc, 3, 3);
    SelectObject(dc, old);
    DeleteDC(dc);
  });
  return colour;
}

std::string pageTileText(DesktopSession& s, int index) {
  std::string t;
  s.onWindowThread([&] { t = DesktopSession::text(reinterpret_cast<HWND>(cellLabels[index])); });
  return t;
}

TEST(TeslaPagesScreenshots, RequestFillsTheGridAndEveryPageIsShown) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });  // for the program's life
  // Message boxes are answered here (yes/no with Yes) and their titles kept.
  std::mutex boxesMu;
  std::vector<std::string> boxes;
  platform::setDialogHook([&](const platform::DialogRequest& r) {
    std::lock_guard lock(boxesMu);
    boxes.push_back(r.title + " | " + r.text);
    return (r.flags & 0x0F) == 0x04 ? 6 : 1;
  });
  auto lastBox = [&] {
    std::lock_guard lock(boxesMu);
    return boxes.empty() ? std::string() : boxes.back();
  };
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);   // the TESLA tile
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);  // the battery page

  for (int groups : {96, 108}) {
    SCOPED_TRACE(groups);
    forgetCar(s);
    SimCar car(groups == 96 ? "tesla_model3y_request" : "tesla_model3y_request_108",
               groups == 96 ? L"tesla_request.dll" : L"tesla_request_108.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    ASSERT_TRUE(waitFor([] { return canActive.load() == 1 && testing::decodedCarType() == "3"; }));
    const uint64_t heard = tesla333RxCount.load();
    ASSERT_TRUE(waitFor([heard] { return tesla333RxCount.load() >= heard + 3; }));
    EXPECT_EQ(tesla401RxCount.load(), 0u) << "no cell groups without the request";
    s.onWindowThread([] { populateBatteryModules(); });
    EXPECT_EQ(pageTileText(s, 0), "1\r\n—");
    if (groups == 96) shootPage(s, "battery_3y_before_request");

    s.onWindowThread([] { toggleBMSLoggingRequest(); });  // answered Yes
    EXPECT_EQ(lastBox().rfind("Aktywny odczyt napięć BMS | ", 0), 0u) << lastBox();
    EXPECT_EQ(bmsRequestActive.load(), 1);
    ASSERT_TRUE(waitFor([groups] { return committedGroups() == groups; }));
    s.onWindowThread([] { populateBatteryModules(); });
    EXPECT_NE(pageTileText(s, groups - 1).find("\r\n3."), std::string::npos) << pageTileText(s, groups - 1);
    shootPage(s, "battery_3y_" + std::to_string(groups));

    s.onWindowThread([] { toggleBMSLoggingRequest(); });  // stops it
    EXPECT_EQ(bmsRequestActive.load(), 0);
    const auto sent = car.sent333();
    ASSERT_FALSE(sent.empty());
    for (const auto& d : sent) EXPECT_EQ(d, "48 00 20 00 00");
    const uint64_t after = tesla333RxCount.load();
    ASSERT_TRUE(waitFor([after] { return tesla333RxCount.load() >= after + 4; }));
    EXPECT_EQ(car.sent333().size(), sent.size()) << "no 0x333 from the program after the stop";
    if (groups == 96) {
      SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1004, 0), 0);  // VITALS
      LRESULT rows = 0;
      s.onWindowThread([&] {
        refreshVitalsSnapshot(false);
        rows = SendMessageW(reinterpret_cast<HWND>(vitalsList), 0x1004 /* LVM_GETITEMCOUNT */, 0, 0);
      });
      EXPECT_EQ(rows, 68);
      shootPage(s, "vitals_3y");
      SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);
    }
  }
  forgetCar(s);

  {  // A moving car: the button refuses, nothing is written.
    SimCar car("tesla_model3y_moving", L"tesla_moving.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    ASSERT_TRUE(waitFor([] { return canActive.load() == 1 && testing::decodedCarType() == "3"; }));
    ASSERT_TRUE(waitFor([] {
      std::lock_guard lock(framesMu);
      return vehicleVitals.haveGear;
    }));
    s.onWindowThread([] { toggleBMSLoggingRequest(); });
    EXPECT_EQ(bmsRequestActive.load(), 0);
    s.onWindowThread([] { startBMSLoggingRequest(); });  // even started directly it ends at its first step
    ASSERT_TRUE(waitFor([] { return bmsRequestActive.load() == 0; }));
    EXPECT_TRUE(car.sent333().empty());
  }
  forgetCar(s);

  {  // The legacy S/X: passive groups, a weak group highlighted; the request is refused.
    SimCar car("tesla_legacy_sx", L"tesla_sx.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    ASSERT_TRUE(waitFor([] { return canActive.load() == 1 && committedGroups() == 96; }));
    s.onWindowThread([] { toggleBMSLoggingRequest(); });  // only the information box
    EXPECT_EQ(bmsRequestActive.load(), 0);
    EXPECT_NE(lastBox().find("0x6F2"), std::string::npos) << lastBox();
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1003, 0), 0);  // the S/X battery page
    s.onWindowThread([] { populateBatteryModules(); });
    int red = 0;
    s.onWindowThread([&] {
      for (int i = 0; i < 96; ++i) red += cellStates[i] == 3;
    });
    EXPECT_GE(red, 1) << "the weakest group stands out";
    shootPage(s, "battery_sx_96");
    EXPECT_TRUE(testing::shootBatteryPageDark(s, "tesla_battery_sx_96_dark", 1003));
    EXPECT_TRUE(car.sent333().empty());
  }
  forgetCar(s);

  // The simulator without any car.
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);
  s.onWindowThread([] { toggleSimulator(); });
  EXPECT_TRUE(simulatorOn());
  EXPECT_NE(pageTileText(s, 0).find("\r\n4.0"), std::string::npos) << pageTileText(s, 0);
  shootPage(s, "battery_simulator");
  s.onWindowThread([] { toggleSimulator(); });
  EXPECT_FALSE(simulatorOn());

  EXPECT_EQ(s.close(), 0);
  platform::setDialogHook(nullptr);
}

// The Model 3/Y that broadcasts its cell groups, read in the Tesla workspace:
// every text of every page fits its box in every language; pictures of its
// battery page in the dark theme, in German and in Russian.
TEST(TeslaPagesScreenshots, EveryTextFitsItsBoxOnEveryPageInEveryLanguage) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });  // for the program's life
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);  // the TESLA tile
  forgetCar(s);
  {
    SimCar car("tesla_model3y", L"tesla_texts.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    // Read: the cell groups and the VIN, which the badge in the green lamp shows.
    ASSERT_TRUE(waitFor(
        [&] {
          std::string vin;
          s.onWindowThread([&] { vin = DesktopSession::text(reinterpret_cast<HWND>(vinBadge)); });
          return canActive.load() == 1 && committedGroups() == 96 && !vin.empty();
        },
        60000));
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);
    s.onWindowThread([] { populateBatteryModules(); });
    EXPECT_NE(pageTileText(s, 95).find("\r\n3.7"), std::string::npos) << pageTileText(s, 95);

    // The longest lamp text too: a connected car's that sends nothing.
    const LampChange silent = evaluateLampRules(true, false, "yellow", "", std::chrono::seconds(6));
    ASSERT_TRUE(silent.lamp);
    const testing::WindowState silentCar{"lamp of a car that sends nothing",
                                         [&] { setLamp(silent.lamp->first, silent.lamp->second); },
                                         [] { evaluateConnectionLamp(); }};  // the car's own lamp again
    // The longest status line: a saved view PDF's path, in the program's own folder.
    std::string statusBefore;
    const testing::WindowState savedPDF{
        "status of a saved view PDF",
        [&] {
          static constexpr const char* kSaved[] = {"Zapisano PDF widoku: ", "View PDF saved: ",
                                                   "Ansichts-PDF gespeichert: ", "PDF текущего вида сохранён: ",
                                                   "PDF zobrazení uloženo: "};
          const std::string pdf =
              utf8FromPath(viewPDFBasePath(pathFromUtf8(batteryReportsDir), kViewVitals, "5YJ3E7EB2KF000001", now())) +
              ".pdf";
          statusBefore = DesktopSession::text(reinterpret_cast<HWND>(statusLine));
          setText(statusLine, std::string(kSaved[std::clamp(uiLanguage.load(), 0, 4)]) + pdf);
        },
        [&] { setText(statusLine, statusBefore); }};
    std::string misfits;
    for (const std::string& line : testing::textsThatDoNotFit(s, "tesla_model3y", {silentCar, savedPDF})) {
      misfits += "\n  " + line;
    }
    EXPECT_TRUE(misfits.empty()) << "texts that do not fit their boxes:" << misfits;
    // The pack picture's ground is the page's own: no bright panel on the dark page.
    const uint32_t lightGround = packPictureCorner(s);
    EXPECT_GT(lightGround & 0xFF, 0xE0u) << std::hex << lightGround;
    EXPECT_TRUE(testing::shootBatteryPageDark(s, "tesla_battery_3y_dark", 1002, [&] {
      EXPECT_EQ(packPictureCorner(s), themeSurfaceRGB(1)) << std::hex << packPictureCorner(s);
    }));
    EXPECT_EQ(packPictureCorner(s), lightGround) << "light again";
    EXPECT_TRUE(testing::shootBatteryPageIn(s, "tesla_battery_3y_de", 2));
    EXPECT_TRUE(testing::shootBatteryPageIn(s, "tesla_battery_3y_ru", 3));
  }
  forgetCar(s);
  EXPECT_EQ(s.close(), 0);
}

// The views the walk of every page does not show with the broadcasting
// Model 3/Y: its 108 groups (on the request) and the legacy S/X's modules hold
// at every width, every tile and caption in sight and none under another.
TEST(TeslaPagesScreenshots, EveryBatteryViewHoldsAtEveryWidth) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });  // for the program's life
  platform::setDialogHook([](const platform::DialogRequest& r) { return (r.flags & 0x0F) == 0x04 ? 6 : 1; });
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);  // the TESLA tile
  std::string misfits;
  forgetCar(s);
  {
    SimCar car("tesla_model3y_request_108", L"tesla_widths_108.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    ASSERT_TRUE(waitFor([] { return canActive.load() == 1 && testing::decodedCarType() == "3"; }));
    s.onWindowThread([] { toggleBMSLoggingRequest(); });  // answered Yes
    ASSERT_TRUE(waitFor([] { return committedGroups() == 108; }));
    s.onWindowThread([] { toggleBMSLoggingRequest(); });  // the groups stay
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);
    s.onWindowThread([] { populateBatteryModules(); });
    EXPECT_NE(pageTileText(s, 107).find("\r\n3."), std::string::npos) << pageTileText(s, 107);
    for (const std::string& line : testing::batteryPageThatDoesNotHold(s, "tesla_model3y_108", 1002)) {
      misfits += "\n  " + line;
    }
  }
  forgetCar(s);
  {
    SimCar car("tesla_legacy_sx", L"tesla_widths_sx.dll");
    ASSERT_TRUE(car.ok()) << car.error();
    ASSERT_TRUE(waitFor([] { return canActive.load() == 1 && committedGroups() == 96; }));
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1003, 0), 0);
    s.onWindowThread([] { populateBatteryModules(); });
    EXPECT_EQ(batteryView, 1);
    EXPECT_NE(pageTileText(s, 95).find("\r\n"), std::string::npos) << pageTileText(s, 95);
    EXPECT_EQ(pageTileText(s, 95).find("—"), std::string::npos) << pageTileText(s, 95);
    for (const std::string& line : testing::batteryPageThatDoesNotHold(s, "tesla_legacy_sx", 1003)) {
      misfits += "\n  " + line;
    }
  }
  forgetCar(s);
  EXPECT_TRUE(misfits.empty()) << "battery views that do not hold:" << misfits;
  EXPECT_EQ(s.close(), 0);
  platform::setDialogHook(nullptr);
}

}  // namespace
}  // namespace twk
