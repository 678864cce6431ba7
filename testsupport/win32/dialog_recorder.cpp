/*
 * Installs a process-wide dialog hook that records each request and answers at once. Requests are
 * added and copied out under the mutex, so the hook and the test may be on different threads.
 */
#include "testsupport/win32/dialog_recorder.h"

#include "testsupport/win32/desktop_session.h"

namespace twk::testing {

DialogRecorder::DialogRecorder() {
  platform::setDialogHook([this](const platform::DialogRequest& r) {
    {
      std::lock_guard lock(mu_);
      requests_.push_back(r);
    }
    // The low four bits hold the button set, and 4 is yes/no: flags 0x24 give 7 (No), 0x40 gives 1
    // (OK).
    const bool yesNo = (r.flags & 0x0F) == 0x04;
    return yesNo ? 7 : 1;
  });
}

DialogRecorder::~DialogRecorder() { platform::setDialogHook(nullptr); }

std::vector<platform::DialogRequest> DialogRecorder::all() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<platform::DialogRequest> DialogRecorder::messages() const {
  std::vector<platform::DialogRequest> out;
  for (const auto& r : all()) {
    if (r.kind == "message") out.push_back(r);
  }
  return out;
}

std::size_t DialogRecorder::count() const {
  std::lock_guard lock(mu_);
  return requests_.size();
}

bool DialogRecorder::waitForCount(std::size_t n, unsigned milliseconds) const {
  return pumpUntil([&] { return count() >= n; }, milliseconds);
}

}  // namespace twk::testing
