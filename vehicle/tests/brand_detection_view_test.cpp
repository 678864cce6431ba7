// The window's side of automatic brand detection: a result is applied only
// while its detection runs.
#include "vehicle/view/brand_detection_view.h"

#include <gtest/gtest.h>

#include <mutex>

#include "services/brand_auto_detection.h"
#include "services/workspace.h"
#include "testsupport/fake_window_system.h"

namespace twk {
namespace {

void leaveResult(int brand, int running) {
  {
    std::lock_guard lock(brandAutoDetection.mu);
    brandAutoDetection.resultReady = true;
    brandAutoDetection.resultBrand = brand;
    brandAutoDetection.progressText = "Nie rozpoznano pojazdu.";
  }
  brandAutoDetection.running.store(running);
}

// A result left behind by a detection that ended without it (the tick asks on
// every turn) sent a workspace opened since back to the start screen.
TEST(BrandDetectionView, OnlyTheRunningDetectionsResultIsApplied) {
  testing::ScopedFakeWindowSystem ws;
  const int saved = workspaceBrand.load();
  workspaceBrand.store(4);
  leaveResult(-1, 0);
  applyBrandAutoResultIfReady();
  EXPECT_EQ(workspaceBrand.load(), 4);
  {
    std::lock_guard lock(brandAutoDetection.mu);
    EXPECT_FALSE(brandAutoDetection.resultReady) << "a result left over is dropped";
  }
  leaveResult(-1, 1);
  applyBrandAutoResultIfReady();
  EXPECT_EQ(workspaceBrand.load(), -1) << "no brand found: the start screen stays";
  EXPECT_EQ(brandAutoDetection.running.load(), 0);
  workspaceBrand.store(saved);
}

}  // namespace
}  // namespace twk
