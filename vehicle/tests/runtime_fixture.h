#pragma once
// Puts the process-wide vehicle runtime into a known state for one test:
// fresh decoders, a chosen profile and workspace, an empty capture, and a
// program folder of its own for the settings file a profile change writes.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "services/folders.h"
#include "services/language.h"
#include "services/workspace.h"
#include "testsupport/temp_dir.h"
#include "vehicle/runtime.h"

namespace twk::testing {

class VehicleRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWorkspace_ = workspaceBrand.load();
    savedLanguage_ = uiLanguage.load();
    savedAppDir_ = appDir;
    appDir = appDir_.text();
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.renaultZoe = multibrand::NewRenaultZoeDecoder(multibrand::defaultRenaultZoeProfile()).value;
    vehicleRuntime.zoeProbe = std::make_shared<multibrand::ZoeProbeDetector>();
    vehicleRuntime.nissanLeaf = std::make_shared<multibrand::NissanLeafDecoder>();
    vehicleRuntime.volkswagenMEB = std::make_shared<multibrand::VolkswagenMEBDecoder>();
    vehicleRuntime.bmwI3 = std::make_shared<multibrand::BMWi3Decoder>();
    vehicleRuntime.kiaEV6 = std::make_shared<multibrand::KiaEV6Decoder>();
    vehicleRuntime.porscheTaycan = std::make_shared<multibrand::PorscheTaycanDecoder>();
    vehicleRuntime.resetDecodersLocked(true);
    vehicleRuntime.selectedMode = vehicleRuntime.effectiveMode = 0;
    vehicleRuntime.zoeDetection = {};
    vehicleRuntime.profileError.clear();
  }
  void TearDown() override {
    workspaceBrand.store(savedWorkspace_);
    uiLanguage.store(savedLanguage_);
    appDir = savedAppDir_;
    setProfile(0, 0);
  }
  static void setProfile(int selected, int effective) {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.selectedMode = selected;
    vehicleRuntime.effectiveMode = effective;
  }
  static void setProfile(int profile) { setProfile(profile, profile); }

 private:
  int savedWorkspace_ = -1;
  int savedLanguage_ = 0;
  TempDir appDir_{"vehicle_runtime"};
  std::string savedAppDir_;
};

}  // namespace twk::testing
