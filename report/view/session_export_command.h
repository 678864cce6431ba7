#pragma once
// Command 1503, the session HTML export, as the window starts it.

namespace twk {

// Any thread: reads the dashboard state line on the window thread, then
// writes the export into the Sessions folder and tells its outcome.
void exportHTMLReport();

}  // namespace twk
