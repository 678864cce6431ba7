/*
 * Refills the sessions list with the rows made from sessionsDir, or does nothing without a list
 * control.
 */
#include "link/view/session_list.h"

#include "app/controls.h"
#include "services/folders.h"
#include "app/ui_ops.h"
#include "link/session_files.h"

namespace twk {

void refreshSessionList() {
  if (!sessionList) return;
  listClear(sessionList);
  for (const std::string& row : sessionListRows(sessionsDir)) listAdd(sessionList, row);
}

}  // namespace twk
