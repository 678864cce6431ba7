#pragma once
// A value the installation gives, which a test may put another in place of.
#include <mutex>
#include <optional>
#include <utility>

namespace twk {

template <class T>
class Overridable {
 public:
  constexpr explicit Overridable(T (*installed)()) : installed_(installed) {}
  T get() const {
    std::lock_guard lock(mu_);
    return override_ ? *override_ : installed_();
  }
  // Nothing: the installation's value again.
  void replace(std::optional<T> value) {
    std::lock_guard lock(mu_);
    override_ = std::move(value);
  }

 private:
  T (*installed_)();
  mutable std::mutex mu_;
  std::optional<T> override_;  // guarded by mu_
};

}  // namespace twk
