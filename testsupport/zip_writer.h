#pragma once
// Small ZIP archives for tests, written byte by byte so that a test can make
// the entries a well-behaved tool never would (climbing names, links, lies).
#include <cstdint>
#include <string>
#include <vector>

namespace twk::testing {

struct ZipItem {
  std::string name;
  std::string content;
  bool deflate = false;
  bool link = false;           // a Unix symbolic link whose content is its target
  uint32_t declaredSize = 0;   // when not 0, the size written instead of the real one
};

std::string makeZip(const std::vector<ZipItem>& items);

}  // namespace twk::testing
