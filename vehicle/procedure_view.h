#pragma once
// What the native procedures change on the screen, behind a narrow interface
// the desktop program installs (the online roles install none), and the two
// hand-offs the procedure task uses: the procedure log and its status line.
#include <string>
#include <string_view>

namespace twk {

class ProcedureView {
 public:
  virtual ~ProcedureView() = default;
  // Window thread.
  virtual void addLogLine(const std::string& line) = 0;
  virtual void showStatus(const std::string& text) = 0;
  virtual void updateAvailability() = 0;
  // Refreshes the VITALS list and writes a VITALS snapshot.
  virtual void saveVitalsSnapshot() = 0;
};

void installProcedureView(ProcedureView* view);
ProcedureView* procedureView();

// Any thread: "HH:MM:SS  <text>", the time taken now; a task hands the line
// to the window thread and returns once it was added, so lines keep their order.
void appendProcedureLog(std::string_view text);
// Any thread: "Status: <text>" in the procedure status line.
void setProcedureStatus(std::string_view text);

}  // namespace twk
