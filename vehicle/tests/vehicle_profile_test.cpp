/*
 * Fixes how the profile numbers 0 to 8 relate to settings keys, workspaces and displayed names. A
 * key is read by vehicleProfileFromKey and written by vehicleProfileKey, and the two must agree so
 * that a saved choice survives a restart. A key or number that neither knows falls back to
 * automatic, profile 0.
 */
#include "vehicle/vehicle_profile.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

// Trimming covers tabs and newlines, not just blanks. Nothing is matched by part: "tesla" and
// "renault" alone mean automatic, and so does "porsche taycan" with a blank in place of the
// underscore.
TEST(VehicleProfileKeys, ReadKeysAreTrimmedLoweredAndMatchedExactly) {
  const struct {
    const char* key;
    int profile;
  } cases[] = {
      {"auto", 0},           {"AUTO", 0},         {"auto_tesla", 0},   {"", 0},
      {"renault", 0},        {"tesla", 0},        {"tesla_3y", 1},     {" Tesla_SX ", 2},
      {"renault_zoe", 3},    {"renault_zoe_discovery", 3},             {"nissan", 4},
      {"NISSAN_LEAF", 4},    {" VW ", 5},         {"Volkswagen", 5},   {"vw_meb", 5},
      {"volkswagen_meb", 5}, {"i3", 6},           {"bmw", 6},          {"bmw_i3", 6},
      {"ev6", 7},            {"kia", 7},          {"kia_ev6", 7},      {"j1", 8},
      {"taycan", 8},         {"porsche", 8},      {"porsche_taycan", 8}, {"porsche taycan", 0},
      {"\tkia\n", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(vehicleProfileFromKey(c.key), c.profile) << '"' << c.key << '"';
}

// Several keys may read as one profile but only one is written: "nissan" reads as 4, yet 4 is
// saved as "nissan_leaf".
TEST(VehicleProfileKeys, WrittenKeysReadBackAsTheirProfile) {
  const char* written[] = {"auto", "tesla_3y", "tesla_sx", "renault_zoe_discovery", "nissan_leaf",
                           "volkswagen_meb", "bmw_i3", "kia_ev6", "porsche_taycan"};
  // The list is indexed by profile number, so a larger kProfileCount needs another entry in it, in
  // order.
  for (int p = 0; p < kProfileCount; ++p) {
    EXPECT_EQ(vehicleProfileKey(p), written[p]);
    EXPECT_EQ(vehicleProfileFromKey(vehicleProfileKey(p)), p);
  }
  EXPECT_EQ(vehicleProfileKey(9), "auto");
  EXPECT_EQ(vehicleProfileKey(-1), "auto");
}

// A forcing workspace wins before the range is looked at: 12 in workspace 5 becomes 5, while 9 in
// workspace 1 becomes 0.
TEST(VehicleProfileNormalisation, WorkspaceDecidesWhatARequestBecomes) {
  const struct {
    int asked, workspace, applied;
  } cases[] = {
      {9, 1, 0},  {-3, -1, 0}, {4, 1, 4},  {4, -1, 4}, {2, 1, 2},  // automatic workspace and start screen: as asked
      {4, 2, 0},  {3, 2, 0},   {8, 2, 0},  {1, 2, 1},  {2, 2, 2},  // Tesla workspace: no brand profile
      {0, 3, 3},  {5, 3, 3},   {1, 4, 4},  {0, 8, 8},  {7, 6, 6},  // brand workspaces force their own
      {12, 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseVehicleProfile(c.asked, c.workspace), c.applied) << c.asked << " in workspace " << c.workspace;
  }
}

// The arguments are profile, language and workspace. The workspace changes only the automatic
// name, which the unknown profile 11 gets too. Nissan's name keeps its Polish word in language 3,
// while Renault's is translated in language 2.
TEST(VehicleProfileNames, FixedAndLocalizedNames) {
  EXPECT_EQ(vehicleProfileDisplayName(0, 0, 2), "Automatycznie — Tesla 3/Y / Legacy S/X");
  EXPECT_EQ(vehicleProfileDisplayName(0, 0, 1), "Automatycznie — Tesla / Renault Zoe");
  EXPECT_EQ(vehicleProfileDisplayName(0, 1, -1), "Automatic — Tesla / Renault Zoe");
  EXPECT_EQ(vehicleProfileDisplayName(11, 4, 2), "Automaticky — Tesla 3/Y / Legacy S/X");
  EXPECT_EQ(vehicleProfileDisplayName(3, 2, 3), "Renault Zoe — OBD / nur Lesen");
  EXPECT_EQ(vehicleProfileDisplayName(3, 7, 3), "Renault Zoe — OBD / odczyt");
  EXPECT_EQ(vehicleProfileDisplayName(4, 3, 4), "Nissan Leaf — LBC / odczyt");
  EXPECT_EQ(vehicleProfileDisplayName(8, 1, 8), "Porsche Taycan — J1 / BMS UDS");
  EXPECT_EQ(vehicleProfileDisplayName(1, 1, 2), "Tesla Model 3/Y");
}

}  // namespace
}  // namespace twk
