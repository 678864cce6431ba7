#pragma once
// The status hand-off: any task hands a text to the window thread, which shows
// the last one handed over in the status line.
//
// While a job the status line follows runs (the battery report, a current-view
// PDF; see StatusJob), the status line says what it does: its own texts are
// shown, a text another task hands over meanwhile waits and the last of them
// is shown when the job ends, and a reader's repeated progress line is left out.
#include <optional>
#include <string>
#include <string_view>

#include "services/localized_text.h"

namespace twk {

// Any thread: translates, stores (the last writer wins) and posts WM_APP+1.
void setStatus(std::string_view text);
// Any thread: a text given in every language; the status line shows it in
// the interface language, also after a language change.
void setStatus(const LocalizedText& text);
// Any thread: a running job's own text.
void setJobStatus(std::string_view text);
void setJobStatus(const LocalizedText& text);
// Any thread: a line a reader repeats while it polls; none while a job runs.
void setProgressStatus(std::string_view text);
void setProgressStatus(const LocalizedText& text);
// Any thread: text, but only when the last text handed over is still the
// given one (a waiting line that the event it waits for replaces).
void replaceStatus(std::string_view ifLast, std::string_view text);

// One job the status line follows, from its construction to its end.
class StatusJob {
 public:
  StatusJob();
  ~StatusJob();
  StatusJob(const StatusJob&) = delete;
  StatusJob& operator=(const StatusJob&) = delete;
};

// The text handed over and not yet shown (for the windowless roles and tests).
std::string pendingStatusText();

// Takes the text handed over and not yet shown, leaving none; original, when
// given, receives the text as it was handed over (before translation).
std::string takePendingStatus(std::string* original = nullptr);
// The same, as the text of every language; nothing when none waits.
std::optional<LocalizedText> takePendingStatusTexts();

}  // namespace twk
