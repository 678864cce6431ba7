// Native service procedures in the real window against the simulated Model
// 3/Y and the simulated DoIP entity: the confirmation lists what will be
// sent, the bus carries exactly that, the page, log and frame file tell the
// story; DoIP runs against the entity of the car's VIN only. Pictures of the
// procedure page before, during and after a run and of the confirmation.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/control_handles.h"
#include "app/controls.h"
#include "services/shell_window.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/active_connection.h"
#include "link/doip_discovery.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "link/usb_monitor.h"
#include "platform/dialog_hook.h"
#include "platform/win32/wide.h"
#include "sim/doip_entity.h"
#include "sim/passthru_exports.h"
#include "tesla/tesla_state.h"
#include "testsupport/sim_log_file.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/win32/connected_sim_car.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"
#include "vehicle/can_reader.h"
#include "vehicle/frame_queue.h"
#include "vehicle/procedure_profiles.h"
#include "vehicle/procedure_session.h"
#include "vehicle/procedure_start.h"
#include "link/view/procedure_page.h"

namespace twk {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using testing::DesktopSession;

constexpr const wchar_t* kConfirmTitle = L"Uruchom procedurę natywną";

std::wstring procedureShotPath(const std::string& name) {
  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\procedure_" + std::wstring(name.begin(), name.end()) + L".png";
}

void shootProcedurePage(DesktopSession& s, const std::string& name) { EXPECT_TRUE(testing::shootWindow(s, "procedure_" + name)) << name; }

// The simulated car behind the program's own connection, and every frame
// the program put on its bus: "<ID hex> <data>".
struct ProcedureSimCar : testing::ConnectedSimCar {
  ProcedureSimCar() : ConnectedSimCar(testing::simScenarioText("tesla_model3y"), L"procedure_tesla.dll") {}
  std::vector<std::string> sent() const { return testing::sentFrames(log()); }
};

bool waitFor(const std::function<bool()>& done, DWORD ms = 20000) { return testing::pumpUntil(done, ms); }

std::vector<std::string> logRows(DesktopSession& s) {
  return testing::listRows(s, reinterpret_cast<uintptr_t>(procedureLogList));
}
// The rows after the first `from`, without their time stamps.
std::vector<std::string> pageLogTexts(DesktopSession& s, std::size_t from) {
  std::vector<std::string> out;
  const auto rows = logRows(s);
  for (std::size_t i = from; i < rows.size(); ++i) out.push_back(rows[i].size() > 10 ? rows[i].substr(10) : rows[i]);
  return out;
}
bool logHas(DesktopSession& s, std::size_t from, const std::string& start) {
  for (const auto& t : pageLogTexts(s, from)) {
    if (t.rfind(start, 0) == 0) return true;
  }
  return false;
}
std::string logLine(DesktopSession& s, std::size_t from, const std::string& start) {
  for (const auto& t : pageLogTexts(s, from)) {
    if (t.rfind(start, 0) == 0) return t;
  }
  return "";
}
bool enabled(DesktopSession& s, int button) {
  bool on = false;
  s.onWindowThread([&] { on = IsWindowEnabled(reinterpret_cast<HWND>(procedureButtons[button])) != FALSE; });
  return on;
}

// The window as it paints itself (WM_PRINT), as a PNG beside the screenshots.
void saveWindowPicture(HWND window, const std::wstring& pngPath) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  PrintWindow(window, mem, 0);
  // Wine prints the frame only: each control prints itself at its place.
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT cr{};
    GetWindowRect(c, &cr);
    POINT before{};
    SetViewportOrgEx(mem, cr.left - r.left, cr.top - r.top, &before);
    SendMessageW(c, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    SetViewportOrgEx(mem, before.x, before.y, nullptr);
  }
  GdiFlush();
  const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u), size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
  fh.bfSize = fh.bfOffBits + size;
  const std::wstring bmpPath = pngPath.substr(0, pngPath.size() - 4) + L".bmp";
  std::ofstream out(std::filesystem::path(bmpPath), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
  out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof(bi.bmiHeader));
  out.write(static_cast<const char*>(bits), size);
  out.close();
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Message boxes: kept; yes/no answered by `yes`, except the confirmation,
// which is shown for real and pressed by a helper once it was photographed.
struct Boxes {
  std::mutex mu;
  std::vector<platform::DialogRequest> seen;
  std::atomic<bool> yes{true};
  std::atomic<bool> showConfirmation{false};

