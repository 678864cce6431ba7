/*
 * Completes a shell by filling empty hooks and keeping given ones.
 */
#include "report/document_shell.h"

#include "services/dialogs.h"
#include "services/status.h"

namespace twk {

ReportShell withLiveShell(ReportShell shell) {
  if (!shell.status) {
    shell.status = [](std::string_view text) { setStatus(text); };
    // Filled only alongside status, so a caller's own status hook is not bypassed.
    if (!shell.statusTexts) shell.statusTexts = [](const LocalizedText& text) { setStatus(text); };
  }
  if (!shell.message) shell.message = showMessage;
  if (!shell.openFile) shell.openFile = openFile;
  return shell;
}

}  // namespace twk
