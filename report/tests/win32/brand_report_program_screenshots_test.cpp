// The built program as its own process in each make's workspace, connected
// through the simulated pass-thru driver to that make's simulated controller:
// once its reader has filled the battery page, the report button makes the
// report with the car's values. The browser the program finds is the
// project's stand-in (as chrome.exe on the search path), which keeps a copy
// of the page it was given; pictures of each battery page.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/battery_controls.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/win32/wide.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/program_with_car.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using testing::DesktopSession;

constexpr DWORD kWait = 20000;
constexpr DWORD kReadWait = 300000;  // every group read, on a loaded machine (the Porsche walks 6 of 33 modules each 8 s)
constexpr int kFirstTileID = kFirstCellTileId;  // tile t has the identifier kFirstCellTileId + t
constexpr int kReportButton = 1704;

struct ProgramMake {
  const char* name;      // scenario, library and picture name
  const char* argument;  // the workspace brand on the command line
  const char* vehicle;   // the report's make and model
  int groups;            // cell entries the make's reader maps
};


// The text of tile index (group index + 1). Looked up among the children, not
// by identifier alone: the last tiles share theirs with the buttons above them.
std::string tileText(HWND w, int index) {
  const std::string head = std::to_string(index + 1) + "\r\n";
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) != kFirstTileID + index) continue;
    const std::string t = DesktopSession::text(c);
    if (t.rfind(head, 0) == 0) return t;
  }
  return {};
}

bool hasVoltage(HWND w, int tile) {
  const std::string t = tileText(w, tile);
  return t.find("\r\n") != std::string::npos && t.find("—") == std::string::npos;
}

// Every tile of the make's groups: a query that timed out on a loaded machine
// leaves its group empty until the reader's next walk.
int tilesWithVoltage(HWND w, int groups) {
  int n = 0;
  for (int t = 0; t < groups; ++t) n += hasVoltage(w, t) ? 1 : 0;
  return n;
}

// The numbers of the tiles that show no voltage, for a failure's message.
std::string tilesWithoutVoltage(HWND w, int groups) {
  std::string out;
  for (int t = 0; t < groups; ++t) {
    if (!hasVoltage(w, t)) out += " " + std::to_string(t + 1);
  }
  return out;
}

std::wstring environment(const wchar_t* name) {
  std::wstring value(32767, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

// The lines of the dialog log of one kind ("message" or "open"): the texts.
std::vector<std::string> logged(const fs::path& log, const std::string& kind) {
  std::vector<std::string> out;
  std::istringstream lines(readWholeFile(log).value);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kind + "\t", 0) != 0) continue;
    const std::size_t text = line.rfind('\t');
    out.push_back(line.substr(text + 1));
  }
  return out;
}

// The one page the stand-in kept, once there is one.
std::string keptPage(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() == ".html") return readWholeFile(e.path()).value;
  }
  return {};
}

// The number after the metric row's label ("SOC" → 64.50), -1 when absent.
double metricValue(const std::string& page, const std::string& label) {
  const std::string head = "<span class=\"l\">" + label + "</span><span class=\"v\">";
  const std::size_t at = page.find(head);
  if (at == std::string::npos) return -1;
  return std::atof(page.c_str() + at + head.size());
}

// Each make is a suite of its own: it runs alone, in a process of its own, with its own time.
class BrandReportProgram : public ::testing::Test {
 protected:
  static void readAndReport(const ProgramMake& m);
};