  int answer(const platform::DialogRequest& r) {
    {
      std::lock_guard lock(mu);
      seen.push_back(r);
    }
    const bool yesNo = (r.flags & 0x0F) == MB_YESNO;
    if (yesNo && r.title == "Uruchom procedurę natywną" && showConfirmation.exchange(false)) {
      std::thread presser([] {
        HWND box = nullptr;
        testing::pumpUntil([&] { return (box = FindWindowW(L"#32770", kConfirmTitle)) != nullptr; }, 10000);
        if (!box) return;
        testing::pumpUntil([&] { return IsWindowVisible(box) != FALSE; }, 10000);
        // Painted by the thread that owns the box, inside its modal loop.
        runOnWindowThread([box] {
          RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
          GdiFlush();
        });
        testing::saveScreenshot(procedureShotPath("confirmation"));
        // Wine leaves a message box's own X window unpainted: its picture is printed from the box itself.
        runOnWindowThread([box] { saveWindowPicture(box, procedureShotPath("confirmation_box")); });
        PostMessageW(box, WM_COMMAND, IDYES, 0);
      });
      const int got = MessageBoxW(reinterpret_cast<HWND>(mainWindow.load()), platform::wide(r.text).c_str(),
                                  kConfirmTitle, r.flags);
      presser.join();
      return got;
    }
    return yesNo ? (yes.load() ? IDYES : IDNO) : IDOK;
  }
  std::vector<platform::DialogRequest> titled(const std::string& title) {
    std::lock_guard lock(mu);
    std::vector<platform::DialogRequest> out;
    for (const auto& r : seen) {
      if (r.title == title) out.push_back(r);
    }
    return out;
  }
};

void writeProfile(const std::string& json) {
  ASSERT_FALSE(writeFileAtomic(pathFromUtf8(nativeProcedureProfilePath()), json));
}

