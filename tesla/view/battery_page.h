#pragma once
// The Tesla battery page and its simulator. Window thread only.
#include <string_view>

namespace twk {

// Window thread, every tick: redraws the battery grid while the page needs it
// (at most every 650 ms), and gives the BMS button its caption back after a
// request ended by itself.
void refreshBatterySimulationTick();

// Window thread: redraws the whole battery page (the brand page in a non-Tesla profile).
void populateBatteryModules();

// One line of the BMS status box (0 connection, 1 data, 2 CAN) with its colour state.
void setBatteryStatusItem(int index, int state, std::string_view text);
// One footer item (0 connection, 1 frames, 2 BMS).
void setBatteryFooter(int index, std::string_view text);

// Command 1504: the battery simulator on or off.
void toggleSimulator();
// The simulator switch; subsystem 5 switches it off when a profile is applied.
bool simulatorOn();
void setSimulatorOn(bool on);
// The simulator button's caption: "Wyłącz symulator" while the simulator
// runs, else the key "simulator" (at start and after a language change too).
void showSimulatorCaption();

}  // namespace twk
