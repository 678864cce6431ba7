#pragma once
// The controls the Tesla platform decides over.
#include <string>
#include <string_view>

namespace twk {

// Window thread, every tick: enables the controls the Tesla platform supports.
void updatePlatformAvailabilityUI();

// Window thread: the BMS button's caption by its one rule (bmsButtonCaption).
void showBMSButtonCaption();

// Window thread: the dashboard vehicle line for a vehicle key (a Tesla
// platform text or a brand key such as "NISSAN_LEAF").
void updateDashboardVehicleLabel(std::string_view key);
// The text of that line in the interface language, for the effective profile.
std::string dashboardVehicleText(std::string_view key, int profile);
// A brand snapshot's platform text, trimmed, or the fallback when it is empty
// or (with the check) a placeholder's text, which contains "niedostęp".
std::string brandPlatformName(std::string_view platform, std::string_view fallback, bool placeholderCheck);

}  // namespace twk
