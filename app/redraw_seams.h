#pragma once
// What the language switch asks of other parts of the program so that a new
// language shows everywhere without losing live state.
#include <string>

namespace twk {

// The connection lamp's colour ("red", "yellow", "green") and its last text; window thread.
extern std::string lampColor;
extern std::string lampText;

// Rewrites the VIN badge, the connection state texts and the procedure buttons.
void updateConnectionUI();
// Refills the vehicle profile combo in the interface language.
void refreshVehicleProfileCombo();
// The status line of the loaded Renault Zoe decoder profile.
std::string renaultProfileStatusText();
// Re-reads the VITALS rows, writing snapshot files only when asked.
void refreshVitalsSnapshot(bool saveFiles);
// Shows the last procedure status again in the procedure status label.
void reapplyProcedureStatus();

}  // namespace twk
