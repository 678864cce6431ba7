#pragma once
// The rows of the live data and alerts lists, worked out from the decoded
// values: the live list keeps its row order while values change (a key seen
// later goes below the rows there are), and a row's text, time included,
// changes only when its section, name, value text or unit change.
#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/clock.h"
#include "common/decoded_value.h"

namespace twk {

// "%-24s  %-42s  %12s %-8s  %s": section, name, value text, unit, time of day; widths count characters.
std::string decodedRowText(const DecodedValue& v);

// By section, then name, both in ascending byte order.
void sortDecodedValues(std::vector<DecodedValue>& values);

// What the live list showed last (window thread only).
struct LiveListCache {
  std::vector<std::string> keyOrder;  // section NUL name, only ever appended
  std::vector<std::string> rows;
  std::vector<std::string> signatures;
  std::unordered_set<std::string> known;  // the keys of keyOrder
  void clear() {
    keyOrder.clear();
    known.clear();
    rows.clear();
    signatures.clear();
  }
};

// One redraw of the live list: either rebuild (empty the list box, add every
// row) or replace the rows at `replaced` in place and append the rows from
// `appendFrom` on.
struct LiveListEdit {
  std::vector<std::string> rows;
  bool rebuild = false;
  std::vector<std::size_t> replaced;
  std::size_t appendFrom = 0;
};

// Works out the new rows from the sorted values and stores them in the cache.
LiveListEdit updateLiveList(LiveListCache& cache, const std::vector<DecodedValue>& sortedValues, int language);

// The values that look like alerts, are active and are fresh against one
// current time, in their input order.
std::vector<DecodedValue> collectFreshActiveAlerts(const std::vector<DecodedValue>& values,
                                                   std::chrono::nanoseconds maxAge);
std::vector<DecodedValue> collectFreshActiveAlertsAt(const std::vector<DecodedValue>& values,
                                                     std::chrono::nanoseconds maxAge, TimePoint now);

// The freshness window of the alerts list: 8 s in the Tesla workspace, else 5 s.
std::chrono::nanoseconds alertsFreshnessWindow(bool teslaWorkspace);

// The alerts list's rows from the sorted values: one per fresh active alert,
// or the one empty-state text of the workspace and language.
std::vector<std::string> alertsListRows(const std::vector<DecodedValue>& sortedValues, bool teslaWorkspace,
                                        int language, TimePoint now);

}  // namespace twk
