/*
 * Claims or frees a flag under its mutex; a busy begin fails without waiting.
 */
#include "online/agent_sessions.h"

namespace twk {

bool beginOnlineSession(OnlineAgentState& state) {
  std::lock_guard lock(state.mu);
  if (state.running) return false;
  state.running = true;
  return true;
}

// Checks no owner, so call it only after a begin that returned true.
void endOnlineSession(OnlineAgentState& state) {
  std::lock_guard lock(state.mu);
  state.running = false;
}

}  // namespace twk
