#pragma once
// Windows tests: answers every message box and shell-open request of this
// process (OK, and No for yes/no boxes) and keeps them for the test to read.
#include <mutex>
#include <vector>

#include "platform/dialog_hook.h"

namespace twk::testing {

class DialogRecorder {
 public:
  DialogRecorder();
  ~DialogRecorder();
  DialogRecorder(const DialogRecorder&) = delete;
  DialogRecorder& operator=(const DialogRecorder&) = delete;

  std::vector<platform::DialogRequest> all() const;
  std::vector<platform::DialogRequest> messages() const;  // kind "message" only
  std::size_t count() const;
  // Waits until at least n requests came; false when the time ran out first.
  bool waitForCount(std::size_t n, unsigned milliseconds) const;

 private:
  mutable std::mutex mu_;
  std::vector<platform::DialogRequest> requests_;  // guarded by mu_
};

}  // namespace twk::testing
