/*
 * Turns one matrix frame into the set of active alerts kept in the decoded values. The frame
 * identifier picks the matrix and the low four bits of byte 0 pick the page; that page's old
 * entries are erased before the set bits are published again. The lookup tables behind this are
 * built once from the alert definitions and are only read afterwards, so a frame builds no strings
 * to find its keys. The remaining functions answer lookups about the same matrices and supply the
 * explanation text.
 */
#include "tesla/alert_matrices.h"

#include <array>
#include <string>

#include "link/decoded_values.h"

namespace twk {
namespace {

// The order is shared with kMatrixNames: position i in both arrays describes the same matrix, and
// that position also indexes the tables in AlertIndex. A new matrix must go in at the same place
// in both.
constexpr std::array<uint32_t, 5> kMatrixIDs{0x320, 0x31E, 0x3A4, 0x340, 0x3C0};
constexpr std::array<std::string_view, 5> kMatrixNames{"BMS", "CP", "PCS", "VCFRONT", "VCRIGHT"};
constexpr int kPages = 16;

// Returns the position in kMatrixIDs, for example 2 for 0x3A4, or -1 when the identifier is not an
// alert matrix.
int matrixIndex(uint32_t id) {
  for (std::size_t i = 0; i < kMatrixIDs.size(); ++i) {
    if (kMatrixIDs[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// The rows of each matrix page, and the alert names as one key list, so that a
// frame deletes and publishes by slot.
struct AlertIndex {
  // The row is the position in teslaAlertDefinitions() and equally in the key list, because keys()
  // walks the same table in the same order. Reordering or filtering one side alone would publish
  // alerts under the wrong names.
  struct Named {
    uint8_t bit;
    uint16_t row;
  };
  std::array<std::array<std::vector<Named>, kPages>, kMatrixIDs.size()> pages;
  std::array<std::array<std::string, kPages>, kMatrixIDs.size()> rawPrefixes;  // "Alerty / DTC|BMS_RAW_m0_"
  DecodedKeyList names;

  static std::vector<DecodedKeyList::Key> keys() {
    std::vector<DecodedKeyList::Key> k;
    for (const auto& d : teslaAlertDefinitions()) k.push_back({std::string(d.Name), std::string(kTeslaAlertUnit)});
    return k;
  }

  AlertIndex() : names(std::string(kTeslaAlertSection), keys()) {
    const auto& rows = teslaAlertDefinitions();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // Each definition must carry a FrameID from kMatrixIDs and a Mux below 16, as both index the
      // page arrays without a check.
      const int m = matrixIndex(rows[r].FrameID);
      pages[static_cast<std::size_t>(m)][rows[r].Mux].push_back({rows[r].Bit, static_cast<uint16_t>(r)});
    }
    for (std::size_t m = 0; m < kMatrixIDs.size(); ++m) {
      for (int p = 0; p < kPages; ++p) {
        // The closing underscore keeps pages apart: a prefix ending in "m1_" does not match keys
        // of page 12, which continue with "m12_".
        rawPrefixes[m][static_cast<std::size_t>(p)] =
            std::string(kTeslaAlertSection) + "|" + std::string(kMatrixNames[m]) + "_RAW_m" + std::to_string(p) + "_";
      }
    }
  }
};

const AlertIndex& alertIndex() {
  // Built on the first call; the language guarantees that concurrent first callers wait for one
  // construction.
  static const AlertIndex index;
  return index;
}

const std::string kUIAlertPrefix = std::string(kTeslaAlertSection) + "|UI_";

}  // namespace

const std::map<uint32_t, std::string_view>& teslaAlertMatrixSources() {
  static const std::map<uint32_t, std::string_view> sources = [] {
    std::map<uint32_t, std::string_view> m;
    for (std::size_t i = 0; i < kMatrixIDs.size(); ++i) m[kMatrixIDs[i]] = kMatrixNames[i];
    return m;
  }();
  return sources;
}

// Scans the whole definition table. An unknown frame or a page without names gives an empty map.
std::map<int, std::string_view> teslaSignalsForMatrix(uint32_t frameID, int page) {
  std::map<int, std::string_view> out;
  for (const auto& d : teslaAlertDefinitions()) {
    if (d.FrameID == frameID && d.Mux == page) out[d.Bit] = d.Name;
  }
  return out;
}

bool teslaAlertBitSet(const FrameData& data, int bit) {
  // Bit 13, for example, is bit 5 of byte 1. A bit beyond the data reads as clear.
  const auto byte = static_cast<std::size_t>(bit / 8);
  return byte < data.size() && ((data[byte] >> (bit % 8)) & 1u) != 0;
}

bool decodeTeslaServiceAlertMatrixLocked(const CANFrame& frame, DecodedValues& values) {
  if (frame.isTX() || frame.Extended || frame.Data.size() < 8) return false;
  const int m = matrixIndex(frame.ID);
  if (m < 0) return false;
  const AlertIndex& index = alertIndex();
  const auto mi = static_cast<std::size_t>(m);
  const int page = frame.Data[0] & 0x0F;
  const auto& named = index.pages[mi][static_cast<std::size_t>(page)];
  const DecodedValues::Slot* slots = values.slotsOf(index.names);

  values.eraseKeysWithPrefix(index.rawPrefixes[mi][static_cast<std::size_t>(page)]);
  // Every named alert of the page is erased before any is set, so an alert whose bit has gone to 0
  // disappears. If bits 17 and 20 were active and only 20 is set now, both go and 20 comes back
  // with the new time.
  for (const auto& n : named) values.erase(slots[n.row]);
  for (const auto& n : named) {
    if (teslaAlertBitSet(frame.Data, n.bit)) values.set(slots[n.row], 1, kTeslaAlertUnit, frame.Time);
  }
  // Runs for every accepted matrix frame, whichever matrix or page it carries.
  values.eraseKeysWithPrefix(kUIAlertPrefix);
  return true;
}

bool decodeTeslaServiceAlertMatrixLocked(const CANFrame& frame) {
  return decodeTeslaServiceAlertMatrixLocked(frame, decodedValues);
}

std::string_view teslaAlertsInfoText(int language) {
  switch (language) {
    case 1:
      return "Tesla 3/Y: active service alerts are read from BMS / CP / PCS / VCFRONT / VCRIGHT CAN alert matrices. "
             "The main list shows only alerts with a reliably mapped Tesla name; unmapped bits remain in the CAN log "
             "and are not presented as DTCs. Service Mode Recent Alerts history is not available from passive CAN "
             "alone.";
    case 2:
      return "Tesla 3/Y: Aktive Service-Warnungen werden aus den CAN-Alert-Matrizen BMS / CP / PCS / VCFRONT / "
             "VCRIGHT gelesen. Die Hauptliste zeigt nur Warnungen mit zuverlässig zugeordnetem Tesla-Namen; nicht "
             "zugeordnete Bits bleiben im CAN-Log und werden nicht als DTC angezeigt. Die Service-Mode-Historie "
             "Recent Alerts ist über passives CAN allein nicht verfügbar.";
    case 3:
      return "Tesla 3/Y: активные сервисные предупреждения читаются из CAN-матриц BMS / CP / PCS / VCFRONT / "
             "VCRIGHT. В основном списке отображаются только предупреждения с достоверно сопоставленным именем "
             "Tesla; несопоставленные биты остаются в CAN-логе и не показываются как DTC. История Recent Alerts из "
             "Service Mode недоступна только по пассивному CAN.";
    case 4:
      return "Tesla 3/Y: aktivní servisní výstrahy se čtou z CAN matic BMS / CP / PCS / VCFRONT / VCRIGHT. Hlavní "
             "seznam zobrazuje pouze výstrahy se spolehlivě přiřazeným názvem Tesla; nezmapované bity zůstávají v "
             "CAN logu a nezobrazují se jako DTC. Historie Recent Alerts ze Service Mode není dostupná pouze z "
             "pasivního CAN.";
    // Index 0 and any other unlisted index get the Polish text.
    default:
      return "Tesla 3/Y: aktywne alerty serwisowe są odczytywane z matryc CAN BMS / CP / PCS / VCFRONT / VCRIGHT. "
             "Główna lista pokazuje wyłącznie alerty z wiarygodnie zmapowaną nazwą Tesla; niezmapowane bity "
             "pozostają w logu CAN i nie są prezentowane jako DTC. Historia Recent Alerts z Service Mode nie jest "
             "dostępna z samego pasywnego CAN.";
  }
}

}  // namespace twk
