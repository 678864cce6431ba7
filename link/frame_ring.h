#pragma once
// A bounded first-in, first-out list of frames in one block of memory: the
// pending queue and the session store. When full it either drops the oldest
// frame (keeping the newest) or refuses the new one, as its owner chooses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/can_frame.h"

namespace twk {

class FrameRing {
 public:
  enum class WhenFull { DropOldest, Refuse };

  explicit FrameRing(std::size_t limit, WhenFull whenFull = WhenFull::DropOldest) : limit_(limit), whenFull_(whenFull) {}

  // False when the frame was refused or the oldest frame was dropped for it.
  bool push(const CANFrame& f) {
    if (size_ == limit_) {
      if (whenFull_ == WhenFull::Refuse || limit_ == 0) return false;
      slots_[head_] = f;
      head_ = next(head_);
      ++entered_;
      return false;
    }
    if (slots_.size() < limit_ && slots_.size() == size_) {
      if (slots_.empty()) slots_.reserve(limit_);  // one block of exactly the limit, made on first use
      slots_.push_back(f);
    } else {
      slots_[(head_ + size_) % limit_] = f;
    }
    ++size_;
    ++entered_;
    return true;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t limit() const { return limit_; }
  // Bytes held for frames (the block), for the memory figure.
  std::size_t bytesHeld() const { return slots_.capacity() * sizeof(CANFrame); }

  // Oldest first.
  const CANFrame& operator[](std::size_t i) const { return slots_[(head_ + i) % limit_]; }

  template <class F>
  void forEach(F&& f) const {
    for (std::size_t i = 0; i < size_; ++i) f((*this)[i]);
  }

  // Appends every frame, oldest first, to out.
  void appendTo(std::vector<CANFrame>& out) const {
    out.reserve(out.size() + size_);
    forEach([&](const CANFrame& f) { out.push_back(f); });
  }

  void clear() {
    head_ = 0;
    size_ = 0;
    entered_ = 0;
    ++clears_;
  }

  // Frames taken in since the ring was last emptied, and how often it was
  // emptied: a position that dropping the oldest frames never shifts.
  uint64_t entered() const { return entered_; }
  uint64_t clears() const { return clears_; }

  // A new limit and rule; the ring is emptied.
  void reset(std::size_t limit, WhenFull whenFull) {
    clear();
    slots_.clear();
    slots_.shrink_to_fit();
    limit_ = limit;
    whenFull_ = whenFull;
  }

 private:
  std::size_t next(std::size_t i) const { return i + 1 == limit_ ? 0 : i + 1; }

  std::vector<CANFrame> slots_;
  std::size_t limit_;
  WhenFull whenFull_;
  std::size_t head_ = 0;  // index of the oldest frame
  std::size_t size_ = 0;
  uint64_t entered_ = 0;
  uint64_t clears_ = 0;
};

}  // namespace twk
