/*
 * Records font, brush and image requests under mu and answers with made-up handles from one
 * counter, so no two kinds share a handle.
 */
#include "testsupport/fake_painting.h"

namespace twk::testing {

platform::Handle FakePainting::createFont(int height, int weight, std::string_view face) {
  std::lock_guard lock(mu);
  fonts.push_back({height, weight, std::string(face)});
  return next_++;
}

platform::Handle FakePainting::createSolidBrush(uint32_t colour) {
  std::lock_guard lock(mu);
  brushes.push_back(colour);
  return next_++;
}

platform::Handle FakePainting::loadImageFile(const std::filesystem::path& path, int type, int width, int height,
                                             uint32_t flags) {
  std::lock_guard lock(mu);
  loads.push_back({path, type, width, height, flags, std::this_thread::get_id()});
  // A failed load is still recorded but uses up no handle.
  return failLoads ? 0 : next_++;
}

}  // namespace twk::testing
