#include "app/status.h"

#include "app/controls.h"
#include "services/language.h"
#include "app/ui_ops.h"

namespace twk {
namespace {
std::string shownStatusOriginal;  // window thread: the text behind the status line, as handed over
}  // namespace

void drainPendingStatus() {
  std::string original;
  const std::string text = takePendingStatus(&original);
  if (text.empty()) return;
  shownStatusOriginal = std::move(original);
  setText(statusLine, text);
}

void reapplyLastStatus() {
  if (!shownStatusOriginal.empty()) setText(statusLine, localizeRuntimeStatus(shownStatusOriginal));
}

void forgetShownStatus() { shownStatusOriginal.clear(); }

}  // namespace twk
