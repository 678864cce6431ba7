#include "app/status.h"

#include "app/controls.h"
#include "app/ui_ops.h"

namespace twk {

void drainPendingStatus() {
  const std::string text = takePendingStatus();
  if (!text.empty()) setText(statusLine, text);
}

}  // namespace twk
