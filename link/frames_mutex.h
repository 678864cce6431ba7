#pragma once
#include <mutex>

namespace twk {

// Guards the pending frame queue, the session store, the decoded values, the
// compiled signal map and the vehicle vitals. Taken before the Tesla BMS lock
// and before the vehicle runtime lock; nothing waits for it while holding either.
extern std::mutex framesMu;

}  // namespace twk
