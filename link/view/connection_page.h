#pragma once
// What the window shows of the connection: the connection lamp and the USB
// state. Window thread only.
#include <string_view>

namespace twk {

// Every tick: works out the lamp colour from the USB and connection state.
void evaluateConnectionLamp();

// Sets the connection lamp ("red", "yellow" or "green"; anything else is red) and its text.
void setLamp(std::string_view colour, std::string_view text);

// On WM_APP+2: shows the state the USB monitor found.
void applyUSBState();

}  // namespace twk
