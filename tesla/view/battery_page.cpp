/*
 * Fills the battery page from the connected car or from the simulator. The periodic tick decides
 * whether a redraw is due; the redraw gathers its inputs, has the page model compute texts and
 * colour states, and then updates the controls, repainting what changed. Car data is copied under
 * the BMS lock, so no control is touched while it is held. The simulator flag has a mutex of its
 * own.
 */
#include "tesla/view/battery_page.h"

#include <algorithm>
#include <mutex>

#include "app/battery_controls.h"
#include "app/battery_texts.h"
#include "app/controls.h"
#include "app/layout.h"
#include "app/navigation.h"
#include "services/dialogs.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "services/status.h"
#include "services/text_tables.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "tesla/battery_page_model.h"
#include "tesla/view/platform_controls.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_view.h"

namespace twk {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(650);

std::mutex simulatorMu;
bool simulatorEnabled = false;  // guarded by simulatorMu
TimePoint lastSimulationTick{};  // window thread

// Takes one consistent snapshot, so the page can be built without the BMS lock.
TeslaBatteryCopy copyBMS() {
  TeslaBatteryCopy c;
  std::lock_guard lock(teslaBMS.mu);
  for (const auto& [id, n] : teslaBMS.idCounts) c.frameCount += n;
  c.lastKnownFrame = teslaBMS.lastKnownFrame;
  // The copy loop is bounded by the tiles as well as by the copy's slots; groupCount further down
  // is not cut to either.
  const int committed = std::min(teslaBMS.brickCommittedCount, kBatteryTiles);
  for (int i = 0; i < committed && i < kTeslaGroupSlots; ++i) {
    const double v = teslaBMS.brickCommittedVoltages[static_cast<std::size_t>(i)];
    // A voltage outside 1.5 to 5.0 is stored as 0, and so is a NaN, which fails both comparisons.
    c.voltages[static_cast<std::size_t>(i)] = v >= 1.5 && v <= 5.0 ? v : 0;
  }
  // Until a group is committed the stable count stands in: 0 committed and 96 stable gives 96
  // groups with no voltages copied.
  c.groupCount = teslaBMS.brickCommittedCount >= 1 ? teslaBMS.brickCommittedCount : teslaBMS.brickStableCount;
  c.haveBrickRange = teslaBMS.haveBrickRange;
  c.minBrick = teslaBMS.minBrick;
  c.maxBrick = teslaBMS.maxBrick;
  c.haveTemps = teslaBMS.haveTemps;
  c.minTemperature = teslaBMS.minTemperature;
  c.maxTemperature = teslaBMS.maxTemperature;
  c.haveSOC = teslaBMS.haveSOC;
  c.socUI = teslaBMS.socUI;
  c.havePackVA = teslaBMS.havePackVA;
  c.packVoltage = teslaBMS.packVoltage;
  c.packCurrent = teslaBMS.packCurrent;
  c.platform = teslaBMS.platform;
  return c;
}

}  // namespace

bool simulatorOn() {
  std::lock_guard lock(simulatorMu);
  return simulatorEnabled;
}

// Changes the flag alone; the caption and the page follow when showSimulatorCaption and
// populateBatteryModules are called.
void setSimulatorOn(bool on) {
  std::lock_guard lock(simulatorMu);
  simulatorEnabled = on;
}

void showSimulatorCaption() { setText(simulatorButton, simulatorOn() ? "Wyłącz symulator" : tr("simulator")); }

// A new text repaints its control; a new colour alone has to ask for it.
void setBatteryStatusItem(int index, int state, std::string_view text) {
  if (index < 0 || index > 2) return;
  const bool recoloured = bmsStatusLineStates[static_cast<std::size_t>(index)] != state;
  // Stored before the text is written, because a new text is painted at once and has to find the
  // new state.
  bmsStatusLineStates[static_cast<std::size_t>(index)] = state;
  const platform::Handle h = bmsStatusLines[static_cast<std::size_t>(index)];
  // A new text is painted in the new colour already.
  const bool rewritten = getText(h) != text;
  // The old text has to be compared before this call, which replaces it.
  showBMSStatusLine(static_cast<std::size_t>(index), text);
  if (!rewritten && recoloured) invalidateControl(h);
}

void setBatteryFooter(int index, std::string_view text) {
  if (index < 0 || index > 2) return;
  setText(batteryFooterItems[static_cast<std::size_t>(index)], text);
}

