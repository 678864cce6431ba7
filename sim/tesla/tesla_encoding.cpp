/*
 * Turns parts of the vehicle state into frame payloads: gear codes, VIN slices and alert bits. The
 * list of alert pages is drawn from the same definition table that the page builder searches, so a
 * sender that cycles through the listed pages covers the frame's named alerts.
 */
#include "sim/tesla/tesla_encoding.h"

#include <algorithm>
#include <set>

#include "sim/tesla/frame_pack.h"
#include "tesla/alert_matrices.h"

namespace twk::sim {

int teslaGearCode(char gear) {
  switch (gear) {
    case 'P': return 1;
    case 'R': return 2;
    case 'N': return 3;
    case 'D': return 4;
    default: return 0;
  }
}

FrameData teslaVINPart(std::string_view vin, int part, uint8_t firstMux) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(firstMux + part));
  // Part 2 starts at character 14, so a 17-character VIN gives it three characters; the loop's
  // second condition stops there and also copes with a short or empty VIN.
  const std::size_t from = static_cast<std::size_t>(part) * 7;
  for (std::size_t i = 0; i < 7 && from + i < vin.size(); ++i) {
    p.byte(static_cast<int>(i) + 1, static_cast<uint8_t>(vin[from + i]));
  }
  return p.data();
}

FrameData teslaAlertMatrixPage(uint32_t frameID, int page, const std::vector<std::string>& activeAlerts) {
  FramePacker p;
  p.bits(0, 4, page);
  for (const auto& d : teslaAlertDefinitions()) {
    if (d.FrameID != frameID || d.Mux != page) continue;
    if (std::find(activeAlerts.begin(), activeAlerts.end(), d.Name) != activeAlerts.end()) p.bits(d.Bit, 1, 1);
  }
  return p.data();
}

std::vector<int> teslaAlertMatrixPages(uint32_t frameID) {
  std::set<int> pages;
  for (const auto& d : teslaAlertDefinitions()) {
    if (d.FrameID == frameID) pages.insert(d.Mux);
  }
  if (pages.empty()) pages.insert(0);
  return {pages.begin(), pages.end()};
}

}  // namespace twk::sim
