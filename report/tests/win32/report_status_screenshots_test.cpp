// The status line while the battery report and the VITALS PDF are made, in
// the real window against the simulated Model 3/Y, with what used to push the
// job's text out within a second going on meanwhile: the receive queue
// overflowing (a burst of frames) and other tasks handing over their texts.
// The status line says what the job does until it ends; then the last text
// handed over meanwhile is shown. Pictures of both jobs under way.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/controls.h"
#include "app/navigation.h"
#include "link/active_connection.h"
#include "link/usb_monitor.h"
#include "platform/dialog_hook.h"
#include "platform/win32/wide.h"
#include "services/status.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/tesla_rig.h"
#include "testsupport/win32/connected_sim_car.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using testing::DesktopSession;

constexpr DWORD kJobWait = 120000;

// What other tasks do while the job runs: bursts that overflow the receive
// queue, a reader's repeated progress line, and plain texts.
class OtherTasks {
 public:
  OtherTasks() : thread_([this] { run(); }) {}
  ~OtherTasks() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    for (int round = 0; !stop_; ++round) {
      // A burst a second: the car's own frames still get through between them.
      if (round % 25 == 0) {
        CANFrame f;
        f.ID = 0x7FF;
        f.Data = {1, 2, 3};
        for (std::size_t i = 0; i <= kPendingFrameLimit; ++i) {
          f.Time = now();
          enqueueFrame(f);
        }
      }
      setProgressStatus("Nissan Leaf: odczyt 96 napięć cel LBC…");
      setStatus(round % 2 ? "Zatrzymano podsłuch CAN." : "Wyczyszczono bieżącą sesję.");
      Sleep(40);
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ShellRequests {
  std::mutex mu;
  std::vector<std::string> opened;  // guarded by mu
  std::size_t count() {
    std::lock_guard lock(mu);
    return opened.size();
  }
};

std::string statusText(DesktopSession& s) {
  std::string text;
  s.onWindowThread([&] { text = DesktopSession::text(reinterpret_cast<HWND>(statusLine)); });
  return text;
}

bool ownText(const std::string& text, const std::vector<std::string>& jobTexts) {
  for (const std::string& t : jobTexts) {
    if (text.rfind(t, 0) == 0) return true;
  }
  return false;
}

// Runs the command; once the status line shows the job's first text, the
// other tasks start, and the status line is sampled until the shell was
// asked to open the job's file: every sample must be one of the job's texts.
void watchJob(DesktopSession& s, ShellRequests& shell, int command, const std::vector<std::string>& jobTexts,
              const std::string& progress, const std::string& shot) {
  const std::size_t before = shell.count();
  s.command(command);
  ASSERT_TRUE(testing::pumpUntil([&] { return ownText(statusText(s), jobTexts); }, kJobWait)) << statusText(s);
  OtherTasks others;
  bool sawProgress = false, shotTaken = false;
  std::vector<std::string> foreign;
  const DWORD start = GetTickCount();
  while (shell.count() == before && GetTickCount() - start < kJobWait) {
    const std::string text = statusText(s);
    if (!ownText(text, jobTexts) && (foreign.empty() || foreign.back() != text)) foreign.push_back(text);
    if (text.rfind(progress, 0) == 0) {
      sawProgress = true;
      if (!shotTaken) shotTaken = testing::shootWindow(s, shot);
    }
    testing::pumpUntil([] { return false; }, 20);
  }
  others.stop();
  ASSERT_GT(shell.count(), before) << "the job did not end";
  EXPECT_TRUE(sawProgress) << progress;
  EXPECT_TRUE(shotTaken) << shot;
  EXPECT_TRUE(foreign.empty()) << "the status line said \"" << foreign.front() << "\" while the job ran";
  // The job has ended: the last text handed over meanwhile is shown (or what
  // the report's mail, which follows it, has to say).
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        const std::string t = statusText(s);
        return t == "Zatrzymano podsłuch CAN." || t == "Wyczyszczono bieżącą sesję." || t.rfind("Raport zapisany", 0) == 0;
      },
      10000))
      << statusText(s);
}

TEST(ReportStatusScreenshots, TheStatusLineFollowsTheReportAndTheVitalsPDF) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });
  ShellRequests shell;
  platform::setDialogHook([&](const platform::DialogRequest& r) {
    if (r.kind == "open") {
      std::lock_guard lock(shell.mu);
      shell.opened.push_back(r.text);
    }
    return (r.flags & 0x0F) == 0x04 ? 7 : 1;
  });
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(980, 0), 0);   // the TESLA tile
  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1002, 0), 0);  // the battery page
  testing::ConnectedSimCar car(testing::simScenarioText("tesla_model3y_exact"), L"report_status.dll");
  ASSERT_TRUE(car.ok()) << car.error();
  ASSERT_TRUE(testing::pumpUntil([] { return testing::committedGroups() == 96; }, 30000));

  watchJob(s, shell, 1704,
           {"Raport baterii: zbieranie snapshotu", "Generowanie raportu baterii PDF", "Zapisano raport baterii PDF: "},
           "Generowanie raportu baterii PDF", "report_status_during_report");
  // The frames the bursts pushed out are counted on the CAN recorder page's own line.
  std::string lossLine;
  s.onWindowThread([&] { lossLine = DesktopSession::text(reinterpret_cast<HWND>(canFrameLossLabel)); });
  EXPECT_EQ(lossLine.rfind("Utracono ", 0), 0u) << lossLine;

  SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1004, 0), 0);  // VITALS
  watchJob(s, shell, 1763, {"Generowanie PDF widoku", "Zapisano PDF widoku: "}, "Generowanie PDF widoku",
           "report_status_during_vitals_pdf");
  {
    std::lock_guard lock(shell.mu);
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_NE(shell.opened[0].find("TARNWICK_Battery_Report_"), std::string::npos) << shell.opened[0];
    EXPECT_NE(shell.opened[1].find("TARNWICK_VITALS_"), std::string::npos) << shell.opened[1];
    for (const std::string& f : shell.opened) DeleteFileW(platform::wide(f).c_str());
  }
  platform::setDialogHook(nullptr);
  setUSBQueryForTests(nullptr);
}

}  // namespace
}  // namespace twk