void populateBatteryModules() {
  if (isNonTeslaBatteryProfile()) return populateRenaultBatteryView();
  TeslaBatteryInputs in;
  in.simulator = simulatorOn();
  in.connected = loadActiveConnection() != nullptr && canActive.load() == 1;
  in.now = now();
  in.language = languageIndex();
  // With the simulator on or no car connected, in.bms keeps its defaults, so car readings do not
  // mix with simulated ones.
  if (in.connected && !in.simulator) in.bms = copyBMS();
  in.cellCount = batteryCellCount;
  in.requestActive = bmsRequestActive.load() == 1;
  in.rx333 = tesla333RxCount.load();
  // Has to come after the copy above, which supplies the platform.
  in.modelLabel = currentTeslaModelLabel(in.bms.platform);
  in.emptyModelLabel = in.simulator ? currentTeslaModelLabel("") : in.modelLabel;
  in.trMin = tr("min");
  in.trMax = tr("max");
  in.trDelta = tr("delta");
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);

  // With no badge from the model, the one on screen stays.
  if (p.badge) showPlatformBadge(*p.badge);
  // The stored count is the cellCount input of the next redraw. The layout runs before the tiles
  // below get their texts.
  if (p.newCellCount) {
    batteryCellCount = *p.newCellCount;
    layoutControls(mainWindow.load());
  }
  // The page is redrawn every 650 ms while a car is connected: only the
  // tiles whose text or colour changed are painted again.
  for (int i = 0; i < kCellTileCount; ++i) {
    // Tiles past tileCount just have their state reset to 0; their text is left alone and no
    // repaint is asked for. Going from 108 tiles to 96 does this to tiles 96 to 107.
    const int state = i < p.tileCount ? p.tiles[static_cast<std::size_t>(i)].state : 0;
    const bool recoloured = cellStates[i] != state;
    cellStates[i] = state;
    if (i < p.tileCount && cellLabels[i]) {
      // A new text is painted at once, in the new colour: only a new colour alone asks for a repaint.
      if (!setText(cellLabels[i], p.tiles[static_cast<std::size_t>(i)].text) && recoloured) {
        invalidateControl(cellLabels[i]);
      }
    }
  }
  showSmallCardCaptions(p.minCaption, p.maxCaption, p.deltaCaption);
  for (std::size_t i = 0; i < p.cardValues.size(); ++i) setText(statCardValues[i], p.cardValues[i]);
  setText(dashSOCLabel, p.dashSOC);
  setText(dashDeltaLabel, p.dashDelta);
  setBatteryStatusItem(0, p.lines[0].state, p.lines[0].text);
  setBatteryFooter(0, p.footers[0]);
  setBatteryStatusItem(1, p.lines[1].state, p.lines[1].text);
  // Footers are written in the order 0, 2, 1, but each still goes to the control with its own
  // index.
  setBatteryFooter(2, p.footers[2]);
  setBatteryStatusItem(2, p.lines[2].state, p.lines[2].text);
  setBatteryFooter(1, p.footers[1]);
  setText(batteryStatusText, p.statusText);
}

void toggleSimulator() {
  // Refused before the flag is touched, so the simulator stays as it was in this profile.
  if (currentVehicleProfileMode() == kProfileRenaultZoe) {
    showMessage("Renault Zoe",
                localizedStatus("Symulator Tesli jest wyłączony w profilu Renault Zoe. Rejestrator zapisuje rzeczywiste "
                                "ramki RX oraz odczytowe TX LBC 0x21 / UDS 0x22 — bez danych symulowanych.",
                                "The Tesla simulator is disabled in the Renault Zoe profile. The recorder stores real RX "
                                "frames and read-only LBC 0x21 / UDS 0x22 TX frames, with no simulated data.",
                                "Der Tesla-Simulator ist im Renault-Zoe-Profil deaktiviert. Der Logger speichert reale "
                                "RX-Frames und lesende TX-Frames LBC 0x21 / UDS 0x22, ohne simulierte Daten.",
                                "Симулятор Tesla отключён в профиле Renault Zoe. Регистратор сохраняет реальные "
                                "RX-кадры и TX-кадры чтения LBC 0x21 / UDS 0x22 без симулированных данных.",
                                "Simulátor Tesla je v profilu Renault Zoe vypnutý. Záznamník ukládá skutečné RX rámce "
                                "a čtecí TX rámce LBC 0x21 / UDS 0x22 bez simulovaných dat."),
                64);
    return;
  }
  // Declared outside the block so that the lock is released before showSimulatorCaption, which
  // locks the same non-recursive mutex through simulatorOn and would otherwise deadlock.
  bool wasOn;
  {
    std::lock_guard lock(simulatorMu);
    wasOn = simulatorEnabled;
    // Read and flipped under one lock; separate calls to simulatorOn and setSimulatorOn would let
    // another change slip in between.
    simulatorEnabled = !wasOn;
  }
  showSimulatorCaption();
  setStatus(wasOn ? "Wyłączono symulator. Brakujące dane są ponownie oznaczone jako „—”."
                  : "Włączono symulator baterii.");
  // Redraws at once, without waiting for the tick. lastSimulationTick is not moved, so the next
  // periodic redraw may follow in less than 650 ms.
  populateBatteryModules();
}

void refreshBatterySimulationTick() {
  // Done ahead of the page and time checks, so the button's caption is updated even while another
  // page is shown.
  if (takeBMSRequestEnded()) showBMSButtonCaption();
  const bool simulator = simulatorOn();
  if (currentPage != kPageBattery) return;
  const TimePoint t = now();
  // The zero time lets the first redraw through. After a redraw at 0 ms, ticks at 200, 400 and 600
  // ms return here and one at 800 ms draws.
  if (!isZeroTime(lastSimulationTick) && t - lastSimulationTick < kRedrawInterval) return;
  // Returns before the time is stored, so idle ticks do not delay the first redraw after a car
  // connects or the simulator starts.
  if (!simulator && !loadActiveConnection()) return;
  // Uses the time read before drawing, so the interval runs from the start of one redraw to the
  // start of the next.
  lastSimulationTick = t;
  populateBatteryModules();
}

}  // namespace twk
