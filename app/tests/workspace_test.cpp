/*
 * Checks how arguments choose a workspace brand number, which numbers workspaceAllowsTesla
 * accepts, and the window title for each of a few numbers. Parsing and titles are tested through
 * arguments alone. The permission test works through two shared globals, workspaceBrand and
 * brandAutoDetection.running, so it has to set them before each call.
 */
#include "services/workspace.h"

#include <gtest/gtest.h>

#include "vehicle/brand_detection.h"

namespace twk {
namespace {

struct BrandCase {
  std::vector<std::string> args;
  int brand;
};

TEST(ParseWorkspaceBrand, FirstArgumentNamingABrandWins) {
  // Blanks around an argument and its case do not matter, but the name must match whole. An
  // argument naming no brand is passed over, so an empty "--brand=" followed by "nissan" gives 4.
  // The prefix comes off once: a doubled one gives -1.
  const BrandCase cases[] = {
      {{}, -1},
      {{"x", "tesla", "bmw"}, 2},
      {{"--brand=VW"}, 5},
      {{"--BRAND=vw"}, 5},
      {{"  --brand=ioniq6  "}, 7},
      {{"--brand="}, -1},
      {{"--brand=", "nissan"}, 4},
      {{"teslax"}, -1},
      {{"AUTOMATIC"}, 1},
      {{" auto "}, 1},
      {{"renault"}, 3},
      {{"volkswagen"}, 5},
      {{"i3"}, 6},
      {{"bmw_i3"}, 6},
      {{"egmp"}, 7},
      {{"hyundai"}, 7},
      {{"kia_ev6"}, 7},
      {{"j1"}, 8},
      {{"--brand=porsche_taycan"}, 8},
      {{"--online-agent", "taycan"}, 8},
      {{"--brand=--brand=tesla"}, -1},
      {{"brand=tesla"}, -1},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(parseWorkspaceBrand(c.args), c.brand) << shown;
  }
}

TEST(WorkspaceAllowsTesla, FollowsTheBrandAndDetection) {
  const std::pair<int, bool> cases[] = {{1, true}, {2, true}, {3, false}, {5, false}, {8, false}, {0, false}, {9, false}};
  for (const auto& [brand, allowed] : cases) {
    workspaceBrand = brand;
    EXPECT_EQ(workspaceAllowsTesla(), allowed) << brand;
  }
  // With no brand chosen the answer follows the running flag, which goes back to 0 at the end for
  // later tests.
  workspaceBrand = -1;
  brandAutoDetection.running = 0;
  EXPECT_FALSE(workspaceAllowsTesla());
  brandAutoDetection.running = 1;
  EXPECT_TRUE(workspaceAllowsTesla());
  brandAutoDetection.running = 0;
}

TEST(WindowTitle, NamesTheWorkspace) {
  EXPECT_EQ(windowTitleForBrand(-1), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  EXPECT_EQ(windowTitleForBrand(0), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  EXPECT_EQ(windowTitleForBrand(1), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND \xE2\x80\x94 AUTO");
  EXPECT_EQ(windowTitleForBrand(2), "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 TESLA");
  EXPECT_EQ(windowTitleForBrand(7), "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 KIA / HYUNDAI");
}

}  // namespace
}  // namespace twk
