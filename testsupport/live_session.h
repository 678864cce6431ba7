#pragma once
// Forgets what a test's session decoded and received: the Tesla and VITALS
// state, the queued frames and the bus-activity mark.
namespace twk::testing {

void clearLiveSession();

}  // namespace twk::testing
