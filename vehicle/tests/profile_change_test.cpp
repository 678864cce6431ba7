/*
 * Asks for a profile change from a given workspace and current profile, then compares the selected
 * profile, the effective one and the pending status. The status wording is also checked directly
 * in three other languages.
 */
#include "vehicle/profile_change.h"

#include <gtest/gtest.h>

#include "services/status.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using testing::VehicleRuntimeTest;

class ProfileChangeTest : public VehicleRuntimeTest {};

// A profile foreign to the workspace falls back to that workspace's own: 4 asked in workspace 2
// gives 0, and 6 in workspace 3 gives 3.
TEST_F(ProfileChangeTest, WorkspaceNormalisesAndForceReapplies) {
  const struct {
    int workspace, current, asked;
    bool force;
    int applied;
    const char* status;  // empty: nothing changed
  } cases[] = {
      {2, 0, 4, true, 0, "Wybrano profil: Automatycznie — Tesla 3/Y / Legacy S/X"},
      {3, 0, 6, true, 3, "Renault Zoe: aktywny odczyt LBC tylko do odczytu — Phase 1: 0x21, Phase 2: UDS 0x22."},
      {1, 4, 4, false, 4, ""},
      {1, 4, 4, true, 4, "Wybrano profil: Nissan Leaf — LBC / odczyt"},
      {-1, 0, 1, false, 1, "Wybrano profil: Tesla Model 3/Y"},
      {8, 0, 0, true, 8, "Wybrano profil: Porsche Taycan — J1 / BMS UDS"},
  };
  for (const auto& c : cases) {
    workspaceBrand.store(c.workspace);
    uiLanguage.store(0);
    setProfile(c.current);
    // The status is blanked first, so text still empty afterwards proves that asking for the
    // current profile without force wrote nothing.
    setStatus("");
    setVehicleProfileMode(c.asked, c.force);
    EXPECT_EQ(currentSelectedVehicleProfileMode(), c.applied) << c.workspace << "/" << c.asked;
    EXPECT_EQ(currentVehicleProfileMode(), c.applied);
    EXPECT_EQ(pendingStatusText(), c.status) << c.workspace << "/" << c.asked;
  }
}

TEST_F(ProfileChangeTest, StatusTextsInEveryLanguage) {
  EXPECT_EQ(vehicleProfileStatusText(5, 1, 5), "Selected profile: Volkswagen ID — MEB / UDS odczyt");
  EXPECT_EQ(vehicleProfileStatusText(0, 2, 1), "Profil gewählt: Automatisch — Tesla / Renault Zoe");
  EXPECT_EQ(vehicleProfileStatusText(3, 4, 3), "Renault Zoe: aktivní LBC čtení — Phase 1: 0x21, Phase 2: UDS 0x22.");
}

}  // namespace
}  // namespace twk
