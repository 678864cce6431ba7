// The built program as its own process runs native procedures against the
// simulated Model 3/Y and the simulated DoIP entities: the bus carries exactly
// the confirmed frames (read from the driver's log file), the page's log and
// the frame file tell the story, DoIP goes only to the entity of the car's VIN.
// Pictures of the procedure page before, during and after a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <sstream>

#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/win32/wide.h"
#include "sim/doip_entity.h"
#include "testsupport/sim_log_file.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_with_car.h"
#include "vehicle/procedure_profiles.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;

constexpr const char* kOtherVIN = "5YJYGDEE1LF000002";
constexpr DWORD kProgramWait = 20000;

// A CAN procedure of two steps and a DoIP routine, both verified.
constexpr const char* kProfiles = R"({"version":2,"profiles":[
  {"key":"clear_dtc","platform":"ANY","action":"PROC_X_CLEAR-DTCS","transport":"can_j2534","verified":true,
   "source":"test capture","steps":[
    {"can_id":"7e0","data":"02,10-03","repeat":2,"interval_ms":50},
    {"can_id":"18DAF1DB","data":"03 14 ff ff","repeat":3,"interval_ms":400}]},
  {"key":"purge_3y","platform":"3Y","transport":"DOIP_UDS","verified":true,
   "steps":[{"data":"31 01 ff 00","expected_response_prefix":"71 01"}]}]})";

std::string fileText(const std::filesystem::path& path) { return readWholeFile(path).value; }

// The procedure page's log: the visible list box of the program's window.
std::vector<std::string> programLogTexts(HWND w) {
  HWND list = nullptr;
  for (HWND c = GetWindow(w, GW_CHILD); c && !list; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    if (IsWindowVisible(c) && GetClassNameW(c, name, 32) && _wcsicmp(name, L"ListBox") == 0) list = c;
  }
  std::vector<std::string> out;
  if (!list) return out;
  const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT length = std::max<LRESULT>(SendMessageW(list, LB_GETTEXTLEN, i, 0), 0);
    std::wstring row(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
    row.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::string text = platform::narrow(row);
    out.push_back(text.size() > 10 ? text.substr(10) : text);  // without the time stamp
  }
  return out;
}

// The first row from `from` on that begins with start, once there is one.
std::string waitForRow(HWND w, std::size_t from, const std::string& start) {
  std::string found;
  testing::pumpUntil(
      [&] {
        const auto rows = programLogTexts(w);
        for (std::size_t i = from; i < rows.size(); ++i) {
          if (rows[i].rfind(start, 0) == 0) {
            found = rows[i];
            return true;
          }
        }
        return false;
      },
      kProgramWait);
  return found;
}

// The lines of message boxes written down by the program that have this title.
std::vector<std::string> boxesTitled(const std::filesystem::path& log, const std::string& title) {
  std::vector<std::string> out;
  std::istringstream lines(fileText(log));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\t" + title + "\t") != std::string::npos) out.push_back(line);
  }
  return out;
}

void shootProcedureProgram(HWND w, const std::string& name) { EXPECT_TRUE(testing::shootProgram(w, "procedure_program_" + name)) << name; }

std::wstring networkOf(std::initializer_list<const sim::DoIPEntitySim*> entities) {
  std::string list;
  for (const auto* e : entities) list += (list.empty() ? "" : ",") + fmt::format("127.0.0.1:{}", e->port());
  return platform::wide(list);
}

// One run of the program with the car connected and the procedure page open;
// message boxes answered by `answer` and written to the dialog log.
struct ProgramRun {
  ProgramRun(const testing::TempDir& dir, const std::wstring& library, const std::wstring& network,
             const wchar_t* answer)
      : dialogs(dir.path() / (std::filesystem::path(library).stem().string() + "_dialogs.log")),
        program(testing::simScenarioText("tesla_model3y"), library, dir.path(),
                {{L"TWK_TEST_DIALOG_LOG", dialogs.wstring()},
                 {L"TWK_TEST_DIALOG_ANSWER", answer},
                 {L"TWK_TEST_DOIP_NETWORK", network}}) {
    w = program.window();
    if (!w) return;
    testing::pressButton(w, 1501);  // connect
    connected = testing::pumpUntil(
        [&] { return !testing::childTextStartingWith(w, std::string("VIN: ") + testing::kSimModel3YVIN).empty(); }, kProgramWait);
    testing::pressButton(w, 1005);  // the procedures page
  }
  std::filesystem::path dialogs;
  testing::ProgramWithCar program;
  HWND w = nullptr;
  bool connected = false;
};

