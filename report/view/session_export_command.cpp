/*
 * Combines the dashboard's status text, the current time and the Sessions folder into one session
 * export.
 */
#include "report/view/session_export_command.h"

#include "app/controls.h"
#include "services/folders.h"
#include "services/shell_window.h"
#include "app/ui_ops.h"
#include "common/path_text.h"
#include "report/session_export.h"

namespace twk {

void exportHTMLReport() {
  std::string statusLine;
  runOnWindowThread([&] { statusLine = getText(dashStatusLine); });
  // An empty path means the folders are not set up yet.
  if (sessionsDir.empty()) initFolders();
  (void)writeSessionExport(pathFromUtf8(sessionsDir), captureSessionExport(std::move(statusLine), now()));
}

}  // namespace twk
