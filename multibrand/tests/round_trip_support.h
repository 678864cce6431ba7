#pragma once
// Shared checks of the round-trip tests: the controller saw only reads, and
// a decoded value matches the truth within the field's resolution.
#include <gtest/gtest.h>

#include <string>

#include "multibrand/snapshot.h"
#include "multibrand/tests/reply_bytes.h"
#include "sim/brands/scripted_controller.h"

namespace twk::multibrand::testing {

inline void expectOnlyReads(const sim::ScriptedController& controller) {
  const std::vector<std::string> violations = sim::readOnlyViolations(controller.requests(), controller.policy());
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
  EXPECT_GT(controller.requests().size(), 0u);
}

inline void expectNear(const NumberValue& v, double truth, double resolution, const char* what) {
  EXPECT_TRUE(v.Valid) << what;
  EXPECT_NEAR(v.Value, truth, resolution / 2 + 1e-9) << what;
}

}  // namespace twk::multibrand::testing