struct ProfileFile {
  explicit ProfileFile(const std::string& json) : path(pathFromUtf8(nativeProcedureProfilePath())) {
    ok = !writeFileAtomic(path, json);
  }
  ~ProfileFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
  bool ok = false;
};

TEST(ProcedureProgramScreenshots, TheProgramSendsExactlyWhatWasConfirmedOnCANAndDoIP) {
  testing::TempDir dir("procedure_program");
  ProfileFile profiles(kProfiles);  // beside the program, where it reads them
  ASSERT_TRUE(profiles.ok);
  auto [entity, eerr] = sim::DoIPEntitySim::start({.address = "127.0.0.1", .vin = testing::kSimModel3YVIN});
  ASSERT_FALSE(eerr) << eerr.text();
  auto [second, serr] = sim::startDoIPEntityBeside(*entity, "127.0.0.1", kOtherVIN, 0x1002);
  ASSERT_FALSE(serr) << serr.text();
  // A stale reply of another service comes first; it does not count.
  entity->script({0x31}, {sim::DoIPSimAction::ack(), sim::DoIPSimAction::reply({0x50, 0x03, 0x00, 0x32}),
                          sim::DoIPSimAction::reply({0x71, 0x01, 0xFF, 0x00}, 50ms)});

  {  // The CAN procedure, then DoIP with the car's own entity.
    ProgramRun run(dir, L"procedure_program_can.dll", networkOf({entity.get()}), L"yes");
    ASSERT_NE(run.w, nullptr);
    ASSERT_TRUE(run.connected);
    const HWND w = run.w;
    ASSERT_TRUE(testing::pumpUntil([&] { return IsWindowEnabled(GetDlgItem(w, 1771)) != FALSE; }, kProgramWait));
    shootProcedureProgram(w, "before");
    std::size_t from = programLogTexts(w).size();
    testing::pressButton(w, 1771);
    EXPECT_EQ(waitForRow(w, from, "TX CAN/J2534 0x18DAF1DB"), "TX CAN/J2534 0x18DAF1DB  03 14 FF FF");
    shootProcedureProgram(w, "during");
    const std::string end = waitForRow(w, from, "END: ");
    EXPECT_EQ(end.rfind("END: Clear DTCs | platform=3Y | wynik=completed | czas=", 0), 0u) << end;
    shootProcedureProgram(w, "after");

    const auto confirmations = boxesTitled(run.dialogs, "Uruchom procedurę natywną");
    ASSERT_EQ(confirmations.size(), 1u);
    for (const char* part : {"Kroki do wysłania: 2\\r\\n", "1. CAN 0x7E0  02 10 03 | repeat=2 | interval=50 ms\\r\\n",
                             "2. CAN 0x18DAF1DB  03 14 FF FF | repeat=3 | interval=400 ms\\r\\n", "SHA-256 profilu: ",
                             "Źródło profilu TX: test capture"}) {
      EXPECT_NE(confirmations[0].find(part), std::string::npos) << part << "\n" << confirmations[0];
    }
    const std::vector<std::string> expected = {"7E0 02 10 03", "7E0 02 10 03", "18DAF1DB 03 14 FF FF",
                                               "18DAF1DB 03 14 FF FF", "18DAF1DB 03 14 FF FF"};
    const auto log = run.program.simLogReaching(0);
    ASSERT_TRUE(log);
    EXPECT_EQ(testing::sentFrames(*log), expected) << "exactly the confirmed frames, no other";

    const std::string saved = waitForRow(w, from, "Zapisano log TX/RX procedury: ");
    ASSERT_FALSE(saved.empty());
    const std::string savedPrefix = "Zapisano log TX/RX procedury: ";
    const std::filesystem::path frameFile = pathFromUtf8(saved.substr(std::min(saved.size(), savedPrefix.size())));
    EXPECT_EQ(frameFile.filename().string().rfind("PROCEDURE_Clear_DTCs_", 0), 0u) << saved;
    const std::string csv = fileText(frameFile);
    std::size_t txRows = 0;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) txRows += line.find(",TX,") != std::string::npos;
    EXPECT_EQ(txRows, expected.size()) << csv.substr(0, 600);

    from = programLogTexts(w).size();
    testing::pressButton(w, 1772);
    const std::string doipEnd = waitForRow(w, from, "END: ");
    EXPECT_NE(doipEnd.find("| wynik=completed |"), std::string::npos) << doipEnd;
    EXPECT_EQ(waitForRow(w, from, "DoIP vehicle: "),
              std::string("DoIP vehicle: IP=127.0.0.1 VIN=") + testing::kSimModel3YVIN + " entity=0x1001");
    EXPECT_EQ(waitForRow(w, from, "RX DoIP/UDS"), "RX DoIP/UDS source=0x1001  71 01 FF 00");
    ASSERT_EQ(entity->requests().size(), 1u);
    EXPECT_EQ(entity->requests()[0].userData, (std::vector<uint8_t>{0x31, 0x01, 0xFF, 0x00}));
    const auto afterDoIP = run.program.simLogReaching(0);
    ASSERT_TRUE(afterDoIP);
    EXPECT_EQ(testing::sentFrames(*afterDoIP), expected) << "DoIP sends nothing on CAN";
    EXPECT_EQ(run.program.close().value_or(99), 0u);
  }

  {  // A second entity answers: the operator is asked, and No sends nothing.
    ProgramRun run(dir, L"procedure_program_two.dll", networkOf({entity.get(), second.get()}), L"no");
    ASSERT_NE(run.w, nullptr);
    ASSERT_TRUE(run.connected);
    testing::pressButton(run.w, 1772);
    ASSERT_TRUE(testing::pumpUntil([&] { return !boxesTitled(run.dialogs, "Procedury natywne").empty(); }, kProgramWait));
    const std::string question = boxesTitled(run.dialogs, "Procedury natywne").back();
    EXPECT_NE(question.find("VIN=5YJYGDEE1LF000002 IP=127.0.0.1 entity=0x1002"), std::string::npos) << question;
    EXPECT_NE(question.find(std::string("tylko do pojazdu VIN=") + testing::kSimModel3YVIN), std::string::npos) << question;
    ASSERT_TRUE(testing::programCaughtUp(run.w));
    EXPECT_TRUE(boxesTitled(run.dialogs, "Uruchom procedurę natywną").empty());
    EXPECT_EQ(entity->requests().size(), 1u);
    EXPECT_TRUE(second->routingActivations().empty());
    EXPECT_EQ(run.program.close().value_or(99), 0u);
  }

  {  // Only another car's entity: not found, nothing sent.
    ProgramRun run(dir, L"procedure_program_other.dll", networkOf({second.get()}), L"yes");
    ASSERT_NE(run.w, nullptr);
    ASSERT_TRUE(run.connected);
    testing::pressButton(run.w, 1772);
    EXPECT_EQ(waitForRow(run.w, 0, "BŁĄD DoIP discovery: "),
              std::string("BŁĄD DoIP discovery: nie znaleziono pojazdu DoIP o VIN ") + testing::kSimModel3YVIN);
    EXPECT_TRUE(second->requests().empty());
    EXPECT_TRUE(second->routingActivations().empty());
    const auto log = run.program.simLogReaching(0);
    ASSERT_TRUE(log);
    EXPECT_TRUE(testing::sentFrames(*log).empty());
    EXPECT_EQ(run.program.close().value_or(99), 0u);
  }
}

}  // namespace
}  // namespace twk
