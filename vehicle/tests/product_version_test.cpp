/*
 * Checks for the brand numbers -1 to 9 that the window title begins with the product name, " v"
 * and the version.
 */
#include "common/product_version.h"

#include <gtest/gtest.h>

#include <string>

#include "services/workspace.h"

namespace twk {
namespace {

TEST(ProductVersion, EveryWindowTitleCarriesTheOneVersion) {
  const std::string stamp = std::string(kProductName) + " v" + std::string(kProductVersion);
  for (int brand = -1; brand <= 9; ++brand) {
    EXPECT_EQ(std::string(windowTitleForBrand(brand)).rfind(stamp, 0), 0u) << brand;
  }
}

}  // namespace
}  // namespace twk
