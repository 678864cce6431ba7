#include "app/status.h"

#include "app/controls.h"
#include "services/language.h"
#include "app/ui_ops.h"

namespace twk {
namespace {
LocalizedText shownStatus;  // window thread: the text behind the status line, in every language
}  // namespace

void drainPendingStatus() {
  std::optional<LocalizedText> texts = takePendingStatusTexts();
  if (!texts || texts->shown().empty()) return;
  shownStatus = std::move(*texts);
  setText(statusLine, shownStatus.shown());
}

void reapplyLastStatus() {
  if (!shownStatus.empty()) setText(statusLine, shownStatus.shown());
}

void forgetShownStatus() { shownStatus = LocalizedText(); }

}  // namespace twk
