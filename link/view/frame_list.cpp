/*
 * Fills the CAN recorder's frame list in two ways: appendToFrameList adds a fresh batch, and
 * refreshFrameListFromStored rebuilds the list from storedFrames. Both pass frames through the
 * typed filter, hold the list to its row limit, scroll to the newest row and then rewrite the
 * counter line. The rebuild copies the store under framesMu and draws after releasing it.
 */
#include "link/view/frame_list.h"

#include <mutex>
#include <optional>
#include <string>

#include "app/controls.h"
#include "app/navigation.h"
#include "app/ui_ops.h"
#include "common/errorf.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/frame_text.h"
#include "services/language.h"
#include "platform/win_messages.h"
#include "vehicle/brand_views.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

// The first number counts frames in the session, the second only rows in the list, so a filter or
// the row limit makes them differ.
std::string counterLine(std::size_t stored, std::size_t rows, std::size_t values) {
  return fmt::format("Ramki w sesji: {} | widoczne: {} | sygnały: {} | {}", stored, rows, values,
                     currentDecoderCounterText());
}

std::size_t listRowCount(Handle list) { return static_cast<std::size_t>(sendMessage(list, win::LB_GETCOUNT, 0, 0)); }

void scrollToLastRow(Handle list, std::size_t rows) {
  // With no rows the unsigned rows - 1 would wrap to a huge index.
  if (rows > 0) sendMessage(list, win::LB_SETTOPINDEX, rows - 1, 0);
}

}  // namespace

void showFrameLossLine(uint64_t lost) {
  // Zero blanks the label, which may still show an earlier loss.
  if (lost == 0) {
    setText(canFrameLossLabel, "");
    return;
  }
  // The language picks the format at run time, hence fmt::runtime; each translation must keep its
  // single {} for the count.
  setText(canFrameLossLabel,
          fmt::format(fmt::runtime(localizedStatus("Utracono {} ramek CAN: kolejka odbioru była pełna.",
                                                   "{} CAN frames lost: the receive queue was full.",
                                                   "{} CAN-Frames verloren: die Empfangswarteschlange war voll.",
                                                   "Потеряно кадров CAN: {} — очередь приёма была переполнена.",
                                                   "Ztraceno {} rámců CAN: přijímací fronta byla plná.")),
                      lost));
}

void appendToFrameList(const std::vector<CANFrame>& batch, std::size_t stored, std::size_t values) {
  const auto filter = parseHexFilter(getText(canFilterEdit));
  std::size_t rows;
  {
    // A car sends hundreds of frames per tick: the list is painted once per batch.
    RedrawPaused paused(canFrameList);
    for (const CANFrame& f : batch) {
      if (matchesFrameFilter(f, filter)) listAdd(canFrameList, formatFrame(f));
    }
    rows = listRowCount(canFrameList);
    // 1490 rows plus 30 matching frames make 1520, so the top 20, the oldest, are deleted.
    while (rows > kFrameListRowLimit) {
      sendMessage(canFrameList, win::LB_DELETESTRING, 0, 0);
      --rows;
    }
    scrollToLastRow(canFrameList, rows);
  }
  setText(canFrameCountLabel, counterLine(stored, rows, values));
}

void refreshFrameListFromStored() {
  if (currentPage != kPageCANRecorder || !canFrameList) return;
  std::vector<CANFrame> frames;
  std::size_t values;
  {
    // The lock covers only the copy and the count, so slow list drawing does not hold up other
    // users of the store.
    std::lock_guard lock(framesMu);
    storedFrames.appendTo(frames);
    values = decodedValues.size();
  }
  const auto filter = parseHexFilter(getText(canFilterEdit));
  std::size_t rows;
  {
    RedrawPaused paused(canFrameList);
    listClear(canFrameList);
    // The limit is applied before the filter: of 4000 stored frames only those from index 2500 on
    // are tested, so fewer than 1500 rows may appear.
    const std::size_t from = frames.size() > kFrameListRowLimit ? frames.size() - kFrameListRowLimit : 0;
    for (std::size_t i = from; i < frames.size(); ++i) {
      if (matchesFrameFilter(frames[i], filter)) listAdd(canFrameList, formatFrame(frames[i]));
    }
    rows = listRowCount(canFrameList);
    scrollToLastRow(canFrameList, rows);
  }
  setText(canFrameCountLabel, counterLine(frames.size(), rows, values));
}

}  // namespace twk
