/*
 * Formats procedure messages on the calling thread and passes them to the window thread, where the
 * installed view, if there is one, shows them.
 */
#include "vehicle/procedure_view.h"

#include <atomic>

#include <fmt/format.h>

#include "services/shell_window.h"
#include "common/time_format.h"

namespace twk {
namespace {

std::atomic<ProcedureView*> installedProcedureView{nullptr};

}  // namespace

void installProcedureView(ProcedureView* view) { installedProcedureView.store(view); }
ProcedureView* procedureView() { return installedProcedureView.load(); }

void appendProcedureLog(std::string_view text) {
  const CivilTime c = localCivilTime(now());
  const std::string line = fmt::format("{:02}:{:02}:{:02}  {}", c.hour, c.minute, c.second, text);
  // The line is captured by reference, so this relies on runOnWindowThread returning only after
  // the lambda has run.
  runOnWindowThread([&line] {
    if (ProcedureView* v = procedureView()) v->addLogLine(line);
  });
}

void setProcedureStatus(std::string_view text) {
  const std::string shown = "Status: " + std::string(text);
  runOnWindowThread([&shown] {
    if (ProcedureView* v = procedureView()) v->showStatus(shown);
  });
}

}  // namespace twk
