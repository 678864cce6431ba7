#pragma once
// What the document commands (the manual, the one-page view PDFs) show: the
// shell's status line, message boxes and shell open, unless a test gives its own.
#include "report/report_command.h"

namespace twk {

// Fills every hook left empty with the live one.
ReportShell withLiveShell(ReportShell shell);

}  // namespace twk
