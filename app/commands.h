#pragma once

namespace twk {

// Dispatches a control's command identifier to the action that owns it.
void handleCommand(int id, int notification);

}  // namespace twk
