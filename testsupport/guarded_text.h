#pragma once
// A text of which only the beginning and the end can be read: the bytes
// between are pages no one may touch, so a test that hands it on finds out,
// by the fault, whether the code read more of it than it should.
#include <cstddef>
#include <string_view>

namespace twk::testing {

class GuardedText {
 public:
  // `head`, then at least `guardedBytes` bytes that cannot be read, then `tail`.
  GuardedText(std::string_view head, std::size_t guardedBytes, std::string_view tail);
  ~GuardedText();
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;

  std::string_view text() const { return {begin_, size_}; }

 private:
  char* block_ = nullptr;
  std::size_t blockBytes_ = 0;
  const char* begin_ = nullptr;
  std::size_t size_ = 0;
};

// The system's side: pages that can be read and written, of which some are
// then made unreadable; and their release. Each aborts on failure.
std::size_t memoryPageBytes();
char* mapPages(std::size_t bytes);
void forbidPages(char* at, std::size_t bytes);
void unmapPages(char* block, std::size_t bytes);

}  // namespace twk::testing
