#pragma once
// Secrets held in memory only as long as needed and wiped when let go.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// Overwrites the bytes. memset is called through a volatile pointer, so the
// compiler may not drop the call even when the memory is freed right after
// (and a long buffer is not written a byte at a time).
inline void wipeMemory(void* data, std::size_t size) {
  static void* (*const volatile fill)(void*, int, std::size_t) = std::memset;
  if (size > 0) fill(data, 0, size);
}

// Overwrites every byte of the text's buffer, the spare room past its end
// included (an earlier, longer text may still lie there), and empties it.
inline void wipeText(std::string& text) {
  text.resize(text.capacity());  // within the capacity: the buffer stays where it is
  wipeMemory(text.data(), text.size());
  text.clear();
}

// The same for bytes.
inline void wipeBytes(std::vector<uint8_t>& bytes) {
  bytes.resize(bytes.capacity());
  wipeMemory(bytes.data(), bytes.size());
  bytes.clear();
}

// A text wiped when it goes out of scope; never copied. Its bytes live in a
// buffer of its own on the heap, never in the object itself, so a move hands
// the buffer over instead of copying the text, and what a move leaves behind
// is wiped too.
class SecretText {
 public:
  SecretText() = default;
  // Copies the text; wiping the source is its owner's task.
  explicit SecretText(std::string_view text) { hold(text); }
  explicit SecretText(const char* text) : SecretText(std::string_view(text)) {}
  // Takes the text and wipes the string it came in.
  explicit SecretText(std::string&& text) {
    hold(text);
    wipeText(text);
  }
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipeText(other.text_); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipeText(text_);
      text_ = std::move(other.text_);
      wipeText(other.text_);
    }
    return *this;
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipeText(text_); }

  const std::string& reveal() const { return text_; }
  bool empty() const { return text_.empty(); }

  // The parts one after another, written straight into one buffer: joining
  // strings with + leaves the secret in each buffer the join outgrew.
  static SecretText joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    SecretText secret;
    secret.text_.reserve(std::max(size, sizeof(std::string)));
    for (std::string_view part : parts) secret.text_.append(part.data(), part.size());
    return secret;
  }

 private:
  void hold(std::string_view text) {
    // More room than a string keeps inside itself: the text goes to the heap
    // at once and stays in that one buffer.
    text_.reserve(std::max(text.size(), sizeof(std::string)));
    text_.assign(text.data(), text.size());
  }

  std::string text_;
};

}  // namespace twk
