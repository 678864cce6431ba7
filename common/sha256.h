#pragma once
// SHA-256 (FIPS 180-4), incremental. Used for the administrator password hash
// and for checking downloaded packages; no system library needed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace twk {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void update(std::span<const uint8_t> bytes);
  void update(std::string_view bytes);
  // The digest; the object is spent afterwards.
  Sha256Digest finish();

 private:
  void block(const uint8_t* p);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

Sha256Digest sha256(std::span<const uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

}  // namespace twk
