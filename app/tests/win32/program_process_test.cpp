// The built program as its own process: role dispatch and the window's life.
#include <gtest/gtest.h>

#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::ProgramProcess;

constexpr const wchar_t* kClass = L"TarnwickDiagnosticsV060MultiBrand";

std::string windowTitle(HWND w) {
  wchar_t buffer[256];
  const int n = GetWindowTextW(w, buffer, 256);
  std::string out;
  for (int i = 0; i < n; ++i) {  // UTF-8 of the title, for comparison
    const wchar_t c = buffer[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TEST(Program, OpensItsWindowAndExitsZeroOnClose) {
  ProgramProcess p({});
  ASSERT_TRUE(p.started());
  HWND w = p.findWindow(kClass, 20000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windowTitle(w), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  PostMessageW(w, WM_CLOSE, 0, 0);
  const auto code = p.waitExit(20000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST(Program, BrandArgumentChoosesTheTitle) {
  ProgramProcess p({"--brand=TESLA"});
  HWND w = p.findWindow(kClass, 20000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windowTitle(w), "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 TESLA");
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(20000).value_or(99), 0u);
}

struct RoleCase {
  std::vector<std::string> args;
  std::string role;
};

TEST(Program, OnlineSwitchesReachTheirRoleWithoutAWindow) {
  const RoleCase cases[] = {
      {{"--online-agent"}, "--online-agent"},
      {{"tesla", "  --ONLINE-AGENT "}, "--online-agent"},
      {{"--online-agent", "--online-worker"}, "--online-worker"},
      {{"--online-worker", "--online-agent"}, "--online-worker"},
      {{"--online-agent", " --Online-Probe-Worker", "--online-worker"}, "--online-probe-worker"},
  };
  for (const auto& c : cases) {
    ProgramProcess p(c.args);
    ASSERT_TRUE(p.started());
    const auto code = p.waitExit(20000);
    ASSERT_TRUE(code.has_value()) << c.role;
    EXPECT_EQ(*code, 0u) << c.role;
    EXPECT_EQ(p.findWindow(kClass, 0), nullptr) << c.role;
    std::string err = p.standardError();
    std::erase(err, '\r');  // the C runtime writes text-mode line ends
    EXPECT_NE(err.find(c.role + "\n"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace twk
