#pragma once
// Message boxes and shell-open requests can be answered by a hook instead of
// the user, so that a test without a person never blocks on one. In-process
// tests install a function; a program of the x86_64 test build (TWK_TEST_HOOKS)
// started by a test is told by the environment: TWK_TEST_DIALOG_LOG names a
// file that receives one line per request, and TWK_TEST_DIALOG_ANSWER ("yes"
// or "no") answers yes/no boxes, or ("ask") shows them for the test to answer. The product has no environment hook.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace twk::platform {

struct DialogRequest {
  std::string kind;  // "message" or "open"
  std::string title;
  std::string text;  // the message, or the path to open
  uint32_t flags = 0;
};

// Returns the button (IDOK 1, IDYES 6, IDNO 7) the box is answered with.
using DialogHook = std::function<int(const DialogRequest&)>;

void setDialogHook(DialogHook hook);

// The hook's answer, or nothing when no hook is in force (show the real box).
std::optional<int> answerByHook(const DialogRequest& request);

}  // namespace twk::platform
