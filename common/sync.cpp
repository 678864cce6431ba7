/*
 * Lets threads wait, with a time limit, for a flag or a count that other threads change under a
 * mutex, and starts detached threads.
 */
#include "common/sync.h"

#include <thread>

namespace twk {

void StopSignal::close() const {
  {
    std::lock_guard lock(state_->mu);
    state_->closed = true;
  }
  state_->cv.notify_all();
}

bool StopSignal::closed() const {
  std::lock_guard lock(state_->mu);
  return state_->closed;
}

bool StopSignal::waitFor(std::chrono::milliseconds d) const {
  std::unique_lock lock(state_->mu);
  // The flag is tested before blocking, so a close that came earlier is not missed.
  return state_->cv.wait_for(lock, d, [&] { return state_->closed; });
}

void WaitGroup::add(int n) {
  std::lock_guard lock(mu_);
  count_ += n;
}

void WaitGroup::done() {
  bool zero;
  {
    std::lock_guard lock(mu_);
    zero = --count_ <= 0;
  }
  if (zero) cv_.notify_all();
}

bool WaitGroup::waitFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, d, [&] { return count_ <= 0; });
}

bool WaitGroup::idle() {
  std::lock_guard lock(mu_);
  return count_ <= 0;
}

// Destroying a thread still joinable would end the process.
void startTask(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

}  // namespace twk
