// The window's answer times: the built program as its own process, connected
// through the simulated pass-thru driver to the simulated Model 3/Y, walked
// through the commands a technician uses while a second thread keeps asking
// the window a sent message. For each step it prints the longest time the
// window thread did not answer, and at the end the frames the pending queue
// dropped over the whole walk, each as "<name> <value> <unit>". It exits
// non-zero, naming the step, when the program or a step did not get there.
// An argument runs only the steps whose names hold it; TWK_WINDOW_WALK_TRACE
// set also prints every answer that took over 50 ms, with its time in the step,
// and every message the program took 3 ms or more to handle in the step (its
// start in the step, its time, the message, the window's class and control id).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file_write.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_with_car.h"

namespace twk {
namespace {

using testing::childTextStartingWith;
using testing::pumpUntil;

constexpr DWORD kWait = 60000;
constexpr DWORD kSettleMs = 1500;  // what a step sets off after it returns counts too

bool tracing() {
  static const bool on = std::getenv("TWK_WINDOW_WALK_TRACE") != nullptr;
  return on;
}

double nowMs() {
  static const LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// Asks the window a sent message every few milliseconds and keeps how long
// each took to be answered.
class AnswerProbe {
 public:
  explicit AnswerProbe(HWND w) : window_(w), thread_([this] { run(); }) {}
  ~AnswerProbe() {
    stop_ = true;
    thread_.join();
  }
  // The longest wait of a question asked from `from` on.
  double longestSince(double from) {
    std::lock_guard lock(mu_);
    double longest = 0;
    for (const auto& [at, took] : samples_) {
      if (at >= from) longest = std::max(longest, took);
    }
    // A question still open counts for as long as it has waited.
    if (openSince_ >= from && openSince_ > 0) longest = std::max(longest, nowMs() - openSince_);
    if (tracing()) {
      for (const auto& [at, took] : samples_) {
        if (at >= from && took > 50) std::printf("  late answer at +%.0f ms (%.0f): %.0f ms\n", at - from, at, took);
      }
    }
    return longest;
  }

 private:
  void run() {
    while (!stop_) {
      const double at = nowMs();
      {
        std::lock_guard lock(mu_);
        openSince_ = at;
      }
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
      const double took = nowMs() - at;
      {
        std::lock_guard lock(mu_);
        openSince_ = 0;
        samples_.emplace_back(at, took);
      }
      Sleep(10);
    }
  }

  HWND window_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::pair<double, double>> samples_;  // guarded by mu_
  double openSince_ = 0;                           // guarded by mu_
  std::thread thread_;
};

bool failed = false;

void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s %.0f %s\n", name.c_str(), value, unit);
  std::fflush(stdout);
}

void fail(const std::string& what) {
  std::printf("window_walk: %s\n", what.c_str());
  std::fflush(stdout);
  failed = true;
}

// A message box of the program's, open now.
HWND programBox(DWORD pid) {
  struct Find {
    DWORD pid;
    HWND found;
  } f{pid, nullptr};
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        wchar_t name[16] = {};
        if (owner == f->pid && IsWindowVisible(h) && GetClassNameW(h, name, 16) && std::wstring(name) == L"#32770") {
          f->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// The program's own trace of the messages it took long to handle.
void printHandledSince(const std::filesystem::path& trace, double from) {
  std::istringstream lines(readWholeFile(trace).value);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double at = 0, took = 0;
    std::string message, windowClass, id;
    if (!(fields >> at >> took >> message >> windowClass >> id) || at < from) continue;
    std::printf("  handled at +%.0f ms: %.0f ms, message %s, %s %s\n", at - from, took, message.c_str(),
                windowClass.c_str(), id.c_str());
  }
}

class Walk {
 public:
  // Only the steps whose names hold `only` (every step for an empty text).
  Walk(HWND w, AnswerProbe& probe, std::string only, std::filesystem::path trace)
      : w_(w), probe_(probe), only_(std::move(only)), trace_(std::move(trace)) {
    GetWindowThreadProcessId(w, &pid_);
  }

  // Runs a step: what it sets off, the condition that ends it (within the
  // wait), then the settle time; its figure is the longest wait of the window.
  void step(const std::string& name, const std::function<void()>& act, const std::function<bool()>& done = {},
            DWORD settleMs = kSettleMs) {
    if (name.find(only_) == std::string::npos) return;
    measure(name, act, done, settleMs);
  }
  // A step that the later ones need: it runs whatever steps were chosen.
  void neededStep(const std::string& name, const std::function<void()>& act, const std::function<bool()>& done = {}) {
    measure(name, act, done, kSettleMs);
  }

 private:
  void measure(const std::string& name, const std::function<void()>& act, const std::function<bool()>& done,
               DWORD settleMs) {
    const double from = nowMs();
    if (tracing()) std::printf("  step %s at %.0f ms\n", name.c_str(), from);
    act();
    if (done && !pumpUntil(done, kWait)) fail(name + " did not finish");
    if (!testing::programCaughtUp(w_, kWait)) fail(name + ": the window did not answer");
    pumpUntil([] { return false; }, settleMs);
    const double longest = probe_.longestSince(from);
    if (tracing()) printHandledSince(trace_, from);
    figure("window_stall_" + name, longest, "ms");
  }

 public:

  void command(int id) { testing::pressButton(w_, id); }
  // A command that only sets up the next step: done and settled before it.
  void setUp(int id) {
    command(id);
    if (!testing::programCaughtUp(w_, kWait)) fail("the window did not answer command " + std::to_string(id));
    pumpUntil([] { return false; }, kSettleMs);
  }

  // Answers the program's open message box with the button (IDYES, IDNO).
  bool answerBox(int button) {
    HWND box = nullptr;
    if (!pumpUntil([&] { return (box = programBox(pid_)) != nullptr; }, kWait)) return false;
    if (tracing()) std::printf("  the box is open at %.0f ms\n", nowMs());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return pumpUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kWait);
  }

  bool textShown(const std::string& prefix) { return !childTextStartingWith(w_, prefix).empty(); }

  // Chooses an entry of a combo box (the language 1750, the theme 1751) as the user would.
  void choose(int combo, int index) {
    const HWND box = GetDlgItem(w_, combo);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageW(w_, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  }
  void language(int index) { choose(1750, index); }

 private:
  HWND w_;
  AnswerProbe& probe_;
  std::string only_;
  std::filesystem::path trace_;
  DWORD pid_ = 0;
};

// Every child text that holds "utracone: N" or "Utracono N": the frames the
// pending queue dropped, as the program counts them.
long droppedFrames(HWND w) {
  long dropped = -1;
  static const std::regex count("(?:utracone|Utracono)[^0-9]*([0-9]+)");
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::smatch m;
    const std::string text = testing::DesktopSession::text(c);
    if (std::regex_search(text, m, count)) dropped = std::max(dropped, std::stol(m[1]));
  }
  return std::max(dropped, 0L);
}

int walk(const std::string& only) {
  testing::TempDir dir("window_walk");
  // Opens are written down, not carried out; yes/no boxes are shown and answered here.
  testing::ProgramWithCar p(testing::simScenarioText("tesla_model3y_request"), L"window_walk.dll", dir.path(),
                            {{L"TWK_TEST_DIALOG_LOG", (dir.path() / "dialogs.log").wstring()},
                             {L"TWK_TEST_DIALOG_ANSWER", L"ask"},
                             // The driver's log, rewritten whole four times a second on the
                             // reader's calls, would be measured as the program's work.
                             {L"TWK_SIM_LOG_FILE", L""},
                             {L"TWK_TEST_WINDOW_TRACE", tracing() ? (dir.path() / "window_trace.txt").wstring() : L""}},
                            kWait, {});
  const HWND w = p.window();
  if (!w) {
    fail("the program did not show its window");
    return 1;
  }
  // The window is found while it builds its controls: the walk begins once it is shown and idle.
  if (!pumpUntil([&] { return IsWindowVisible(w) != FALSE; }, kWait) || !testing::programCaughtUp(w, kWait)) {
    fail("the program's window did not come up");
    return 1;
  }
  pumpUntil([] { return false; }, kSettleMs);
  AnswerProbe probe(w);
  Walk walk(w, probe, only, dir.path() / "window_trace.txt");

  const std::filesystem::path dialogs = dir.path() / "dialogs.log";
  // A PDF is done once the program asks the shell to open it: a line
  // "open", flags, an empty title, the path.
  const auto pdfOpens = [&] {
    std::istringstream log(readWholeFile(dialogs).value);
    std::size_t n = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("open\t", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".pdf") == 0) ++n;
    }
    return n;
  };

