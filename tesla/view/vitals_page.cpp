#include "tesla/view/vitals_page.h"

#include <optional>

#include "app/controls.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "app/ui_ops.h"
#include "common/errorf.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "report/vitals_items.h"
#include "tesla/vitals_snapshot.h"
#include "vehicle/brand_snapshots.h"

namespace twk {

void refreshVitalsSnapshot(bool save) {
  if (!vitalsList) return;
  const int language = uiLanguage.load();
  std::vector<VitalItem> rows = currentVitalItems(language);
  {
    // The list keeps its rows and their place: only the cells that changed
    // are rewritten, each repainting itself. Rows added one by one would each
    // repaint the whole list, so while rows come or go it is painted once.
    std::optional<RedrawPaused> paused;
    if (vitalsRowCount(vitalsList) != static_cast<int>(rows.size())) paused.emplace(vitalsList);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      vitalsSetRow(vitalsList, static_cast<int>(i), rows[i].Name, rows[i].Value, rows[i].Description);
    }
    vitalsKeepRows(vitalsList, static_cast<int>(rows.size()));
  }
  const TimePoint at = now();
  const CivilTime c = localCivilTime(at);
  setText(vitalsSnapshotLabel, fmt::format("VITALS Basic snapshot: {:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year,
                                           c.month, c.day, c.hour, c.minute, c.second));
  if (!save) return;
  VitalSnapshot s;
  s.CreatedAt = at;
  s.Language = vitalsLanguageCode(language);
  s.Vehicle = currentVehicleDisplayName();
  s.Items = std::move(rows);
  auto [name, err] = saveVitalSnapshot(pathFromUtf8(snapshotsDir), s);
  if (err) {
    setStatus(LocalizedText("Nie zapisano snapshotu VITALS: ", "VITALS snapshot not saved: ",
                            "VITALS-Snapshot nicht gespeichert: ", "Snapshot VITALS не сохранён: ",
                            "Snapshot VITALS neuložen: ") +
              err.text());
    return;
  }
  setStatus(LocalizedText("Zapisano snapshot VITALS: ", "VITALS snapshot saved: ", "VITALS-Snapshot gespeichert: ",
                          "Snapshot VITALS сохранён: ", "Snapshot VITALS uložen: ") +
            name);
}

}  // namespace twk
