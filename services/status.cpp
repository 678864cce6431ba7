/*
 * Passes status texts from the tasks to the window thread through one stored slot and a posted
 * message. The setters build a StatusText and give it to hand, which drops it, holds it or stores
 * it depending on its kind and on whether a job runs; the take functions empty the slot. One mutex
 * guards the slot, the held text, the last original and the job count.
 */
#include "services/status.h"

#include <mutex>
#include <optional>

#include "services/language.h"
#include "services/shell_window.h"
#include "platform/win_messages.h"

namespace twk {
namespace {

struct StatusText {
  std::string shown;     // in the interface language
  std::string original;  // as handed over, before translation
  LocalizedText texts;   // the text of every language
};

StatusText statusOfPlainText(std::string_view text) {
  return {localizeRuntimeStatus(text), std::string(text), runtimeStatusTexts(text)};
}

// The Polish text serves as the original, so replaceStatus compares against the Polish wording.
StatusText statusOfLocalizedText(const LocalizedText& text) { return {text.shown(), text.in(0), text}; }

std::mutex pendingStatusMu;
std::optional<StatusText> pendingStatus;  // guarded by pendingStatusMu
// Stays set after the text is taken, so replaceStatus can still recognise a line already shown.
std::string lastOriginal;                 // the last text handed over; guarded by pendingStatusMu
int runningJobs = 0;                      // guarded by pendingStatusMu
std::optional<StatusText> heldStatus;     // handed over while a job ran; guarded by pendingStatusMu

void post() {
  // With no main window (the online roles) the text is only stored.
  if (const platform::Handle w = mainWindow.load()) platform::windowSystem().postMessage(w, win::WM_APP_STATUS, 0, 0);
}

// The caller holds pendingStatusMu.
void handOverLocked(StatusText t) {
  lastOriginal = t.original;
  pendingStatus = std::move(t);
}

enum class Kind { Plain, Job, Progress };

void hand(StatusText t, Kind kind) {
  {
    std::lock_guard lock(pendingStatusMu);
    if (runningJobs > 0 && kind == Kind::Progress) return;
    if (runningJobs > 0 && kind == Kind::Plain) {
      // Replaces an earlier held text, and leaves lastOriginal alone until the job ends.
      heldStatus = std::move(t);
      return;
    }
    handOverLocked(std::move(t));
  }
  // The message carries no text, only the news that one waits; it goes out after the lock is
  // released because taking the text needs the same lock.
  post();
}

}  // namespace

void setStatus(std::string_view text) { hand(statusOfPlainText(text), Kind::Plain); }
void setStatus(const LocalizedText& text) { hand(statusOfLocalizedText(text), Kind::Plain); }
void setJobStatus(std::string_view text) { hand(statusOfPlainText(text), Kind::Job); }
void setJobStatus(const LocalizedText& text) { hand(statusOfLocalizedText(text), Kind::Job); }
void setProgressStatus(std::string_view text) { hand(statusOfPlainText(text), Kind::Progress); }
void setProgressStatus(const LocalizedText& text) { hand(statusOfLocalizedText(text), Kind::Progress); }

void replaceStatus(std::string_view ifLast, std::string_view text) {
  {
    std::lock_guard lock(pendingStatusMu);
    if (lastOriginal != ifLast || runningJobs > 0) return;
    handOverLocked(statusOfPlainText(text));
  }
  post();
}

StatusJob::StatusJob() {
  std::lock_guard lock(pendingStatusMu);
  ++runningJobs;
}

StatusJob::~StatusJob() {
  {
    std::lock_guard lock(pendingStatusMu);
    // With overlapping jobs only the end of the last one releases the held text.
    if (--runningJobs > 0 || !heldStatus) return;
    handOverLocked(std::move(*heldStatus));
    // Moving from the optional's value leaves it engaged, so it has to be emptied by hand, or the
    // next job's end would hand it over again.
    heldStatus.reset();
  }
  post();
}

std::string pendingStatusText() {
  std::lock_guard lock(pendingStatusMu);
  return pendingStatus ? pendingStatus->shown : std::string();
}

std::string takePendingStatus(std::string* original) {
  std::lock_guard lock(pendingStatusMu);
  std::optional<StatusText> t;
  t.swap(pendingStatus);
  if (!t) {
    if (original) original->clear();
    return {};
  }
  if (original) *original = std::move(t->original);
  return std::move(t->shown);
}

std::optional<LocalizedText> takePendingStatusTexts() {
  std::lock_guard lock(pendingStatusMu);
  std::optional<StatusText> t;
  t.swap(pendingStatus);
  if (!t) return std::nullopt;
  return std::move(t->texts);
}

}  // namespace twk