  // Started as a technician starts it, on the start screen: the first entry
  // into the Tesla workspace is the first time its pages are laid out.
  walk.neededStep("workspace_980", [&] { walk.command(980); });
  walk.neededStep("connect", [&] { walk.command(1501); }, [&] { return walk.textShown("VIN: 5YJ3"); });
  // The parked car sends its cell groups while the request runs: it is
  // asked for first, so that the pages and the report have them.
  walk.setUp(1002);
  walk.step("bms_question_no", [&] {
    walk.command(1702);
    if (!walk.answerBox(IDNO)) fail("no BMS question to answer No");
  });
  walk.step("bms_question_yes", [&] {
    walk.command(1702);
    if (!walk.answerBox(IDYES)) fail("no BMS question to answer Yes");
  });
  for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011}) {
    walk.step("page_" + std::to_string(id), [&] { walk.command(id); });
  }
  // Back from the settings to the battery page, which the steps below start from.
  walk.step("page_1002_back", [&] { walk.command(1002); });
  walk.setUp(1004);
  walk.step("vitals_save_1761", [&] { walk.command(1761); },
            [&] { return walk.textShown("Zapisano snapshot VITALS"); });
  const std::size_t pdfsBefore = pdfOpens();
  walk.step("vitals_pdf_1763", [&] { walk.command(1763); }, [&] { return pdfOpens() > pdfsBefore; });
  walk.step("language_en", [&] { walk.language(1); });
  walk.step("language_pl", [&] { walk.language(0); });
  walk.setUp(1002);
  const std::size_t pdfsBeforeReport = pdfOpens();
  walk.step("report_1704", [&] { walk.command(1704); }, [&] { return pdfOpens() > pdfsBeforeReport; });
  walk.step("bms_stop", [&] { walk.command(1702); });
  walk.setUp(1008);
  // The frames dropped are read before the start screen ends the session.
  const long dropped = droppedFrames(w);
  // The theme is switched where the user switches it: Settings, Appearance.
  walk.setUp(1011);
  walk.setUp(1801);
  for (int round = 1; round <= 3; ++round) {
    walk.step("theme_dark_" + std::to_string(round), [&] { walk.choose(1751, 1); });
    walk.step("theme_light_" + std::to_string(round), [&] { walk.choose(1751, 0); });
  }
  // Back to the start screen (which ends the session) and into each make's
  // workspace, Tesla again last.
  for (int tile : {981, 983, 984, 985, 986, 987, 980}) {
    walk.step("start_screen_990", [&] { walk.command(990); });
    walk.step("workspace_" + std::to_string(tile), [&] { walk.command(tile); });
  }
  figure("window_walk_frames_dropped", static_cast<double>(dropped), "frames");
  (void)p.close();
  if (failed || tracing()) std::printf("window_walk: the program's message boxes:\n%s", readWholeFile(dialogs).value.c_str());
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace twk

int main(int argc, char** argv) { return twk::walk(argc > 1 ? argv[1] : ""); }
