/*
 * Builds the text rows of the live value list and the alerts list. The live list is incremental:
 * updateLiveList compares the new values with a cache the caller keeps, and returns the rows
 * together with the smallest edit that brings the shown list up to date. Its rows stay in the
 * order in which their keys first appeared, so a known value does not move when others arrive. The
 * alerts list has no cache and is built anew from the values that are active and fresh at the
 * given time.
 */
#include "link/decoded_list_rows.h"

#include <algorithm>
#include <unordered_map>

#include "common/time_format.h"
#include "link/decoded_value_rules.h"

namespace twk {
namespace {

std::size_t characterCount(std::string_view s) {
  std::size_t n = 0;
  // Counts the bytes that start a character and skips continuation bytes, so "ó" counts as one
  // although it takes two bytes. Padding by bytes would shift the columns.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string padRight(std::string_view s, std::size_t width) {
  std::string out(s);
  const std::size_t n = characterCount(s);
  // A text longer than the column is kept whole and pushes the later columns to the right.
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string padLeft(std::string_view s, std::size_t width) {
  const std::size_t n = characterCount(s);
  std::string out = n < width ? std::string(width - n, ' ') : std::string();
  return out.append(s);
}

std::string rowKey(const DecodedValue& v) {
  std::string key = v.Section;
  // The NUL keeps the two parts apart: without it "AB" + "C" and "A" + "BC" would share a key.
  key += '\0';
  return key + v.Name;
}

// The time is left out on purpose of the comparison: a value that arrives again unchanged has the
// same signature.
std::string signatureOf(const DecodedValue& v, const std::string& valueText) {
  std::string s = rowKey(v);
  s += '\0';
  s += valueText;
  s += '\0';
  return s + v.Unit;
}

std::string liveEmptyText(int language) {
  switch (language) {
    case 1: return "No decoded signals. Raw CAN recording is still active.";
    case 2: return "Keine dekodierten Signale. Die rohe CAN-Aufzeichnung bleibt aktiv.";
    case 3: return "Нет декодированных сигналов. Запись сырых CAN-кадров продолжает работать.";
    default: return "Brak zdekodowanych sygnałów. Surowy rejestrator CAN nadal działa.";
  }
}

std::string alertsEmptyText(bool teslaWorkspace, int language) {
  if (teslaWorkspace) {
    switch (language) {
      case 1: return "No active service alerts in the currently received CAN alert matrices.";
      case 2: return "Keine aktiven Service-Warnungen in den aktuell empfangenen CAN-Alert-Matrizen.";
      case 3: return "В текущих матрицах CAN нет активных сервисных предупреждений.";
      case 4: return "V aktuálně přijatých maticích CAN nejsou aktivní servisní výstrahy.";
      default: return "Brak aktywnych alertów serwisowych w aktualnie odebranych matrycach CAN.";
    }
  }
  switch (language) {
    case 1: return "No active alerts or no alert definitions in signal_map.json.";
    case 2: return "Keine aktiven Warnungen oder keine Warnungsdefinitionen in signal_map.json.";
    case 3: return "Нет активных предупреждений или отсутствуют определения предупреждений в signal_map.json.";
    default: return "Brak aktywnych alertów lub brak definicji alertów w signal_map.json.";
  }
}

}  // namespace

std::string decodedRowText(const DecodedValue& v) {
  return padRight(v.Section, 24) + "  " + padRight(v.Name, 42) + "  " + padLeft(formatDecodedValueText(v), 12) +
         " " + padRight(v.Unit, 8) + "  " + formatTimeOfDayMillis(v.Time);
}

void sortDecodedValues(std::vector<DecodedValue>& values) {
  std::sort(values.begin(), values.end(), [](const DecodedValue& a, const DecodedValue& b) {
    // Plain byte order. Values with equal section and name may end up in either order, as
    // std::sort is not stable.
    if (a.Section != b.Section) return a.Section < b.Section;
    return a.Name < b.Name;
  });
}

LiveListEdit updateLiveList(LiveListCache& cache, const std::vector<DecodedValue>& sortedValues, int language) {
  std::unordered_map<std::string, const DecodedValue*> byKey;
  for (const DecodedValue& v : sortedValues) {
    const std::string key = rowKey(v);
    // Of values with the same key the first wins. A key new to the cache goes to the end of
    // keyOrder and is not removed here, which keeps row j tied to keyOrder[j].
    if (byKey.emplace(key, &v).second && cache.known.insert(key).second) cache.keyOrder.push_back(key);
  }

  LiveListEdit edit;
  std::vector<std::string> signatures;
  if (cache.keyOrder.empty()) {
    edit.rows.push_back(liveEmptyText(language));
    signatures.push_back(edit.rows.back());
  } else {
    for (std::size_t j = 0; j < cache.keyOrder.size(); ++j) {
      const bool previous = j < cache.rows.size();
      const auto it = byKey.find(cache.keyOrder[j]);
      if (it != byKey.end()) {
        const DecodedValue& v = *it->second;
        std::string signature = signatureOf(v, formatDecodedValueText(v));
        const bool same = previous && j < cache.signatures.size() && cache.signatures[j] == signature;
        // An unchanged signature reuses the old row, including its old time, so the row is
        // rewritten only when the value text or unit changes.
        edit.rows.push_back(same ? cache.rows[j] : decodedRowText(v));
        signatures.push_back(std::move(signature));
      } else if (previous) {
        // A value missing from this update keeps its last row; dropping it would shift the rows
        // after it.
        edit.rows.push_back(cache.rows[j]);
        signatures.push_back(j < cache.signatures.size() ? cache.signatures[j] : cache.rows[j]);
      }
    }
  }

  // With 3 cached rows and 5 new ones where row 1 differs, replaced is {1} and appendFrom is 3.
  // The placeholder is a row too: the first value replaces row 0. An empty cache or a shorter list
  // asks for a rebuild.
  if (!cache.rows.empty() && edit.rows.size() >= cache.rows.size()) {
    for (std::size_t j = 0; j < cache.rows.size(); ++j) {
      if (cache.rows[j] != edit.rows[j]) edit.replaced.push_back(j);
    }
    edit.appendFrom = cache.rows.size();
  } else {
    edit.rebuild = true;
  }
  // The cache must match what the list shows after the edit, so the caller has to apply each edit
  // before the next call.
  cache.rows = edit.rows;
  cache.signatures = std::move(signatures);
  return edit;
}

std::vector<DecodedValue> collectFreshActiveAlertsAt(const std::vector<DecodedValue>& values,
                                                     std::chrono::nanoseconds maxAge, TimePoint now) {
  std::vector<DecodedValue> out;
  for (const DecodedValue& v : values) {
    if (isAlertLikeDecodedValue(v) && isDecodedAlertActive(v) && isDecodedValueFresh(v, maxAge, now)) out.push_back(v);
  }
  return out;
}

std::vector<DecodedValue> collectFreshActiveAlerts(const std::vector<DecodedValue>& values,
                                                   std::chrono::nanoseconds maxAge) {
  // The clock is read once, so all values are judged against the same moment.
  return collectFreshActiveAlertsAt(values, maxAge, now());
}

std::chrono::nanoseconds alertsFreshnessWindow(bool teslaWorkspace) {
  return teslaWorkspace ? std::chrono::seconds(8) : std::chrono::seconds(5);
}

std::vector<std::string> alertsListRows(const std::vector<DecodedValue>& sortedValues, bool teslaWorkspace,
                                        int language, TimePoint now) {
  std::vector<std::string> rows;
  for (const DecodedValue& v : collectFreshActiveAlertsAt(sortedValues, alertsFreshnessWindow(teslaWorkspace), now)) {
    rows.push_back(decodedRowText(v));
  }
  // The list gets a row even without alerts, so it shows why it is empty.
  if (rows.empty()) rows.push_back(alertsEmptyText(teslaWorkspace, language));
  return rows;
}

}  // namespace twk
