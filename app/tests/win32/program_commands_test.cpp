// The built program as its own process: commands posted to its window reach
// their actions (message boxes answered and logged by the test build).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_write.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::ProgramProcess;

using testing::kProgramWindowClass;

std::wstring wideAscii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The message box lines of the dialog log: kind, flags, title, text.
std::vector<std::vector<std::string>> boxes(const std::filesystem::path& log) {
  std::vector<std::vector<std::string>> out;
  const std::string text = readWholeFile(log).value;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    std::size_t f = start;
    for (;;) {
      const std::size_t tab = text.find('\t', f);
      if (tab == std::string::npos || tab > end) {
        fields.push_back(text.substr(f, end - f));
        break;
      }
      fields.push_back(text.substr(f, tab - f));
      f = tab + 1;
    }
    if (!fields.empty() && fields[0] == "message") out.push_back(fields);
    start = end + 1;
  }
  return out;
}

std::size_t countTitled(const std::filesystem::path& log, const std::string& title) {
  std::size_t n = 0;
  for (const auto& b : boxes(log)) n += b.size() > 2 && b[2] == title;
  return n;
}

TEST(ProgramCommands, TheReportButtonStartsOneBatteryReport) {
  testing::TempDir dir("programcmd");
  const std::filesystem::path log = dir.path() / "dialogs.log";
  ProgramProcess p({"nissan"}, {{L"TWK_TEST_DIALOG_LOG", wideAscii(dir.text("dialogs.log"))}});
  ASSERT_TRUE(p.started());
  HWND w = p.findWindow(kProgramWindowClass, 20000);
  ASSERT_NE(w, nullptr);

  // Pressed twice: the report runs once and, with no vehicle data, says so.
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(1704, BN_CLICKED), 0);
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(1704, BN_CLICKED), 0);
  ASSERT_TRUE(testing::pumpUntil([&] { return countTitled(log, "Raport baterii") >= 1; }, 30000));
  PostMessageW(w, WM_COMMAND, MAKEWPARAM(1791, BN_CLICKED), 0);
  ASSERT_TRUE(testing::pumpUntil([&] { return countTitled(log, "O programie") == 1; }, 20000));
  EXPECT_EQ(countTitled(log, "Raport baterii"), 1u);
  for (const auto& b : boxes(log)) {
    ASSERT_EQ(b.size(), 4u);
    if (b[2] == "Raport baterii") {
      EXPECT_EQ(b[1], "48") << b[3];  // a warning: no battery data
    }
    if (b[2] == "O programie") {
      EXPECT_EQ(b[3].rfind("Tarnwick Diagnostics v0.7.1 MULTI-BRAND\\r\\n\\r\\n", 0), 0u);
    }
  }

  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(20000).value_or(99), 0u);
}

}  // namespace
}  // namespace twk
