#pragma once
// The VITALS rows of the profile in force, with the beginning-of-life energy
// chosen from the BMS value and the verified references.
#include <vector>

#include "common/vital_item.h"
#include "tesla/vitals_rows.h"

namespace twk {

// Any task, holding neither framesMu nor the BMS lock: the brand rows in a
// non-Tesla profile, else the Tesla rows, every row in the given language (a
// change of the interface language meanwhile does not reach them).
std::vector<VitalItem> currentVitalItems(int language);
// In the interface language of the moment.
std::vector<VitalItem> currentVitalItems();

// The beginning-of-life energy of the Tesla rows, from the copies; none when
// neither a direct value nor a reference holds.
std::optional<VitalBOLChoice> chooseVitalsBOL(const TeslaVitalsInputs& in);

}  // namespace twk
