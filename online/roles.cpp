/*
 * Looks for a role switch anywhere in the argument list, whatever its position. The three queries
 * are independent, so several can be true at once and the caller decides which role comes first.
 */
#include "online/roles.h"

#include "common/text.h"

namespace twk {
namespace {

bool anyArgumentIs(const std::vector<std::string>& args, std::string_view sw) {
  for (const auto& a : args) {
    if (equalsIgnoreCase(trimSpace(a), sw)) return true;
  }
  return false;
}

}  // namespace

bool onlineProbeWorkerRequested(const std::vector<std::string>& args) {
  return anyArgumentIs(args, "--online-probe-worker");
}
bool onlineWorkerRequested(const std::vector<std::string>& args) { return anyArgumentIs(args, "--online-worker"); }
bool onlineAgentRequested(const std::vector<std::string>& args) { return anyArgumentIs(args, "--online-agent"); }

}  // namespace twk
