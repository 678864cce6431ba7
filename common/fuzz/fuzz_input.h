#pragma once
// The fuzzer's bytes read as a stream of small values; past the end every read
// gives zeros, so a target never has to check the length itself.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace twk::fuzz {

class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return empty() ? 0 : size_ - pos_; }

  uint8_t u8() { return empty() ? 0 : data_[pos_++]; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }
  uint64_t u64() { return u32() | static_cast<uint64_t>(u32()) << 32; }
  bool flag() { return (u8() & 1) != 0; }
  // Up to n bytes, fewer at the end.
  std::span<const uint8_t> bytes(std::size_t n) {
    if (n > left()) n = left();
    std::span<const uint8_t> out(data_ + pos_, n);
    pos_ += n;
    return out;
  }
  // Everything not read yet.
  std::span<const uint8_t> rest() { return bytes(left()); }
  std::string_view text(std::size_t n) {
    const auto b = bytes(n);
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The text with every "@" and a key letter replaced by that key's form, so that
// a target's inputs can hold texts (a secret, say) the fuzzer could not guess;
// any other "@" stays.
inline std::string withForms(std::string_view text, std::initializer_list<std::pair<char, std::string_view>> forms) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size()) {
      const std::pair<char, std::string_view>* form = nullptr;
      for (const auto& f : forms) {
        if (f.first == text[i + 1]) form = &f;
      }
      if (form) {
        out += form->second;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace twk::fuzz
