/*
 * Checks that a role is requested when some argument equals its switch once surrounding blanks and
 * letter case are ignored; a longer word or missing dashes do not count.
 */
#include "online/roles.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(OnlineRoles, SwitchesAreTrimmedAndCaseBlind) {
  const std::vector<std::string> agent = {"tesla", "  --ONLINE-Agent\t"};
  EXPECT_TRUE(onlineAgentRequested(agent));
  EXPECT_FALSE(onlineWorkerRequested(agent));
  EXPECT_FALSE(onlineProbeWorkerRequested(agent));
  // Another role's switch beside it does not hide this one.
  EXPECT_TRUE(onlineWorkerRequested({"--online-worker", "--online-agent"}));
  EXPECT_TRUE(onlineProbeWorkerRequested({"x", " --Online-Probe-Worker "}));
  EXPECT_FALSE(onlineAgentRequested({"--online-agents"}));
  EXPECT_FALSE(onlineAgentRequested({"online-agent"}));
  EXPECT_FALSE(onlineAgentRequested({}));
}

}  // namespace
}  // namespace twk
