// What the real window says when connecting goes wrong: no interface, an
// interface without a driver, a driver that cannot open the device, a USB
// query that hangs or cannot start. The window answers within 1 s throughout;
// a picture of each failure goes to "screenshots" beside the test program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/controls.h"
#include "link/active_connection.h"
#include "link/usb_monitor.h"
#include "platform/process.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/connection_flow.h"

namespace twk {
namespace {

using namespace testing;

constexpr DWORD kWait = 20000;
// Two USB queries that each run into the 15 s limit, and the rest of the flow.
constexpr DWORD kHungWait = 2 * 15000 + kWait;

constexpr const char* kSpeakingCar = R"({"buses":[{"pins":"6/14","nodes":[{"type":"broadcast","frames":[
  {"id":"0x132","period_ms":10,"data":"01 02 03 04"}]}]}]})";
constexpr const char* kDeviceNeverOpens = R"({"buses":[], "faults":{"calls":[
  {"function":"PassThruOpen","status":8,"times":0,"description":""}]}})";

TEST(ConnectionFaultsScreenshots, EachFailureShowsItsTextsAndTheWindowKeepsAnswering) {
  setStandInUSBAnswer(nullptr);
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1001, 0), 0);  // the connection page
  ResponsiveWait wait{s.window()};
  const auto stateText = [&] { return controlText(s, connectionStateText); };
  const auto status = [&] { return controlText(s, statusLine); };
  const auto connect = [&] { s.onWindowThread([] { startAutoConnectFlow(false); }); };
  const auto lampTextIs = [&](const std::string& text, DWORD limit) {
    return wait.until([&] { return lampOf(s).text == text; }, limit);
  };
  // The flow sets the lamp first and the state text after it.
  const auto stateTextIs = [&](const std::string& text) {
    return wait.until([&] { return stateText() == text; }, kWait);
  };
  ASSERT_TRUE(wait.until([&] { return stateText().rfind("URZĄDZENIE USB: BRAK", 0) == 0; }, kWait));

  // No interface on USB.
  connect();
  ASSERT_TRUE(lampTextIs("Interfejs nie jest podłączony do portu USB.", kWait)) << lampOf(s).text;
  EXPECT_EQ(lampOf(s).colour, "red");
  EXPECT_TRUE(stateTextIs("INTERFEJS: NIEPOŁĄCZONY\r\nAUTO: NIEPOŁĄCZONE\r\n\r\nPodłącz interfejs do USB.")) << stateText();
  EXPECT_TRUE(shootWindow(s, "fault_no_interface"));

  // The interface is on USB but no driver is registered: with no package
  // digest configured the driver preparation downloads nothing and fails.
  setStandInUSBAnswer(kStandInPresent);
  ASSERT_TRUE(lampTextIs("Interfejs został wykryty w porcie USB.", kWait));
  connect();
  ASSERT_TRUE(lampTextIs("Interfejs jest w USB, ale przygotowanie połączenia nie powiodło się.", kWait)) << lampOf(s).text;
  EXPECT_EQ(lampOf(s).colour, "yellow");
  EXPECT_TRUE(stateTextIs(
      "URZĄDZENIE USB: WYKRYTE\r\nPOŁĄCZENIE: NIEAKTYWNE\r\n\r\nNie udało się przygotować sterownika. Szczegóły są "
      "widoczne w pasku stanu."))
      << stateText();
  ASSERT_TRUE(wait.until([&] { return status().rfind("Błąd instalacji sterownika: ", 0) == 0; }, kWait)) << status();
  EXPECT_TRUE(shootWindow(s, "fault_no_driver"));

  // A registered driver that cannot open the device under any name.
  {
    DriverCopy driver(simDriverPath(), L"never_opens.dll", kDeviceNeverOpens);
    ASSERT_TRUE(driver.ok());
    ScopedPassThruRegistration registration(L"TWK Never Opens", {{L"Name", L"TWK Never Opens"},
                                                                 {L"FunctionLibrary", driver.path()}});
    ASSERT_EQ(registration.status(), ERROR_SUCCESS);
    connect();
    ASSERT_TRUE(lampTextIs("Interfejs jest w USB, ale połączenie z programem i autem nie zostało nawiązane.", kWait))
        << lampOf(s).text;
    EXPECT_TRUE(stateTextIs(
        "INTERFEJS USB: WYKRYTY\r\nPROGRAM: NIEPOŁĄCZONY\r\nAUTO: NIEPOŁĄCZONE\r\n\r\nSprawdź, czy JLR SDD i inne "
        "programy diagnostyczne są zamknięte."))
        << stateText();
    ASSERT_TRUE(wait.until(
        [&] {
          return status().rfind("Automatyczne połączenie nie powiodło się: TWK Never Opens: NULL → PassThruOpen: kod 8", 0) ==
                 0;
        },
        kWait))
        << status();
    EXPECT_NE(status().find(" | JLR VCI → PassThruOpen: kod 8"), std::string::npos) << status();
    EXPECT_EQ(loadActiveConnection(), nullptr);
    EXPECT_TRUE(shootWindow(s, "fault_open_fails"));
  }

  // A query that hangs is ended after its limit and tells nothing: the
  // interface known to be present stays so, and the flow goes on with it.
  setStandInUSBAnswer("hang");
  connect();
  ASSERT_TRUE(lampTextIs("Interfejs jest w USB, ale przygotowanie połączenia nie powiodło się.", kHungWait))
      << lampOf(s).text;
  EXPECT_TRUE(lastUSBState().first);
  EXPECT_TRUE(shootWindow(s, "fault_hung_query"));

  // A query that cannot start never tears down a live connection.
  setStandInUSBAnswer(kStandInPresent);
  {
    DriverCopy driver(simDriverPath(), L"speaking_car.dll", kSpeakingCar);
    ASSERT_TRUE(driver.ok());
    ScopedPassThruRegistration registration(L"TWK Speaking Car", {{L"Name", L"TWK Speaking Car"},
                                                                  {L"FunctionLibrary", driver.path()}});
    connect();
    ASSERT_TRUE(wait.until([&] { return lampOf(s).colour == "green"; }, kHungWait)) << lampOf(s).text;
    std::atomic<int> queries{0};
    setUSBQueryForTests([&] {
      ++queries;
      const std::vector<std::string> args = {"-NoProfile", "-Command", usbQueryScript()};
      return classifyUSBQuery(platform::runHiddenProcess(std::filesystem::path("C:\\no such folder\\powershell.exe"), args,
                                                         std::chrono::seconds(15)));
    });
    struct Restore {
      ~Restore() { setUSBQueryForTests(nullptr); }
    } restore;
    ASSERT_TRUE(wait.until([&] { return queries.load() >= 2; }, kWait));
    EXPECT_NE(loadActiveConnection(), nullptr);
    EXPECT_EQ(lampOf(s).colour, "green");
    EXPECT_TRUE(lastUSBState().first);
    // The disconnect command: the window keeps answering while it runs.
    std::thread command([&] { s.onWindowThread([] { disconnectDevice(); }); });
    EXPECT_TRUE(wait.until([&] { return loadActiveConnection() == nullptr; }, kWait));
    command.join();
    EXPECT_EQ(lampOf(s).text, "Interfejs nadal znajduje się w porcie USB. Połączenie zostało rozłączone.");
    EXPECT_EQ(controlText(s, dashStatusLine), "Stan: interfejs wykryty w USB — połączenie rozłączone");
    EXPECT_TRUE(wait.until([&] { return status() == "Rozłączono interfejs J2534."; }, kWait)) << status();
  }

  EXPECT_FALSE(wait.unresponsive) << "the window did not answer within 1 s: " << wait.stalledStage;
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
