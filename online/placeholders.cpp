// The online roles are not built yet: each entry says so on the standard error
// stream and returns, so the process ends without a window.
#include <cstdio>

#include "online/roles.h"

namespace twk {

void runOnlineProbeWorker() { std::fputs("online role not available yet: --online-probe-worker\n", stderr); }
void runOnlineWorker() { std::fputs("online role not available yet: --online-worker\n", stderr); }
void runOnlineAgent() { std::fputs("online role not available yet: --online-agent\n", stderr); }

}  // namespace twk
