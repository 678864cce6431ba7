// The built program as its own process: role dispatch and the window's life.
#include <gtest/gtest.h>

#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>

#include <map>

#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::ProgramProcess;

using testing::kProgramWindowClass;

// Starts the built program as a separate process with different arguments and judges it from
// outside, by its window title, output streams and exit code. The window tests find the main
// window by class, compare its title as UTF-8, post WM_CLOSE and wait for exit code 0. The role
// test lets each process end by itself, then looks for a window and searches the output.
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
      // The dash in the brand title, U+2014, takes this branch: 0x2014 >> 12 is 2, the middle six
      // bits are 0 and the low six are 0x14, which gives E2 80 94.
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
  HWND w = p.findWindow(kProgramWindowClass, 20000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windowTitle(w), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  PostMessageW(w, WM_CLOSE, 0, 0);
  const auto code = p.waitExit(20000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST(Program, BrandArgumentChoosesTheTitle) {
  ProgramProcess p({"--brand=TESLA"});
  HWND w = p.findWindow(kProgramWindowClass, 20000);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windowTitle(w), "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 TESLA");
  PostMessageW(w, WM_CLOSE, 0, 0);
  // A process still running after 20 seconds has no exit code; 99 stands in for it, so the
  // comparison fails.
  EXPECT_EQ(p.waitExit(20000).value_or(99), 0u);
}

struct RoleCase {
  std::vector<std::string> args;
  std::string role;
};

// Each role shows itself: a worker with nothing on its input answers with its
// own envelope error; the agent, whose port is taken, says so and ends.
TEST(Program, OnlineSwitchesReachTheirRoleWithoutAWindow) {
  boost::asio::io_context ioc;
  // Port 0 lets the system choose a free port. The acceptor holds it until the test ends, so an
  // agent told to use it cannot listen there.
  boost::asio::ip::tcp::acceptor taken(ioc, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  const std::string port = std::to_string(taken.local_endpoint().port());
  const std::map<std::wstring, std::wstring> env = {
      {L"TWK_TEST_AGENT_PORTS", std::wstring(port.begin(), port.end()) + L"," + std::wstring(port.begin(), port.end())}};
  // The rows fix the precedence: worker wins over agent in either order, and probe worker wins
  // over both. Case and surrounding spaces do not matter.
  const RoleCase cases[] = {
      {{"--online-agent"}, "--online-agent"},
      {{"tesla", "  --ONLINE-AGENT "}, "--online-agent"},
      {{"--online-agent", "--online-worker"}, "--online-worker"},
      {{"--online-worker", "--online-agent"}, "--online-worker"},
      {{"--online-agent", " --Online-Probe-Worker", "--online-worker"}, "--online-probe-worker"},
  };
  // For each role, the text sought in standard output comes first, then the one sought in standard
  // error.
  const std::map<std::string, std::pair<std::string, std::string>> shows = {
      {"--online-agent", {"", "listen tcp 127.0.0.1:" + port + ": "}},
      {"--online-worker", {"\"error\":\"invalid worker request: unexpected end of JSON input\"", ""}},
      {"--online-probe-worker", {"\"error\":\"invalid probe worker request: unexpected end of JSON input\"", ""}},
  };
  for (const auto& c : cases) {
    ProgramProcess p(c.args, env);
    ASSERT_TRUE(p.started());
    const auto code = p.waitExit(30000);
    ASSERT_TRUE(code.has_value()) << c.role;
    EXPECT_EQ(*code, 0u) << c.role;
    EXPECT_EQ(p.findWindow(kProgramWindowClass, 0), nullptr) << c.role;
    const auto& [out, err] = shows.at(c.role);
    EXPECT_NE(p.standardOutput().find(out), std::string::npos) << c.role << ": " << p.standardOutput();
    EXPECT_NE(p.standardError().find(err), std::string::npos) << c.role << ": " << p.standardError();
  }
}

}  // namespace
}  // namespace twk
