#pragma once
// The session lock of one listener: one job (run or probe) at a time.
#include <mutex>

namespace twk {

struct OnlineAgentState {
  std::mutex mu;
  bool running = false;  // guarded by mu
};

// True when the job may start (running was false and is now set).
bool beginOnlineSession(OnlineAgentState& state);
void endOnlineSession(OnlineAgentState& state);

// Ends the session on every way out of the scope that began it.
class OnlineSessionHold {
 public:
  explicit OnlineSessionHold(OnlineAgentState& state) : state_(state) {}
  ~OnlineSessionHold() { endOnlineSession(state_); }
  OnlineSessionHold(const OnlineSessionHold&) = delete;
  OnlineSessionHold& operator=(const OnlineSessionHold&) = delete;

 private:
  OnlineAgentState& state_;
};

}  // namespace twk
