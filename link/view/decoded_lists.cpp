/*
 * Draws decoded values into the live data list or the alerts list, whichever page is open.
 * refreshDecodedLists sorts a copy of the values; the live list then gets only the edits that
 * updateLiveList works out from liveListCache, while the alerts list is refilled whole. The cache
 * has to agree with the rows in the control, or the edits would hit wrong rows.
 */
#include "link/view/decoded_lists.h"

#include <algorithm>

#include "app/controls.h"
#include "app/navigation.h"
#include "services/language.h"
#include "services/workspace.h"
#include "app/ui_ops.h"
#include "link/decoded_list_rows.h"
#include "platform/win_messages.h"

namespace twk {
namespace {

LiveListCache liveListCache;  // window thread only

void redrawLiveList(const std::vector<DecodedValue>& sorted) {
  // Scroll position and selection are read before the edits, since clearing or deleting rows loses
  // them.
  const auto top = sendMessage(liveList, win::LB_GETTOPINDEX, 0, 0);
  const auto selected = sendMessage(liveList, win::LB_GETCURSEL, 0, 0);
  const LiveListEdit edit = updateLiveList(liveListCache, sorted, languageIndex());

  RedrawPaused paused(liveList);
  if (edit.rebuild) {
    listClear(liveList);
    for (const std::string& row : edit.rows) listAdd(liveList, row);
  } else {
    // Deleting and inserting at the same index keeps the row count, so the remaining indexes stay
    // valid.
    for (std::size_t j : edit.replaced) {
      sendMessage(liveList, win::LB_DELETESTRING, j, 0);
      listInsert(liveList, static_cast<int>(j), edit.rows[j]);
    }
    for (std::size_t j = edit.appendFrom; j < edit.rows.size(); ++j) listAdd(liveList, edit.rows[j]);
  }
  const auto rows = static_cast<platform::LResult>(edit.rows.size());
  if (rows > 0) {
    // With 10 rows left, an old top row of 40 becomes 9. A selection past the end is dropped, not
    // moved to another row.
    sendMessage(liveList, win::LB_SETTOPINDEX, static_cast<platform::WParam>(std::clamp<platform::LResult>(top, 0, rows - 1)), 0);
    if (selected >= 0 && selected < rows) sendMessage(liveList, win::LB_SETCURSEL, static_cast<platform::WParam>(selected), 0);
  }
}

void redrawAlertsList(const std::vector<DecodedValue>& sorted) {
  RedrawPaused paused(alertsList);
  listClear(alertsList);
  for (const std::string& row : alertsListRows(sorted, workspaceBrand.load() == 2, languageIndex(), now())) {
    listAdd(alertsList, row);
  }
}

}  // namespace

void refreshDecodedLists(const std::vector<DecodedValue>& values) {
  if (currentPage != kPageLiveData && currentPage != kPageAlerts) return;
  std::vector<DecodedValue> sorted = values;
  sortDecodedValues(sorted);
  if (currentPage == kPageLiveData) redrawLiveList(sorted);
  else redrawAlertsList(sorted);
}

void clearLiveListCache() { liveListCache.clear(); }

}  // namespace twk
