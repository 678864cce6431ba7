#pragma once
#include <string_view>
// The connection flow: the open connection and the connection lamp.

namespace twk {

// Window thread, every tick: works out the lamp colour from the USB and connection state.
void evaluateConnectionLamp();

// Sets the connection lamp ("red", "yellow" or "green"; anything else is red) and its text.
void setLamp(std::string_view colour, std::string_view text);

// Window thread: ends the reader, the connection and the per-connection state.
void disconnectDevice();

// Window thread: rewrites the connection texts of the dashboard and the connection page.
void updateConnectionUI();

// Closes the open connection, when there is one, and forgets it (shutdown).
void closeActiveConnection();

}  // namespace twk
