#include "testsupport/fake_painting.h"

namespace twk::testing {

platform::Handle FakePainting::createFont(int height, int weight, std::string_view face) {
  fonts.push_back({height, weight, std::string(face)});
  return next_++;
}

platform::Handle FakePainting::createSolidBrush(uint32_t colour) {
  brushes.push_back(colour);
  return next_++;
}

platform::Handle FakePainting::loadImageFile(const std::filesystem::path& path, int type, int width, int height,
                                             uint32_t flags) {
  loads.push_back({path, type, width, height, flags});
  return failLoads ? 0 : next_++;
}

}  // namespace twk::testing