void BrandReportProgram::readAndReport(const ProgramMake& m) {
  testing::TempDir dir(std::string("brand_report_") + m.name);
  const fs::path browser = dir.path() / "browser";
  const fs::path kept = dir.path() / "kept";
  const fs::path appData = dir.path() / "appdata";  // no mailbox password: the mail ends before any connection
  for (const fs::path& p : {browser, kept, appData}) fs::create_directories(p);
  fs::copy_file(fs::path(testing::besideTestProgram(L"twk_standin_browser.exe")), browser / "chrome.exe");
  const fs::path dialogs = dir.path() / "dialogs.log";
  const std::map<std::wstring, std::wstring> env = {
      {L"PATH", browser.wstring() + L";" + environment(L"PATH")},
      {L"TWK_STANDIN_MODE", L"print"},
      {L"TWK_STANDIN_KEEP_HTML", kept.wstring()},
      {L"APPDATA", appData.wstring()},
      {L"TWK_TEST_DIALOG_LOG", dialogs.wstring()},
      {L"TWK_TEST_DIALOG_ANSWER", L"no"},
  };
  const std::wstring library = L"program_report_" + platform::wide(m.name) + L".dll";
  testing::ProgramWithCar p(testing::simScenarioText(m.name), library, dir.path(), env, kWait, {m.argument});
  const HWND w = p.window();
  ASSERT_NE(w, nullptr);

  testing::pressButton(w, 1501);  // connect
  testing::pressButton(w, 1002);  // the battery page
  // The page is redrawn while this looks: each condition holds once it has been drawn whole.
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        return tilesWithVoltage(w, m.groups) == m.groups && IsWindowEnabled(GetDlgItem(w, kReportButton)) &&
               !testing::childTextStartingWith(w, "● CAN RX").empty();
      },
      kReadWait))
      << tilesWithVoltage(w, m.groups) << " tiles, without a voltage:" << tilesWithoutVoltage(w, m.groups) << " / "
      << testing::childTextStartingWith(w, "Status: odczyt OBD");
  EXPECT_TRUE(testing::shootProgram(w, std::string("brand_report_") + m.name + "_battery"));

  testing::pressButton(w, kReportButton);
  std::vector<std::string> opened;
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        opened = logged(dialogs, "open");
        return !opened.empty();
      },
      kReadWait))
      << readWholeFile(dialogs).value;
  ASSERT_EQ(opened.size(), 1u);
  const fs::path pdf = pathFromUtf8(opened[0]);
  EXPECT_EQ(pdf.extension(), ".pdf");
  EXPECT_EQ(readWholeFile(pdf).value.rfind("%PDF-", 0), 0u);
  const std::vector<std::string> boxes = logged(dialogs, "message");
  ASSERT_EQ(boxes.size(), 1u) << readWholeFile(dialogs).value;
  EXPECT_EQ(boxes[0], "Raport PDF został zapisany:\\r\\n" + opened[0]);

  // The page the browser printed holds this car's values.
  const std::string page = keptPage(kept);
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find(std::string("</span><span>") + m.vehicle + "</span>"), std::string::npos);
  const double soc = metricValue(page, "SOC");
  EXPECT_NEAR(soc, 65.0, 1.0);  // the simulated pack's 64.5 %, at the make's own resolution or as it displays it
  const std::string groups = std::to_string(m.groups);
  const std::size_t row = page.find(" / " + groups + "</span>");
  EXPECT_NE(page.find("<span class=\"v\">" + groups + " / " + groups + "</span>"), std::string::npos)
      << (row == std::string::npos ? std::string("no group row") : page.substr(row > 40 ? row - 40 : 0, 80));

  EXPECT_EQ(p.close().value_or(99), 0u);
  std::error_code ec;
  fs::remove(pdf, ec);
}

using NissanLeafReportProgramScreenshots = BrandReportProgram;
using VolkswagenMEBReportProgramScreenshots = BrandReportProgram;
using BMWi3ReportProgramScreenshots = BrandReportProgram;
using KiaEV6ReportProgramScreenshots = BrandReportProgram;
using PorscheTaycanReportProgramScreenshots = BrandReportProgram;

TEST_F(NissanLeafReportProgramScreenshots, ReadAndReported) { readAndReport({"nissan_leaf", "nissan", "Nissan Leaf", 96}); }
TEST_F(VolkswagenMEBReportProgramScreenshots, ReadAndReported) { readAndReport({"vw_meb", "vw", "Volkswagen ID", 108}); }
TEST_F(BMWi3ReportProgramScreenshots, ReadAndReported) { readAndReport({"bmw_i3", "bmw", "BMW i3", 96}); }
TEST_F(KiaEV6ReportProgramScreenshots, ReadAndReported) {
  readAndReport({"kia_ev6", "kia", "KIA / HYUNDAI E-GMP", 20});
}
TEST_F(PorscheTaycanReportProgramScreenshots, ReadAndReported) {
  readAndReport({"porsche_taycan", "porsche", "Porsche Taycan", 198});
}

}  // namespace
}  // namespace twk