TEST(ProcedureScreenshots, CANAndDoIPProceduresSendExactlyWhatWasConfirmed) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });  // for the program's life
  Boxes boxes;
  platform::setDialogHook([&](const platform::DialogRequest& r) { return boxes.answer(r); });
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);   // the TESLA tile
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1005, 0), 0);  // the procedures page
  const std::filesystem::path profileFile = pathFromUtf8(nativeProcedureProfilePath());
  std::filesystem::remove(profileFile);

  ProcedureSimCar car;
  ASSERT_TRUE(car.ok()) << car.error();
  ASSERT_TRUE(waitFor([] {
    std::lock_guard lock(framesMu);
    return canActive.load() == 1 && vehicleVitals.vin == testing::kSimModel3YVIN;
  }));
  ASSERT_TRUE(waitFor([] { return currentTeslaPlatform() == "3Y"; }));

  // The template: nothing can start; asked anyway, it explains and sends nothing.
  s.onWindowThread([] { updateProcedureAvailabilityUI(); });
  EXPECT_FALSE(enabled(s, 0));
  EXPECT_FALSE(enabled(s, 1));
  std::size_t from = logRows(s).size();
  s.onWindowThread([] { startProcedureSession("purge_3y"); });
  EXPECT_EQ(logLine(s, from, "BRAK"), "BRAK ZWERYFIKOWANEGO PROFILU DOIP_UDS: TEST_VCFRONT_X_THERMAL-COOLANT-AIR-PURGE");
  ASSERT_EQ(boxes.titled("Procedury natywne").size(), 1u);
  EXPECT_TRUE(car.sent().empty());

  // A verified CAN profile: confirmed, sent exactly, logged, saved.
  writeProfile(R"({"version":2,"profiles":[{"key":"clear_dtc","platform":"ANY","action":"PROC_X_CLEAR-DTCS",
    "transport":" can_j2534 ","verified":true,"source":"test capture","steps":[
    {"can_id":"7e0","data":"02,10-03","repeat":2,"interval_ms":50},
    {"can_id":"18DAF1DB","data":"03 14 ff ff","repeat":3,"interval_ms":400}]},
    {"key":"purge_3y","platform":"3Y","verified":true,"steps":[{"can_id":"7e0","data":"01"}]}]})");
  s.onWindowThread([] { updateProcedureAvailabilityUI(); });
  EXPECT_TRUE(enabled(s, 0));
  EXPECT_TRUE(enabled(s, 1));
  EXPECT_FALSE(enabled(s, 3));
  shootProcedurePage(s, "before");
  from = logRows(s).size();
  boxes.showConfirmation = true;
  s.command(1771);
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "TX CAN/J2534 0x18DAF1DB"); }));
  EXPECT_FALSE(enabled(s, 0));
  EXPECT_TRUE(enabled(s, 3));
  shootProcedurePage(s, "during");
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "END: "); }));
  shootProcedurePage(s, "after");

  const auto confirmations = boxes.titled("Uruchom procedurę natywną");
  ASSERT_EQ(confirmations.size(), 1u);
  const std::string& confirmation = confirmations[0].text;
  for (const char* part : {"Kroki do wysłania: 2\r\n", "1. CAN 0x7E0  02 10 03 | repeat=2 | interval=50 ms\r\n",
                           "2. CAN 0x18DAF1DB  03 14 FF FF | repeat=3 | interval=400 ms\r\n", "SHA-256 profilu: ",
                           "Źródło profilu TX: test capture"}) {
    EXPECT_NE(confirmation.find(part), std::string::npos) << part << "\n" << confirmation;
  }
  const std::vector<std::string> expected = {"7E0 02 10 03", "7E0 02 10 03", "18DAF1DB 03 14 FF FF",
                                             "18DAF1DB 03 14 FF FF", "18DAF1DB 03 14 FF FF"};
  EXPECT_EQ(car.sent(), expected);
  const auto texts = pageLogTexts(s, from);
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(texts[0], "START NATIVE: Clear DTCs | PROC_X_CLEAR-DTCS | platform=3Y | transport=CAN_J2534");
  EXPECT_EQ(texts[1], "TX CAN/J2534 0x7E0  02 10 03");
  EXPECT_EQ(texts[3], "TX CAN/J2534 0x18DAF1DB  03 14 FF FF");
  EXPECT_EQ(texts[6], "Snapshot AFTER zapisany.");
  ASSERT_EQ(texts[7].rfind("Zapisano log TX/RX procedury: ", 0), 0u) << texts[7];
  EXPECT_EQ(texts[8].rfind("END: Clear DTCs | platform=3Y | wynik=completed | czas=", 0), 0u) << texts[8];
  EXPECT_EQ(testing::controlText(s, reinterpret_cast<uintptr_t>(procedureStatusLabel)),
            "Status: gotowy — ostatnia procedura: Clear DTCs");
  const std::filesystem::path frameFile = pathFromUtf8(texts[7].substr(std::string("Zapisano log TX/RX procedury: ").size()));
  EXPECT_EQ(frameFile.filename().string().rfind("PROCEDURE_Clear_DTCs_", 0), 0u);
  const std::string csv = readWholeFile(frameFile).value;
  EXPECT_EQ(csv.rfind("PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n", 0), 0u);
  std::size_t txRows = 0;
  std::istringstream lines(csv);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t comma = line.find(',');
    txRows += comma != std::string::npos && line.compare(comma, 4, ",TX,") == 0;
  }
  EXPECT_EQ(txRows, expected.size()) << csv.substr(0, 600);
  EXPECT_FALSE(serviceProcedureActive());

  // Finished by hand while its steps still run: stopped, nothing more sent.
  writeProfile(R"({"profiles":[{"key":"clear_dtc","verified":true,"steps":[
    {"can_id":"7e0","data":"02 3e 00","repeat":50,"interval_ms":200}]}]})");
  from = logRows(s).size();
  s.command(1771);
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "TX CAN/J2534 0x7E0"); }));
  s.command(1774);
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "END: "); }));
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "Procedura przerwana przez operatora."); }));
  EXPECT_NE(logLine(s, from, "END: ").find("| wynik=stopped by operator |"), std::string::npos);
  const std::size_t sentAtEnd = car.sent().size();
  EXPECT_LT(sentAtEnd, expected.size() + 50);
  EXPECT_TRUE(enabled(s, 0));

  // DoIP against the entity of the car's VIN on loopback.
  auto [entity, eerr] = sim::DoIPEntitySim::start({.address = "127.0.0.1", .vin = testing::kSimModel3YVIN});
  ASSERT_FALSE(eerr) << eerr.text();
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", entity->port()}}));
  // A stale reply of another service comes first; it does not count.
  entity->script({0x31}, {sim::DoIPSimAction::ack(), sim::DoIPSimAction::reply({0x50, 0x03, 0x00, 0x32}),
                          sim::DoIPSimAction::reply({0x71, 0x01, 0xFF, 0x00}, 50ms)});
  writeProfile(R"({"profiles":[{"key":"purge_3y","platform":"3Y","transport":"DOIP_UDS","verified":true,
    "steps":[{"data":"31 01 ff 00","expected_response_prefix":"71 01"}]}]})");
  from = logRows(s).size();
  s.command(1772);
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "END: "); }));
  EXPECT_NE(logLine(s, from, "END: ").find("| wynik=completed |"), std::string::npos) << logLine(s, from, "END: ");
  EXPECT_EQ(logLine(s, from, "DoIP vehicle: "), std::string("DoIP vehicle: IP=127.0.0.1 VIN=") + testing::kSimModel3YVIN + " entity=0x1001");
  EXPECT_EQ(logLine(s, from, "RX DoIP/UDS"), "RX DoIP/UDS source=0x1001  71 01 FF 00");
  ASSERT_EQ(entity->requests().size(), 1u);
  EXPECT_EQ(entity->requests()[0].userData, (std::vector<uint8_t>{0x31, 0x01, 0xFF, 0x00}));
  const std::string doipConfirmation = boxes.titled("Uruchom procedurę natywną").back().text;
  EXPECT_NE(doipConfirmation.find(std::string("Pojazd DoIP: VIN=") + testing::kSimModel3YVIN + "  IP=127.0.0.1  entity=0x1001"),
            std::string::npos)
      << doipConfirmation;
  EXPECT_EQ(car.sent().size(), sentAtEnd) << "DoIP sends nothing on CAN";

  // A second entity answers: the operator is asked, and No sends nothing.
  auto [second, serr] = sim::startDoIPEntityBeside(*entity, "127.0.0.1", "5YJYGDEE1LF000002", 0x1002);
  ASSERT_FALSE(serr) << serr.text();
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", entity->port()}, {"127.0.0.1", second->port()}}));
  boxes.yes = false;
  const std::size_t questionsBefore = boxes.titled("Procedury natywne").size();
  s.command(1772);
  ASSERT_TRUE(waitFor([&] { return boxes.titled("Procedury natywne").size() == questionsBefore + 1; }));
  const std::string question = boxes.titled("Procedury natywne").back().text;
  EXPECT_NE(question.find("VIN=5YJYGDEE1LF000002 IP=127.0.0.1 entity=0x1002"), std::string::npos) << question;
  EXPECT_NE(question.find(std::string("tylko do pojazdu VIN=") + testing::kSimModel3YVIN), std::string::npos) << question;
  boxes.yes = true;
  EXPECT_EQ(entity->requests().size(), 1u);
  EXPECT_TRUE(second->routingActivations().empty());
  EXPECT_FALSE(serviceProcedureActive());

  // An entity of another car only: not found, nothing sent.
  ASSERT_FALSE(setDoIPNetworkForTests({{"127.0.0.1", second->port()}}));
  from = logRows(s).size();
  s.command(1772);
  ASSERT_TRUE(waitFor([&] { return logHas(s, from, "BŁĄD DoIP discovery: "); }));
  EXPECT_EQ(logLine(s, from, "BŁĄD DoIP discovery: "),
            std::string("BŁĄD DoIP discovery: nie znaleziono pojazdu DoIP o VIN ") + testing::kSimModel3YVIN);
  EXPECT_TRUE(second->requests().empty());
  EXPECT_TRUE(second->routingActivations().empty());
  EXPECT_FALSE(serviceProcedureActive());
  EXPECT_EQ(boxes.titled("Uruchom procedurę natywną").size(), 3u);
  EXPECT_EQ(boxes.titled("Procedury natywne").back().text,
            std::string("Nie znaleziono pojazdu DoIP:\r\nnie znaleziono pojazdu DoIP o VIN ") + testing::kSimModel3YVIN);

  (void)setDoIPNetworkForTests({});
  std::filesystem::remove(profileFile);
  EXPECT_EQ(s.close(), 0);
  platform::setDialogHook(nullptr);
}

}  // namespace
}  // namespace twk
