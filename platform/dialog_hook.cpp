#include "platform/dialog_hook.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace twk::platform {
namespace {

std::mutex hookMu;
DialogHook installedHook;  // guarded by hookMu

#ifdef TWK_TEST_HOOKS
// Tabs and line breaks would split a log line.
std::string oneLine(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Only the x86_64 test build lets the environment answer: in the product an
// environment variable must never confirm a request on the user's behalf.
std::optional<int> answerFromEnvironment(const DialogRequest& r) {
  const char* log = std::getenv("TWK_TEST_DIALOG_LOG");
  if (!log || !*log) return std::nullopt;
  if (FILE* f = std::fopen(log, "ab")) {
    const std::string line = r.kind + "\t" + std::to_string(r.flags) + "\t" + oneLine(r.title) + "\t" + oneLine(r.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
  const char* answer = std::getenv("TWK_TEST_DIALOG_ANSWER");
  const bool yesNo = (r.flags & 0x0F) == 0x04;
  if (!yesNo) return 1;
  // "ask": a yes/no box is shown, for a test that answers it as a person would.
  if (answer && std::string_view(answer) == "ask") return std::nullopt;
  return (answer && std::string_view(answer) == "yes") ? 6 : 7;
}
#else
std::optional<int> answerFromEnvironment(const DialogRequest&) { return std::nullopt; }
#endif

}  // namespace

void setDialogHook(DialogHook hook) {
  std::lock_guard lock(hookMu);
  installedHook = std::move(hook);
}

std::optional<int> answerByHook(const DialogRequest& request) {
  DialogHook hook;
  {
    std::lock_guard lock(hookMu);
    hook = installedHook;
  }
  if (hook) return hook(request);
  return answerFromEnvironment(request);
}

}  // namespace twk::platform
